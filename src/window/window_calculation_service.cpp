// Picks the calculation for a window action and fits its result onto the screen.
#include "window/window_calculation_service.h"

#include <string>

namespace quorvale {

// The settings and the logger are handed on to the calculations, and the halves go back to the
// settings at each call, so both must outlive this service.
WindowCalculationService::WindowCalculationService(ScreenDetectionService& screenDetection, LoggingService& logger,
                                                   const UserDefaults& defaults)
    : screenDetection_(screenDetection),
      logger_(logger),
      leftRightHalfCalculation_(defaults, logger),
      topBottomHalfCalculation_(defaults, logger),
      changeSizeCalculation_(defaults),
      almostMaximizeCalculation_(defaults),
      specifiedCalculation_(defaults),
      displayScaleManager_(logger) {}

// The result points at a member of this service, so it is valid only as long as the service and is
// not the caller's to delete.
const WindowCalculation* WindowCalculationService::calculationFor(const WindowDirection& action) const {
    switch (action.kind) {
// Each table row becomes a case for its direction. The row's calculation name is pasted in front
// of "Calculation_", so it must match a member here: standardPosition gives
// standardPositionCalculation_.
#define QUORVALE_SNAP_CALCULATION(position, direction, listedWith, title, menu, defaultKeys, requestable, share, \
                                  calculation, corner)                                                      \
    case WindowDirection::direction: return &calculation##Calculation_;
#define QUORVALE_SNAP_CORNER(calculation, corner) \
    case WindowDirection::corner: return &calculation##Calculation_;
// Used in a second pass over the same rows, which gives a row's corner direction a case of its own
// returning the row's calculation.
#define QUORVALE_SNAP_CORNER_CALCULATION(position, direction, listedWith, title, menu, defaultKeys, requestable, \
                                         share, calculation, corner)                                        \
    QUORVALE_SNAP_IF(QUORVALE_SNAP_CORNER, calculation, corner)
        QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_CALCULATION)
        QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_CORNER_CALCULATION)
#undef QUORVALE_SNAP_CALCULATION
#undef QUORVALE_SNAP_CORNER
#undef QUORVALE_SNAP_CORNER_CALCULATION
        // A custom rectangle is the caller's own; the standard calculation
        // passes it on.
        case WindowDirection::custom: return &standardPositionCalculation_;
        case WindowDirection::larger:
        case WindowDirection::smaller:
        case WindowDirection::largerWidth:
        case WindowDirection::smallerWidth: return &changeSizeCalculation_;
        case WindowDirection::almostMaximize: return &almostMaximizeCalculation_;
        case WindowDirection::specified: return &specifiedCalculation_;
    }
    // Reached by a kind that has no case above; calculate() turns it into the null rectangle.
    return nullptr;
}

// For example, centring a 400 × 300 window in a visible frame of 1000 × 800 at the origin gives
// (300, 250, 400, 300), which is then fitted to the screen.
Rect WindowCalculationService::calculate(const WindowDirection& direction, const WindowInfo& window,
                                         const ScreenInfo& screen) const {
    const WindowCalculationParameters parameters{window, screenDetection_.orderedScreens(), screen, direction};
    const WindowCalculation* calculation = calculationFor(direction);
    if (calculation == nullptr) return Rect::null();
    const auto result = calculation->calculate(parameters);
    // Returns before the fitting step, so "no result" reaches the caller as the null rectangle
    // itself and not as something adjusted to a screen.
    if (!result) return Rect::null();

    // Fitted to the result's screen, which is not the requested one when the
    // window was sent to another display.
    const Rect adjusted = displayScaleManager_.adjustRectForScreen(result->rect, result->screen);
    // The text is put together inside the lambda, so it costs nothing unless the logger calls it.
    logger_.debug([&] { return "Calculated " + direction.description() + " → " + adjusted.description(); }, serviceName);
    return adjusted;
}

}  // namespace quorvale
