// Moving a window of this program to the desktop shown, on X11: EWMH's _NET_WM_DESKTOP request.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/virtual_desktops.h"
#include "platform/x11/x11_connection.h"

namespace quorvale {

// Compares the window's _NET_WM_DESKTOP with the root's _NET_CURRENT_DESKTOP
// (one round trip) and, where they differ, sends the window manager a
// _NET_WM_DESKTOP client message naming the current one, then waits for the
// server to have passed it on (a second round trip): the toolkit's requests
// that follow travel on a connection of their own, and would otherwise
// overtake it. A window manager without desktops, or a window that carries
// no desktop, costs the one round trip.
class X11VirtualDesktops final : public VirtualDesktops {
public:
    explicit X11VirtualDesktops(X11Connection& connection) : connection_(connection) {}

    void bringToCurrentDesktop(std::uint64_t ownWindow) override;

private:
    std::optional<std::uint32_t> cardinal(xcb_get_property_cookie_t cookie);

    X11Connection& connection_;
};

}  // namespace quorvale
