// Window bounds on X11 from the configure events of each watched window's frame, without a round trip per question.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/scheduler.h"
#include "platform/window_bounds.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen_geometry.h"

namespace quorvale {

class WindowServer;
class X11Screens;

// Follows a window through the window manager's frame around it (the
// top-level child of the root window that holds it): the frame's
// ConfigureNotify events carry every move and resize the window manager
// makes, also while it resizes the window under a pointer grab. The
// difference between the frame window and the window server's bounds
// (client-side shadows, borders) is taken once, at watch(), and kept.
//
// Structure events of the frame are asked for on the program's connection in
// addition to whatever it already listens to there, and that selection is put
// back at the last unwatch(). A change is handed to the subscribers on the
// scheduler's main queue, one call per window while one is waiting there.
// Main thread only; the event listener runs under the connection's event lock.
class X11WindowBounds final : public WindowBounds {
public:
    X11WindowBounds(X11Connection& connection, const X11Screens& screens, const WindowServer& server,
                    Scheduler& scheduler);
    ~X11WindowBounds() override;
    X11WindowBounds(const X11WindowBounds&) = delete;
    X11WindowBounds& operator=(const X11WindowBounds&) = delete;

    bool watch(std::uint32_t windowNumber) override;
    void unwatch(std::uint32_t windowNumber) override;
    std::optional<Rect> bounds(std::uint32_t windowNumber) override;
    [[nodiscard]] Subscription subscribeChanges(ChangeHandler handler) override;

private:
    struct Watched {
        xcb_window_t frame = XCB_WINDOW_NONE;
        RootRect frameRect;  // inside its border, root coordinates
        // What the window server's bounds add to the frame window's rectangle.
        double dx = 0, dy = 0, dw = 0, dh = 0;
        X11CoordinateSpace space;
        std::uint32_t previousMask = 0;
        bool gone = false;
        // Watches not yet undone.
        int watches = 1;
    };
    void note(const xcb_generic_event_t& event);

    X11Connection& connection_;
    const X11Screens& screens_;
    const WindowServer& server_;
    Scheduler& scheduler_;
    std::optional<X11Connection::ListenerId> listener_;
    std::mutex mutex_;
    std::map<std::uint32_t, Watched> watched_;
    // Windows whose change waits on the main queue.
    std::set<std::uint32_t> changePending_;
    WindowBoundsHandlers handlers_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace quorvale
