// Tests of the action-name lookups: which texts name a predefined shortcut or a snap position.
#include "shortcuts/action_lookups.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvale {
namespace {

// The rows fall into three groups: names with a snap position, names that are shortcuts without
// one, and texts that are neither. "LeftHalf" belongs to the last, as the match is case-sensitive.
TEST(ActionLookupsTest, ExactActionNamesResolveAndEverythingElseGivesNone) {
    struct Case {
        const char* action;
        std::optional<std::string> name;
        std::optional<SnapPosition::Case> position;
    };
    const Case cases[] = {
        {"leftHalf", "leftHalf", SnapPosition::leftHalf},
        {"fullscreen", "fullscreen", SnapPosition::fullscreen},
        {"bottomThird", "bottomThird", SnapPosition::bottomThird},
        {"moveToNextDisplay", "moveToNextDisplay", std::nullopt},
        {"moveToPreviousDisplay", "moveToPreviousDisplay", std::nullopt},
        {"cycleSpaces", "cycleSpaces", std::nullopt},
        {"saveWorkspace", "saveWorkspace", std::nullopt},
        {"cycleWorkspaces", std::nullopt, std::nullopt},
        {"quitApp", std::nullopt, std::nullopt},
        {"applyLayoutHalves", std::nullopt, std::nullopt},
        {"newWorkspace", std::nullopt, std::nullopt},
        {"LeftHalf", std::nullopt, std::nullopt},
        {"custom", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const auto name = shortcutNameForAction(c.action);
        // Turns the result into an optional string, so that no match compares equal to nullopt and
        // an unwanted match shows its name in the failure.
        EXPECT_EQ(name ? std::optional<std::string>(name->rawValue()) : std::nullopt, c.name);
        const auto position = shortcutPositionForAction(c.action);
        EXPECT_EQ(position ? std::optional<SnapPosition::Case>(position->kind) : std::nullopt, c.position);
    }
}

TEST(ActionLookupsTest, AResolvedNameCarriesItsDefaultCombination) {
    EXPECT_EQ(shortcutNameForAction("leftHalf")->defaultShortcut(), ShortcutName::leftHalf().defaultShortcut());
    EXPECT_EQ(shortcutNameForAction("moveToNextDisplay")->defaultShortcut(),
              ShortcutName::moveToNextDisplay().defaultShortcut());
    // topThird is a known name without a default combination, so an empty default does not mean
    // that the lookup failed.
    EXPECT_FALSE(shortcutNameForAction("topThird")->defaultShortcut().has_value());
}

// Titles are not made by splitting the name into words: saveWorkspace is "New Workspace".
// applyLayoutHalves has a title here although shortcutNameForAction gives none for it, so the two
// lookups cover different sets. A text without a title, such as "LeftHalf", comes back unchanged.
TEST(ActionLookupsTest, APredefinedNameIsCalledByItsTitleAndAnyOtherNameAsItIs) {
    const std::pair<const char*, const char*> cases[] = {
        {"leftHalf", "Left Half"},
        {"centerThird", "Center Third"},
        {"moveToNextDisplay", "Next Display"},
        {"saveWorkspace", "New Workspace"},
        {"commandPalette", "Command Palette"},
        {"applyLayoutHalves", "Halves"},
        {"LeftHalf", "LeftHalf"},
        {"temp_workspace_shortcut", "temp_workspace_shortcut"},
    };
    for (const auto& [action, title] : cases) EXPECT_EQ(actionTitle(action), title) << action;
}

}  // namespace
}  // namespace quorvale
