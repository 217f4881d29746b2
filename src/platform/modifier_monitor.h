// Watching the modifier keys system-wide while something waits for one to be let go.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/key_event.h"

namespace quorvale {

// Tells, system-wide, when the held modifier keys change: whichever
// application has the keyboard, the program's own windows included, so that
// one monitor does what a global and a local one would do together. Meant to
// be installed only while something waits for a modifier to be let go (a
// keyboard cycle held on Control); a backend may poll for as long as any
// monitor is installed.
//
// Flags use the bits of modifier:: in hot_keys.h, plus caps lock
// (modifier_flag::capsLock); other bits are passed on as a backend sees them.
// Main thread only: installing, removing, and every call of a handler.
class ModifierMonitor {
public:
    // An installed monitor, as opaque to its owner as the system's would be.
    struct Handle {
        std::uint64_t id = 0;
        friend bool operator==(const Handle&, const Handle&) = default;
    };
    // Called with a flagsChanged event carrying the new flags; the event is
    // only seen, never consumed, so every other reader still gets it.
    using Handler = std::function<void(const KeyEvent&)>;

    virtual ~ModifierMonitor() = default;

    // None when the desktop cannot watch the modifiers; then nothing is
    // ever called.
    virtual std::optional<Handle> addMonitor(Handler handler) = 0;
    // Once it returns the handler is never called again, also when a handler
    // removes its own monitor (or another) from inside the call. Unknown or
    // already removed handles are ignored.
    virtual void removeMonitor(Handle handle) = 0;
    // The modifier flags held right now.
    virtual std::uint64_t currentModifierFlags() = 0;
};

namespace modifier_flag {
inline constexpr std::uint64_t capsLock = 0x10000;
}  // namespace modifier_flag

// The virtual key code of the (left) modifier key whose bit is in `bits`:
// what a flagsChanged event names when a backend cannot tell which of two
// equal keys moved. Control first, then shift, option, command, function,
// caps lock; 0 for none of them.
std::uint16_t modifierKeyCode(std::uint64_t bits);

// Calls every handler with `event`, in the order they were installed. A
// handler may remove monitors, its own included: each is looked up again
// just before its call, and one removed meanwhile is skipped.
void callModifierHandlers(const std::map<std::uint64_t, ModifierMonitor::Handler>& handlers, const KeyEvent& event);

}  // namespace quorvale
