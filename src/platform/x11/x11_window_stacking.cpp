// X11 window stacking: an own window configured above a client's frame, the stacking list's changes passed on.
#include "platform/x11/x11_window_stacking.h"

namespace quorvale {

X11WindowStacking::X11WindowStacking(X11Connection& connection, Scheduler& scheduler)
    : connection_(connection), scheduler_(scheduler) {
    listener_ = connection_.addEventListener([this](const xcb_generic_event_t& event) { note(event); });
}

X11WindowStacking::~X11WindowStacking() {
    alive_->store(false);
    if (listener_) connection_.removeEventListener(*listener_);
}

bool X11WindowStacking::placeAbove(std::uint64_t ownWindow, std::uint32_t windowNumber) {
    if (connection_.isBroken() || ownWindow == 0 || ownWindow > 0xffffffffu) return false;
    const xcb_window_t frame = connection_.topLevelAncestor(static_cast<xcb_window_t>(windowNumber));
    const auto own = static_cast<xcb_window_t>(ownWindow);
    if (frame == XCB_WINDOW_NONE || frame == own) return false;
    const std::uint32_t values[] = {frame, XCB_STACK_MODE_ABOVE};
    // A window that is no sibling of the frame (one the window manager
    // reparented) is refused with BadMatch, a gone one with BadWindow.
    const auto error = connection_.check(xcb_configure_window_checked(
        connection_.xcb(), own, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values));
    return !error;
}

Subscription X11WindowStacking::subscribeChanges(std::function<void()> handler) {
    return changes_.subscribe([handler = std::move(handler)](std::uint64_t) { handler(); });
}

void X11WindowStacking::note(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
    const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (change.window != connection_.root() || change.atom != connection_.ewmh()->_NET_CLIENT_LIST_STACKING) return;
    if (changePending_.exchange(true)) return;
    scheduler_.post([this, alive = alive_] {
        if (!alive->load()) return;
        changePending_.store(false);
        changes_.set(changes_.get() + 1);
    });
}

}  // namespace quorvale
