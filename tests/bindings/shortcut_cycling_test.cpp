// Tests of workspace and space cycling: the pending choice, the displays' state, and the commit when Control is let go.
#include "bindings/shortcut_cycling.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_modifier_monitor.h"
#include "spaces/space_cycle_hud.h"
#include "spaces/space_rig.h"
#include "workspaces/workspace_cycle_hud.h"

namespace quorvale::testing {
namespace {

using sim::SimDesktop;
using sim::SimModifierMonitor;

// Calls ShortcutCycling directly while simulated modifier keys go down and up, then checks the
// pending choice, the two displays, the log and what was committed. The Cycling struct joins a
// real space manager and workspace service to panels and a restore callback that record what
// happens to them. A cycle call moves the pending choice on and asks for a release monitor;
// letting go of Control commits the choice and takes monitor and displays away. Changes scheduled
// for later need the rig's scheduler advanced before their results are read.
constexpr const char* kService = ShortcutCycling::serviceName;

// Counts its removals and leaves the drawing calls empty, so a test sees a display go without any
// window.
struct FakePanel final : CycleHUDPanel {
    void placeAt(Point) override {}
    void centerOnItsOwn() override {}
    void popIn() override {}
    // As a real panel's pop-out always does, in its own time; at once here.
    void popOut(std::function<void()> done) override { done(); }
    void orderOut() override {
        ++orderOuts;
        if (orderedOut) orderedOut->push_back(kind);
    }

    const char* kind = "";
    Size size;
    int orderOuts = 0;
    // Shared by the panels of one test, in the order they went.
    std::vector<std::string>* orderedOut = nullptr;
};

struct Restore {
    Workspace workspace;
    bool automatic = false;
};

// Without a spaceId the workspace is global, and the cycle offers it beside those of the active
// space.
Workspace cyclingWorkspace(const std::string& name, std::optional<Uuid> spaceId = std::nullopt) {
    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = name;
    workspace.spaceId = spaceId;
    return workspace;
}

// The cycling over a space rig's real space manager and workspace service,
// with simulated modifier keys on the rig's timeline, displays of its own
// whose panels are recorded, and the restores it asks for. Made from the
// spaces stored before the manager loads, the workspaces saved and the
// active space.
struct Cycling {
    Cycling(const std::vector<WorkspaceSpace>& spaces, const std::vector<Workspace>& workspaces,
            std::optional<Uuid> activeSpace = std::nullopt) {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desk.setMouseLocation({700, 400});
        // The file must be written before make(), where the manager loads it. With no spaces there
        // is no file, and the manager has the global space alone.
        if (!spaces.empty()) rig.writeFile(spacesFileText(spaces));
        rig.make();
        rig.attachWorkspaceService(workspaces, activeSpace);
        // The callbacks capture this and read the members when they are called, so a test can
        // change accentHex between presses. For the same reason a Cycling must stay where it was
        // built.
        cycling = std::make_unique<ShortcutCycling>(ShortcutCyclingServices{
            .workspaceService = *rig.workspaceService,
            .spaceManager = *rig.manager,
            .modifierMonitor = modifiers,
            .screens = desk,
            .logger = rig.log.service(),
            .workspaceHUD = workspaceHUD,
            .spaceHUD = spaceHUD,
            .makeWorkspacePanel = factory("workspace", workspacePanels),
            .makeSpacePanel = factory("space", spacePanels),
            .accentHex = [this] { return accentHex; },
            .systemAccent = [this] { return systemAccent; },
            .restoreWorkspace = [this](Workspace w, bool automatic) { restores.push_back({std::move(w), automatic}); },
        });
        // Drops what the setup logged, so that a test can compare the service's whole list of
        // messages.
        rig.log.clear();
    }

    // Each panel gets a second owner in built, so a test can still read orderOuts after the
    // display has let the panel go. Both kinds write to one orderedOut list, which shows the order
    // across the two displays.
    CycleHUDPanelFactory factory(const char* kind, std::vector<std::shared_ptr<FakePanel>>& built) {
        return [this, kind, &built](Size size) {
            auto panel = std::make_shared<FakePanel>();
            panel->kind = kind;
            panel->size = size;
            panel->orderedOut = &orderedOut;
            built.push_back(panel);
            return panel;
        };
    }

