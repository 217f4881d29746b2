// The fixed positions: corners, maximize, center, thirds, quarters, halves, a caller's own rectangle.
#pragma once

#include <optional>

#include "window/window_calculation.h"

namespace quorvale {

// The fixed positions: corners, maximize, center, thirds and two-thirds,
// horizontal thirds, quarters and halves, and a caller's own rectangle.
class StandardPositionCalculation : public WindowCalculation {
public:
    // The share of the area a positional action covers; nothing for center,
    // custom and the size actions, whose rectangles depend on more than the
    // area. The half calculations place their pieces with the same table.
    static std::optional<RectFraction> rectFraction(const WindowDirection& action);

    // The null rectangle for the size actions, which belong to other classes.
    RectResult calculateRect(const RectCalculationParameters& parameters) const override;
};

}  // namespace quorvale
