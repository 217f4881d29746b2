// Tests the status menu as built from the live shortcuts, the window-management switches, the workspaces and the update.
#include <gtest/gtest.h>

#include "platform/json_codec.h"
#include "shell/status_menu_rig.h"
#include "ui/own_icons.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale::testing {
namespace {

const std::string kCtrlOpt = "\u2303\u2325";
const std::string kCtrlOptCmd = "\u2303\u2325\u2318";

const std::vector<std::string> kWindowSection = {
    "Left Half [snapLeft] " + kCtrlOpt + "\u2190 {LeftHalf}",
    "Right Half [snapRight] " + kCtrlOpt + "\u2192 {RightHalf}",
    "Top Half [snapTopHalf] " + kCtrlOpt + "\u2191 {TopHalf}",
    "Bottom Half [snapBottomHalf] " + kCtrlOpt + "\u2193 {BottomHalf}",
    "---",
    "Top Left Quarter [snapTopLeftQuarter] " + kCtrlOpt + "u {TopLeft}",
    "Top Right Quarter [snapTopRightQuarter] " + kCtrlOpt + "i {TopRight}",
    "Bottom Left Quarter [snapBottomLeftQuarter] " + kCtrlOpt + "j {BottomLeft}",
    "Bottom Right Quarter [snapBottomRightQuarter] " + kCtrlOpt + "k {BottomRight}",
    "---",
    "Left Third [snapLeftThird] " + kCtrlOpt + "d {LeftThird}",
    "Center Third [snapCenterThird] " + kCtrlOpt + "f {CenterThird}",
    "Right Third [snapRightThird] " + kCtrlOpt + "g {RightThird}",
    "---",
    "Left Two Thirds [snapLeftTwoThirds] " + kCtrlOpt + "e {LeftTwoThirds}",
    "Center Two Thirds [snapCenterTwoThirds] " + kCtrlOpt + "r {CenterTwoThirds}",
    "Right Two Thirds [snapRightTwoThirds] " + kCtrlOpt + "t {RightTwoThirds}",
    "---",
    "Fullscreen [snapFullscreen] " + kCtrlOpt + "\u23CE {FullWidth}",
    "---",
    "Previous Display [moveWindowToPreviousDisplay] " + kCtrlOptCmd + "\uF702 {PreviousDisplay}",
    "Next Display [moveWindowToNextDisplay] " + kCtrlOptCmd + "\uF703 {NextDisplay}",
    "---",
};

const std::vector<std::string> kCreateAndAppSections = {
    "New Workspace [saveCurrentWorkspace] " + kCtrlOpt + "s {NewWorkspace}",
    "New Layout [newLayoutMenuItem] " + kCtrlOpt + "l {NewLayout}",
    "New Space [addSpaceMenuItem] " + kCtrlOpt + "n {NewSpace}",
    "---",
    "---",
    "About Quorvale [openAbout] {Info}",
    "Command Palette... [openCommandPalette] {Search}",
    "Settings... [openSettings] {Settings}",
    "Help [openHelp] {Question}",
    "Check for Updates... [checkForUpdates:] {arrow.triangle.2.circlepath}",
    "---",
    "Quit Quorvale [terminate:] \u2303\u2325\u21E7q {Power}",
};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const MenuItem& itemTitled(const Menu& menu, const std::string& title) {
    for (const auto& item : menu) {
        if (!item.separator && item.title == title) return item;
    }
    throw std::runtime_error("no item " + title);
}

struct StatusMenuBuilderTest : ::testing::Test {
    StatusMenuRig rig;

