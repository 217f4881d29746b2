// The Finder's real windows (its desktop is listed too, without a close button) and closing the surplus of them.
#pragma once

#include <vector>

#include "platform/accessibility.h"

namespace quorvale {

class Applications;
class LoggingService;
class Scheduler;
class WindowProbes;

// The Finder's folder windows as a restore counts them, and trimming them
// to what a workspace holds. Blocks the calling task while it waits.
class FinderWindows {
public:
    static constexpr const char* bundleIdentifier = "com.apple.finder";

    FinderWindows(Accessibility& accessibility, Applications& applications, Scheduler& scheduler,
                  const WindowProbes& probes, LoggingService& logger)
        : accessibility_(accessibility),
          applications_(applications),
          scheduler_(scheduler),
          probes_(probes),
          logger_(logger) {}

    // The windows with a close button, in the application's order; empty
    // when its window list cannot be read.
    std::vector<AXElement> realFinderWindows(const AXElement& finderApplication) const;
    // Brings the Finder forward and presses the close button of each of the
    // last (windows − expected) windows, in list order; a window whose button
    // cannot be read stays open and none other is closed instead.
    void closeExcessFinderWindows(int expectedCount, std::vector<AXElement> windows) const;
    // Activates the first running Finder, if one runs.
    void activateFinder() const;

private:
    Accessibility& accessibility_;
    Applications& applications_;
    Scheduler& scheduler_;
    const WindowProbes& probes_;
    LoggingService& logger_;
};

}  // namespace quorvale
