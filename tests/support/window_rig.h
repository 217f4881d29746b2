// The window-control services wired over a simulated desktop, and a layout lock that counts stops.
#pragma once

#include "layouts/layout_lock_manager.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "window/window_control.h"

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
    Desktop desktop = desk.desktop();
    WindowControl control{desktop, defaults, layoutLock, log.service()};
    AccessibilityElement& element = control.element;
    ScreenDetectionService& screenDetection = control.screenDetection;
    WindowCalculationService& calculation = control.calculation;
    WindowMover& mover = control.mover;
    WindowSnappingService& snapping = control.snapping;

    double elapsed() { return desk.scheduler().elapsedSeconds(); }
};

}  // namespace quorvale::testing
