// Tests of what a shortcut name is called where the user reads it: windows, refusals and lines on standard error.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shortcuts/shortcut_conflicts.h"
#include "shortcuts/shortcut_titles.h"

namespace quorvale {
namespace {

// Checks the titles that shortcut names get from a fixed set of named items, and that refusals use
// those titles. A name is looked up either by free functions that take the item lists or through a
// ShortcutTitles built from them, and both ways must agree. Names of workspaces, spaces and
// layouts take their item's own name, predefined ones have a fixed title, and a name that matches
// nothing falls back to its raw value.
const Uuid kWork = *Uuid::parse("11111111-0000-0000-0000-000000000001");
// The letters matter: the test of a lower case id needs an id whose case can differ, and the other
// ids here are all digits.
const Uuid kHome = *Uuid::parse("AAAAAAAA-0000-0000-0000-000000000001");
const Uuid kGrid = *Uuid::parse("22222222-0000-0000-0000-000000000001");
// Left out of owners(), so a name built on it finds no item unless a test adds one.
const Uuid kGone = *Uuid::parse("33333333-0000-0000-0000-000000000001");

// Returns a fresh value on each call, so a test can add items to its copy without touching the
// others.
ShortcutOwners owners() {
    ShortcutOwners made;
    made.workspaces.push_back({kWork, "Work", std::nullopt, std::nullopt});
    made.spaces.push_back({kHome, "\u05D1\u05D9\u05EA", std::nullopt, std::nullopt});
    made.layouts.push_back({kGrid, "Grid", std::nullopt, std::nullopt});
    return made;
}

TEST(ShortcutTitlesTest, EveryNameIsCalledAsTheWindowsCallIt) {
    struct Case {
        ShortcutName name;
        std::string title;
        std::string withKind;
    };
    const std::string hebrew = "\u05D1\u05D9\u05EA";
    // U+2068 and U+2069 isolate the right-to-left name, so that it cannot reorder the quotes and
    // words around it. The plain title stands alone and goes without them.
    const std::string isolatedHebrew = "\u2068" + hebrew + "\u2069";
    const Case cases[] = {
        {ShortcutName::leftHalf(), "Left Half", "Left Half"},
        {ShortcutName::moveToPreviousDisplay(), "Previous Display", "Previous Display"},
        {ShortcutName::saveWorkspace(), "New Workspace", "New Workspace"},
        {ShortcutName::newLayout(), "New Layout", "New Layout"},
        {ShortcutName::addSpace(), "New Space", "New Space"},
        {ShortcutName::quitApp(), "Quit Quorvale", "Quit Quorvale"},
        {ShortcutName::cycleWorkspaces(), "Next Workspace", "Next Workspace"},
        {ShortcutName::cycleSpaces(), "Next Space", "Next Space"},
        {ShortcutName::commandPalette(), "Command Palette", "Command Palette"},
        {ShortcutName::applyLayoutMainLeft(), "Main Left", "Main Left"},
        {ShortcutName::workspace(kWork), "Work", "workspace \u201CWork\u201D"},
        {ShortcutName::space(kHome), hebrew, "space \u201C" + isolatedHebrew + "\u201D"},
        {ShortcutName::layout(kGrid), "Grid", "layout \u201CGrid\u201D"},
        // An item that is gone, or an id of another kind: its raw name.
        {ShortcutName::workspace(kGone), ShortcutName::workspace(kGone).rawValue(),
         ShortcutName::workspace(kGone).rawValue()},
        {ShortcutName::layout(kWork), ShortcutName::layout(kWork).rawValue(), ShortcutName::layout(kWork).rawValue()},
        {ShortcutName::tempWorkspaceShortcut(), "temp_workspace_shortcut", "temp_workspace_shortcut"},
    };
    // Built once and asked for every case, while the free functions get the lists anew each time.
    const ShortcutTitles titles(owners());
    for (const Case& c : cases) {
        EXPECT_EQ(shortcutTitle(c.name, owners()), c.title) << c.name.rawValue();
        EXPECT_EQ(shortcutTitleWithKind(c.name, owners()), c.withKind) << c.name.rawValue();
        EXPECT_EQ(titles.withKind(c.name), c.withKind) << c.name.rawValue();
    }
}

// Two items under one id (a file edited by hand): the first in its list
// titles the name, whichever way it is looked up; an id written in lower
// case is no item's name.
TEST(ShortcutTitlesTest, TheFirstItemWithAnIdTitlesItsName) {
    ShortcutOwners twins = owners();
    // The workspace list becomes First, Work, Second. An index that let later items overwrite
    // earlier ones would answer Second, while a search from the front answers First.
    twins.workspaces.insert(twins.workspaces.begin(), {kGone, "First", std::nullopt, std::nullopt});
    twins.workspaces.push_back({kGone, "Second", std::nullopt, std::nullopt});
    const ShortcutName name = ShortcutName::workspace(kGone);
    EXPECT_EQ(shortcutTitleWithKind(name, twins), "workspace \u201CFirst\u201D");
    EXPECT_EQ(ShortcutTitles(twins).withKind(name), "workspace \u201CFirst\u201D");

    // The same digits and letters as kHome in lower case: names are compared as text, so this one
    // keeps its raw value.
    const ShortcutName lower("space_aaaaaaaa-0000-0000-0000-000000000001");
    EXPECT_EQ(shortcutTitleWithKind(lower, owners()), lower.rawValue());
    EXPECT_EQ(ShortcutTitles(owners()).withKind(lower), lower.rawValue());
}

TEST(ShortcutTitlesTest, EveryPredefinedNameHasATitleOfItsOwn) {
    std::vector<ShortcutName> names = ShortcutName::predefinedNames();
    // newLayout is added by hand because predefinedNames() does not list it; if it did, its title
    // would come up twice and fail the uniqueness check below.
    names.push_back(ShortcutName::newLayout());
    std::set<std::string> titles;
    for (const ShortcutName& name : names) {
        const auto title = predefinedShortcutTitle(name.rawValue());
        // Stops the test here when a title is missing, since the next lines read the optional.
        ASSERT_TRUE(title) << name.rawValue() << " has no title";
        EXPECT_NE(*title, name.rawValue());
        // insert reports false when the title is already in the set, which means two names would
        // look the same to the user.
        EXPECT_TRUE(titles.insert(*title).second) << *title << " titles two names";
    }
}

// A recorder's refusal names a predefined owner by its title, never by its
// settings key.
TEST(ShortcutTitlesTest, ARefusalNamesAPredefinedOwnerByItsTitle) {
    // The second field is the raw name of the action, which must not reach the text; key 1 in the
    // notice below is S.
    const ShortcutConflict owner{"predefined", "saveWorkspace"};
    EXPECT_EQ(shortcutConflictOwnerName(owner), "New Workspace");
    EXPECT_EQ(shortcutConflictNotice(owner, KeyCombination{1, kControlOption}, std::nullopt),
              "Ctrl+Alt+S is used by the action \u201CNew Workspace\u201D.");
    EXPECT_EQ(shortcutConflictOwnerName({"predefined", "commandPalette"}), "Command Palette");
}

}  // namespace
}  // namespace quorvale
