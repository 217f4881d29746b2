// Cuts a rectangle to its screen's size, moves it inside and rounds it down to whole points.
#include "window/display_scale_manager.h"

#include <algorithm>
#include <cmath>

namespace quorvale {

Rect DisplayScaleManager::adjustRectForScreen(const Rect& rect, const ScreenInfo& screen) const {
    const Rect& frame = screen.frame;
    // A rectangle given with a negative size is fitted as the area it covers,
    // so no window is ever asked to take a negative size.
    const Rect r = rect.standardized();
    const double width = std::min(r.width(), frame.width());
    const double height = std::min(r.height(), frame.height());
    // The upper bound first, then the lower one: a window can never end up
    // left of or below the screen.
    const double x = std::max(std::min(r.x(), frame.maxX() - width), frame.minX());
    const double y = std::max(std::min(r.y(), frame.maxY() - height), frame.minY());
    const Rect adjusted(std::floor(x), std::floor(y), std::floor(width), std::floor(height));
    logger_.debug([&] { return "adjustRectForScreen: " + rect.description() + " → " + adjusted.description(); },
                  serviceName);
    return adjusted;
}

}  // namespace quorvale
