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

// Puts one live window at its saved frame: chooses the display, brings the
// window out of the minimised and full-screen states, turns the saved
// fractions into a frame on that display, writes size then position with
// the timing of the application's profile, reads them back and retries when
// the profile asks for it, enters full screen when the record was saved so,
// logs one diagnostic block and hands the window to the settle passes.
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
    Accessibility& accessibility_;
    Applications& applications_;
    Scheduler& scheduler_;
    WindowLayoutManager& layoutManager_;
    const WindowProbes& probes_;
    std::shared_ptr<SettlePasses> settle_;
    LoggingService& logger_;
};

}  // namespace quorvale
