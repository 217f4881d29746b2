// A window as the server and the window manager state it, read without the backend under test.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "platform/x11/x11_connection.h"

namespace quorvale::testing {

// A window as the server and the window manager state it, read without the
// backend: its client area, the window manager's decorations and the
// client's own shadows (GTK's frame extents), and its size hints.
struct ServerWindow {
    int x = 0, y = 0, width = 0, height = 0;  // the client window, root coordinates
    std::array<int, 4> decorations{};         // left, right, top, bottom
    std::array<int, 4> shadows{};
    std::optional<xcb_size_hints_t> hints;

    // The frame a person sees: the client grown by the decorations and
    // shrunk by the shadows.
    Rect frame() const {
        return Rect(x - decorations[0] + shadows[0], y - decorations[2] + shadows[2],
                    width + decorations[0] + decorations[1] - shadows[0] - shadows[1],
                    height + decorations[2] + decorations[3] - shadows[2] - shadows[3]);
    }
};

inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

inline std::array<int, 4> readExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    X11Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    std::array<int, 4> extents{};
    if (reply && xcb_get_property_value_length(reply.get()) == 16) {
        const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < 4; ++i) extents[static_cast<std::size_t>(i)] = static_cast<int>(e[i]);
    }
    return extents;
}

inline std::optional<ServerWindow> readServerWindow(X11Connection& connection, const AXElement& element) {
    xcb_connection_t* c = connection.xcb();
    const auto window = static_cast<xcb_window_t>(element.id);
    X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    X11Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, connection.root(), 0, 0), nullptr));
    if (!geometry || !origin) return std::nullopt;
    ServerWindow w;
    w.x = origin->dst_x;
    w.y = origin->dst_y;
    w.width = geometry->width;
    w.height = geometry->height;
    w.decorations = readExtents(c, window, connection.ewmh()->_NET_FRAME_EXTENTS);
    w.shadows = readExtents(c, window, internAtom(c, "_GTK_FRAME_EXTENTS"));
    xcb_size_hints_t hints;
    if (xcb_icccm_get_wm_normal_hints_reply(c, xcb_icccm_get_wm_normal_hints(c, window), &hints, nullptr)) {
        w.hints = hints;
    }
    return w;
}

}  // namespace quorvale::testing
