// The window manager's virtual desktops, as far as the program's own windows must follow the user across them.
#pragma once

#include <cstdint>

namespace quorvale {

// Moves a window of this program to the virtual desktop (workspace) the user
// sees, as a window the user asks for must come to where they are rather
// than take them to where it was. Main thread only.
class VirtualDesktops {
public:
    virtual ~VirtualDesktops() = default;
    // Asks the window manager to put `ownWindow` (the native id of a managed
    // top-level window of this program: on X11 the toolkit's client window)
    // on the desktop shown now. Nothing when it is there already, on every
    // desktop, or not known to the window manager (never shown, withdrawn).
    // The request has reached the window manager when this returns, so that
    // what the caller asks of the window next (to un-minimise, raise or
    // activate it) is handled after the move.
    virtual void bringToCurrentDesktop(std::uint64_t ownWindow) = 0;
};

}  // namespace quorvale
