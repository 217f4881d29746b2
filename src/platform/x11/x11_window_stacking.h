// This program's overlays stacked among the managed windows on X11, and the window manager's stacking order heard changing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/published.h"
#include "platform/scheduler.h"
#include "platform/window_stacking.h"
#include "platform/x11/x11_connection.h"

namespace quorvale {

// Stacks an override-redirect window of this program directly above the
// window manager's frame of a client (ConfigureWindow with that frame as
// sibling): the X server does it at once, without the window manager. The
// window manager's order is heard through PropertyNotify of
// _NET_CLIENT_LIST_STACKING on the root window, and, while anyone follows
// it, through the restacking of the root's children themselves: a window
// manager may restack its frames after it has published the new order
// (Mutter does, and puts a frame it raises directly above the frame that
// was frontmost, under whatever this program had stacked there). A window
// of this program's that another client moves (Qt raises a tool window as
// it shows it) counts as a change too. Nothing is polled, and while no window
// moves in the stacking order nothing runs. A change is handed to the
// subscribers on the scheduler's main queue, one call while one waits there.
//
// Main thread only; the event listener runs under the connection's event lock.
class X11WindowStacking final : public WindowStacking {
public:
    X11WindowStacking(X11Connection& connection, Scheduler& scheduler);
    ~X11WindowStacking() override;
    X11WindowStacking(const X11WindowStacking&) = delete;
    X11WindowStacking& operator=(const X11WindowStacking&) = delete;

    bool placeAbove(std::uint64_t ownWindow, std::uint32_t windowNumber) override;
    [[nodiscard]] Subscription subscribeChanges(std::function<void()> handler) override;
    [[nodiscard]] bool placementRefused(std::uint64_t ownWindow) const override;

private:
    void note(const xcb_generic_event_t& event);
    // Whether a report of a child of the root tells of a change in the
    // stacking order: a window other than this program's own now lies
    // above another sibling than before, or one of its own lies elsewhere
    // than it was placed. Under the connection's event lock.
    bool restacked(const xcb_generic_event_t& event);
    // The windows recorded as lying directly on `moved`, which left that
    // place, now lie on `under` (what it lay on, where known). Under the
    // connection's event lock.
    void followSibling(xcb_window_t moved, std::optional<xcb_window_t> under);
    void changed();

    X11Connection& connection_;
    Scheduler& scheduler_;
    std::optional<X11Connection::ListenerId> listener_;
    // Counts the changes told; its subscribers are this class's.
    Published<std::uint64_t> changes_;
    std::atomic<bool> changePending_{false};
    // The windows placed by this program, each with the frame it was last
    // placed directly above: a report of it anywhere else is another
    // client's doing. Those the window manager would not let lie there are
    // kept apart.
    mutable std::mutex ownMutex_;
    std::unordered_map<xcb_window_t, xcb_window_t> own_;
    std::unordered_set<xcb_window_t> refused_;
    // How many times running another client moved a window of this
    // program's with nothing else restacked in between: past a few rounds
    // the window manager is taken to refuse the placement. Under the
    // connection's event lock.
    int overruled_ = 0;
    static constexpr int maxOverruled = 4;
    // The sibling each child of the root lay directly above when last
    // reported. Under the connection's event lock.
    std::unordered_map<xcb_window_t, xcb_window_t> above_;
    // How many subscriptions follow the order now (main thread).
    int followers_ = 0;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace quorvale
