// Polling the X server's modifier state while someone waits for a modifier change.
#include "platform/x11/x11_modifier_monitor.h"

#include <utility>
#include <vector>

#include "platform/hot_keys.h"

namespace quorvale {

// Turns pointer queries into modifier change events. The first monitor records the current flags
// and starts a repeating timer; each poll compares a new reading with that shared baseline and
// calls the handlers when they differ. Removing the last monitor cancels the timer.
X11ModifierMonitor::X11ModifierMonitor(X11Connection& connection, Scheduler& scheduler,
                                       std::chrono::milliseconds interval)
    : connection_(connection), scheduler_(scheduler), interval_(interval) {}

// The timer's callback holds a bare `this`, so it must not outlive the object.
X11ModifierMonitor::~X11ModifierMonitor() { timer_.cancel(); }

// Button bits and Mod2, Mod3 and Mod5 are dropped: state 0x11 (Shift and Mod2) gives shift alone.
std::uint64_t X11ModifierMonitor::flagsFromState(std::uint16_t state) {
    std::uint64_t flags = 0;
    if (state & XCB_MOD_MASK_SHIFT) flags |= modifier::shift;
    if (state & XCB_MOD_MASK_LOCK) flags |= modifier_flag::capsLock;
    if (state & XCB_MOD_MASK_CONTROL) flags |= modifier::control;
    if (state & XCB_MOD_MASK_1) flags |= modifier::option;
    if (state & XCB_MOD_MASK_4) flags |= modifier::command;
    return flags;
}

std::optional<std::uint64_t> X11ModifierMonitor::queryFlags() {
    xcb_connection_t* conn = connection_.xcb();
    const auto reply = connection_.reply(xcb_query_pointer_reply, xcb_query_pointer(conn, connection_.root()));
    if (!reply) return std::nullopt;
    return flagsFromState(reply->mask);
}

std::uint64_t X11ModifierMonitor::currentModifierFlags() { return queryFlags().value_or(0); }

std::optional<ModifierMonitor::Handle> X11ModifierMonitor::addMonitor(Handler handler) {
    if (handlers_.empty()) {
        // What the first poll compares with: the keys held as the watch
        // begins, so that only a later change is reported.
        const std::optional<std::uint64_t> flags = queryFlags();
        // Fails before anything is stored or scheduled, so a later call starts afresh.
        if (!flags) return std::nullopt;
        lastFlags_ = *flags;
        timer_ = scheduler_.scheduleRepeating(interval_, [this] { poll(); });
    }
    const std::uint64_t id = nextId_++;
    handlers_.emplace(id, std::move(handler));
    return Handle{id};
}

void X11ModifierMonitor::removeMonitor(Handle handle) {
    handlers_.erase(handle.id);
    if (handlers_.empty()) timer_.cancel();
}

void X11ModifierMonitor::poll() {
    if (handlers_.empty()) return;
    const std::optional<std::uint64_t> flags = queryFlags();
    // A failed query keeps the old baseline, so a change missed now is reported by the next poll
    // that succeeds.
    if (!flags || *flags == lastFlags_) return;
    // Only the bits that differ remain: going from shift to shift and control leaves control.
    const std::uint64_t changed = lastFlags_ ^ *flags;
    lastFlags_ = *flags;
    const KeyEvent event{KeyEvent::Type::flagsChanged, modifierKeyCode(changed), *flags};
    callModifierHandlers(handlers_, event);
}

}  // namespace quorvale
