// The X11 window server: the managed windows on screen, front to back.
#include "platform/x11/x11_window_server.h"

#include "platform/x11/x11_desktop_shared.h"
#include "platform/x11/x11_window_state.h"

namespace quorvale {

namespace {

using Snapshot = X11DesktopShared::Snapshot;

// Layers as the window server reports them: docks and panels above normal
// windows, always-on-top windows between, desktops below everything.
constexpr int kNormalLayer = 0;
constexpr int kAboveLayer = 3;
constexpr int kDockLayer = 20;
constexpr int kDesktopLayer = -1;

}  // namespace

X11WindowServer::X11WindowServer(X11DesktopShared& shared, X11Screens& screens)
    : shared_(shared), connection_(shared.connection()), screens_(screens) {}

std::optional<std::vector<WindowServerEntry>> X11WindowServer::onScreenWindows() const {
    if (connection_.isBroken()) return std::nullopt;
    const xcb_ewmh_connection_t& e = *connection_.ewmh();
    const Snapshot snap = shared_.snapshot(X11WindowState::title);
    const X11CoordinateSpace space = screens_.coordinateSpace();
    std::vector<WindowServerEntry> out;
    for (const auto& w : snap.windows) {
        if (!w.viewable || shared_.isHidden(w)) continue;
        WindowServerEntry entry;
        entry.windowNumber = w.window;
        // The application's, whichever of its processes owns the window.
        entry.ownerPid = snap.applicationPid(w.pid);
        const auto identity = snap.identities.find(entry.ownerPid);
        entry.ownerName = identity != snap.identities.end() ? identity->second.localizedName
                                                            : shared_.identityOf(w).localizedName;
        entry.bounds = space.toAccessibility(w.frame());
        if (w.hasType(e._NET_WM_WINDOW_TYPE_DOCK)) {
            entry.layer = kDockLayer;
        } else if (w.hasType(e._NET_WM_WINDOW_TYPE_DESKTOP)) {
            entry.layer = kDesktopLayer;
        } else if (w.hasState(e._NET_WM_STATE_ABOVE)) {
            entry.layer = kAboveLayer;
        } else {
            entry.layer = kNormalLayer;
        }
        entry.title = w.titleText();
        entry.alpha = 1.0;
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace quorvale
