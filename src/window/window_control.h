// The window-control services wired over one desktop, one instance of each.
#pragma once

#include "platform/desktop.h"
#include "window/accessibility_element.h"
#include "window/screen_detection_service.h"
#include "window/window_calculation_service.h"
#include "window/window_mover.h"
#include "window/window_snapping_service.h"

namespace quorvale {

class LayoutLockManager;
class LoggingService;
class UserDefaults;

// The window-control services wired over one desktop, one instance of each,
// as the program owns them: the snapping service gets an accessibility
// element of its own, the mover shares the calculation and screen detection.
struct WindowControl {
    WindowControl(Desktop& desktop, UserDefaults& defaults, LayoutLockManager& layoutLock, LoggingService& logger)
        : element(desktop.accessibility, desktop.screens, logger),
          snappingElement(desktop.accessibility, desktop.screens, logger),
          screenDetection(desktop.screens, desktop.accessibility, desktop.notifications, logger),
          calculation(screenDetection, logger, defaults),
          mover(element, calculation, screenDetection, desktop.screens, desktop.scheduler, logger),
          snapping(mover, screenDetection, snappingElement, desktop.accessibility, desktop.applications,
                   desktop.notifications, desktop.scheduler, defaults, layoutLock, logger) {}

    AccessibilityElement element;
    AccessibilityElement snappingElement;
    ScreenDetectionService screenDetection;
    WindowCalculationService calculation;
    WindowMover mover;
    WindowSnappingService snapping;
};

}  // namespace quorvale
