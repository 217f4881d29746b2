// The fixed positions as fractions of the usable area, and the caller's own rectangle.
#include "window/standard_position_calculation.h"

#include <cmath>

#include "window/snap_position_table.h"

namespace quorvale {

std::optional<RectFraction> StandardPositionCalculation::rectFraction(const WindowDirection& action) {
    // The corners take their quarters' shares, and maximise the full screen's.
    const SnapPositionRow* row = snapPositionRowFor(action.kind);
    return row != nullptr ? row->fraction : std::nullopt;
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