    // Looks the id up in the live list, so "none" means either that nothing is pending or that the
    // pending workspace has been deleted.
    std::string pendingWorkspaceName() const {
        for (const auto& w : rig.workspaceService->workspaces.get()) {
            if (w.id == cycling->pendingWorkspaceId()) return w.name;
        }
        return "none";
    }
    // The pending space is kept by the manager, not by the cycling, and can therefore outlast a
    // cycle that commits a workspace.
    std::string pendingSpaceName() const {
        for (const auto& s : rig.manager->spaces()) {
            if (s.id == rig.manager->pendingSpaceId()) return s.name;
        }
        return "none";
    }
    bool logged(const std::string& message) const {
        return rig.log.loggedEntry(kService, "[shortcuts] " + message);
    }

    SpaceRig rig;
    SimDesktop desk;
    SimModifierMonitor modifiers{rig.scheduler};
    WorkspaceCycleHUDManager workspaceHUD;
    SpaceCycleHUDManager spaceHUD;
    std::vector<std::shared_ptr<FakePanel>> workspacePanels;
    std::vector<std::shared_ptr<FakePanel>> spacePanels;
    std::vector<std::string> orderedOut;
    std::string accentHex = "#3366CC";
    std::optional<Color> systemAccent;
    std::vector<Restore> restores;
    // Declared last so that it is destroyed first, while the services, displays and lists it
    // refers to still exist.
    std::unique_ptr<ShortcutCycling> cycling;
};

std::vector<std::string> names(const std::vector<Workspace>& list) {
    std::vector<std::string> out;
    for (const auto& w : list) out.push_back(w.name);
    return out;
}

// With either count the call ends before a monitor is asked for, so letting go of Control
// afterwards has nothing to commit and logs no release.
TEST(ShortcutCycling, FewerThanTwoWorkspacesLogTheCountAndStartNoCycle) {
    for (const std::size_t count : {0u, 1u}) {
        SCOPED_TRACE(count);
        std::vector<Workspace> workspaces;
        if (count == 1) workspaces.push_back(cyclingWorkspace("Only"));
        Cycling c({}, workspaces);
        c.modifiers.press(modifier::control);
        c.cycling->cycleWorkspaces();
        EXPECT_TRUE(c.logged("Cycle: only " + std::to_string(count) +
                             " workspace(s) in active space — nothing to cycle"));
        EXPECT_EQ(c.cycling->pendingWorkspaceId(), std::nullopt);
        EXPECT_TRUE(c.workspacePanels.empty());
        EXPECT_EQ(c.modifiers.installs(), 0u);
        c.modifiers.release(modifier::control);
        EXPECT_TRUE(c.restores.empty());
        EXPECT_FALSE(c.rig.log.contains("Cycle: modifier released"));
    }
}

TEST(ShortcutCycling, PressesMoveThePendingWorkspaceOnWrappingAroundWithOnePanelAndOneMonitor) {
    Cycling c({}, {cyclingWorkspace("A"), cyclingWorkspace("B"), cyclingWorkspace("C")});
    c.modifiers.press(modifier::control);
    // With nothing pending the first press picks the first workspace, and the fourth wraps from C
    // to A.
    for (const std::string expected : {"A", "B", "C", "A"}) {
        c.cycling->cycleWorkspaces();
        EXPECT_EQ(c.pendingWorkspaceName(), expected);
        EXPECT_EQ(c.workspaceHUD.state.pendingWorkspaceId.get(), c.cycling->pendingWorkspaceId());
        EXPECT_TRUE(c.logged("Cycle: pending workspace set to '" + expected + "'"));
    }
    // The panel is built at the first press only, for three items.
    ASSERT_EQ(c.workspacePanels.size(), 1u);
    EXPECT_EQ(c.workspacePanels[0]->size, (Size{434, 174}));
    EXPECT_TRUE(c.workspaceHUD.hudController.isShown());
    EXPECT_FALSE(c.spaceHUD.hudController.isShown());
    // Four presses ask four times: the first installs the monitor and the other three find it in
    // place.
    EXPECT_EQ(c.modifiers.installs(), 1u);
    EXPECT_EQ(c.rig.log.count("Cycle: installing modifier-release monitors"), 1u);
    EXPECT_EQ(c.rig.log.count("Cycle: monitors already installed, skipping"), 3u);
    EXPECT_TRUE(c.restores.empty());
}

TEST(ShortcutCycling, APendingWorkspaceThatLeftTheListGivesWayToTheFirst) {
    Cycling c({}, {cyclingWorkspace("A"), cyclingWorkspace("B"), cyclingWorkspace("C")});
    c.cycling->cycleWorkspaces();
    c.cycling->cycleWorkspaces();
    ASSERT_EQ(c.pendingWorkspaceName(), "B");
    // The cycle now points at an id that is not in the list. It cannot step on from B, so the next
    // press starts at A again and does not go to C, which followed B.
    c.rig.workspaceService->deleteWorkspace(c.cycling->pendingWorkspaceId());
    c.cycling->cycleWorkspaces();
    EXPECT_EQ(c.pendingWorkspaceName(), "A");
    EXPECT_EQ(names(c.workspaceHUD.state.workspaces.get()), (std::vector<std::string>{"A", "C"}));
}

TEST(ShortcutCycling, TheWorkspaceDisplaysStateHoldsTheActiveSpacesListItsSpaceAndTheAccent) {
    const WorkspaceSpace work = makeSpace("Work");
    const Color system = Color::srgb(0.5, 0.25, 1.0);
    struct Case {
        const char* name;
        std::string accentHex;
        std::optional<Color> systemAccent;
        Color expected;
    };
    // The theme's text wins if it can be read: 0x80 is 128 of 255, so #FF8000 gives 1.0, 128/255
    // and 0. Eight digits carry the alpha in the last two, and spaces around the text are ignored.
    // Next comes the desktop's accent, then the display's default.
    const Case cases[] = {
        {"the theme's accent", "#FF8000", system, Color::srgb(1.0, 128 / 255.0, 0.0)},
        {"with its alpha", " #00000080 ", system, Color::srgb(0.0, 0.0, 0.0, 128 / 255.0)},
        {"not a colour: the desktop's", "tomato", system, system},
        {"neither: the display's default", "", std::nullopt, WorkspaceCycleHUDState::defaultActiveColor()},
    };
    // Global and Work workspaces are saved in turn, so the expected list shows the grouping: the
    // active space's own first, then the global ones, each group in saved order.
    Cycling c({work},
              {cyclingWorkspace("Global one"), cyclingWorkspace("Desk", work.id), cyclingWorkspace("Global two"),
               cyclingWorkspace("Mail", work.id)},
              work.id);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Changed in the middle of one cycle, which shows that each press reads the accent and
        // fills the display's state again.
        c.accentHex = k.accentHex;
        c.systemAccent = k.systemAccent;
        c.cycling->cycleWorkspaces();
        EXPECT_EQ(names(c.workspaceHUD.state.workspaces.get()),
                  (std::vector<std::string>{"Desk", "Mail", "Global one", "Global two"}));
        EXPECT_EQ(c.workspaceHUD.state.activeSpaceId.get(), std::optional<Uuid>(work.id));
        EXPECT_EQ(c.workspaceHUD.state.activeColor.get(), k.expected);
    }
    // With the global space active the display is told of no space.
    c.rig.workspaceService->setActiveSpaceId(std::nullopt);
    c.cycling->cycleWorkspaces();
    EXPECT_EQ(c.workspaceHUD.state.activeSpaceId.get(), std::nullopt);
    EXPECT_EQ(names(c.workspaceHUD.state.workspaces.get()), (std::vector<std::string>{"Global one", "Global two"}));
}

TEST(ShortcutCycling, LettingGoOfControlRestoresThePendingWorkspaceAutomaticallyAndEndsTheCycle) {
    Cycling c({}, {cyclingWorkspace("A"), cyclingWorkspace("B"), cyclingWorkspace("C")});
    c.modifiers.press(modifier::control | modifier::option);
    c.cycling->cycleWorkspaces();
    c.cycling->cycleWorkspaces();
    // Other modifiers come and go while Control stays down: nothing yet.
    c.modifiers.releaseAfter(fromSeconds(0.2), modifier::option);
    c.modifiers.pressAfter(fromSeconds(0.3), modifier::shift);
    // Due at 1.0, so the two advances, to 0.9 and then to 1.1, look just before and just after the
    // release.
    c.modifiers.releaseAfter(fromSeconds(1.0), modifier::control | modifier::shift);
    c.rig.scheduler.advance(0.9);
    EXPECT_TRUE(c.restores.empty());
    EXPECT_TRUE(c.cycling->isWatchingRelease());
    EXPECT_TRUE(c.workspaceHUD.hudController.isShown());

    c.rig.scheduler.advance(0.2);
    ASSERT_EQ(c.restores.size(), 1u);
    EXPECT_EQ(c.restores[0].workspace.name, "B");
    EXPECT_TRUE(c.restores[0].automatic);
    EXPECT_TRUE(c.logged("Cycle: modifier released — committing pending workspace"));
    EXPECT_TRUE(c.logged("Cycle: committing workspace 'B'"));
    EXPECT_TRUE(c.logged("Cycle: removing monitors"));
    // The choice, the display and the monitor must all go. A pending id left behind would make the
    // next cycle go on from B to C instead of starting at A.
    EXPECT_EQ(c.cycling->pendingWorkspaceId(), std::nullopt);
    EXPECT_FALSE(c.workspaceHUD.hudController.isShown());
    EXPECT_EQ(c.workspacePanels[0]->orderOuts, 1);
    EXPECT_EQ(c.modifiers.installedCount(), 0u);
    EXPECT_FALSE(c.cycling->isWatchingRelease());

    // Done: more modifier changes commit nothing, and the next press starts a
    // new cycle from the first workspace with a new panel and monitor.
    c.modifiers.press(modifier::control);
    c.modifiers.release(modifier::control);
    EXPECT_EQ(c.restores.size(), 1u);
    c.modifiers.press(modifier::control);
    c.cycling->cycleWorkspaces();
    EXPECT_EQ(c.pendingWorkspaceName(), "A");
    EXPECT_EQ(c.workspacePanels.size(), 2u);
    EXPECT_EQ(c.modifiers.installs(), 2u);
}

TEST(ShortcutCycling, CommittingRestoresOnlyAPendingWorkspaceStillInTheList) {
    Cycling c({}, {cyclingWorkspace("A"), cyclingWorkspace("B")});
    c.cycling->commitWorkspaceCycle();
    EXPECT_TRUE(c.logged("Cycle: commitPendingWorkspace called but no pending workspace"));

    c.cycling->cycleWorkspaces();
    // The workspace goes between the choice and the commit. The commit looks its id up again, so
    // nothing is restored, yet the pending id is still cleared.
    c.rig.workspaceService->deleteWorkspace(c.cycling->pendingWorkspaceId());
    // Cleared so that the last check covers this commit alone, which passes over the deleted
    // workspace without a message.
    c.rig.log.clear();
    c.cycling->commitWorkspaceCycle();
    EXPECT_TRUE(c.restores.empty());
    EXPECT_EQ(c.cycling->pendingWorkspaceId(), std::nullopt);
    EXPECT_TRUE(c.rig.log.messages(kService).empty());
}

TEST(ShortcutCycling, TheSpaceCycleOffersEverySpaceButTheActiveOneAndSwitchesOnRelease) {
    const WorkspaceSpace alpha = makeSpace("Alpha"), beta = makeSpace("beta"), gamma = makeSpace("Gamma");
    // Stored as Gamma, beta, Alpha with beta active. The candidates come out as Global, Alpha,
    // Gamma: the global space first, the others by name, the active one left out.
    Cycling c({gamma, beta, alpha}, {}, beta.id);
    c.modifiers.press(modifier::control);
    c.cycling->cycleSpaces();
    EXPECT_TRUE(c.logged("Cycle: previewing space 'Global' (3 candidates)"));
    EXPECT_EQ(namesOf(c.spaceHUD.state.spaces.get()), (std::vector<std::string>{"Global", "Alpha", "Gamma"}));
    EXPECT_EQ(c.spaceHUD.state.pendingSpaceId.get(), std::optional<Uuid>(SpaceRig::globalId()));
    EXPECT_EQ(c.spaceHUD.state.activeSpaceId.get(), std::optional<Uuid>(beta.id));
    EXPECT_EQ(c.spaceHUD.state.activeColor.get(), Color::srgb(0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0));

    c.cycling->cycleSpaces();
    EXPECT_TRUE(c.logged("Cycle: previewing space 'Alpha' (3 candidates)"));
    EXPECT_EQ(c.spaceHUD.state.pendingSpaceId.get(), std::optional<Uuid>(alpha.id));
    ASSERT_EQ(c.spacePanels.size(), 1u);
    EXPECT_EQ(c.spacePanels[0]->size, (Size{434, 174}));
    EXPECT_FALSE(c.workspaceHUD.hudController.isShown());
    EXPECT_EQ(c.modifiers.installs(), 1u);

    c.modifiers.releaseAfter(fromSeconds(0.5), modifier::control);
    // Advancing by exactly the delay is enough, as a change due at the end of the step still runs
    // in it.
    c.rig.scheduler.advance(0.5);
    EXPECT_TRUE(c.logged("Cycle: modifier released — committing pending space"));
    EXPECT_EQ(c.rig.activeSpace(), std::optional<Uuid>(alpha.id));
    EXPECT_EQ(c.rig.manager->pendingSpaceId(), std::nullopt);
    EXPECT_FALSE(c.spaceHUD.hudController.isShown());
    EXPECT_EQ(c.spacePanels[0]->orderOuts, 1);
    EXPECT_EQ(c.modifiers.installedCount(), 0u);
}

TEST(ShortcutCycling, WithFewerThanTwoOtherSpacesNoDisplayShowsButTheReleaseIsStillWatched) {
    const WorkspaceSpace solo = makeSpace("Solo");
    struct Case {
        const char* name;
        std::vector<WorkspaceSpace> stored;
        const char* logLine;
        std::optional<Uuid> activeAfter;
    };
    // The global space is active in both cases and so is no candidate, which gives the counts one
    // and zero. A single candidate is still switched to on release; with none, the release ends
    // the cycle and the active space stays as it was.
    const Case cases[] = {
        {"one other space", {solo}, "Cycle: previewing space 'Solo' (1 candidates)", solo.id},
        {"only the global space", {}, "Cycle: previewing space 'none' (0 candidates)", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Cycling c(k.stored, {});
        c.modifiers.press(modifier::control);
        c.cycling->cycleSpaces();
        EXPECT_TRUE(c.logged(k.logLine));
        EXPECT_TRUE(c.spacePanels.empty());
        EXPECT_FALSE(c.spaceHUD.hudController.isShown());
        EXPECT_TRUE(c.spaceHUD.state.spaces.get().empty());
        // The workspace cycle returns early with fewer than two, but this one asks for a monitor
        // regardless. Without it Solo would stay pending and the release would not switch to it.
        EXPECT_EQ(c.modifiers.installs(), 1u);
        c.modifiers.release(modifier::control);
        EXPECT_EQ(c.rig.activeSpace(), k.activeAfter);
        EXPECT_EQ(c.modifiers.installedCount(), 0u);
        EXPECT_EQ(c.rig.log.contains("Cycle: commitPendingSpace called but no pending space"), k.stored.empty());
    }
}

TEST(ShortcutCycling, TheFirstCycleOfAHoldDecidesWhatTheReleaseCommits) {
    const WorkspaceSpace one = makeSpace("One"), two = makeSpace("Two");
    Cycling c({one, two}, {cyclingWorkspace("A"), cyclingWorkspace("B")});
    c.modifiers.press(modifier::control);
    c.cycling->cycleWorkspaces();
    // This cycle finds the monitor that the workspace cycle installed and leaves it as it is, so
    // the release will still commit the workspace.
    c.cycling->cycleSpaces();
    EXPECT_TRUE(c.rig.log.contains("Cycle: monitors already installed, skipping"));
    EXPECT_TRUE(c.workspaceHUD.hudController.isShown());
    EXPECT_TRUE(c.spaceHUD.hudController.isShown());
    EXPECT_EQ(c.modifiers.installs(), 1u);

    c.modifiers.release(modifier::control);
    ASSERT_EQ(c.restores.size(), 1u);
    EXPECT_EQ(c.restores[0].workspace.name, "A");
    EXPECT_EQ(c.orderedOut, (std::vector<std::string>{"space", "workspace"}));
    // The space stays pending, and the next space cycle goes on from it.
    EXPECT_EQ(c.rig.activeSpace(), std::nullopt);
    EXPECT_EQ(c.pendingSpaceName(), "One");
    c.modifiers.press(modifier::control);
    // Goes on from One, left pending by the release before, to Two. Being the first cycle of this
    // hold, it installs a new monitor, this time one that commits the space.
    c.cycling->cycleSpaces();
    EXPECT_EQ(c.pendingSpaceName(), "Two");

    // The other way round the release switches and the pending workspace goes.
    c.cycling->cycleWorkspaces();
    c.modifiers.release(modifier::control);
    EXPECT_EQ(c.rig.activeSpace(), std::optional<Uuid>(two.id));
    // Still the one restore of the first hold. The pending workspace is dropped here, whereas the
    // pending space was kept above.
    EXPECT_EQ(c.restores.size(), 1u);
    EXPECT_EQ(c.cycling->pendingWorkspaceId(), std::nullopt);
}

TEST(ShortcutCycling, EndingACycleThatDoesNotRunOnlyLogs) {
    Cycling c({makeSpace("One"), makeSpace("Two")}, {cyclingWorkspace("A"), cyclingWorkspace("B")});
    c.cycling->endCycle();
    EXPECT_EQ(c.rig.log.messages(kService), (std::vector<std::string>{"Cycle: removing monitors"}));
    EXPECT_EQ(c.modifiers.installs(), 0u);
    EXPECT_FALSE(c.workspaceHUD.hudController.isShown());

    // Ending one from outside (a re-registration) commits nothing, and the
    // release afterwards finds nothing to do.
    c.modifiers.press(modifier::control);
    c.cycling->cycleWorkspaces();
    c.cycling->endCycle();
    // A second end must change nothing: the panel is still ordered out just once.
    c.cycling->endCycle();
    EXPECT_EQ(c.modifiers.installedCount(), 0u);
    EXPECT_EQ(c.workspacePanels[0]->orderOuts, 1);
    c.modifiers.release(modifier::control);
    EXPECT_TRUE(c.restores.empty());
}

TEST(ShortcutCycling, ARefusedMonitorIsAskedForAgainAndGoneCyclingLeavesNoMonitorBehind) {
    Cycling c({}, {cyclingWorkspace("A"), cyclingWorkspace("B")});
    c.modifiers.refuseMonitors(true);
    // The choice moves on, but with the monitor refused no release is watched. The next press
    // therefore tries again, and since the message is logged for each attempt it appears twice.
    c.cycling->cycleWorkspaces();
    EXPECT_FALSE(c.cycling->isWatchingRelease());
    c.modifiers.refuseMonitors(false);
    c.cycling->cycleWorkspaces();
    EXPECT_EQ(c.rig.log.count("Cycle: installing modifier-release monitors"), 2u);
    EXPECT_TRUE(c.cycling->isWatchingRelease());
    // Destroyed with its monitor still installed. The monitor must go too, or its callback could
    // reach an object that no longer exists.
    c.cycling.reset();
    EXPECT_EQ(c.modifiers.installedCount(), 0u);
}

}  // namespace
}  // namespace quorvale::testing
