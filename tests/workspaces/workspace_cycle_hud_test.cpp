// The workspace cycle display: application ids by window count, one cell per workspace, the pending one selected.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "themes/theme_color_service.h"
#include "themes/theme_rig.h"
#include "workspaces/workspace_cycle_hud.h"

namespace quorvale {
namespace {

// A workspace whose windows belong to these applications, in this order
// (an empty text: a window without an application id).
Workspace workspaceOf(std::string name, const std::vector<std::string>& windowApps) {
    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = std::move(name);
    for (const std::string& app : windowApps) {
        WindowInfo window;
        // An empty text leaves the id unset, but the window is still added, so the workspace has
        // as many windows as the text list has entries.
        if (!app.empty()) window.appBundleIdentifier = app;
        workspace.windowInfos.push_back(window);
    }
    return workspace;
}

// Each case builds a workspace from its window list and compares the whole result, order included.
// For b, a, c, a, a the counts are a 3, b 1, c 1: a leads, and b precedes c because its first
// window is at position 0 and c's at 2.
TEST(WorkspaceAppBundleIDs, OrdersByWindowCountThenByFirstWindow) {
    const struct {
        const char* what;
        std::vector<std::string> windows;
        std::vector<std::string> ids;
    } cases[] = {
        {"three of one, one each of two others", {"b", "a", "c", "a", "a"}, {"a", "b", "c"}},
        {"two each: the earlier first window wins", {"x", "y", "y", "x"}, {"x", "y"}},
        {"two each, the other way round", {"y", "x", "y", "x"}, {"y", "x"}},
        {"windows without an id neither count nor appear", {"", "b", "", "", "a", "a"}, {"a", "b"}},
        {"no windows", {}, {}},
        {"only windows without ids", {"", ""}, {}},
        {"ties keep first-window order whatever the names", {"zeta", "alpha", "mid"}, {"zeta", "alpha", "mid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(workspaceAppBundleIDs(workspaceOf("W", c.windows)), c.ids);
    }
}

// Holds the state and colours that the cells are made from. themes must stay declared before
// colors: members are initialised in declaration order, and colors takes its address from
// themes.makeColors().
struct CellRig {
    CellRig() : colors(&themes.makeColors()) {}
    testing::ThemeRig themes;
    ThemeColorService* colors;
    WorkspaceCycleHUDState state;
};

TEST(WorkspaceCycleCells, OneCellPerWorkspaceInListOrderWithThePendingOneSelected) {
    CellRig rig;
    // Covers an application with two windows, a workspace without windows, and a window without an
    // id beside one with an id. Firefox appears after Kate, which has two windows to its one.
    const std::vector<Workspace> list{workspaceOf("Deep Work", {"org.kde.kate", "org.kde.kate", "firefox"}),
                                      workspaceOf("Mail", {}), workspaceOf("Design", {"", "org.inkscape.Inkscape"})};
    rig.state.workspaces = list;
    rig.state.pendingWorkspaceId = list[1].id;
    const auto cells = workspaceCycleCells(rig.state, *rig.colors);
    // Stops the test on a wrong count, since the loop below indexes list and apps by cell.
    ASSERT_EQ(cells.size(), 3u);
    const Color color = rig.colors->workspaceColor.get();
    const std::vector<std::vector<std::string>> apps{{"org.kde.kate", "firefox"}, {}, {"org.inkscape.Inkscape"}};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].name, list[i].name);
        EXPECT_EQ(cells[i].color, color);
        EXPECT_EQ(cells[i].icon, "MacWindow");
        EXPECT_EQ(cells[i].isSelected, i == 1);
        EXPECT_EQ(cells[i].appBundleIDs, apps[i]);
        EXPECT_EQ(cells[i].monogram, std::nullopt);
        // The id can be dereferenced because workspaceOf gives every workspace one.
        EXPECT_EQ(cells[i].identity, list[i].id->uuidString());
    }
}

TEST(WorkspaceCycleCells, APendingIdMatchingNoWorkspaceSelectsNone) {
    CellRig rig;
    rig.state.workspaces = std::vector<Workspace>{workspaceOf("A", {}), workspaceOf("B", {})};
    // Tries an id that is in no workspace, then no id at all. Both workspaces have ids, so the
    // empty one matches neither.
    for (const std::optional<Uuid>& pending : {std::optional<Uuid>(Uuid::random()), std::optional<Uuid>()}) {
        rig.state.pendingWorkspaceId = pending;
        for (const auto& cell : workspaceCycleCells(rig.state, *rig.colors)) EXPECT_FALSE(cell.isSelected);
    }
}

TEST(WorkspaceCycleCells, AWorkspaceWithoutAnIdIsPendingWhenNoIdIs) {
    CellRig rig;
    Workspace unsaved = workspaceOf("Unsaved", {});
    // The pending id keeps its initial empty value in this test. An empty pending id matches an
    // empty workspace id just as two equal ids match, so the second cell is selected and A, which
    // has an id, is not.
    unsaved.id.reset();
    rig.state.workspaces = std::vector<Workspace>{workspaceOf("A", {}), unsaved};
    const auto cells = workspaceCycleCells(rig.state, *rig.colors);
    EXPECT_FALSE(cells[0].isSelected);
    EXPECT_TRUE(cells[1].isSelected);
}

TEST(WorkspaceCycleCells, FollowTheThemesWorkspaceColour) {
    CellRig rig;
    rig.state.workspaces = std::vector<Workspace>{workspaceOf("A", {})};
    // Set before the cells are made: each call takes the colour from the service it is given, so
    // cells made earlier would keep theirs.
    rig.colors->workspaceColor = Color::srgb(0.2, 0.4, 0.6);
    EXPECT_EQ(workspaceCycleCells(rig.state, *rig.colors)[0].color, Color::srgb(0.2, 0.4, 0.6));
}

// The manager outlives the test, so the state set here would be seen by any later test in the same
// process. That is why the last two lines empty the list and the pending id again.
TEST(WorkspaceCycleHUDManager, IsOneForTheProcessAndHidingKeepsTheState) {
    WorkspaceCycleHUDManager& manager = WorkspaceCycleHUDManager::shared();
    EXPECT_EQ(&manager, &WorkspaceCycleHUDManager::shared());
    EXPECT_EQ(manager.state.activeColor.get(), Color::srgb(0, 122 / 255.0, 1));
    const Workspace only = workspaceOf("Only", {});
    manager.state.workspaces = std::vector<Workspace>{only};
    manager.state.pendingWorkspaceId = only.id;
    // The test has not shown the display before, so hiding must also work when nothing is visible.
    // It leaves the list and the pending id in place.
    manager.hide();
    EXPECT_FALSE(manager.hudController.isShown());
    EXPECT_EQ(manager.state.workspaces->size(), 1u);
    EXPECT_EQ(manager.state.pendingWorkspaceId.get(), only.id);
    manager.state.workspaces = std::vector<Workspace>{};
    manager.state.pendingWorkspaceId = std::nullopt;
}

}  // namespace
}  // namespace quorvale
