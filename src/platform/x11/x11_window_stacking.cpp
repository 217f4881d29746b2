// X11 window stacking: an own window configured above a client's frame, the window manager's restacking passed on.
#include "platform/x11/x11_window_stacking.h"

namespace quorvale {

X11WindowStacking::X11WindowStacking(X11Connection& connection, Scheduler& scheduler)
    : connection_(connection), scheduler_(scheduler) {
    listener_ = connection_.addEventListener([this](const xcb_generic_event_t& event) { note(event); });
}

X11WindowStacking::~X11WindowStacking() {
    alive_->store(false);
    if (followers_ > 0) connection_.hearRootChildren(false);
    if (listener_) connection_.removeEventListener(*listener_);
}

bool X11WindowStacking::placeAbove(std::uint64_t ownWindow, std::uint32_t windowNumber) {
    if (connection_.isBroken() || ownWindow == 0 || ownWindow > 0xffffffffu) return false;
    const xcb_window_t frame = connection_.topLevelAncestor(static_cast<xcb_window_t>(windowNumber));
    const auto own = static_cast<xcb_window_t>(ownWindow);
    if (frame == XCB_WINDOW_NONE || frame == own) return false;
    {
        std::lock_guard lock(ownMutex_);
        own_.insert(own);
    }
    const std::uint32_t values[] = {frame, XCB_STACK_MODE_ABOVE};
    // A window that is no sibling of the frame (one the window manager
    // reparented) is refused with BadMatch, a gone one with BadWindow.
    const auto error = connection_.check(xcb_configure_window_checked(
        connection_.xcb(), own, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values));
    return !error;
}

Subscription X11WindowStacking::subscribeChanges(std::function<void()> handler) {
    if (followers_++ == 0) connection_.hearRootChildren(true);
    auto inner = std::make_shared<Subscription>(
        changes_.subscribe([handler = std::move(handler)](std::uint64_t) { handler(); }));
    return Subscription([this, alive = alive_, inner] {
        inner->reset();
        if (alive->load() && --followers_ == 0) connection_.hearRootChildren(false);
    });
}

void X11WindowStacking::note(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (change.window == connection_.root() && change.atom == connection_.ewmh()->_NET_CLIENT_LIST_STACKING) {
            changed();
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
        if (restacked(event)) changed();
        break;
    default:
        break;
    }
}

bool X11WindowStacking::restacked(const xcb_generic_event_t& event) {
    const xcb_window_t root = connection_.root();
    if ((event.response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
        const auto& gone = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (gone.event == root) above_.erase(gone.window);
        return false;
    }
    const auto& configured = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    if (configured.event != root || configured.window == root) return false;
    {
        std::lock_guard lock(ownMutex_);
        if (own_.count(configured.window) > 0) return false;
    }
    // A move or resize keeps the window over the same sibling; a window
    // heard of for the first time may have been restacked.
    const auto [it, first] = above_.try_emplace(configured.window, configured.above_sibling);
    if (!first && it->second == configured.above_sibling) return false;
    it->second = configured.above_sibling;
    return true;
}

void X11WindowStacking::changed() {
    if (changePending_.exchange(true)) return;
    scheduler_.post([this, alive = alive_] {
        if (!alive->load()) return;
        changePending_.store(false);
        changes_.set(changes_.get() + 1);
    });
}

}  // namespace quorvale
