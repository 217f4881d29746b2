// Layout Lock wired to the real desktop as the program wires it, for the X11 tests of Layout Lock.
#pragma once

#include "layouts/layout_lock_manager.h"
#include "platform/desktop.h"

namespace quorvale::testing {

// The desktop's parts, the pointer and its releases; a test adds the window
// bounds or the strips' stacking it looks at.
inline LayoutLockParts x11LockParts(Desktop& desktop, UserDefaults& defaults, LearnedMinSizeStore& learned,
                                    LoggingService& logger, MouseEventMonitor& mouse, MouseUpSource& mouseUps) {
    return LayoutLockParts{
        .scheduler = desktop.scheduler,
        .accessibility = desktop.accessibility,
        .applications = desktop.applications,
        .screens = desktop.screens,
        .defaults = defaults,
        .learnedSizes = learned,
        .mouseUps = &mouseUps,
        .logger = logger,
        .mouseEvents = &mouse,
        .windowServer = &desktop.windowServer,
    };
}

}  // namespace quorvale::testing
