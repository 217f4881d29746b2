// The change types' raw texts and reading them back.
#include "displays/display_change_analysis.h"

#include <array>
#include <utility>

namespace quorvale {

namespace {

// One table, searched linearly, serves both directions between change types and raw texts, so they
// cannot drift apart. A new type needs an entry here and a larger array size.
constexpr std::array<std::pair<DisplayChangeType, const char*>, 8> kRawValues{{
    {DisplayChangeType::noChange, "no_change"},
    {DisplayChangeType::displayAdded, "display_added"},
    {DisplayChangeType::displayRemoved, "display_removed"},
    {DisplayChangeType::displayReplaced, "display_replaced"},
    {DisplayChangeType::mainDisplayChanged, "main_display_changed"},
    {DisplayChangeType::positionChanged, "position_changed"},
    {DisplayChangeType::potentialRestart, "potential_restart"},
    {DisplayChangeType::identicalMonitorSwap, "identical_monitor_swap"},
}};

}  // namespace

const char* rawValue(DisplayChangeType type) {
    for (const auto& [candidate, raw] : kRawValues) {
        if (candidate == type) return raw;
    }
    // Reached only for a value without a table entry; callers can append the result to a string
    // without a null check.
    return "no_change";
}

std::optional<DisplayChangeType> displayChangeTypeFromRawValue(std::string_view raw) {
    for (const auto& [type, text] : kRawValues) {
        // The string_view operand makes this compare characters, not pointers.
        if (raw == text) return type;
    }
    return std::nullopt;
}

}  // namespace quorvale
