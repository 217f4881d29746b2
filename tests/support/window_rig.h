#pragma once

#include "layouts/layout_lock_manager.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "window/accessibility_element.h"
#include "window/screen_detection_service.h"
#include "window/window_calculation_service.h"
#include "window/window_mover.h"
#include "window/window_snapping_service.h"

namespace quorvale::testing {

// Counts the stops a snap asks of Layout Lock.
class CountingLayoutLock : public LayoutLockManager {
public:
    void stop() override { ++stops; }
    int stops = 0;
};

// The window-control services wired over a simulated desktop, as the program
// wires them over the real one. Add screens and windows to `desk` first.
struct WindowRig {
    sim::SimDesktop desk;
    LogCapture log;
    UserDefaults defaults;
    CountingLayoutLock layoutLock;
    AccessibilityElement element{desk, desk, log.service()};
    ScreenDetectionService screenDetection{desk, desk, desk.notifications(), log.service()};
    WindowCalculationService calculation{screenDetection, log.service()};
    WindowMover mover{element, calculation, screenDetection, desk, desk.scheduler(), log.service()};
    WindowSnappingService snapping{mover,    screenDetection,     element,  desk,       desk,
                                   desk.notifications(), desk.scheduler(), defaults, layoutLock, log.service()};

    double elapsed() { return desk.scheduler().elapsedSeconds(); }
};

}  // namespace quorvale::testing
