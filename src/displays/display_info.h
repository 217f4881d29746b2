// One display as the display model sees it, and a set of displays with their enclosing frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace quorvale {

// One display as the display model sees it. Held in memory only.
struct DisplayInfo {
    // The window server's display identifier.
    std::uint32_t id = 0;
    // Always equal to logicalFrame: no pixel sizes are carried.
    Rect physicalFrame;
    // The display's frame: top-left form (origin at the top-left of the main
    // display, y down) in the display list; screen space in a record built
    // for one screen.
    Rect logicalFrame;
    // The usable part of the display (without panels and docks), screen space.
    Rect visibleFrame;
    // visibleFrame in top-left form.
    Rect visibleFrameTopLeft;
    double scaleFactor = 1.0;
    bool isMain = false;
    // The screen's name, else "Built-in Display" for the main display and
    // "External Display" for the others; the builders always fill it.
    std::optional<std::string> name;
};

// A set of displays and the smallest rectangle enclosing their logical frames.
struct CoordinateSystem {
    std::vector<DisplayInfo> displays;
    Rect virtualBounds;
};

}  // namespace quorvale
