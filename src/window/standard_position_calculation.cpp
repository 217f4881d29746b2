// The fixed positions as fractions of the usable area, and the caller's own rectangle.
#include "window/standard_position_calculation.h"

#include <cmath>

namespace quorvale {

namespace {

constexpr double kThird = 1.0 / 3.0;
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kSixth = 1.0 / 6.0;

}  // namespace

std::optional<RectFraction> StandardPositionCalculation::rectFraction(const WindowDirection& action) {
    switch (action.kind) {
        case WindowDirection::leftHalf: return RectFraction{0, 0, 0.5, 1, false, false};
        case WindowDirection::rightHalf: return RectFraction{0.5, 0, 0.5, 1, true, false};
        case WindowDirection::topHalf: return RectFraction{0, 0.5, 1, 0.5, false, true};
        case WindowDirection::bottomHalf: return RectFraction{0, 0, 1, 0.5, false, false};
        case WindowDirection::topLeft:
        case WindowDirection::topLeftQuarter: return RectFraction{0, 0.5, 0.5, 0.5, false, true};
        case WindowDirection::topRight:
        case WindowDirection::topRightQuarter: return RectFraction{0.5, 0.5, 0.5, 0.5, true, true};
        case WindowDirection::bottomLeft:
        case WindowDirection::bottomLeftQuarter: return RectFraction{0, 0, 0.5, 0.5, false, false};
        case WindowDirection::bottomRight:
        case WindowDirection::bottomRightQuarter: return RectFraction{0.5, 0, 0.5, 0.5, true, false};
        case WindowDirection::maximize: return RectFraction{0, 0, 1, 1, false, false};
        case WindowDirection::leftThird: return RectFraction{0, 0, kThird, 1, false, false};
        case WindowDirection::centerThird: return RectFraction{kThird, 0, kThird, 1, false, false};
        case WindowDirection::rightThird: return RectFraction{kTwoThirds, 0, kThird, 1, true, false};
        case WindowDirection::leftTwoThirds: return RectFraction{0, 0, kTwoThirds, 1, false, false};
        case WindowDirection::centerTwoThirds: return RectFraction{kSixth, 0, kTwoThirds, 1, false, false, true};
        case WindowDirection::rightTwoThirds: return RectFraction{kThird, 0, kTwoThirds, 1, true, false};
        case WindowDirection::topThird: return RectFraction{0, kTwoThirds, 1, kThird, false, true};
        case WindowDirection::centerVerticalThird: return RectFraction{0, kThird, 1, kThird, false, false};
        case WindowDirection::bottomThird: return RectFraction{0, 0, 1, kThird, false, false};
        case WindowDirection::center:
        case WindowDirection::custom:
        case WindowDirection::larger:
        case WindowDirection::smaller:
        case WindowDirection::largerWidth:
        case WindowDirection::smallerWidth:
        case WindowDirection::almostMaximize:
        case WindowDirection::specified: return std::nullopt;
    }
    return std::nullopt;
}

RectResult StandardPositionCalculation::calculateRect(const RectCalculationParameters& parameters) const {
    const WindowDirection& action = parameters.action;
    if (const auto fraction = rectFraction(action)) return {fraction->rect(parameters.visibleFrameOfScreen), {}};

    if (action.kind == WindowDirection::center) {
        // The window keeps its size even when it is larger than the area; the
        // screen fit afterwards cuts it down.
        const Rect area = parameters.visibleFrameOfScreen.standardized();
        const Size size = parameters.window.frame.standardized().size;
        const double x = area.minX() + std::floor((area.width() - size.width) * 0.5);
        const double y = area.minY() + std::floor((area.height() - size.height) * 0.5);
        return {Rect(x, y, size.width, size.height), {}};
    }
    if (action.kind == WindowDirection::custom) return {action.rect, {}};
    return {};
}

}  // namespace quorvale
