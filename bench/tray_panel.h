// A tint2 panel holding only the system tray, as the tray tests run it, for
// the benchmarks that need the program's tray icon: whether it shows there
// and where.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include "bench_children.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen_geometry.h"

namespace quorvale::bench {

class TrayPanel {
public:
    // Starts tint2 through `children`, its configuration written into
    // `folder`, along the bottom of the screen; waits up to 5 s for it to own
    // the tray. Nothing when it did not.
    static std::optional<TrayPanel> start(Children& children, const X11Connection& x,
                                          const std::filesystem::path& folder);

    // Whether a window of process `pid` is viewable inside the panel.
    bool shows(const X11Connection& x, pid_t pid) const;
    // The root area of the first viewable window of `pid` inside the panel:
    // its tray icon.
    std::optional<RootRect> iconOf(const X11Connection& x, pid_t pid) const;

private:
    explicit TrayPanel(std::vector<xcb_window_t> windows) : windows_(std::move(windows)) {}
    // The panel's own windows, which take the icons in.
    std::vector<xcb_window_t> windows_;
};

}  // namespace quorvale::bench
