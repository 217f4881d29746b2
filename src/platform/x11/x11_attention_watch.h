// Where the user goes on X11 while a window of the program holds the keyboard: activation, clicks, unmapping, iconifying and desktops.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/attention_watch.h"
#include "platform/x11/x11_connection.h"

namespace quorvale {

// Follows a top-level window of the program (a toolkit's window, on a
// connection of its own) on the backend's connection, while it is watched:
// - another window made active: the root's _NET_ACTIVE_WINDOW names another
//   window (none named is no departure: a window manager clears it on its
//   way from one window to the next);
// - a click outside: an XInput 2 raw button press (wheel steps aside) while
//   the pointer is over another top-level window than the window's frame, or
//   over the root; raw events reach the program whoever grabbed the
//   keyboard, and whichever client the click went to;
// - unmapped: an UnmapNotify or DestroyNotify of the window, after which it
//   is not viewable (a window manager that unmaps and maps a window on its
//   own, as some do when they reparent it, is no departure);
// - minimised: _NET_WM_STATE_HIDDEN in its _NET_WM_STATE, or ICCCM's
//   IconicState in WM_STATE;
// - another desktop: its _NET_WM_DESKTOP and the root's _NET_CURRENT_DESKTOP
//   differ (a window on every desktop never does).
// Events are noted as the connection reads them (any thread) and judged on
// the next processPendingEvents, or at once by catchUp; judging costs a
// round trip or two, and only happens for the events above while something
// is watched. With no watch, nothing is selected or listened to.
class X11AttentionWatch final : public AttentionWatch {
public:
    explicit X11AttentionWatch(X11Connection& connection);
    ~X11AttentionWatch() override;
    X11AttentionWatch(const X11AttentionWatch&) = delete;
    X11AttentionWatch& operator=(const X11AttentionWatch&) = delete;

    Handle watch(std::uint64_t window, Handler onLeave) override;
    void unwatch(Handle handle) override;
    void catchUp() override;

private:
    // What the events since the last judging may have changed, per watch.
    enum Change : std::uint8_t {
        click = 1 << 0,
        activeWindow = 1 << 1,
        desktop = 1 << 2,
        mapping = 1 << 3,
        state = 1 << 4,
    };
    struct Entry {
        xcb_window_t window = XCB_WINDOW_NONE;
        // The window manager's frame around it, as last looked up.
        xcb_window_t frame = XCB_WINDOW_NONE;
        Handler onLeave;
        std::uint8_t changes = 0;
    };

    void listen(bool listening);
    // Under the connection's event lock, on whichever thread read the event.
    void note(const xcb_generic_event_t& event);
    void judge();
    std::optional<AttentionDeparture> departureOf(xcb_window_t window, xcb_window_t& frame, std::uint8_t changes);
    bool clickedOutside(xcb_window_t window, xcb_window_t& frame);
    std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

    X11Connection& connection_;
    std::uint8_t xinputOpcode_ = 0;
    std::optional<X11Connection::ListenerId> listener_;
    bool rawClicks_ = false;
    // Shared with the listener.
    std::mutex mutex_;
    std::map<std::uint64_t, Entry> entries_;
    bool judgingQueued_ = false;
    std::uint64_t nextId_ = 1;
    // Whether the queued judging still has someone to run for.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace quorvale
