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
        own_[own] = frame;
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
        if (gone.event != root) return false;
        {
            std::lock_guard lock(ownMutex_);
            own_.erase(gone.window);
            refused_.erase(gone.window);
        }
        const auto it = above_.find(gone.window);
        const std::optional<xcb_window_t> under =
            it == above_.end() ? std::nullopt : std::optional<xcb_window_t>(it->second);
        if (it != above_.end()) above_.erase(it);
        // The window that lay on the gone one now lies on what it lay on.
        followSibling(gone.window, under);
        return false;
    }
    const auto& configured = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    if (configured.event != root || configured.window == root) return false;
    std::optional<xcb_window_t> placedOn;
    bool refused = false;
    {
        std::lock_guard lock(ownMutex_);
        if (const auto found = own_.find(configured.window); found != own_.end()) placedOn = found->second;
        refused = refused_.count(configured.window) > 0;
    }
    // A move or resize keeps the window over the same sibling; a window
    // heard of for the first time may have been restacked.
    const auto [it, first] = above_.try_emplace(configured.window, configured.above_sibling);
    if (!first && it->second == configured.above_sibling) return false;
    const std::optional<xcb_window_t> left = first ? std::nullopt : std::optional<xcb_window_t>(it->second);
    // The server tells only the window that moved. What lay on it now lies
    // on what it left, and what lay on its new sibling now lies on it: kept
    // true, so that a frame put back over the sibling it lay above before
    // (under a window of this program's placed there since) counts as moved.
    followSibling(configured.window, left);
    for (auto& [window, sibling] : above_) {
        if (window != configured.window && sibling == configured.above_sibling) sibling = configured.window;
    }
    it->second = configured.above_sibling;
    if (!placedOn) {
        overruled_ = 0;
        return true;
    }
    if (configured.above_sibling == *placedOn || refused) return false;
    // Another client moved a window of this program's: Qt raises a tool
    // window as it shows it, and Mutter, on a busy machine, can keep an
    // unmanaged window above the frame it raised last. Told, so that it is
    // placed again; a window manager that keeps moving it back refuses the
    // placement, which is told once.
    if (++overruled_ > maxOverruled) {
        std::lock_guard lock(ownMutex_);
        refused_.insert(configured.window);
    }
    return true;
}

bool X11WindowStacking::placementRefused(std::uint64_t ownWindow) const {
    std::lock_guard lock(ownMutex_);
    return ownWindow <= 0xffffffffu && refused_.count(static_cast<xcb_window_t>(ownWindow)) > 0;
}

void X11WindowStacking::followSibling(xcb_window_t moved, std::optional<xcb_window_t> under) {
    for (auto it = above_.begin(); it != above_.end();) {
        if (it->second != moved || it->first == moved) {
            ++it;
        } else if (under) {
            it->second = *under;
            ++it;
        } else {
            // Unknown: the next report of that window counts as a change.
            it = above_.erase(it);
        }
    }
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
