// The on-screen windows as the window server lists them, front to back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/geometry.h"

namespace quorvale {

// One on-screen window as the window server lists it.
struct WindowServerEntry {
    std::uint32_t windowNumber = 0;
    pid_t ownerPid = 0;
    std::string ownerName;
    // In accessibility space (top-left of the primary display, y down).
    Rect bounds;
    // 0 for ordinary application windows; docks, panels and menus sit above.
    int layer = 0;
    std::string title;
    double alpha = 1.0;

    friend bool operator==(const WindowServerEntry&, const WindowServerEntry&) = default;
};

class WindowServer {
public:
    virtual ~WindowServer() = default;
    // The on-screen windows, front to back; nothing when the list cannot be had.
    virtual std::optional<std::vector<WindowServerEntry>> onScreenWindows() const = 0;
};

// The number of the ordinary (layer 0) window of `pid` in `entries` whose
// bounds come nearest `frame` (accessibility space); none when the process
// lists no such window.
std::optional<std::uint32_t> nearestWindowNumber(const std::vector<WindowServerEntry>& entries, pid_t pid,
                                                 const Rect& frame);

}  // namespace quorvale
