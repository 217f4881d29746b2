// Tests of the restore entry: which copy is restored, the empty workspace, and the one-at-a-time gate.
#include "restore/restore_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "restore/restore_rig.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using testing::makeWorkspace;
using testing::RestoreRig;

// A driver that notes what it was handed and finishes after `runFor` of
// virtual time, as a real one would after its steps.
struct FakeDriver {
    // Installs itself in the entry on construction. The callback captures this object, so the
    // driver must outlive the restores it serves, and a test declares it after the rig. The
    // workspace is noted before the sleep, which lets a test count admitted restores while they
    // still run. The claim goes back unchanged in the outcome, since the entry uses it to tell
    // whose restore has ended.
    explicit FakeDriver(RestoreRig& restoreRig, double runForSeconds = 1.0) : rig(restoreRig), runFor(runForSeconds) {
        rig.entry->setDriver([this](Workspace workspace, RestoreClaim claim) {
            received.push_back(workspace);
            this->rig.scheduler().sleepFor(fromSeconds(runFor));
            RestoreOutcome outcome;
            outcome.claim = claim;
            outcome.workspace = workspace;
            this->rig.entry->finishRestoration(std::move(outcome));
        });
    }
    RestoreRig& rig;
    double runFor;
    std::vector<Workspace> received;
};

// Only the window list is emptied; the name stays, because the refusal's log line and toast quote
// it.
Workspace emptyWorkspace(const std::string& name) {
    Workspace workspace = makeWorkspace(name);
    workspace.windowInfos.clear();
    return workspace;
}

TEST(RestoreEntry, PublishesStartAndEndOnTheMainQueueAndRunsTheDriverInTheBackground) {
    RestoreRig rig;
    FakeDriver driver(rig);
    rig.service().restoreWorkspace(makeWorkspace("Mail"), false);
    // Nothing is published synchronously by the entry.
    EXPECT_TRUE(rig.statuses.empty());
    EXPECT_TRUE(driver.received.empty());

    // Runs the queued main-thread work and the driver's second of virtual time, so the start and
    // the end have both been published.
    rig.scheduler().runUntilIdle();
    ASSERT_EQ(driver.received.size(), 1u);
    EXPECT_THAT(rig.statuses, ElementsAre("Loading workspace: Mail...", "Restoration complete."));
    EXPECT_THAT(rig.restoringFlags, ElementsAre(true, false));
    EXPECT_FALSE(rig.entry->gate().isHeld(rig.scheduler().now()));
}

TEST(RestoreEntry, RestoresTheStoredCopyOfAWorkspaceAndAnUnstoredOneAsGiven) {
    RestoreRig rig;
    FakeDriver driver(rig);
    Workspace stored = makeWorkspace("Mail");
    rig.service().addWorkspace(stored);
    // The copy keeps the id and differs only in name, so receiving "Mail" proves that the entry
    // looked the workspace up by id and took the stored version.
    Workspace stale = stored;
    stale.name = "Mail (old copy)";
    Workspace unstored = makeWorkspace("Scratch");

    rig.service().restoreWorkspace(stale, false);
    rig.scheduler().runUntilIdle();
    // Asked for only after the first restore has finished; otherwise the gate would refuse it.
    rig.service().restoreWorkspace(unstored, false);
    rig.scheduler().runUntilIdle();

    ASSERT_EQ(driver.received.size(), 2u);
    EXPECT_EQ(driver.received[0].name, "Mail");
    EXPECT_EQ(driver.received[1].name, "Scratch");
}

TEST(RestoreEntry, AnAutomaticRestoreNeverTerminatesOtherApplications) {
    struct Case {
        std::optional<bool> closeOthers;
        bool automatic;
        std::optional<bool> driverGets;
        bool logsOverride;
    };
    // Only an explicit true on an automatic restore is changed, to false, and only then is the
    // line logged. A false or an unset value reaches the driver as it was.
    const Case cases[] = {
        {true, true, false, true},
        {true, false, true, false},
        {false, true, false, false},
        {std::nullopt, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "automatic " << c.automatic << " close " << c.closeOthers.value_or(-1));
        RestoreRig rig;
        FakeDriver driver(rig);
        Workspace workspace = makeWorkspace("Mail");
        // This workspace is not stored in the service, so the entry uses it as given and the
        // setting under test is kept.
        workspace.closeNonWorkspaceWindows = c.closeOthers;
        rig.service().restoreWorkspace(workspace, c.automatic);
        rig.scheduler().runUntilIdle();
        ASSERT_EQ(driver.received.size(), 1u);
        EXPECT_EQ(driver.received[0].closeNonWorkspaceWindows, c.driverGets);
        EXPECT_EQ(rig.workspaces.log.contains("Automatic restore of 'Mail': not closing other apps (hiding them instead)"),
                  c.logsOverride);
    }
}

