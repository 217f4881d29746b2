// Starting a tray-only tint2 panel and finding a process's icon in it.
#include "tray_panel.h"

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/x11/x11_window_state.h"

namespace quorvale::bench {

namespace {

// Interning with 0 creates the atom if no client has named it yet, so a screen without a tray
// reads as "no owner", not as an error. A failed reply gives XCB_WINDOW_NONE too, which lets
// start() poll this while the panel comes up.
xcb_window_t trayOwner(xcb_connection_t* c) {
    const char* name = "_NET_SYSTEM_TRAY_S0";
    X11Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    if (!atom) return XCB_WINDOW_NONE;
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    return owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
}

// Every window of process `pid` inside the windows `tops`, read with
// whether it is viewable and where it is.
std::vector<X11WindowState> windowsOf(const X11Connection& x, const std::vector<xcb_window_t>& tops, pid_t pid) {
    // Walks the trees with a stack. The windows in `tops` are only searched below and never enter
    // `inside` themselves, unless one lies under another.
    std::vector<xcb_window_t> inside, pending(tops);
    while (!pending.empty()) {
        const xcb_window_t parent = pending.back();
        pending.pop_back();
        X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.xcb(), xcb_query_tree(x.xcb(), parent), nullptr));
        // A window can be destroyed between being listed and being asked for its children; it is
        // skipped and the walk goes on.
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        inside.insert(inside.end(), children, children + count);
        pending.insert(pending.end(), children, children + count);
    }
    std::vector<X11WindowState> found;
    for (X11WindowState& state : readWindowStates(x, inside, X11WindowState::owner | X11WindowState::states)) {
        if (state.error == AXError::success && state.pid == pid) found.push_back(std::move(state));
    }
    return found;
}

}  // namespace

std::optional<TrayPanel> TrayPanel::start(Children& children, const X11Connection& x,
                                          const std::filesystem::path& folder) {
    const std::filesystem::path tint2rc = folder / "tint2rc";
    // The temporary stream is closed at the end of this statement, so the configuration is written
    // out before tint2 starts and reads it.
    std::ofstream(tint2rc) << "panel_items = S\npanel_size = 100% 32\npanel_position = bottom center horizontal\n"
                              "panel_dock = 0\nstrut_policy = none\nwm_menu = 0\nautohide = 0\n"
                              "systray_icon_size = 22\n";
    const pid_t tint2 = children.start({"tint2", "-c", tint2rc.string()});
    // At most 500 waits of 10 ms, the 5 s limit. An owner only shows that some client holds the
    // tray, so the panel's windows are looked up by tint2's pid afterwards.
    for (int i = 0; i < 500 && !trayOwner(x.xcb()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (tint2 <= 0 || trayOwner(x.xcb()) == XCB_WINDOW_NONE) return std::nullopt;
    std::vector<xcb_window_t> windows;
    for (const X11WindowState& state : windowsOf(x, {x.root()}, tint2)) windows.push_back(state.window);
    if (windows.empty()) return std::nullopt;
    return TrayPanel(std::move(windows));
}

bool TrayPanel::shows(const X11Connection& x, pid_t pid) const { return iconOf(x, pid).has_value(); }

std::optional<RootRect> TrayPanel::iconOf(const X11Connection& x, pid_t pid) const {
    // The tree is read anew on each call, so an icon that docked after start() is found. If
    // `windows_` holds both a window and its child, an icon may be listed twice, which does no
    // harm as the first viewable one is returned.
    for (const X11WindowState& icon : windowsOf(x, windows_, pid)) {
        if (icon.viewable) return icon.client;
    }
    return std::nullopt;
}

}  // namespace quorvale::bench
