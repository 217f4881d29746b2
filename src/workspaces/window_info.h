#pragma once

#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/uuid.h"

namespace quorvale {

// One window as the workspaces see it. Live records (read from the window
// itself) carry its absolute frame in screen space and leave the optional
// fields empty; saved records hold the frame as fractions of the display's
// usable area.
struct WindowInfo {
    Rect frame;
    // The display the window was captured on.
    std::optional<Uuid> monitorID;
    std::optional<std::string> appBundleIdentifier;
    bool isFullscreen = false;
    // 0 is the frontmost window.
    int zOrder = 0;
    std::optional<std::string> windowTitle;
    // The window's index among its application's windows.
    int windowIndex = 0;
    std::optional<std::string> newWindowMenuName;
    std::optional<std::string> newWindowItemTitle;

    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

}  // namespace quorvale
