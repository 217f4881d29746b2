// What one round of requests reads of a managed client window, and root-window lists of windows.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/ax_error.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen_geometry.h"

namespace quorvale {

// Widths added around (or, for client-side decorations, cut off) a client
// window: left, right, top, bottom.
struct X11Extents {
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const X11Extents&, const X11Extents&) = default;
};

// What was read of one managed client window in one round of requests.
struct X11WindowState {
    // Which parts to read; geometry is always read, as it tells whether the
    // window still exists.
    enum Field : unsigned {
        geometry = 0,
        owner = 1u << 0,     // the process id
        states = 1u << 1,    // _NET_WM_STATE, WM_STATE, whether it is mapped
        types = 1u << 2,     // _NET_WM_WINDOW_TYPE
        title = 1u << 3,
        identity = 1u << 4,  // WM_CLASS, _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE
        sizeHints = 1u << 5,
        struts = 1u << 6,
        all = 0x7f,
    };

    xcb_window_t window = XCB_WINDOW_NONE;
    // success, or the code of the failed geometry read (a vanished window
    // is an invalid element).
    AXError error = AXError::success;

    RootRect client;  // the client area in root coordinates
    X11Extents frameExtents;
    X11Extents gtkExtents;
    // Whether the client draws its own decorations and declares their
    // shadows (_GTK_FRAME_EXTENTS), none or not.
    bool declaresShadows = false;
    pid_t pid = 0;
    std::vector<xcb_atom_t> netStates;
    std::optional<std::uint32_t> icccmState;  // WM_STATE: 1 normal, 3 iconic
    bool viewable = false;
    std::vector<xcb_atom_t> windowTypes;
    // The texts below are valid UTF-8, whatever the client wrote (see
    // utf8FromTextProperty).
    std::string netName;
    std::string wmName;
    std::string wmInstance;
    std::string wmClass;
    std::string gtkApplicationId;
    std::string kdeDesktopFile;
    std::optional<xcb_size_hints_t> normalHints;  // WM_NORMAL_HINTS
    std::vector<std::uint32_t> strutPartial;
    std::vector<std::uint32_t> strut;

    // The window manager's frame: the client grown by the frame extents and
    // shrunk by client-side shadows.
    RootRect frame() const;
    bool hasState(xcb_atom_t state) const;
    bool hasType(xcb_atom_t type) const;
    std::string titleText() const { return netName.empty() ? wmName : netName; }
};

// Reads many windows with one round trip's worth of waiting: every request
// is sent before the first reply is awaited.
std::vector<X11WindowState> readWindowStates(const X11Connection& connection, const std::vector<xcb_window_t>& windows,
                                             unsigned fields);
X11WindowState readWindowState(const X11Connection& connection, xcb_window_t window, unsigned fields);

// A root window property of windows (_NET_CLIENT_LIST, ...): empty when it
// is absent.
std::vector<xcb_window_t> readWindowList(const X11Connection& connection, xcb_atom_t property);
// The same in two halves, so that the list's request can travel together
// with others and cost no round trip of its own.
xcb_get_property_cookie_t requestWindowList(const X11Connection& connection, xcb_atom_t property);
std::vector<xcb_window_t> fetchWindowList(const X11Connection& connection, xcb_get_property_cookie_t cookie);
std::optional<xcb_window_t> readWindowProperty(const X11Connection& connection, xcb_window_t window,
                                               xcb_atom_t property);
// The running window manager's _NET_SUPPORTING_WM_CHECK window, which
// names itself in the same property; nothing while none runs (one that died
// leaves the root's property behind, and its check window goes with it).
std::optional<xcb_window_t> windowManagerCheckWindow(const X11Connection& connection);

}  // namespace quorvale
