// Tests of the restore driver: its steps in order on one task, the generation, Layout Lock, marks and status texts.
#include "restore/restore_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "restore/restoration_context.h"
#include "restore/restore_rig.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using testing::EngineRig;
using testing::makeWorkspace;

// The engine's steps with a note of each call: its name, whether it ran on
// the main thread, and the generation it saw.
struct RecordingSteps : BasicRestoreSteps {
    // The base class is built before the member rig is bound, so its arguments come from the
    // parameter engineRig. Each override below calls through to the base, so the steps do their
    // real work as well as being noted.
    explicit RecordingSteps(EngineRig& engineRig)
        : BasicRestoreSteps(*engineRig.engine.entry, engineRig.layoutManager, engineRig.log().service()),
          rig(engineRig) {}

    // Runs first in each override, before the base step does its work, so the generation noted is
    // the one the step starts with. The lists calls and generations grow together, one entry per
    // step. ranOnMain goes only from false to true, so a single step on the main thread is enough
    // to show.
    void note(const char* name) {
        calls.push_back(name);
        if (rig.scheduler().isMainThread()) ranOnMain = true;
        generations.push_back(rig.engine.generation.current());
    }
    void beginRestorationAndAnalyzeDisplays(RestorationContext& c) override {
        note("begin");
        BasicRestoreSteps::beginRestorationAndAnalyzeDisplays(c);
    }
    void launchMissingApps(RestorationContext& c) override {
        note("launch");
        BasicRestoreSteps::launchMissingApps(c);
    }
    void prepareWindowPositioning(RestorationContext& c) override {
        note("prepare");
        BasicRestoreSteps::prepareWindowPositioning(c);
        // Read after the base call, because that step fills these fields of the context. They are
        // copied so that a test can still read them once the restore has ended.
        sorted = c.sortedWindowInfos;
        expected = c.expectedWindowCountByBundleID;
        displays = c.allDisplays.size();
    }
    void prepareRunningAppWindows(RestorationContext& c) override {
        note("running windows");
        BasicRestoreSteps::prepareRunningAppWindows(c);
    }
    void assignRunningAppWindows(RestorationContext& c) override {
        note("assign");
        BasicRestoreSteps::assignRunningAppWindows(c);
    }
    void queueRunningAppPositioning(RestorationContext& c) override {
        note("queue running");
        BasicRestoreSteps::queueRunningAppPositioning(c);
        // A positioning task that takes a while: awaitPositioningAndRaise must wait for it.
        c.positionQueue->async(*c.positionSpace, [this] {
            // This is virtual time. The task ends at 0.5 s because the steps before it take none.
            rig.scheduler().sleepFor(fromSeconds(0.5));
            taskDoneAt = rig.scheduler().elapsedSeconds();
        });
    }
    void awaitLaunchesAndOpenWindows(RestorationContext& c) override {
        note("await launches");
        BasicRestoreSteps::awaitLaunchesAndOpenWindows(c);
    }
    void queueLaunchedAppPositioning(RestorationContext& c) override {
        note("queue launched");
        BasicRestoreSteps::queueLaunchedAppPositioning(c);
    }
    void awaitPositioningAndRaise(RestorationContext& c) override {
        note("await positioning");
        BasicRestoreSteps::awaitPositioningAndRaise(c);
        // Noted only after the base step has returned. A step that did not wait would leave 0
        // here, while the task queued above would still end at 0.5.
        waitEndedAt = rig.scheduler().elapsedSeconds();
    }
    void hideOthersIfNotClosing(RestorationContext& c) override {
        note("hide");
        BasicRestoreSteps::hideOthersIfNotClosing(c);
    }
    void activateIntendedFrontmost(RestorationContext& c) override {
        note("activate");
        BasicRestoreSteps::activateIntendedFrontmost(c);
    }
    void finishRestorationTiming(RestorationContext& c) override {
        note("finish");
        BasicRestoreSteps::finishRestorationTiming(c);
    }

    EngineRig& rig;
    std::vector<std::string> calls;
    std::vector<std::int64_t> generations;
    bool ranOnMain = false;
    std::vector<WindowInfo> sorted;
    std::map<std::string, std::int64_t> expected;
    std::size_t displays = 0;
    // Elapsed time is never negative, so -1 marks an event that has not happened and cannot pass
    // for one at 0 s.
    double taskDoneAt = -1;
    double waitEndedAt = -1;
};

