// Tests of shortcut names: the predefined list, their defaults, names made at run time, equality.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "shortcuts/shortcut_name.h"

namespace quorvale {
namespace {

// Checks the rules that let a shortcut name serve as a stable key: the content and order of the
// predefined list, the default combination carried by the constants, the spelling of names built
// from an id, and equality by raw text alone. The tests work on name values without a registry, so
// they pass nothing on to one another and can run in any order. Raw texts are compared literally,
// so renaming one fails here.
std::vector<std::string> rawValues(const std::vector<ShortcutName>& names) {
    std::vector<std::string> out;
    for (const auto& name : names) out.push_back(name.rawValue());
    return out;
}

TEST(ShortcutName, PredefinedNamesInOrderWithoutTemporariesOrNewLayout) {
    // Compared by position as well as by content, so a name that is moved, added or dropped fails.
    // Having a default is not what puts a name in the list: center has none and is listed, while
    // newLayout has one and is not.
    const std::vector<std::string> expected = {
        "leftHalf",          "rightHalf",          "topHalf",           "bottomHalf",
        "topLeftQuarter",    "topRightQuarter",    "bottomLeftQuarter", "bottomRightQuarter",
        "leftThird",         "centerThird",        "rightThird",        "leftTwoThirds",
        "centerTwoThirds",   "rightTwoThirds",     "topThird",          "centerVerticalThird",
        "bottomThird",       "fullscreen",         "center",            "moveToNextDisplay",
        "moveToPreviousDisplay", "saveWorkspace",  "addSpace",          "quitApp",
        "cycleWorkspaces",   "cycleSpaces",        "commandPalette",    "applyLayoutHalves",
        "applyLayoutThirds", "applyLayoutFourths", "applyLayoutMainLeft", "applyLayoutMainRight",
        "applyLayoutFull",
    };
    EXPECT_EQ(rawValues(ShortcutName::predefinedNames()), expected);
}

TEST(ShortcutName, ConstantsCarryTheirDefaults) {
    struct Case {
        const ShortcutName& name;
        const char* raw;
        // The modifiers are written as raw bits: 0xc0000 is kControlOption, 0xe0000 adds shift
        // (0x20000) and 0x1c0000 adds command (0x100000).
        std::optional<KeyCombination> fallback;
    };
    const Case cases[] = {
        {ShortcutName::tempWorkspaceShortcut(), "temp_workspace_shortcut", std::nullopt},
        {ShortcutName::tempLayoutShortcut(), "temp_layout_shortcut", std::nullopt},
        {ShortcutName::tempSpaceShortcut(), "temp_space_shortcut", std::nullopt},
        {ShortcutName::leftHalf(), "leftHalf", KeyCombination{123, 0xc0000}},
        {ShortcutName::rightHalf(), "rightHalf", KeyCombination{124, 0xc0000}},
        {ShortcutName::bottomRightQuarter(), "bottomRightQuarter", KeyCombination{40, 0xc0000}},
        {ShortcutName::rightTwoThirds(), "rightTwoThirds", KeyCombination{17, 0xc0000}},
        {ShortcutName::centerVerticalThird(), "centerVerticalThird", std::nullopt},
        {ShortcutName::fullscreen(), "fullscreen", KeyCombination{36, 0xc0000}},
        {ShortcutName::center(), "center", std::nullopt},
        {ShortcutName::newLayout(), "newLayout", KeyCombination{37, 0xc0000}},
        {ShortcutName::addSpace(), "addSpace", KeyCombination{45, 0xc0000}},
        {ShortcutName::quitApp(), "quitApp", KeyCombination{12, 0xe0000}},
        {ShortcutName::moveToNextDisplay(), "moveToNextDisplay", KeyCombination{124, 0x1c0000}},
        {ShortcutName::moveToPreviousDisplay(), "moveToPreviousDisplay", KeyCombination{123, 0x1c0000}},
        {ShortcutName::applyLayoutFull(), "applyLayoutFull", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.name.rawValue(), c.raw);
        EXPECT_EQ(c.name.defaultShortcut(), c.fallback) << c.raw;
    }
    // One instance per constant.
    EXPECT_EQ(&ShortcutName::leftHalf(), &ShortcutName::leftHalf());
}

TEST(ShortcutName, RunTimeNamesUseTheUpperCaseIdAndNoDefault) {
    // Parsed from lower-case text while the expected names are in upper case, so the spelling
    // comes from the id and not from the text it was read from. Names compare case-sensitively:
    // one joined by hand from a lower-case id is a different key.
    const Uuid id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(ShortcutName::workspace(id).rawValue(), "workspace_E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(ShortcutName::space(id).rawValue(), "space_E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(ShortcutName::layout(id).rawValue(), "layout_E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(ShortcutName::workspace(id).defaultShortcut().has_value());
    EXPECT_NE(ShortcutName::workspace(id), ShortcutName("workspace_e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
}

TEST(ShortcutName, EqualityAndHashIgnoreTheDefault) {
    const ShortcutName fromText("leftHalf");
    const ShortcutName otherDefault("leftHalf", KeyCombination{0, 0x100000});
    // Neither a missing default nor a different one matters. The reverse holds too:
    // moveToPreviousDisplay shares key code 123 with leftHalf and is still unequal.
    EXPECT_EQ(fromText, ShortcutName::leftHalf());
    EXPECT_EQ(otherDefault, ShortcutName::leftHalf());
    EXPECT_NE(ShortcutName::leftHalf(), ShortcutName::moveToPreviousDisplay());

    std::unordered_map<ShortcutName, int> actions{{ShortcutName::leftHalf(), 1}};
    EXPECT_EQ(actions.count(fromText), 1u);
    // Equal names must also hash alike, or this would insert a second entry. It finds the existing
    // one and changes its value from 1 to 2, so the size stays 1.
    actions[otherDefault] = 2;
    EXPECT_EQ(actions.size(), 1u);
}

}  // namespace
}  // namespace quorvale
