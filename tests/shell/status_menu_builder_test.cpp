// Tests the status menu as built from the shortcuts the program holds, the window-management switches, the workspaces and the update.
#include <gtest/gtest.h>

#include "platform/json_codec.h"
#include "shell/status_menu_rig.h"
#include "ui/own_icons.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale::testing {
namespace {


// Each test builds a real menu, or one section of it, over a simulated desktop and compares it
// with expected text, one string per item. The rig's builder reads settings, shortcuts and
// workspaces, and menuRow flattens each item to title, action, shortcut, icon and state, so a
// table row pins all of these at once. The constants here hold the parts of the default menu that
// several tests share. Tests that change shortcuts or workspaces per table row make a new rig for
// each row, so nothing carries over. State has to be set up before the builder runs, except where
// a test checks that a submenu is filled late.
const std::vector<std::string> kWindowSection = {
    "Left Half [snapLeft] Ctrl+Alt+Left {LeftHalf}",
    "Right Half [snapRight] Ctrl+Alt+Right {RightHalf}",
    "Top Half [snapTopHalf] Ctrl+Alt+Up {TopHalf}",
    "Bottom Half [snapBottomHalf] Ctrl+Alt+Down {BottomHalf}",
    "---",
    "Top Left Quarter [snapTopLeftQuarter] Ctrl+Alt+U {TopLeft}",
    "Top Right Quarter [snapTopRightQuarter] Ctrl+Alt+I {TopRight}",
    "Bottom Left Quarter [snapBottomLeftQuarter] Ctrl+Alt+J {BottomLeft}",
    "Bottom Right Quarter [snapBottomRightQuarter] Ctrl+Alt+K {BottomRight}",
    "---",
    "Left Third [snapLeftThird] Ctrl+Alt+D {LeftThird}",
    "Center Third [snapCenterThird] Ctrl+Alt+F {CenterThird}",
    "Right Third [snapRightThird] Ctrl+Alt+G {RightThird}",
    "---",
    "Left Two Thirds [snapLeftTwoThirds] Ctrl+Alt+E {LeftTwoThirds}",
    "Center Two Thirds [snapCenterTwoThirds] Ctrl+Alt+R {CenterTwoThirds}",
    "Right Two Thirds [snapRightTwoThirds] Ctrl+Alt+T {RightTwoThirds}",
    "---",
    "Fullscreen [snapFullscreen] Ctrl+Alt+Return {FullWidth}",
    "---",
    "Previous Display [moveWindowToPreviousDisplay] Ctrl+Alt+Super+Left {PreviousDisplay}",
    "Next Display [moveWindowToNextDisplay] Ctrl+Alt+Super+Right {NextDisplay}",
    "---",
};

// Rows are compared exactly, so the two separators in a row after New Space are both expected.
// They stand there with workspaces listed and without.
const std::vector<std::string> kCreateAndAppSections = {
    "New Workspace [saveCurrentWorkspace] Ctrl+Alt+S {NewWorkspace}",
    "New Layout [newLayoutMenuItem] Ctrl+Alt+L {NewLayout}",
    "New Space [addSpaceMenuItem] Ctrl+Alt+N {NewSpace}",
    "---",
    "---",
    "About Quorvale [openAbout] {Info}",
    "Command Palette... [openCommandPalette] {Search}",
    "Manage Workspaces... [openWorkspaceManager] {MacWindowStack}",
    "Settings... [openSettings] {Settings}",
    "Help [openHelp] {Question}",
    "Check for Updates... [checkForUpdates:] {arrow.triangle.2.circlepath}",
    "---",
    "Quit Quorvale [terminate:] Ctrl+Alt+Shift+Q {Power}",
};

// The first list is taken by value and extended, so passing a shared constant copies it and leaves
// it unchanged. Calls can be nested, the inner result becoming the first argument of the outer
// one.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives the first item with this title at the top level; submenus are not searched. The reference
// points into the menu passed in, so with a temporary menu it may be used only within the same
// full expression, as in menuRow(itemTitled(rig.build(), title)). A missing title throws, which
// fails the test with the title in the message.
const MenuItem& itemTitled(const Menu& menu, const std::string& title) {
    for (const auto& item : menu) {
        if (!item.separator && item.title == title) return item;
    }
    throw std::runtime_error("no item " + title);
}

// GoogleTest constructs this anew for each test, but not for each row of a table within a test.
// The rig is bound here, so the default shortcuts are held before the test body starts.
struct StatusMenuBuilderTest : ::testing::Test {
    StatusMenuRig rig;

