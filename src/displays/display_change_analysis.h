// What separates two display arrangements, and the answer of one change analysis.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

// What separates two display arrangements. The raw value is the text log
// lines print.
enum class DisplayChangeType {
    noChange,
    displayAdded,
    displayRemoved,
    displayReplaced,
    mainDisplayChanged,
    positionChanged,
    potentialRestart,
    identicalMonitorSwap,
};

// "no_change", "display_added", "display_removed", "display_replaced",
// "main_display_changed", "position_changed", "potential_restart",
// "identical_monitor_swap".
const char* rawValue(DisplayChangeType type);
// Exactly one of the texts above (whole text, case-sensitive); nothing for
// any other text.
std::optional<DisplayChangeType> displayChangeTypeFromRawValue(std::string_view raw);

// The answer of one display change analysis. Held in memory only.
struct DisplayChangeAnalysis {
    DisplayChangeType changeType = DisplayChangeType::noChange;
    // How sure the classification is, 0 to 1.
    float confidence = 1.0f;
    // One text per test that fired, in the order the tests ran.
    std::vector<std::string> reasons;
    bool isInGracePeriod = false;

    friend bool operator==(const DisplayChangeAnalysis&, const DisplayChangeAnalysis&) = default;
};

}  // namespace quorvale
