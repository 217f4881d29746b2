// Step resizing with the curtain option and minimum sizes, almost maximize, and the specified size.
#include "window/size_calculations.h"

#include <algorithm>
#include <cmath>

#include "platform/settings_keys.h"
#include "platform/user_defaults.h"

namespace quorvale {

namespace {

// Computes window rectangles from the current frame or the screen's visible area, with amounts
// read from the defaults at each call. positiveOr and shareOr replace stored values outside their
// range before these reach the step, edge gap, minimum and almost-maximize arithmetic, while the
// specified size is used as stored. Step resizing builds a whole candidate rectangle first and
// then accepts or rejects it through isResizedRectTooSmall.
double positiveOr(float stored, double fallback) { return stored > 0 ? static_cast<double>(stored) : fallback; }

// A share in (0, 1], else the fallback.
double shareOr(float stored, double fallback) {
    return stored > 0 && stored <= 1 ? static_cast<double>(stored) : fallback;
}

}  // namespace

ChangeSizeCalculation::ChangeSizeCalculation(const UserDefaults& defaults) : defaults_(defaults) {}

double ChangeSizeCalculation::screenEdgeGapSize() const {
    return positiveOr(defaults_.floatValue(settings_keys::gapSize), 5.0);
}

double ChangeSizeCalculation::sizeOffsetAbs() const {
    return positiveOr(defaults_.floatValue(settings_keys::sizeOffset), 30.0);
}

bool ChangeSizeCalculation::curtainChangeSize() const { return defaults_.boolValue(settings_keys::curtainChangeSize); }

bool ChangeSizeCalculation::isResizedRectTooSmall(const Rect& rect, const Rect& area) const {
    // The limit itself counts as too small: for an area 1000 wide and a share of 0.25, a width of
    // 250 is refused and 251 passes.
    const double minimumWidth =
        std::floor(area.width() * shareOr(defaults_.floatValue(settings_keys::minimumWindowWidth), 0.25));
    if (rect.width() <= minimumWidth) return true;
    const double minimumHeight =
        std::floor(area.height() * shareOr(defaults_.floatValue(settings_keys::minimumWindowHeight), 0.25));
    return rect.height() <= minimumHeight;
}

RectResult ChangeSizeCalculation::calculateRect(const RectCalculationParameters& parameters) const {
    const Rect& r = parameters.window.frame;
    const Rect& area = parameters.visibleFrameOfScreen;
    const auto kind = parameters.action.kind;
    const bool grows = kind == WindowDirection::larger || kind == WindowDirection::largerWidth;
    const bool shrinks = kind == WindowDirection::smaller || kind == WindowDirection::smallerWidth;
    const double offset = sizeOffsetAbs();
    const double step = grows ? offset : (shrinks ? -offset : 0);

    double x = r.x(), y = r.y(), width = r.width(), height = r.height();
    if (grows || shrinks) {
        width = r.width() + step;
        // Half the step goes to each side, keeping the centre: a step of 30 moves the left edge
        // out by 15, a step of -30 moves it in by 15.
        x = r.minX() - std::floor(step * 0.5);
        const double gap = screenEdgeGapSize();
        if (curtainChangeSize()) {
            // A window within the gap of a side edge stays attached to it and only its other edge
            // moves. The left edge is tested first, so a window touching both keeps the left one.
            // At the right edge x is derived from the new width: area edge 1000 and width 430 give
            // 570.
            if (std::abs(r.minX() - area.minX()) <= gap) {
                x = area.minX();
            } else if (std::abs(r.maxX() - area.maxX()) <= gap) {
                x = area.maxX() - width;
            }
        }
    }
    if (kind == WindowDirection::larger || kind == WindowDirection::smaller) {
        height = r.height() + step;
        y = r.minY() - std::floor(step * 0.5);
    }
    const Rect resized(x, y, width, height);
    // One dimension at its minimum rejects the whole step, so width and height never change
    // separately for larger and smaller.
    return RectResult{isResizedRectTooSmall(resized, area) ? r : resized, std::nullopt};
}

AlmostMaximizeCalculation::AlmostMaximizeCalculation(const UserDefaults& defaults) : defaults_(defaults) {}

RectResult AlmostMaximizeCalculation::calculateRect(const RectCalculationParameters& parameters) const {
    const Rect& a = parameters.visibleFrameOfScreen;
    // An area 1001 wide with a share of 0.9 gives floor(900.9) = 900; the 101 left over puts the
    // window floor(50.5) = 50 from the left.
    const double width = std::floor(a.width() * shareOr(defaults_.floatValue(settings_keys::almostMaximizeWidth), 0.9));
    const double height =
        std::floor(a.height() * shareOr(defaults_.floatValue(settings_keys::almostMaximizeHeight), 0.9));
    return RectResult{Rect(a.x() + std::floor((a.width() - width) * 0.5), a.y() + std::floor((a.height() - height) * 0.5),
                           width, height),
                      std::nullopt};
}

SpecifiedCalculation::SpecifiedCalculation(const UserDefaults& defaults) : defaults_(defaults) {}

RectResult SpecifiedCalculation::calculateRect(const RectCalculationParameters& parameters) const {
    const Rect& a = parameters.visibleFrameOfScreen;
    // Values up to 1 are shares of the area, larger ones are points: 0.5 of a height of 800 gives
    // 400, while 640.5 becomes 641.
    const double specifiedHeight = defaults_.floatValue(settings_keys::specifiedHeight);
    const double specifiedWidth = defaults_.floatValue(settings_keys::specifiedWidth);
    // std::round rounds halves away from zero.
    const double height = specifiedHeight <= 1 ? std::floor(a.height() * specifiedHeight) : std::round(specifiedHeight);
    // The cap keeps the centring offset from going negative: 3000 on an area 1440 wide becomes
    // 1440, at the area's left edge.
    const double width =
        std::min(specifiedWidth <= 1 ? std::floor(a.width() * specifiedWidth) : std::round(specifiedWidth), a.width());
    return RectResult{Rect(a.x() + std::round((a.width() - width) * 0.5), a.y() + std::round((a.height() - height) * 0.5),
                           width, height),
                      std::nullopt};
}

}  // namespace quorvale
