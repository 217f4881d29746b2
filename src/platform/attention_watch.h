// Where the user goes while a window of the program holds the keyboard: the moves that must end a grab.
#pragma once

#include <cstdint>
#include <functional>

namespace quorvale {

// How the user left a window of the program.
enum class AttentionDeparture : std::uint8_t {
    // The window manager made another window active.
    otherWindowActive,
    // A mouse button went down over anything but the window.
    clickOutside,
    // The window left the screen: closed, hidden or taken off by the window
    // manager.
    unmapped,
    minimised,
    // The window, or the desktop shown, changed so that it is no longer on
    // the one the user sees.
    otherDesktop,
};

// Tells a window of the program that holds the keyboard or the pointer (a
// shortcut recorder listening, a drag) when the user goes elsewhere. While a
// window holds the keyboard, the toolkit hears of no change of focus: another
// window made active, a click into another application, the window unmapped,
// minimised or sent to another desktop reach the program only through the
// desktop itself, which this reports.
//
// Nothing runs while nothing is watched. Main thread only: every call, and
// every call of a handler.
class AttentionWatch {
public:
    struct Handle {
        std::uint64_t id = 0;
        friend bool operator==(const Handle&, const Handle&) = default;
    };
    using Handler = std::function<void(AttentionDeparture)>;

    virtual ~AttentionWatch() = default;

    // Follows the top-level window the desktop numbers `window` (on X11 the
    // window id of a toolkit's top-level window) until unwatch. `onLeave`
    // hears the first departure from then on, once; the watch reports
    // nothing after it.
    virtual Handle watch(std::uint64_t window, Handler onLeave) = 0;
    // Once it returns the handler is never called again, also when called
    // from inside it. Unknown handles are ignored.
    virtual void unwatch(Handle handle) = 0;
    // Reports, before it returns, a departure that already happened but was
    // not reported yet: input that came in by another way (the toolkit's key
    // events) may have been meant for wherever the user went, and must not
    // be taken before this had its say.
    virtual void catchUp() = 0;
};

}  // namespace quorvale
