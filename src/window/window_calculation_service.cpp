// Picks the calculation for a window action and fits its result onto the screen.
#include "window/window_calculation_service.h"

#include <sstream>
#include <string>

namespace quorvale {

namespace {

std::string describe(const WindowDirection& direction) {
    std::ostringstream text;
    text << direction;
    return text.str();
}

}  // namespace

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

const WindowCalculation* WindowCalculationService::calculationFor(const WindowDirection& action) const {
    switch (action.kind) {
        case WindowDirection::leftHalf:
        case WindowDirection::rightHalf: return &leftRightHalfCalculation_;
        case WindowDirection::topHalf:
        case WindowDirection::bottomHalf: return &topBottomHalfCalculation_;
        case WindowDirection::topLeft:
        case WindowDirection::topRight:
        case WindowDirection::bottomLeft:
        case WindowDirection::bottomRight:
        case WindowDirection::maximize:
        case WindowDirection::center:
        case WindowDirection::leftThird:
        case WindowDirection::centerThird:
        case WindowDirection::rightThird:
        case WindowDirection::leftTwoThirds:
        case WindowDirection::centerTwoThirds:
        case WindowDirection::rightTwoThirds:
        case WindowDirection::topThird:
        case WindowDirection::centerVerticalThird:
        case WindowDirection::bottomThird:
        case WindowDirection::topLeftQuarter:
        case WindowDirection::topRightQuarter:
        case WindowDirection::bottomLeftQuarter:
        case WindowDirection::bottomRightQuarter:
        case WindowDirection::custom: return &standardPositionCalculation_;
        case WindowDirection::larger:
        case WindowDirection::smaller:
        case WindowDirection::largerWidth:
        case WindowDirection::smallerWidth: return &changeSizeCalculation_;
        case WindowDirection::almostMaximize: return &almostMaximizeCalculation_;
        case WindowDirection::specified: return &specifiedCalculation_;
    }
    return nullptr;
}

Rect WindowCalculationService::calculate(const WindowDirection& direction, const WindowInfo& window,
                                         const ScreenInfo& screen) const {
    const WindowCalculationParameters parameters{window, screenDetection_.orderedScreens(), screen, direction};
    const WindowCalculation* calculation = calculationFor(direction);
    if (calculation == nullptr) return Rect::null();
    const auto result = calculation->calculate(parameters);
    if (!result) return Rect::null();

    // Fitted to the result's screen, which is not the requested one when the
    // window was sent to another display.
    const Rect adjusted = displayScaleManager_.adjustRectForScreen(result->rect, result->screen);
    logger_.debug([&] { return "Calculated " + describe(direction) + " → " + adjusted.description(); }, serviceName);
    return adjusted;
}

}  // namespace quorvale
