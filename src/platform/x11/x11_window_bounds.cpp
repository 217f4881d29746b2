// X11 window bounds: the frame window found and watched, its configure events kept.
#include "platform/x11/x11_window_bounds.h"

#include "platform/window_server.h"
#include "platform/x11/x11_screens.h"

namespace quorvale {

// Answers where a watched window is from a rectangle kept up to date by events. watch() finds the
// frame, selects its structure events and records how the window server's bounds differ from it;
// note() then refreshes the rectangle on each configure event, and bounds() adds the difference
// back. mutex_ guards the map of watched windows and the set of pending changes, which note()
// shares with the other methods. Subscribers are called from the scheduler, not from note()
// itself.
X11WindowBounds::X11WindowBounds(X11Connection& connection, const X11Screens& screens, const WindowServer& server,
                                 Scheduler& scheduler)
    : connection_(connection), screens_(screens), server_(server), scheduler_(scheduler) {
    listener_ = connection_.addEventListener([this](const xcb_generic_event_t& event) { note(event); });
}

X11WindowBounds::~X11WindowBounds() {
    // Calls already posted to the scheduler hold their own reference to this flag, so they can
    // read it after the object is gone and return early.
    alive_->store(false);
    if (listener_) connection_.removeEventListener(*listener_);
    std::map<std::uint32_t, Watched> left;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        left.swap(watched_);
    }
    for (const auto& [number, watched] : left) {
        if (!watched.gone) {
            xcb_change_window_attributes(connection_.xcb(), watched.frame, XCB_CW_EVENT_MASK, &watched.previousMask);
        }
    }
    connection_.flush();
}

// Each call that returns true is to be matched by one unwatch(). It returns false when the window
// server doesn't list the window on screen, no frame is found, or the server fails to answer.
bool X11WindowBounds::watch(std::uint32_t windowNumber) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = watched_.find(windowNumber);
        // An entry whose frame was destroyed falls through and is looked up afresh.
        if (found != watched_.end() && !found->second.gone) {
            ++found->second.watches;
            return true;
        }
    }
    std::optional<Rect> serverBounds;
    if (const auto entries = server_.onScreenWindows()) {
        for (const WindowServerEntry& entry : *entries) {
            if (entry.windowNumber == windowNumber) serverBounds = entry.bounds;
        }
    }
    if (!serverBounds) return false;
    const xcb_window_t frame = connection_.topLevelAncestor(static_cast<xcb_window_t>(windowNumber));
    if (frame == XCB_WINDOW_NONE) return false;
    xcb_connection_t* c = connection_.xcb();
    const auto attributes = connection_.reply(xcb_get_window_attributes_reply, xcb_get_window_attributes(c, frame));
    if (!attributes) return false;
    // Selected first, read after: no configure can fall between the two.
    const std::uint32_t previous = attributes->your_event_mask;
    // Setting the event mask replaces this client's whole selection on the window, so the earlier
    // bits are kept in it.
    const std::uint32_t mask = previous | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, frame, XCB_CW_EVENT_MASK, &mask);
    const auto geometry = connection_.reply(xcb_get_geometry_reply, xcb_get_geometry(c, frame));
    if (!geometry) {
        // No entry will be stored for unwatch() to undo, so the selection is put back here.
        xcb_change_window_attributes(c, frame, XCB_CW_EVENT_MASK, &previous);
        connection_.flush();
        return false;
    }
    Watched watched;
    watched.frame = frame;
    // X gives the outer corner of the border: x 100 with a border of 2 starts at 102 inside.
    // note() computes it the same way, so the two rectangles compare equal when nothing moved.
    watched.frameRect = RootRect{geometry->x + geometry->border_width, geometry->y + geometry->border_width,
                                 geometry->width, geometry->height};
    watched.space = screens_.coordinateSpace();
    const Rect asFrame = watched.space.toAccessibility(watched.frameRect);
    // If the server says x is 110 where the frame converts to 100, dx is 10, and a frame later at
    // 300 is reported as 310.
    watched.dx = serverBounds->x() - asFrame.x();
    watched.dy = serverBounds->y() - asFrame.y();
    watched.dw = serverBounds->width() - asFrame.width();
    watched.dh = serverBounds->height() - asFrame.height();
    watched.previousMask = previous;
    std::lock_guard<std::mutex> guard(mutex_);
    watched_[windowNumber] = watched;
    return true;
}

void X11WindowBounds::unwatch(std::uint32_t windowNumber) {
    Watched watched;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = watched_.find(windowNumber);
        if (found == watched_.end()) return;
        if (--found->second.watches > 0) return;
        watched = found->second;
        watched_.erase(found);
    }
    // A destroyed frame has no event mask left to restore.
    if (watched.gone) return;
    xcb_change_window_attributes(connection_.xcb(), watched.frame, XCB_CW_EVENT_MASK, &watched.previousMask);
    connection_.flush();
}

std::optional<Rect> X11WindowBounds::bounds(std::uint32_t windowNumber) {
    // What the server has sent so far, handed to the listener first.
    connection_.readEvents();
    // Locked only after readEvents(), because note() takes this same non-recursive mutex.
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = watched_.find(windowNumber);
    if (found == watched_.end() || found->second.gone) return std::nullopt;
    const Watched& w = found->second;
    const Rect r = w.space.toAccessibility(w.frameRect);
    return Rect(r.x() + w.dx, r.y() + w.dy, r.width() + w.dw, r.height() + w.dh);
}

Subscription X11WindowBounds::subscribeChanges(ChangeHandler handler) { return handlers_.subscribe(std::move(handler)); }

void X11WindowBounds::note(const xcb_generic_event_t& event) {
    // The top bit marks events sent by another client with SendEvent; without it both kinds
    // compare alike.
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_CONFIGURE_NOTIFY) {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto& [number, watched] : watched_) {
            if (watched.frame != configure.window) continue;
            const RootRect now{configure.x + configure.border_width, configure.y + configure.border_width,
                               configure.width, configure.height};
            // Restacking and the window manager's repeats are no change.
            if (now == watched.frameRect) continue;
            watched.frameRect = now;
            // A call already waiting for this window will do: subscribers get only the number, and
            // bounds() gives them the latest rectangle.
            if (!changePending_.insert(number).second) continue;
            scheduler_.post([this, alive = alive_, number = number] {
                if (!alive->load()) return;
                {
                    std::lock_guard<std::mutex> pending(mutex_);
                    // Erased before the handlers run, so a change that comes during them posts a
                    // new call. The lock is released first as well, which lets a handler call
                    // bounds().
                    changePending_.erase(number);
                }
                handlers_.notify(number);
            });
        }
    } else if (type == XCB_DESTROY_NOTIFY) {
        const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto& [number, watched] : watched_) {
            // The entry stays until unwatch() removes it or watch() replaces it; meanwhile
            // bounds() answers nothing.
            if (watched.frame == destroyed.window) watched.gone = true;
        }
    }
}

}  // namespace quorvale
