// A fraction of an area turned into a rectangle.
#include "window/window_calculation.h"

#include <cmath>

namespace quorvale {

std::optional<WindowCalculationResult> WindowCalculation::calculate(
    const WindowCalculationParameters& parameters) const {
    const RectCalculationParameters rectParameters{
        parameters.window,
        parameters.currentScreen.visibleFrame,
        parameters.action,
        parameters.currentScreen.frame,
    };
    const RectResult result = calculateRect(rectParameters);
    if (result.rect.isNull()) return std::nullopt;
    return WindowCalculationResult{result.rect, parameters.currentScreen, parameters.action, result.subAction};
}

RectResult WindowCalculation::calculateRect(const RectCalculationParameters&) const { return {}; }

Rect RectFraction::rect(const Rect& area) const {
    const Rect a = area.standardized();
    const double areaWidth = a.width();
    const double areaHeight = a.height();
    const double left = std::floor(areaWidth * originX);
    const double bottom = std::floor(areaHeight * originY);
    const double x = a.minX() + left;
    const double y = a.minY() + bottom;
    // The far edge is rounded like the near one, not the size: a piece that
    // ends where its neighbour starts (the centre third and the right third)
    // shares that edge exactly. Rounding the size instead would leave a
    // one-point gap whenever the area is 2 more than a multiple of 3. A piece
    // with no neighbour has no edge to share, so it keeps the plain rule.
    const auto extent = [&](double areaLength, double origin, double length, double nearOffset) {
        if (standsAlone) return std::floor(areaLength * length);
        return std::floor(areaLength * origin + areaLength * length) - nearOffset;
    };
    const double w = extendsToMaxX ? a.maxX() - x : extent(areaWidth, originX, width, left);
    const double h = extendsToMaxY ? a.maxY() - y : extent(areaHeight, originY, height, bottom);
    return {x, y, w, h};
}

}  // namespace quorvale
