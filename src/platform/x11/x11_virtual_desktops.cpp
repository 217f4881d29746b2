// The _NET_WM_DESKTOP request for a window of this program, sent only when the window is elsewhere.
#include "platform/x11/x11_virtual_desktops.h"

namespace quorvale {

namespace {

// _NET_WM_DESKTOP of a window on every desktop.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// EWMH's source indication of a request from an application.
constexpr std::uint32_t kFromApplication = 1;

}  // namespace

void X11VirtualDesktops::bringToCurrentDesktop(std::uint64_t ownWindow) {
    const auto window = static_cast<xcb_window_t>(ownWindow);
    const xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    // Both asked for before either answer is awaited.
    const xcb_get_property_cookie_t shown =
        connection_.requestProperty(connection_.root(), ewmh->_NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 1);
    const xcb_get_property_cookie_t own =
        connection_.requestProperty(window, ewmh->_NET_WM_DESKTOP, XCB_ATOM_CARDINAL, 1);
    const std::optional<std::uint32_t> current = cardinal(shown);
    const std::optional<std::uint32_t> desktop = cardinal(own);
    if (!current || !desktop || *desktop == kAllDesktops || *desktop == *current) return;
    connection_.sendToWindowManager(window, ewmh->_NET_WM_DESKTOP, {*current, kFromApplication, 0, 0, 0});
    connection_.reply(xcb_get_input_focus_reply, xcb_get_input_focus(connection_.xcb()));
}

std::optional<std::uint32_t> X11VirtualDesktops::cardinal(xcb_get_property_cookie_t cookie) {
    const auto value = connection_.reply(xcb_get_property_reply, cookie);
    if (!value || value->format != 32 || xcb_get_property_value_length(value.get()) < 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(value.get()));
}

}  // namespace quorvale
