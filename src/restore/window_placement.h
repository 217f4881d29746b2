// Placing one live window where its saved record says it belongs, with per-application timing, checks and retries.
#pragma once

#include <memory>
#include <vector>

#include "displays/display_info.h"
#include "platform/accessibility.h"
#include "window/window_info.h"

namespace quorvale {

class Applications;
class LoggingService;
class Scheduler;
class SettlePasses;
class WindowLayoutManager;
class WindowProbes;

// Puts one live window at its saved frame, in steps named after what they
// do (see applyNormalizedFrame): brings the Finder to the front for its
// windows, chooses the target display, unminimises the window, leaves full
// screen unless it was saved there, denormalises the saved fractions onto
// the display, writes size then position with the timing of the
// application's profile, corrects and retries until the frame is in place
// when the profile reads back, enters full screen when the record was saved
// so, logs one diagnostic block and schedules the settle passes.
//
// Never fails outward: every problem is logged and the placement goes on
// with what it could do. Blocks its task with sleeps and read-back polls;
// for the restore's background tasks only, many at once.
class WindowPlacer {
public:
    WindowPlacer(Accessibility& accessibility, Applications& applications, Scheduler& scheduler,
                 WindowLayoutManager& layoutManager, const WindowProbes& probes, std::shared_ptr<SettlePasses> settle,
                 LoggingService& logger)
        : accessibility_(accessibility),
          applications_(applications),
          scheduler_(scheduler),
          layoutManager_(layoutManager),
          probes_(probes),
          settle_(std::move(settle)),
          logger_(logger) {}

    // `displays`: the restore's current displays, for the fallbacks when the
    // record names no display or none is found for it.
    void applyNormalizedFrame(AXElement window, WindowInfo record, std::vector<DisplayInfo> displays);

private:
    // One call's steps and what they found, for its diagnostic block.
    class Placement;

    Accessibility& accessibility_;
    Applications& applications_;
    Scheduler& scheduler_;
    WindowLayoutManager& layoutManager_;
    const WindowProbes& probes_;
    std::shared_ptr<SettlePasses> settle_;
    LoggingService& logger_;
};

}  // namespace quorvale
