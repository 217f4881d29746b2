// Layout Lock wired to a simulated desktop, for the tests of Layout Lock and of what it drives.
#pragma once

#include "layouts/layout_lock_manager.h"
#include "layouts/learned_min_size_store.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"

namespace quorvale::testing {

// The desktop stands in for every system part; `mouseUps` may be none (no
// release is ever heard). With `stacking`, the divider strips are stacked
// among the desktop's windows as its window server lists them. What a test
// watches beyond that it adds itself.
inline LayoutLockParts simLockParts(sim::SimDesktop& desk, UserDefaults& defaults, LearnedMinSizeStore& learned,
                                    LoggingService& logger, MouseUpSource* mouseUps = nullptr,
                                    WindowStacking* stacking = nullptr) {
    return LayoutLockParts{
        .scheduler = desk.scheduler(),
        .accessibility = desk,
        .applications = desk,
        .screens = desk,
        .defaults = defaults,
        .learnedSizes = learned,
        .mouseUps = mouseUps,
        .logger = logger,
        .windowServer = stacking ? &desk : nullptr,
        .windowStacking = stacking,
    };
}

}  // namespace quorvale::testing