    void addWorkspaces(int count) {
        // Names count from one to match positions: in a section built alone the header is item 0,
        // so W1 is item 1 and W6 is item 6, provided no layout line comes between.
        for (int i = 1; i <= count; ++i) rig.base.workspaces->addWorkspace(makeWorkspace("W" + std::to_string(i)));
    }
};

TEST_F(StatusMenuBuilderTest, DefaultShortcutsGiveTheWholeMenuInOrder) {
    EXPECT_EQ(menuRows(rig.build()), concat(kWindowSection, kCreateAndAppSections));
}

TEST_F(StatusMenuBuilderTest, IconsFollowTheOwnNameRule) {
    const Menu menu = rig.build();
    struct Case {
        const char* title;
        MenuIcon icon;
    };
    // The description equals the title except for the quit item, which is described as "Quit". The
    // dotted icon name has false in second place and no fallback, unlike the other names here.
    const Case cases[] = {
        {"Left Half", {"LeftHalf", true, "Left Half", MenuIcon::Fallback::placeholder}},
        {"Fullscreen", {"FullWidth", true, "Fullscreen", MenuIcon::Fallback::placeholder}},
        {"New Space", {"NewSpace", true, "New Space", MenuIcon::Fallback::placeholder}},
        {"Check for Updates...",
         {"arrow.triangle.2.circlepath", false, "Check for Updates...", MenuIcon::Fallback::nothing}},
        // The quit item never draws the placeholder.
        {"Quit Quorvale", {"Power", true, "Quit", MenuIcon::Fallback::systemSymbol}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(itemTitled(menu, c.title).icon, c.icon);
    }
}

// What the items show is the combination the program holds now, whatever
// its key, and nothing for one it does not: a press of it would not reach it.
TEST_F(StatusMenuBuilderTest, WindowItemsShowTheShortcutTheProgramHolds) {
    struct Case {
        const char* what;
        const ShortcutName& name;
        // None: the shortcut is cleared.
        std::optional<std::pair<std::int64_t, std::uint64_t>> stored;
        // Needs a stored combination: the loop reads the stored pair without a check when this is
        // set.
        bool heldElsewhere;
        const char* title;
        std::string expected;
    };
    // Command is shown as "Super", control as "Ctrl" and option as "Alt" in the expected rows, so
    // key 96 with command alone reads "Super+F5".
    const std::uint64_t cmd = modifier::command;
    const std::uint64_t ctrlOpt = modifier::control | modifier::option;
    const Case cases[] = {
        {"F5 on left half", ShortcutName::leftHalf(), std::pair{96, cmd}, false, "Left Half",
         "Left Half [snapLeft] Super+F5 {LeftHalf}"},
        {"live modifiers, not control-option", ShortcutName::leftHalf(),
         std::pair{123, modifier::shift | modifier::command}, false, "Left Half",
         "Left Half [snapLeft] Shift+Super+Left {LeftHalf}"},
        {"space on next display", ShortcutName::moveToNextDisplay(), std::pair{49, ctrlOpt}, false, "Next Display",
         "Next Display [moveWindowToNextDisplay] Ctrl+Alt+Space {NextDisplay}"},
        {"cleared", ShortcutName::leftHalf(), std::nullopt, false, "Left Half", "Left Half [snapLeft] {LeftHalf}"},
        {"key code beyond 16 bits: nothing", ShortcutName::leftHalf(), std::pair{70000, ctrlOpt}, false, "Left Half",
         "Left Half [snapLeft] {LeftHalf}"},
        {"the function bit is no modifier", ShortcutName::topHalf(), std::pair{126, modifier::function | cmd}, false,
         "Top Half", "Top Half [snapTopHalf] Super+Up {TopHalf}"},
        {"held by another program: nothing", ShortcutName::leftHalf(), std::pair{123, ctrlOpt}, true, "Left Half",
         "Left Half [snapLeft] {LeftHalf}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Left unbound, so that the stored entry and any foreign claim on the keys are in place
        // before start() binds the shortcuts below.
        StatusMenuRig fresh(false);
        if (c.stored) {
            // Written as the store holds it, so that a key code no recorder
            // would give can stand there too.
            Json entry = Json::object();
            // The pair holds 64-bit key codes so that 70000 can be stored whole. A 16-bit code
            // ends at 65535, and a cast would turn 70000 into 4464, a different code, instead of
            // testing the out-of-range case.
            entry["keyCode"] = c.stored->first;
            entry["_modifiers"] = c.stored->second;
            fresh.base.registryDefaults.setObject(
                std::string(ShortcutRegistry::userDefaultsKeyPrefix) + c.name.rawValue(), entry);
        } else {
            // Clearing has to be explicit. With nothing stored the default applies, and the row
            // would show Ctrl+Alt+Left.
            fresh.base.registry.setShortcut(std::nullopt, c.name);
        }
        // A desktop that holds the combination (its workspace switch).
        if (c.heldElsewhere) {
            // The cast to 16 bits loses nothing here, because the one row that is held elsewhere
            // uses key code 123.
            fresh.base.hotKeys.keys.holdElsewhere(KeyCombination{static_cast<std::uint16_t>(c.stored->first),
                                                                 c.stored->second});
        }
        fresh.base.start();
        EXPECT_EQ(menuRow(itemTitled(fresh.build(), c.title)), c.expected);
    }
}

TEST_F(StatusMenuBuilderTest, CreatePaletteAndQuitItemsShowTheirHeldShortcuts) {
    struct Case {
        const char* what;
        const ShortcutName& name;
        std::optional<Shortcut> shortcut;
        const char* title;
        std::string expected;
    };
    const Case cases[] = {
        {"quit on F5", ShortcutName::quitApp(), Shortcut(96, 0), "Quit Quorvale", "Quit Quorvale [terminate:] F5 {Power}"},
        {"quit cleared", ShortcutName::quitApp(), std::nullopt, "Quit Quorvale", "Quit Quorvale [terminate:] {Power}"},
        {"new workspace on return", ShortcutName::saveWorkspace(), Shortcut(36, modifier::command), "New Workspace",
         "New Workspace [saveCurrentWorkspace] Super+Return {NewWorkspace}"},
        {"palette on shift-super-p", ShortcutName::commandPalette(), Shortcut(35, modifier::shift | modifier::command),
         "Command Palette...", "Command Palette... [openCommandPalette] Shift+Super+P {Search}"},
        {"palette on super-space", ShortcutName::commandPalette(), Shortcut(49, modifier::command),
         "Command Palette...", "Command Palette... [openCommandPalette] Super+Space {Search}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusMenuRig fresh;
        // The rig is already bound at this point, so these rows also check that a change made
        // while running shows in the next menu built, with no second start. A cleared quit
        // shortcut removes just the text; the item and its action remain.
        fresh.base.registry.setShortcut(c.shortcut, c.name);
        EXPECT_EQ(menuRow(itemTitled(fresh.build(), c.title)), c.expected);
    }
}

TEST_F(StatusMenuBuilderTest, SixWorkspacesStandDirectlyAndASeventhOpensMoreWorkspaces) {
    struct Case {
        int count;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {6,
         {"Workspaces (disabled)", "W1 [restoreSavedWorkspaceMenuItem:] {MacWindow}",
          // No layout line with six or fewer, even for a workspace with a layout.
          "W2 [restoreSavedWorkspaceMenuItem:] {MacWindow}", "W3 [restoreSavedWorkspaceMenuItem:] {MacWindow}",
          "W4 [restoreSavedWorkspaceMenuItem:] {MacWindow}", "W5 [restoreSavedWorkspaceMenuItem:] {MacWindow}",
          "W6 [restoreSavedWorkspaceMenuItem:] {MacWindow}", "---"}},
        {7,
         {"Workspaces (disabled)", "W1 [restoreSavedWorkspaceMenuItem:] {MacWindow}",
          "W2 [restoreSavedWorkspaceMenuItem:] {MacWindow}", "  Apply Layout: Coding (disabled)",
          "W3 [restoreSavedWorkspaceMenuItem:] {MacWindow}", "W4 [restoreSavedWorkspaceMenuItem:] {MacWindow}",
          "W5 [restoreSavedWorkspaceMenuItem:] {MacWindow}", "W6 [restoreSavedWorkspaceMenuItem:] {MacWindow}",
          "More Workspaces {ellipsis.circle} > W7 [restoreSavedWorkspaceMenuItem:] {MacWindow};", "---"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        StatusMenuRig fresh;
        for (int i = 1; i <= c.count; ++i) {
            Workspace workspace = makeWorkspace("W" + std::to_string(i));
            // W2 alone gets a layout, so one table shows both outcomes: with six workspaces its
            // name appears nowhere, with seven an indented "Apply Layout: Coding" row follows W2.
            if (i == 2) {
                CustomLayout layout;
                layout.name = "Coding";
                workspace.customLayout = layout;
            }
            fresh.base.workspaces->addWorkspace(workspace);
        }
        Menu section;
        // The section is added to an empty menu, so the expected rows start at its header and no
        // window items shift the positions.
        fresh.builder().addWorkspacesSection(section);
        EXPECT_EQ(menuRows(section), c.expected);
        // Items in the menu itself load their image directly; built items
        // (the overflow and its submenu) fall back to the placeholder.
        EXPECT_EQ(section[1].icon->fallback,
                  c.count <= 6 ? MenuIcon::Fallback::nothing : MenuIcon::Fallback::placeholder);
    }
}

TEST_F(StatusMenuBuilderTest, MoreWorkspacesListsTheWorkspacesAsTheyStandWhenItOpens) {
    addWorkspaces(8);
    Menu section;
    // The builder is a temporary that is gone after this statement, yet the submenu is asked for
    // its items later. Whatever fills the submenu must therefore not depend on the builder object,
    // only on things that live as long as the rig.
    rig.builder().addWorkspacesSection(section);
    // Item 7 follows the header and the six direct workspaces. The check stops the test here if
    // that layout changes, before the submenu of some other item is read.
    ASSERT_EQ(section[7].title, "More Workspaces");
    EXPECT_TRUE(section[7].submenu.empty()) << "nothing beyond the first six is built with the menu";
    // Added after the section was built, so W9 can appear below only if the list is read when the
    // submenu is opened.
    rig.base.workspaces->addWorkspace(makeWorkspace("W9"));
    std::vector<std::string> titles;
    for (const MenuItem& item : section[7].submenuItems()) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"W7", "W8", "W9"}));
}

// However many workspaces there are, "More Workspaces" holds twenty at most:
// enough to stay within a small monitor, built in a moment. The window that
// lists them all follows when there are more.
TEST_F(StatusMenuBuilderTest, MoreWorkspacesHoldsTheNextTwentyAndTheWayToTheRest) {
    const std::string manage = "Manage Workspaces... [openWorkspaceManager] {MacWindowStack}";
    // Six direct items plus twenty in the submenu make 26, the largest count with nothing left
    // over. 27 is the first that needs the manage item, and 40 shows that the submenu grows no
    // further.
    for (const int count : {26, 27, 40}) {
        SCOPED_TRACE(count);
        StatusMenuRig fresh;
        for (int i = 1; i <= count; ++i) fresh.base.workspaces->addWorkspace(makeWorkspace("W" + std::to_string(i)));
        Menu section;
        fresh.builder().addWorkspacesSection(section);
        ASSERT_EQ(section[7].title, "More Workspaces");
        const std::vector<std::string> rows = menuRows(section[7].submenuItems());
        std::vector<std::string> expected;
        // The upper bound is fixed at 26 and not taken from the count: W7 to W26 are the twenty
        // rows expected in all three cases.
        for (int i = 7; i <= 26; ++i) expected.push_back("W" + std::to_string(i) + " [restoreSavedWorkspaceMenuItem:] {MacWindow}");
        if (count > 26) {
            expected.push_back("---");
            expected.push_back(manage);
        }
        EXPECT_EQ(rows, expected);
    }
}

TEST_F(StatusMenuBuilderTest, WorkspaceItemsCarryTheirWorkspace) {
    addWorkspaces(1);
    Menu section;
    rig.builder().addWorkspacesSection(section);
    const auto* carried = std::get_if<Workspace>(&section[1].representedObject);
    // get_if gives null when the item carries something other than a workspace, so this has to
    // stop the test before the pointer is read.
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->id, rig.base.workspaces->workspaces.get()[0].id);
    EXPECT_EQ(carried->name, "W1");
}

TEST_F(StatusMenuBuilderTest, ACriticalDisplayChangeDisablesTheRestoreItem) {
    addWorkspaces(7);
    // The rig's callback looks names up in this list when it is called, so it can be filled after
    // the workspaces are added, and it reaches items made later for the submenu too.
    rig.criticalNames = {"W2", "W7"};
    Menu section;
    rig.builder().addWorkspacesSection(section);
    EXPECT_EQ(menuRow(section[1]), "W1 [restoreSavedWorkspaceMenuItem:] {MacWindow}");
    // A held-back workspace loses its action as well as being disabled, and the warning icon
    // replaces the usual one.
    EXPECT_EQ(menuRow(section[2]), "W2 {Warning} (disabled)");
    const Menu more = section[7].submenuItems();
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(menuRow(more[0]), "W7 {Warning} (disabled)");

    // Listed without the overflow too, still held back.
    StatusMenuRig few;
    few.base.workspaces->addWorkspace(makeWorkspace("Office"));
    few.criticalNames = {"Office"};
    Menu direct;
    few.builder().addWorkspacesSection(direct);
    EXPECT_EQ(menuRows(direct), (std::vector<std::string>{"Workspaces (disabled)", "Office {Warning} (disabled)", "---"}));
}

TEST_F(StatusMenuBuilderTest, WorkspaceItemsShowTheShortcutTheProgramHoldsForThem) {
    struct Case {
        const char* what;
        bool withId;
        // The workspace's own record, which the service binds.
        std::optional<KeyCombination> record;
        bool bound;
        bool heldElsewhere;
        std::string expected;
    };
    const std::uint64_t ctrlOpt = modifier::control | modifier::option;
    const Case cases[] = {
        {"bound control-alt-1", true, KeyCombination{18, ctrlOpt}, true, false, "Ctrl+Alt+1"},
        {"bound F5", true, KeyCombination{96, ctrlOpt}, true, false, "Ctrl+Alt+F5"},
        {"held by another program: nothing", true, KeyCombination{18, ctrlOpt}, true, true, ""},
        {"not bound (yet): nothing", true, KeyCombination{19, modifier::command}, false, false, ""},
        {"no id: nothing", false, KeyCombination{19, modifier::command}, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusMenuRig fresh;
        Workspace workspace = makeWorkspace("Office", c.withId ? std::optional<Uuid>(Uuid::random()) : std::nullopt);
        if (c.record) {
            workspace.shortcutKeyCode = c.record->keyCode;
            workspace.shortcutModifiers = c.record->modifiers;
            // The keys are claimed before the workspace is added, so that the service finds them
            // taken when it tries to bind.
            if (c.heldElsewhere) fresh.base.hotKeys.keys.holdElsewhere(*c.record);
        }
        if (c.bound) {
            fresh.base.workspaces->addWorkspace(workspace);
            // Runs the work queued by adding the workspace before the item is made, so the row
            // tests the settled state.
            fresh.base.scheduler().runUntilIdle();
        }
        // The item is made from the local workspace, which carries its record even in the unbound
        // row. An empty text there shows that the record alone is not enough: the shortcut must be
        // held.
        EXPECT_EQ(fresh.builder().makeWorkspaceMenuItem(workspace).shortcutText, c.expected);
    }
}

TEST_F(StatusMenuBuilderTest, TheUpdateItemNamesThePendingVersion) {
    struct Case {
        std::optional<UpdateItem> pending;
        bool automatic;
        std::string expected;
    };
    // With an update pending, the automatic flag chooses between "Restart to Update" and "Install
    // Update". An update without a version keeps the bare "v" at the end of its title.
    const Case cases[] = {
        {std::nullopt, true, "Check for Updates... [checkForUpdates:] {arrow.triangle.2.circlepath}"},
        {UpdateItem{"2.4.1"}, false, "Install Update v2.4.1 [installPendingUpdate:] {arrow.down.circle.fill}"},
        {UpdateItem{"2.4.1"}, true, "Restart to Update v2.4.1 [installPendingUpdate:] {arrow.down.circle.fill}"},
        {UpdateItem{std::nullopt}, false, "Install Update v [installPendingUpdate:] {arrow.down.circle.fill}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const Menu menu = rig.build({c.pending, c.automatic});
        // Counted from the end, because the title changes from row to row: the last item is Quit,
        // before it a separator, and third from last the update item.
        EXPECT_EQ(menuRow(menu[menu.size() - 3]), c.expected);
        EXPECT_EQ(menu[menu.size() - 3].icon->description, menu[menu.size() - 3].title);
    }
}

TEST_F(StatusMenuBuilderTest, TheSwitchesHideTheWindowItems) {
    struct Case {
        std::optional<bool> enabled;
        std::optional<bool> hidden;
        bool shown;
    };
    // An unset switch counts as enabled and as not hidden. Either switch can remove the window
    // items by itself, and turning hiding off does not matter unless management is also on or
    // unset.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true}, {true, false, true},       {false, std::nullopt, false},
        {std::nullopt, true, false},        {false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled.value_or(-1) << "/" << c.hidden.value_or(-1));
        StatusMenuRig fresh;
        fresh.base.workspaces->addWorkspace(makeWorkspace("Office"));
        // Written only when the row gives a value, so that an unset switch is truly absent from
        // the settings and not stored as false.
        if (c.enabled) fresh.base.settings.setBool(StatusMenuBuilder::windowManagementEnabledKey, *c.enabled);
        if (c.hidden) fresh.base.settings.setBool(StatusMenuBuilder::hideWindowManagementMenuItemsKey, *c.hidden);
        const auto rows = menuRows(fresh.build());
        const std::vector<std::string> workspaces = {"Workspaces (disabled)",
                                                     "Office [restoreSavedWorkspaceMenuItem:] {MacWindow}", "---"};
        // Only the window section depends on the switches. The workspace rows and all that follows
        // must be the same in every row, with no separator left over from the hidden part.
        EXPECT_EQ(rows, concat(concat(c.shown ? kWindowSection : std::vector<std::string>{}, workspaces),
                               kCreateAndAppSections));
    }
}

TEST_F(StatusMenuBuilderTest, WithoutPermissionTheMenuOffersToAskForIt) {
    // The quit item keeps its shortcut text here because the fixture's rig has bound the
    // shortcuts. The reduced menu leaves out the window, workspace, settings and update items.
    EXPECT_EQ(menuRows(rig.builder().buildPermissionMissingMenu()),
              (std::vector<std::string>{"No Window Manager Found... [requestPermissions]", "---",
                                        "About Quorvale [openAbout] {Info}", "Help [openHelp] {Question}", "---",
                                        "Quit Quorvale [terminate:] Ctrl+Alt+Shift+Q {Power}"}));
}

}  // namespace
}  // namespace quorvale::testing
