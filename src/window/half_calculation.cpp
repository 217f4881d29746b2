// The halves on the current screen, on the next screen, or resized, as the repeat mode says.
#include "window/half_calculation.h"


#include "logging/logging_service.h"
#include "platform/user_defaults.h"
#include "window/screen_detection_service.h"
#include "window/snap_areas.h"
#include "window/standard_position_calculation.h"

namespace quorvale {

// Places a half by reading the repeat mode on each call, choosing a screen and an area from it,
// and asking the virtual calculateHalfRect for the piece of that area. This base version yields an
// empty result; the two derived classes answer through fractionRect. The resizing path first
// passes the action through resizedAction, so a derived class changes the cycle without touching
// the placement.
RectResult HalfCalculation::calculateHalfRect(const RectCalculationParameters&) const { return {}; }

RectResult HalfCalculation::fractionRect(const RectCalculationParameters& parameters) {
    const auto fraction = StandardPositionCalculation::rectFraction(parameters.action);
    // calculate still wraps this default result, so a filled optional from it does not prove that
    // the action had a fraction.
    if (!fraction) return {};
    return RectResult{fraction->rect(parameters.visibleFrameOfScreen), std::nullopt};
}

std::optional<WindowCalculationResult> HalfCalculation::calculate(const WindowCalculationParameters& parameters) const {
    const std::int64_t mode = defaults_.integer(subsequentExecutionKey);
    if (mode == 1) return calculateOnNextScreen(parameters);
    if (mode == 2) {
        // With a single screen the next one would be the current one again, and a repeat would
        // change nothing; resizing gives it an effect.
        return parameters.screens.size() == 1 ? calculateResized(parameters) : calculateOnNextScreen(parameters);
    }
    if (mode == 3) return calculateResized(parameters);
    const ScreenInfo& screen = parameters.currentScreen;
    const RectResult r =
        calculateHalfRect({parameters.window, screen.visibleFrame, parameters.action, screen.frame});
    return WindowCalculationResult{r.rect, screen, parameters.action, std::nullopt};
}

WindowCalculationResult HalfCalculation::calculateOnNextScreen(const WindowCalculationParameters& parameters) const {
    const UsableScreens usable{parameters.screens, parameters.currentScreen};
    // This is the current screen when the list has no other, so mode 1 on one screen computes the
    // same half again in the adjusted frame.
    const ScreenInfo next = usable.nextScreen(logger_);
    const RectResult r = calculateHalfRect(
        {parameters.window, stage_util::adjustedVisibleFrame(next, defaults_), parameters.action, next.frame});
    logger_.debug([&] { return "Moving window to next screen with action: " + parameters.action.description(); },
                  serviceName());
    return WindowCalculationResult{r.rect, next, parameters.action, std::nullopt};
}

WindowCalculationResult HalfCalculation::calculateResized(const WindowCalculationParameters& parameters) const {
    const WindowDirection substituted = resizedAction(parameters.action);
    const ScreenInfo& screen = parameters.currentScreen;
    logger_.debug([&] { return "Resizing window with new action: " + substituted.description(); }, serviceName());
    const RectResult r = calculateHalfRect(
        {parameters.window, stage_util::adjustedVisibleFrame(screen, defaults_), substituted, screen.frame});
    // Carries the substituted action, not the requested one, so the result's action matches its
    // rectangle.
    return WindowCalculationResult{r.rect, screen, substituted, std::nullopt};
}

WindowDirection LeftRightHalfCalculation::resizedAction(const WindowDirection& action) const {
    // Starting from leftHalf, three calls that each feed back the result give leftTwoThirds,
    // leftThird and leftHalf again. An action outside both cycles comes back unchanged.
    switch (action.kind) {
        case WindowDirection::leftHalf: return WindowDirection::leftTwoThirds;
        case WindowDirection::leftTwoThirds: return WindowDirection::leftThird;
        case WindowDirection::leftThird: return WindowDirection::leftHalf;
        case WindowDirection::rightHalf: return WindowDirection::rightTwoThirds;
        case WindowDirection::rightTwoThirds: return WindowDirection::rightThird;
        case WindowDirection::rightThird: return WindowDirection::rightHalf;
        default: return action;
    }
}

}  // namespace quorvale
