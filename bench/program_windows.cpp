// Finding the running program's windows by title, and opening its tray menu.
#include "program_windows.h"

#include "paint_watch.h"
#include "platform/x11/x11_desktop.h"
#include "tray_panel.h"

namespace quorvale::bench {

using namespace std::chrono_literals;

std::optional<xcb_window_t> windowTitled(X11Desktop& x11, pid_t pid, const std::string& title) {
    x11.processPendingEvents();
    if (const auto list = x11.windowServer().onScreenWindows()) {
        for (const auto& entry : *list) {
            if (entry.ownerPid == pid && entry.layer == 0 && entry.title == title) return entry.windowNumber;
        }
    }
    return std::nullopt;
}

bool openTrayMenu(TrayPanel& tray, X11Desktop& x11, FrameWatch& keys, PaintWatch& paint, pid_t pid,
                  Clock::duration limit) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<RootRect> icon = tray.iconOf(x11.connection(), pid);
        if (!icon) return false;
        keys.pointTo(icon->x + icon->width / 2, icon->y + icon->height / 2);
        keys.click(50ms);
        // Open: the whole status menu, far taller than the short one shown
        // without a window manager. It lists the workspaces, and takes long
        // to open with many: a click made again too soon would close it.
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline && paint.tallestOverlay() <= 400) paint.waitUntil(deadline);
        if (paint.tallestOverlay() > 400) return true;
    }
    return false;
}

bool pointAtManagerInTrayMenu(TrayPanel& tray, X11Desktop& x11, FrameWatch& keys, PaintWatch& paint, pid_t pid,
                              Clock::duration limit) {
    if (!openTrayMenu(tray, x11, keys, paint, pid, limit)) return false;
    // From the bottom: Quit, Check for Updates, Help, Settings, then Manage
    // Workspaces.
    for (int i = 0; i < 5; ++i) keys.tap({kUp});
    return true;
}

}  // namespace quorvale::bench
