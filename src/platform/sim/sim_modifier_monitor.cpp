// Simulated modifier keys: installed monitors told of every change of the held flags.
#include "platform/sim/sim_modifier_monitor.h"

#include <utility>
#include <vector>

namespace quorvale::sim {

// The held modifiers are one bit mask, and each change to it goes through setFlags, which tells
// the installed monitors. Delayed presses and releases combine their bits with the mask when their
// task runs, not when they are scheduled.
std::optional<ModifierMonitor::Handle> SimModifierMonitor::addMonitor(Handler handler) {
    if (refuse_) return std::nullopt;
    const std::uint64_t id = nextId_++;
    handlers_.emplace(id, std::move(handler));
    ++installs_;
    return Handle{id};
}

void SimModifierMonitor::removeMonitor(Handle handle) { handlers_.erase(handle.id); }

void SimModifierMonitor::pressAfter(Duration delay, std::uint64_t bits) {
    scheduler_.postAfter(delay, [this, bits] { press(bits); });
}

void SimModifierMonitor::releaseAfter(Duration delay, std::uint64_t bits) {
    scheduler_.postAfter(delay, [this, bits] { release(bits); });
}

void SimModifierMonitor::setFlags(std::uint64_t flags) {
    // XOR keeps the bits that differ: from 0110 to 0011 it gives 0101.
    const std::uint64_t changed = flags_ ^ flags;
    if (changed == 0) return;
    // Stored before the handlers run, so one that asks for the current flags gets the new ones.
    flags_ = flags;
    const KeyEvent event{KeyEvent::Type::flagsChanged, modifierKeyCode(changed), flags};
    callModifierHandlers(handlers_, event);
}

}  // namespace quorvale::sim
