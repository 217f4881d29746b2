// Counting the Finder's real windows and closing the ones a workspace does not hold.
#include "restore/finder_windows.h"

#include <algorithm>

#include "logging/logging_service.h"
#include "platform/applications.h"
#include "platform/scheduler.h"
#include "restore/window_probes.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {
}  // namespace

// Lists the Finder windows that the probe accepts as real and closes those beyond an expected
// number, from the end of the list. The closing works on the list its caller passes in and does
// not read it again, so that list should be fresh and in the application's order.
std::vector<AXElement> FinderWindows::realFinderWindows(const AXElement& finderApplication) const {
    AXAttributeValue list;
    if (accessibility_.copyAttributeValue(finderApplication, ax::windows, list) != AXError::success) return {};
    std::vector<AXElement> real;
    for (const AXElement& window : list.elements()) {
        if (probes_.isRealFinderWindow(window)) real.push_back(window);
    }
    return real;
}

void FinderWindows::activateFinder() const {
    for (const RunningApplication& app : applications_.runningApplications()) {
        if (app.bundleIdentifier == bundleIdentifier) {
            applications_.activate(app.pid);
            return;
        }
    }
}

void FinderWindows::closeExcessFinderWindows(int expectedCount, std::vector<AXElement> windows) const {
    const int have = static_cast<int>(windows.size());
    // A count below zero (from a damaged workspace) must not reach past the list.
    const int surplus = std::min(have, have - expectedCount);
    // With 5 windows and 3 expected the surplus is 2, and the loop starts at index 3. An expected
    // count of -2 would give 7, which the minimum holds at 5.
    if (surplus < 1) return;
    logger_.info("\U0001F5C2 closing " + std::to_string(surplus) + " excess Finder window(s) (have " +
                     std::to_string(have) + ", need " + std::to_string(expectedCount) + ")",
                 WorkspaceService::serviceName);
    activateFinder();
    // Gives the Finder time to come forward before the first button is pressed.
    scheduler_.sleepFor(fromSeconds(0.3));
    for (std::size_t i = windows.size() - static_cast<std::size_t>(surplus); i < windows.size(); ++i) {
        AXAttributeValue button;
        if (accessibility_.copyAttributeValue(windows[i], ax::closeButton, button) != AXError::success) continue;
        const AXElement* element = button.asElement();
        if (!element) continue;
        accessibility_.performAction(*element, ax::pressAction);
        // Spaces the presses out so the Finder can handle one close before the next.
        scheduler_.sleepFor(fromSeconds(0.15));
    }
}

}  // namespace quorvale