// The declaration order matters: steps is built from rig, and driver from both, so rig must come
// first and is destroyed last.
struct RestoreDriverTest : ::testing::Test {
    EngineRig rig;
    RecordingSteps steps{rig};
    RestoreDriver driver{rig.scheduler(), rig.layoutLock, rig.engine.generation, steps, rig.log().service()};
    int recordedActions = 0;

    // Connects the whole path: the service's restoreWorkspace goes through the entry, which hands
    // the workspace and its claim to this driver, which runs the recording steps. Both callbacks
    // capture the fixture, so they may run only while it lives.
    void SetUp() override {
        driver.setActionRecorder([this] { ++recordedActions; });
        rig.engine.entry->setDriver(
            [this](Workspace workspace, RestoreClaim claim) { driver.performRestoration(std::move(workspace), claim); });
    }
};

// The z-orders 0, 2, 1 are out of order on purpose, and Mail appears twice, so that both the
// sorting and the count per application have something to prove. The list is cleared first so that
// it holds exactly these three windows.
Workspace threeWindows() {
    Workspace workspace = makeWorkspace("Desk");
    workspace.windowInfos.clear();
    const struct {
        const char* app;
        std::int64_t zOrder;
    } windows[] = {{"org.example.Mail", 0}, {"org.example.Editor", 2}, {"org.example.Mail", 1}};
    for (const auto& w : windows) {
        WindowInfo info;
        info.frame = Rect(0, 0, 0.5, 0.5);
        info.appBundleIdentifier = w.app;
        info.zOrder = w.zOrder;
        workspace.windowInfos.push_back(info);
    }
    return workspace;
}

TEST_F(RestoreDriverTest, RunsTheTwelveStepsInOrderOnOneBackgroundTask) {
    rig.service().restoreWorkspace(threeWindows(), false);
    rig.scheduler().runUntilIdle();

    // ElementsAre fixes the number of calls as well as their order, so a repeated or additional
    // step fails too.
    EXPECT_THAT(steps.calls, ElementsAre("begin", "launch", "prepare", "running windows", "assign", "queue running",
                                         "await launches", "queue launched", "await positioning", "hide", "activate",
                                         "finish"));
    EXPECT_FALSE(steps.ranOnMain);
    // awaitPositioningAndRaise waits for every positioning task.
    EXPECT_DOUBLE_EQ(steps.taskDoneAt, 0.5);
    // Equal to the end of the task: the wait returned at the moment the last positioning was done,
    // neither earlier nor later.
    EXPECT_DOUBLE_EQ(steps.waitEndedAt, 0.5);
    EXPECT_EQ(recordedActions, 1);
    EXPECT_EQ(rig.layoutLock.stops, 1);
}

TEST_F(RestoreDriverTest, TheStatusTextsReachTheMainQueueInOrder) {
    rig.service().restoreWorkspace(threeWindows(), false);
    rig.scheduler().runUntilIdle();

    // The first and last texts belong to the entry's start and finish; the three between them
    // appear as the steps advance.
    EXPECT_THAT(rig.statuses, ElementsAre("Loading workspace: Desk...", "Launching apps\u2026",
                                          "Positioning windows\u2026", "Finishing up\u2026", "Restoration complete."));
    EXPECT_THAT(rig.restoringFlags, ElementsAre(true, false));
    EXPECT_TRUE(rig.log().logged(WorkspaceService::serviceName, "Status: Positioning windows\u2026"));
}

TEST_F(RestoreDriverTest, TheGenerationRisesOnceBeforeTheStepsOfEachRestore) {
    for (int restore = 1; restore <= 2; ++restore) {
        // The list grows across restores. Without this the second round would hold 24 entries and
        // begin with generation 1.
        steps.generations.clear();
        rig.service().restoreWorkspace(threeWindows(), false);
        rig.scheduler().runUntilIdle();
        EXPECT_EQ(rig.engine.generation.current(), restore);
        ASSERT_EQ(steps.generations.size(), 12u);
        // The first step already sees the new number and the last still sees the same one, so the
        // rise comes before "begin" and is not repeated during the run.
        EXPECT_EQ(steps.generations.front(), restore);
        EXPECT_EQ(steps.generations.back(), restore);
    }
    EXPECT_EQ(rig.layoutLock.stops, 2);
}

