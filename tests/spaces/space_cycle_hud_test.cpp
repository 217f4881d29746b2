// The space cycle display: one cell per space with its initials, the pending one selected.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spaces/space_cycle_hud.h"
#include "themes/theme_color_service.h"
#include "themes/theme_rig.h"

namespace quorvale {
namespace {

// Turns a cycle state, which is a list of spaces with an optional pending id, into display cells
// and checks what each cell carries. The tests fill the state by hand and pass it to the cell
// builder with a colour service, so no display has to be shown. The last test is different: it
// looks at the one manager the process shares.
WorkspaceSpace spaceNamed(std::string name) { return WorkspaceSpace{Uuid::random(), std::move(name), {}, {}, {}}; }

// Themes must stay declared above colors: members are built in declaration order, and the
// constructor takes the address of a service that themes hands out.
struct CellRig {
    CellRig() : colors(&themes.makeColors()) {}
    testing::ThemeRig themes;
    ThemeColorService* colors;
    SpaceCycleHUDState state;
};

TEST(SpaceCycleCells, OneCellPerSpaceWithItsInitialsInTheSpaceColour) {
    CellRig rig;
    const std::vector<WorkspaceSpace> list{spaceNamed("Global"), spaceNamed("Client Work"),
                                           spaceNamed("Home Office Setup"), spaceNamed("\xF0\x9F\x8E\xA8 studio"),
                                           spaceNamed("  ")};
    rig.state.spaces = list;
    rig.state.pendingSpaceId = list[2].id;
    const auto cells = spaceCycleCells(rig.state, *rig.colors);
    ASSERT_EQ(cells.size(), list.size());
    // At most the first two words count, in upper case: Home Office Setup gives HO. An emoji
    // counts as one letter although it takes four bytes, and a name of blanks gives a question
    // mark.
    const std::vector<std::string> initials{"G", "CW", "HO", "\xF0\x9F\x8E\xA8S", "?"};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].name, list[i].name);
        EXPECT_EQ(cells[i].color, rig.colors->spaceColor.get());
        EXPECT_EQ(cells[i].icon, "MacWindowStack");
        EXPECT_EQ(cells[i].isSelected, i == 2);
        EXPECT_TRUE(cells[i].appBundleIDs.empty());
        EXPECT_EQ(cells[i].monogram, initials[i]);
        EXPECT_EQ(cells[i].identity, list[i].id.uuidString());
    }
}

TEST(SpaceCycleCells, NothingIsSelectedWhileNoListedSpaceIsPending) {
    CellRig rig;
    rig.state.spaces = std::vector<WorkspaceSpace>{spaceNamed("A"), spaceNamed("B")};
    // Two ways to have no match: no pending id at all, and an id that belongs to no listed space.
    for (const std::optional<Uuid>& pending : {std::optional<Uuid>(), std::optional<Uuid>(Uuid::random())}) {
        rig.state.pendingSpaceId = pending;
        for (const auto& cell : spaceCycleCells(rig.state, *rig.colors)) EXPECT_FALSE(cell.isSelected);
    }
}

TEST(SpaceCycleCells, TwoSpacesWithTheSameInitialsDifferOnlyInNameAndIdentity) {
    CellRig rig;
    rig.state.spaces = std::vector<WorkspaceSpace>{spaceNamed("Client Work"), spaceNamed("creative writing")};
    const auto cells = spaceCycleCells(rig.state, *rig.colors);
    EXPECT_EQ(cells[0].monogram, "CW");
    EXPECT_EQ(cells[1].monogram, "CW");
    EXPECT_NE(cells[0].name, cells[1].name);
    EXPECT_NE(cells[0].identity, cells[1].identity);
}

TEST(SpaceCycleHUDManager, IsOneForTheProcessAndStartsHiddenWithAnEmptyState) {
    SpaceCycleHUDManager& manager = SpaceCycleHUDManager::shared();
    EXPECT_EQ(&manager, &SpaceCycleHUDManager::shared());
    // The manager belongs to the process, not to this test, so it is hidden first; the check then
    // holds whatever ran before.
    manager.hide();
    EXPECT_FALSE(manager.hudController.isShown());
    EXPECT_EQ(manager.state.activeColor.get(), Color::srgb(0, 122 / 255.0, 1));
    EXPECT_EQ(manager.state.pendingSpaceId.get(), std::nullopt);
}

}  // namespace
}  // namespace quorvale