    void addWorkspaces(int count) {
        for (int i = 1; i <= count; ++i) rig.base.workspaces->addWorkspace(makeWorkspace("W" + std::to_string(i)));
    }
};

TEST_F(StatusMenuBuilderTest, DefaultShortcutsGiveTheWholeMenuInOrder) {
    EXPECT_EQ(menuRows(rig.build()), concat(kWindowSection, kCreateAndAppSections));
    EXPECT_TRUE(rig.base.log().linesContaining("Using fallback shortcut").empty());
}

TEST_F(StatusMenuBuilderTest, IconsFollowTheOwnNameRule) {
    const Menu menu = rig.build();
    struct Case {
        const char* title;
        MenuIcon icon;
    };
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

TEST_F(StatusMenuBuilderTest, WindowItemsShowTheLiveShortcutOrTheirFallback) {
    struct Case {
        const char* what;
        const ShortcutName& name;
        // None: the shortcut is cleared.
        std::optional<std::pair<std::int64_t, std::uint64_t>> stored;
        const char* title;
        std::string expected;
        bool logsFallback;
    };
    const std::uint64_t cmd = modifier::command;
    const Case cases[] = {
        {"F5 on left half: fallback, logged", ShortcutName::leftHalf(), std::pair{96, cmd}, "Left Half",
         "Left Half [snapLeft] " + kCtrlOpt + "\u2190 {LeftHalf}", true},
        {"F5 on top half: fallback, silent", ShortcutName::topHalf(), std::pair{96, cmd}, "Top Half",
         "Top Half [snapTopHalf] " + kCtrlOpt + "\u2191 {TopHalf}", false},
        {"live modifiers, not control-option", ShortcutName::leftHalf(),
         std::pair{123, modifier::shift | modifier::command}, "Left Half",
         "Left Half [snapLeft] \u21E7\u2318\u2190 {LeftHalf}", false},
        {"space on next display: no key at all", ShortcutName::moveToNextDisplay(),
         std::pair{49, modifier::control | modifier::option}, "Next Display",
         "Next Display [moveWindowToNextDisplay] {NextDisplay}", false},
        {"letter in lower case", ShortcutName::rightTwoThirds(), std::pair{17, modifier::shift | modifier::option},
         "Right Two Thirds", "Right Two Thirds [snapRightTwoThirds] \u2325\u21E7t {RightTwoThirds}", false},
        {"F5 on fullscreen: the return character", ShortcutName::fullscreen(), std::pair{96, cmd}, "Fullscreen",
         "Fullscreen [snapFullscreen] " + kCtrlOpt + "\r {FullWidth}", false},
        {"cleared", ShortcutName::leftHalf(), std::nullopt, "Left Half", "Left Half [snapLeft] {LeftHalf}", false},
        {"key code beyond 16 bits: nothing, not the fallback", ShortcutName::leftHalf(),
         std::pair{70000, modifier::control | modifier::option}, "Left Half", "Left Half [snapLeft] {LeftHalf}",
         false},
        {"the function bit is no menu modifier", ShortcutName::topHalf(),
         std::pair{126, modifier::function | modifier::command}, "Top Half",
         "Top Half [snapTopHalf] \u2318\u2191 {TopHalf}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusMenuRig fresh;
        if (c.stored) {
            // Written as the store holds it, so that a key code no recorder
            // would give can stand there too.
            Json entry = Json::object();
            entry["keyCode"] = c.stored->first;
            entry["_modifiers"] = c.stored->second;
            fresh.base.registryDefaults.setObject(
                std::string(ShortcutRegistry::userDefaultsKeyPrefix) + c.name.rawValue(), entry);
        } else {
            fresh.base.registry.setShortcut(std::nullopt, c.name);
        }
        EXPECT_EQ(menuRow(itemTitled(fresh.build(), c.title)), c.expected);
        EXPECT_EQ(fresh.base.log().linesContaining("Using fallback shortcut for Left Half").size(),
                  c.logsFallback ? 1u : 0u);
    }
}

TEST_F(StatusMenuBuilderTest, TheFallbackWarningIsWrittenAtEveryOpening) {
    rig.base.registry.setShortcut(Shortcut(96, modifier::command), ShortcutName::leftHalf());
    rig.build();
    rig.build();
    const auto lines = rig.base.log().entries(StatusMenuBuilder::serviceName);
    EXPECT_EQ(lines, std::vector<std::string>(2, "[shortcuts] Using fallback shortcut for Left Half"));
}

TEST_F(StatusMenuBuilderTest, CreatePaletteAndQuitItemsShowTheirNamedShortcuts) {
    struct Case {
        const char* what;
        const ShortcutName& name;
        std::optional<Shortcut> shortcut;
        const char* title;
        std::string expected;
        bool logsQuitFallback;
    };
    const Case cases[] = {
        {"quit on F5: q with control-option, logged", ShortcutName::quitApp(), Shortcut(96, 0), "Quit Quorvale",
         "Quit Quorvale [terminate:] " + kCtrlOpt + "q {Power}", true},
        {"quit cleared", ShortcutName::quitApp(), std::nullopt, "Quit Quorvale", "Quit Quorvale [terminate:] {Power}",
         false},
        {"new workspace on return", ShortcutName::saveWorkspace(), Shortcut(36, modifier::command), "New Workspace",
         "New Workspace [saveCurrentWorkspace] \u2318\u23CE {NewWorkspace}", false},
        {"new layout on space: its fallback, silent", ShortcutName::newLayout(), Shortcut(49, modifier::command),
         "New Layout", "New Layout [newLayoutMenuItem] " + kCtrlOpt + "l {NewLayout}", false},
        {"new space on F5: its fallback", ShortcutName::addSpace(), Shortcut(96, 0), "New Space",
         "New Space [addSpaceMenuItem] " + kCtrlOpt + "x {NewSpace}", false},
        {"palette on shift-command-p", ShortcutName::commandPalette(),
         Shortcut(35, modifier::shift | modifier::command), "Command Palette...",
         "Command Palette... [openCommandPalette] \u21E7\u2318p {Search}", false},
        {"palette on space: no key, as it has no fallback", ShortcutName::commandPalette(),
         Shortcut(49, modifier::command), "Command Palette...", "Command Palette... [openCommandPalette] {Search}",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusMenuRig fresh;
        fresh.base.registry.setShortcut(c.shortcut, c.name);
        EXPECT_EQ(menuRow(itemTitled(fresh.build(), c.title)), c.expected);
        EXPECT_EQ(fresh.base.log().linesContaining("Using fallback shortcut for Quit App").size(),
                  c.logsQuitFallback ? 1u : 0u);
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
            if (i == 2) {
                CustomLayout layout;
                layout.name = "Coding";
                workspace.customLayout = layout;
            }
            fresh.base.workspaces->addWorkspace(workspace);
        }
        Menu section;
        fresh.builder().addWorkspacesSection(section);
        EXPECT_EQ(menuRows(section), c.expected);
        // Items in the menu itself load their image directly; built items
        // (the overflow and its submenu) fall back to the placeholder.
        EXPECT_EQ(section[1].icon->fallback,
                  c.count <= 6 ? MenuIcon::Fallback::nothing : MenuIcon::Fallback::placeholder);
    }
}

TEST_F(StatusMenuBuilderTest, WorkspaceItemsCarryTheirWorkspace) {
    addWorkspaces(1);
    Menu section;
    rig.builder().addWorkspacesSection(section);
    const auto* carried = std::get_if<Workspace>(&section[1].representedObject);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->id, rig.base.workspaces->workspaces.get()[0].id);
    EXPECT_EQ(carried->name, "W1");
}

TEST_F(StatusMenuBuilderTest, ACriticalDisplayChangeDisablesTheRestoreItem) {
    addWorkspaces(7);
    rig.criticalNames = {"W2", "W7"};
    Menu section;
    rig.builder().addWorkspacesSection(section);
    EXPECT_EQ(menuRow(section[1]), "W1 [restoreSavedWorkspaceMenuItem:] {MacWindow}");
    EXPECT_EQ(menuRow(section[2]), "W2 {Warning} (disabled)");
    EXPECT_EQ(section[7].submenu.size(), 1u);
    EXPECT_EQ(menuRow(section[7].submenu[0]), "W7 {Warning} (disabled)");

    // Listed without the overflow too, still held back.
    StatusMenuRig few;
    few.base.workspaces->addWorkspace(makeWorkspace("Office"));
    few.criticalNames = {"Office"};
    Menu direct;
    few.builder().addWorkspacesSection(direct);
    EXPECT_EQ(menuRows(direct), (std::vector<std::string>{"Workspaces (disabled)", "Office {Warning} (disabled)", "---"}));
}

TEST_F(StatusMenuBuilderTest, WorkspaceItemsShowTheirShortcutWhenItHasOneCharacter) {
    struct Case {
        const char* what;
        bool withId;
        std::optional<KeyCombination> registry;
        std::optional<KeyCombination> stored;
        std::string expected;
    };
    const std::uint64_t ctrlOpt = modifier::control | modifier::option;
    const Case cases[] = {
        {"registry control-option-1", true, KeyCombination{18, ctrlOpt}, std::nullopt, kCtrlOpt + "1"},
        {"registry F5: nothing", true, KeyCombination{96, ctrlOpt}, std::nullopt, ""},
        {"registry wins over the record", true, KeyCombination{18, ctrlOpt}, KeyCombination{19, modifier::command},
         kCtrlOpt + "1"},
        {"record when the registry holds none", true, std::nullopt, KeyCombination{19, modifier::command},
         "\u23182"},
        {"no id: nothing", false, std::nullopt, KeyCombination{19, modifier::command}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusMenuRig fresh;
        Workspace workspace = makeWorkspace("Office", c.withId ? std::optional<Uuid>(Uuid::random()) : std::nullopt);
        if (c.stored) {
            workspace.shortcutKeyCode = c.stored->keyCode;
            workspace.shortcutModifiers = c.stored->modifiers;
        }
        if (c.registry) {
            fresh.base.registry.setShortcut(ShortcutConverter::toShortcut(*c.registry),
                                            ShortcutName::workspace(*workspace.id));
        }
        const MenuItem item = fresh.builder().makeWorkspaceMenuItem(workspace);
        EXPECT_EQ(modifierGlyphs(item.modifiers) + item.keyEquivalent, c.expected);
    }
}

TEST_F(StatusMenuBuilderTest, TheUpdateItemNamesThePendingVersion) {
    struct Case {
        std::optional<UpdateItem> pending;
        bool automatic;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, true, "Check for Updates... [checkForUpdates:] {arrow.triangle.2.circlepath}"},
        {UpdateItem{"2.4.1"}, false, "Install Update v2.4.1 [installPendingUpdate:] {arrow.down.circle.fill}"},
        {UpdateItem{"2.4.1"}, true, "Restart to Update v2.4.1 [installPendingUpdate:] {arrow.down.circle.fill}"},
        {UpdateItem{std::nullopt}, false, "Install Update v [installPendingUpdate:] {arrow.down.circle.fill}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const Menu menu = rig.build({c.pending, c.automatic});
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
    const Case cases[] = {
        {std::nullopt, std::nullopt, true}, {true, false, true},       {false, std::nullopt, false},
        {std::nullopt, true, false},        {false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled.value_or(-1) << "/" << c.hidden.value_or(-1));
        StatusMenuRig fresh;
        fresh.base.workspaces->addWorkspace(makeWorkspace("Office"));
        if (c.enabled) fresh.base.settings.setBool(StatusMenuBuilder::windowManagementEnabledKey, *c.enabled);
        if (c.hidden) fresh.base.settings.setBool(StatusMenuBuilder::hideWindowManagementMenuItemsKey, *c.hidden);
        const auto rows = menuRows(fresh.build());
        const std::vector<std::string> workspaces = {"Workspaces (disabled)",
                                                     "Office [restoreSavedWorkspaceMenuItem:] {MacWindow}", "---"};
        EXPECT_EQ(rows, concat(concat(c.shown ? kWindowSection : std::vector<std::string>{}, workspaces),
                               kCreateAndAppSections));
    }
}

TEST_F(StatusMenuBuilderTest, WithoutPermissionTheMenuOffersToAskForIt) {
    EXPECT_EQ(menuRows(rig.builder().buildPermissionMissingMenu()),
              (std::vector<std::string>{"No Window Manager Found... [requestPermissions]", "---",
                                        "About Quorvale [openAbout] {Info}", "Help [openHelp] {Question}", "---",
                                        "Quit Quorvale [terminate:] \u2303\u2325\u21E7q {Power}"}));
}

}  // namespace
}  // namespace quorvale::testing
