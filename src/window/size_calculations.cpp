// Step resizing with the curtain option and minimum sizes, almost maximize, and the specified size.
#include "window/size_calculations.h"

#include <algorithm>
#include <cmath>

#include "platform/settings_keys.h"
#include "platform/user_defaults.h"

namespace quorvale {

namespace {

double positiveOr(float stored, double fallback) { return stored > 0 ? static_cast<double>(stored) : fallback; }

// A share in (0, 1], else the fallback.
double shareOr(float stored, double fallback) {
    return stored > 0 && stored <= 1 ? static_cast<double>(stored) : fallback;
}

}  // namespace

ChangeSizeCalculation::ChangeSizeCalculation(const UserDefaults& defaults)
    : defaults_(defaults),
      screenEdgeGapSize_(positiveOr(defaults.floatValue(settings_keys::gapSize), 5.0)),
      sizeOffsetAbs_(positiveOr(defaults.floatValue(settings_keys::sizeOffset), 30.0)),
      curtainChangeSize_(defaults.boolValue(settings_keys::curtainChangeSize)) {}

bool ChangeSizeCalculation::isResizedRectTooSmall(const Rect& rect, const Rect& area) const {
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
    const double step = grows ? sizeOffsetAbs_ : (shrinks ? -sizeOffsetAbs_ : 0);

    double x = r.x(), y = r.y(), width = r.width(), height = r.height();
    if (grows || shrinks) {
        width = r.width() + step;
        x = r.minX() - std::floor(step * 0.5);
        if (curtainChangeSize_) {
            if (std::abs(r.minX() - area.minX()) <= screenEdgeGapSize_) {
                x = area.minX();
            } else if (std::abs(r.maxX() - area.maxX()) <= screenEdgeGapSize_) {
                x = area.maxX() - width;
            }
        }
    }
    if (kind == WindowDirection::larger || kind == WindowDirection::smaller) {
        height = r.height() + step;
        y = r.minY() - std::floor(step * 0.5);
    }
    const Rect resized(x, y, width, height);
    return RectResult{isResizedRectTooSmall(resized, area) ? r : resized, std::nullopt};
}

AlmostMaximizeCalculation::AlmostMaximizeCalculation(const UserDefaults& defaults)
    : almostMaximizeHeight_(shareOr(defaults.floatValue(settings_keys::almostMaximizeHeight), 0.9)),
      almostMaximizeWidth_(shareOr(defaults.floatValue(settings_keys::almostMaximizeWidth), 0.9)) {}

RectResult AlmostMaximizeCalculation::calculateRect(const RectCalculationParameters& parameters) const {
    const Rect& a = parameters.visibleFrameOfScreen;
    const double width = std::floor(a.width() * almostMaximizeWidth_);
    const double height = std::floor(a.height() * almostMaximizeHeight_);
    return RectResult{Rect(a.x() + std::floor((a.width() - width) * 0.5), a.y() + std::floor((a.height() - height) * 0.5),
                           width, height),
                      std::nullopt};
}

SpecifiedCalculation::SpecifiedCalculation(const UserDefaults& defaults)
    : specifiedHeight_(defaults.floatValue(settings_keys::specifiedHeight)),
      specifiedWidth_(defaults.floatValue(settings_keys::specifiedWidth)) {}

RectResult SpecifiedCalculation::calculateRect(const RectCalculationParameters& parameters) const {
    const Rect& a = parameters.visibleFrameOfScreen;
    // std::round rounds halves away from zero.
    const double height = specifiedHeight_ <= 1 ? std::floor(a.height() * specifiedHeight_) : std::round(specifiedHeight_);
    const double width =
        std::min(specifiedWidth_ <= 1 ? std::floor(a.width() * specifiedWidth_) : std::round(specifiedWidth_), a.width());
    return RectResult{Rect(a.x() + std::round((a.width() - width) * 0.5), a.y() + std::round((a.height() - height) * 0.5),
                           width, height),
                      std::nullopt};
}

}  // namespace quorvale
