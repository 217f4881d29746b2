// Turns a window action into the window's target rectangle on one screen; every snap goes through here.
#pragma once

#include "logging/logging_service.h"
#include "platform/geometry.h"
#include "platform/screens.h"
#include "platform/user_defaults.h"
#include "window/display_scale_manager.h"
#include "window/half_calculation.h"
#include "window/screen_detection_service.h"
#include "window/size_calculations.h"
#include "window/snap_position.h"
#include "window/standard_position_calculation.h"
#include "window/window_calculation.h"
#include "window/window_info.h"

namespace quorvale {

// Turns a window action into the window's target rectangle on one screen:
// picks the calculation class for the action, lets it compute, and fits the
// result onto its screen in whole points. Every snap goes through here.
//
// Holds no state of its own after creation; safe to call from any thread as
// far as the screen detection is.
class WindowCalculationService {
public:
    static constexpr const char* serviceName = "WindowCalculationService";

    // The size calculations read their settings from `defaults` once, here;
    // the halves read the repeat mode at every call. `defaults` is the
    // owner's store: the program's, a test's.
    WindowCalculationService(ScreenDetectionService& screenDetection, LoggingService& logger,
                             const UserDefaults& defaults);
    WindowCalculationService(const WindowCalculationService&) = delete;
    WindowCalculationService& operator=(const WindowCalculationService&) = delete;

    // The adjusted target rectangle of `window` for `direction` on `screen`
    // (the screen the caller determined for the window), in screen space;
    // the null rectangle when the action has no rectangle.
    Rect calculate(const WindowDirection& direction, const WindowInfo& window, const ScreenInfo& screen) const;

private:
    // Nothing for an action no calculation here serves.
    const WindowCalculation* calculationFor(const WindowDirection& action) const;

    ScreenDetectionService& screenDetection_;
    LoggingService& logger_;
    StandardPositionCalculation standardPositionCalculation_;
    LeftRightHalfCalculation leftRightHalfCalculation_;
    TopBottomHalfCalculation topBottomHalfCalculation_;
    ChangeSizeCalculation changeSizeCalculation_;
    AlmostMaximizeCalculation almostMaximizeCalculation_;
    SpecifiedCalculation specifiedCalculation_;
    DisplayScaleManager displayScaleManager_;
};

}  // namespace quorvale