TEST(RestoreEntry, AnEmptyWorkspaceIsRefusedBeforeTheGate) {
    RestoreRig rig;
    FakeDriver driver(rig);
    Workspace workspace = emptyWorkspace("Blank");
    // Set together with the automatic flag so that the log shows the order: the override comes
    // first, then the check for windows.
    workspace.closeNonWorkspaceWindows = true;
    rig.service().restoreWorkspace(workspace, true);
    rig.scheduler().runUntilIdle();

    EXPECT_TRUE(driver.received.empty());
    EXPECT_THAT(rig.messages(),
                ElementsAre("Automatic restore of 'Blank': not closing other apps (hiding them instead)",
                            "Workspace 'Blank' has no windows to restore - preserving original data"));
    EXPECT_THAT(rig.statuses, ElementsAre("No windows to restore."));
    // A single false and no true: the refused restore was never announced as running.
    EXPECT_THAT(rig.restoringFlags, ElementsAre(false));
    // Asserted rather than expected, because the next line dereferences the toast.
    ASSERT_TRUE(rig.toasts.current().get());
    EXPECT_EQ(rig.toasts.current().get()->message, "Blank has no windows to restore");
}

TEST(RestoreEntry, AnEmptyWorkspaceDuringARunningRestoreLeavesThatRestoreRunning) {
    RestoreRig rig;
    FakeDriver driver(rig, 10.0);
    rig.service().restoreWorkspace(makeWorkspace("Mail"), false);
    rig.scheduler().advance(1.0);
    ASSERT_TRUE(rig.service().isRestoring.get());

    rig.service().restoreWorkspace(emptyWorkspace("Blank"), false);
    // Long enough for the refusal's work on the main queue to run, far too short for the
    // ten-second driver to finish.
    rig.scheduler().advance(0.1);
    EXPECT_TRUE(rig.service().isRestoring.get());
    EXPECT_TRUE(rig.entry->gate().isHeld(rig.scheduler().now()));

    // Had the empty workspace freed the gate, this would start a second driver.
    rig.service().restoreWorkspace(makeWorkspace("Notes"), false);
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(driver.received.size(), 1u);
    EXPECT_TRUE(rig.workspaces.log.contains("Ignoring restore of 'Notes': a restore is already running"));
    // One true and one false, both from the Mail restore. Unlike a refusal with nothing running,
    // the empty workspace published no false here.
    EXPECT_THAT(rig.restoringFlags, ElementsAre(true, false));
}

TEST(RestoreEntry, ASecondRestoreIsRefusedUntilTheFirstClaimIsTwoMinutesOld) {
    struct Case {
        double secondRequestAt;
        bool admitted;
    };
    // The limit is inclusive: at 119.9 s the first claim still holds the gate, at exactly 120.0 s
    // it can be taken over.
    for (const Case c : {Case{119.9, false}, Case{120.0, true}}) {
        SCOPED_TRACE(c.secondRequestAt);
        RestoreRig rig;
        FakeDriver driver(rig, 600.0);  // a driver that hangs
        rig.service().restoreWorkspace(makeWorkspace("Mail"), false);
        rig.scheduler().advance(c.secondRequestAt);
        rig.service().restoreWorkspace(makeWorkspace("Notes"), false);
        // Lets an admitted driver start and note its workspace without bringing either driver near
        // its end.
        rig.scheduler().advance(0.001);

        EXPECT_EQ(driver.received.size(), c.admitted ? 2u : 1u);
        EXPECT_EQ(rig.workspaces.log.contains("Ignoring restore of 'Notes': a restore is already running"),
                  !c.admitted);
        // Lets the sleeping drivers finish while the rig and the driver object they refer to still
        // exist.
        rig.scheduler().runUntilIdle();
    }
}

TEST(RestoreEntry, TheLateFinishOfATakenOverRestoreDoesNotFreeTheNewerOne) {
    RestoreRig rig;
    FakeDriver driver(rig, 150.0);
    rig.service().restoreWorkspace(makeWorkspace("Mail"), false);
    rig.scheduler().advance(120.0);
    // Takes over the gate, as the first claim is now exactly two minutes old. Two drivers then run
    // at once, each with its own claim.
    rig.service().restoreWorkspace(makeWorkspace("Notes"), false);
    // The first driver finishes at 150 s, the second at 270 s.
    rig.scheduler().advance(40.0);

    // At 160 s the first driver has finished, but with a claim that no longer holds the gate, so
    // the restore started at 120 s must still count as running.
    EXPECT_TRUE(rig.service().isRestoring.get());
    EXPECT_TRUE(rig.entry->gate().isHeld(rig.scheduler().now()));
    // The current claim is only 40 s old, so this is refused. Had the late finish freed the gate,
    // a third workspace would reach the driver.
    rig.service().restoreWorkspace(makeWorkspace("Calendar"), false);
    rig.scheduler().advance(0.001);
    EXPECT_EQ(driver.received.size(), 2u);

    // Runs past 270 s, when the second driver finishes with the current claim and the gate does
    // become free.
    rig.scheduler().runUntilIdle();
    EXPECT_FALSE(rig.service().isRestoring.get());
    EXPECT_FALSE(rig.entry->gate().isHeld(rig.scheduler().now()));
}

}  // namespace
}  // namespace quorvale