TEST_F(RestoreDriverTest, SortsTheSavedWindowsBackToFrontAndCountsThemPerApplication) {
    rig.service().restoreWorkspace(threeWindows(), false);
    rig.scheduler().runUntilIdle();

    std::vector<std::int64_t> order;
    for (const WindowInfo& w : steps.sorted) order.push_back(w.zOrder);
    // Back to front means the highest z-order first: the saved 0, 2, 1 becomes 2, 1, 0.
    EXPECT_THAT(order, ElementsAre(2, 1, 0));
    EXPECT_EQ(steps.expected, (std::map<std::string, std::int64_t>{{"org.example.Editor", 1}, {"org.example.Mail", 2}}));
    EXPECT_EQ(steps.displays, 1u);
}

TEST_F(RestoreDriverTest, LogsItsStartItsMarksAndItsReport) {
    rig.service().restoreWorkspace(threeWindows(), false);
    rig.scheduler().runUntilIdle();

    const auto messages = rig.messages();
    // Gives the index of the first message equal to the text, or the number of messages when there
    // is none. A missing line would therefore seem to come after all others, which is why the loop
    // below first asserts that each line was found.
    auto position = [&](const std::string& text) {
        return std::find(messages.begin(), messages.end(), text) - messages.begin();
    };
    const std::string start = "\u23F1 RESTORE START 'Desk' (3 windows)";
    // The marks show virtual time since the start. Only the queued half-second task uses any, so
    // the marks before it read 0.000 and those after it 0.500.
    const std::string waitingLaunches = "\u23F1 +0.000s \u2014 waiting on launchSpace (phase1 launches)";
    const std::string waitingPositions = "\u23F1 +0.000s \u2014 waiting on positionSpace";
    const std::string positioned = "\u23F1 +0.500s \u2014 phase2 done (all windows positioned)";
    const std::string done = "\u23F1 RESTORE DONE 'Desk' \u2014 total 0.500s";
    for (const auto& line : {start, waitingLaunches, waitingPositions, positioned, done}) {
        ASSERT_LT(position(line), static_cast<long>(messages.size())) << line;
    }
    EXPECT_LT(position(start), position(waitingLaunches));
    EXPECT_LT(position(waitingPositions), position(positioned));
    EXPECT_LT(position(positioned), position(done));
    EXPECT_TRUE(rig.log().contains("WORKSPACE RESTORATION:\n\nWORKSPACE INFO:\n- Name: Desk"));
    EXPECT_TRUE(rig.log().contains("\n\nTIMING SUMMARY:\n- Total: 0.500s"));
}

// The engine's own parts together: a window placed by the placement drifts,
// and a restore that starts before its first pass keeps the pass from
// putting it back.
TEST(RestoreEngine, ANewerRestoreStopsTheSettlePassesOfAnEarlierPlacement) {
    struct Case {
        bool restoreMeanwhile;
        bool putBack;
    };
    // The first case is the control: with no newer restore the window is put back, so in the
    // second case it is the restore that makes the difference.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.restoreMeanwhile);
        EngineRig rig;
        sim::SimWindow& window = rig.desk.addApplication("org.example.Editor").addWindow(Rect(10, 40, 300, 200));
        WindowInfo record;
        record.frame = Rect(0.25, 0.2, 0.5, 0.4);
        record.appBundleIdentifier = "org.example.Editor";
        rig.engine.placer.applyNormalizedFrame(window.element(), record, rig.layoutManager.getAllDisplays());
        // The normalized record maps onto a usable area 1440 wide and 875 high that starts at (0,
        // 25): x is 0.25 * 1440 = 360, y is 25 + 0.2 * 875 = 200, the width 0.5 * 1440 = 720 and
        // the height 0.4 * 875 = 350.
        const Rect target(360, 200, 720, 350);
        ASSERT_EQ(window.frame(), target);

        window.driftAfter(fromSeconds(0.5), Rect(400, 300, 720, 350));
        // Goes past the drift at 0.5 s, so the window is already out of place when the newer
        // restore starts.
        rig.scheduler().advance(1.0);
        if (c.restoreMeanwhile) rig.service().restoreWorkspace(makeWorkspace("Other"), false);
        rig.scheduler().advance(5.0);
        // The drift keeps the size and changes only the position, so this comparison shows whether
        // a later pass moved the window back.
        EXPECT_EQ(window.frame() == target, c.putBack);
    }
}

}  // namespace
}  // namespace quorvale
