// The running program's windows as a benchmark finds and opens them: by title, and the tray menu's "Manage Workspaces...".
#pragma once

#include <sys/types.h>

#include <xcb/xcb.h>

#include <optional>
#include <string>

#include "frame_watch.h"

namespace quorvale {
class X11Desktop;
}

namespace quorvale::bench {

class PaintWatch;
class TrayPanel;

// The program's managed window titled `title`, if one shows.
std::optional<xcb_window_t> windowTitled(X11Desktop& x11, pid_t pid, const std::string& title);

// Clicks the program's tray icon until its status menu is open, as a user
// does; false when it did not open within `limit`. The menu is told open
// by `paint`, which follows the program's windows, once one outside the
// window manager's care is taller than the short menu shown without a
// window manager.
bool openTrayMenu(TrayPanel& tray, X11Desktop& x11, FrameWatch& keys, PaintWatch& paint, pid_t pid,
                  Clock::duration limit);

// Opens the tray menu and selects "Manage Workspaces...", for a Return to
// choose it.
bool pointAtManagerInTrayMenu(TrayPanel& tray, X11Desktop& x11, FrameWatch& keys, PaintWatch& paint, pid_t pid,
                              Clock::duration limit);

}  // namespace quorvale::bench
