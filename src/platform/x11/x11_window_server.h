// The X11 window server: the on-screen window list, read from the window manager's stacking order.
#pragma once

#include <optional>
#include <vector>

#include "platform/window_server.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screens.h"

namespace quorvale {

class X11DesktopShared;

// The managed windows that are mapped and not minimised, front to back, with
// bounds in accessibility space; docks and desktops on layers of their own.
// Nothing when the connection is lost. Every call may come from any thread.
class X11WindowServer final : public WindowServer {
public:
    X11WindowServer(X11DesktopShared& shared, X11Screens& screens);
    X11WindowServer(const X11WindowServer&) = delete;
    X11WindowServer& operator=(const X11WindowServer&) = delete;

    std::optional<std::vector<WindowServerEntry>> onScreenWindows() const override;

private:
    X11DesktopShared& shared_;
    X11Connection& connection_;
    X11Screens& screens_;
};

}  // namespace quorvale
