// The benchmark's view of one process's windows being painted: X Damage on
// every window of the process that the server holds, the ones it makes later
// included, read on a connection of the benchmark's own. Its clock readings
// are taken when an event is read off the connection, which the benchmark
// does as soon as the server sends it.
#pragma once

#include <sys/types.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/x11_connection.h"

namespace quorvale::bench {

class PaintWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Connects to $DISPLAY and follows process `pid`'s windows, as the
    // server knows their client (XRes): those outside the window manager's
    // care (menus, tooltips, windows not yet shown) and those it manages,
    // not one embedded elsewhere (a tray icon). nullptr, with the reason in
    // `error`, when no server answers or it lacks Damage or XRes.
    static std::unique_ptr<PaintWatch> open(pid_t pid, std::string* error);
    ~PaintWatch();
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    // Reads whatever arrived, without blocking.
    void drain();
    // Waits for the server until `until`, then reads what came.
    void waitUntil(Clock::time_point until);
    // The connection's socket, to wait on beside other sources; `drain`
    // reads what it brought.
    int fileDescriptor() const { return x_->fileDescriptor(); }
    bool isBroken() const { return x_->isBroken(); }

    // The window asked for, whose drawing is what a user waits for: the
    // window titled `title` (read when it is first damaged), or `window`,
    // and within it only damage that meets `area` (in its own pixels) when
    // one is given. Without a window or a title: any window of the process.
    struct Target {
        std::optional<xcb_window_t> window;
        std::optional<std::string> title;
        std::optional<xcb_rectangle_t> area;
    };
    // From now on only the target's damage counts (see firstDamage); the
    // figures so far are forgotten.
    void aim(Target target);

    // When the first and the last damage to the target were read, since
    // `forget`. A text cursor's blink is not counted: it goes on for as
    // long as a field has the focus, and its first one, half a second
    // after the field took it, would pass for the end of a window's drawing.
    const std::optional<Clock::time_point>& firstDamage() const { return firstDamage_; }
    const std::optional<Clock::time_point>& lastDamage() const { return lastDamage_; }
    // The window the target's damage came from, once some did.
    std::optional<xcb_window_t> targetWindow() const { return matched_; }
    // When one of the process's windows outside the window manager's care
    // (a menu) last went off the screen, since `forget`.
    const std::optional<Clock::time_point>& lastOverlayClosed() const { return lastOverlayClosed_; }
    // The height of the tallest of those on the screen now, in pixels; 0
    // for none.
    int tallestOverlay() const;
    void forget();

    // Reads events until `quiet` passed without damage, or `limit` from
    // now; false when the limit came first.
    bool calm(Clock::duration quiet, Clock::duration limit);

private:
    // An event about the windows as it was read, kept for after the read:
    // what it asks of the server cannot be asked while events are read.
    struct Seen {
        Clock::time_point at;
        std::uint8_t type = 0;
        xcb_window_t window = XCB_WINDOW_NONE;
        std::uint32_t damage = 0;
        bool overrideRedirect = false;
        // A damage's bounding box, as the server grew it since the last
        // subtraction.
        std::int16_t x = 0, y = 0;
        std::uint16_t width = 0, height = 0;
    };

    PaintWatch() = default;
    // Follows those of `windows` that the process owns: all of them when
    // `topLevel`, else those the window manager manages (WM_STATE).
    void follow(const std::vector<xcb_window_t>& windows, bool topLevel);
    void handle(const Seen& seen);
    // Whether the damage counts for the target.
    bool onTarget(const Seen& seen);

    std::unique_ptr<X11Connection> x_;
    std::uint8_t damageEvent_ = 0;
    pid_t pid_ = 0;
    std::vector<Seen> seen_;
    // The windows followed, with their damage objects.
    std::map<xcb_window_t, std::uint32_t> damages_;
    // The followed windows the window manager does not manage that are on
    // the screen, with their heights.
    std::map<xcb_window_t, int> overlays_;
    std::optional<Clock::time_point> firstDamage_;
    std::optional<Clock::time_point> lastDamage_;
    std::optional<Clock::time_point> lastOverlayClosed_;
    Target target_;
    // The window found to be the target.
    std::optional<xcb_window_t> matched_;
};

}  // namespace quorvale::bench
