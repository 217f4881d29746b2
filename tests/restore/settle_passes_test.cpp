// Tests of the settle passes: drift put back, refusal given up on, and stopping on user input or a newer restore.
#include "restore/settle_passes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_input_events.h"
#include "restore/restore_generation.h"
#include "restore/window_probes.h"
#include "support/log_capture.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the settle passes on a simulated desktop with virtual time. A test queues a drift or an
// event, schedules the passes for one window, moves the clock past the last of them, then reads
// the window's recorded writes and the captured log. Passes fall due 1.5, 3.0 and 5.0 seconds
// after scheduling, so an advance of 6.0 covers them. The fixture and the table test share one rig
// type, and the table test builds a new rig for each case so that clock, generation and writes
// start afresh.
const Rect kSettledFrame(100, 100, 600, 400);
const Rect drifted(160, 140, 600, 400);

// One editor window at the target on a 1440 × 900 screen, and its passes.
struct SettleRig {
    // Declared first because the members below are built from it or its scheduler; being destroyed
    // last, it also outlives them.
    sim::SimDesktop desk;
    testing::LogCapture log;
    sim::SimInputEvents input{desk.scheduler()};
    RestoreGeneration generation;
    WindowProbes probes{desk, desk, desk.scheduler(), log.service()};
    std::shared_ptr<SettlePasses> passes =
        SettlePasses::make(desk, desk.scheduler(), input, generation, probes, log.service());
    sim::SimWindow* window = nullptr;

    SettleRig() {
        desk.addScreen(Rect(0, 0, 1440, 900));
        window = &desk.addApplication("org.example.Editor").addWindow(kSettledFrame);
    }

    // The target goes in as an absolute frame, so the record's own frame stays unset. Index 2
    // belongs to the record, not to the lone window's place, and comes back as "[idx 2]" in the
    // log.
    void schedule(bool fullScreen = false) {
        WindowInfo record;
        record.appBundleIdentifier = "org.example.Editor";
        record.windowIndex = 2;
        record.isFullscreen = fullScreen;
        passes->scheduleSettlePasses(window->element(), record, kSettledFrame);
    }
    // The times of the writes the passes made, in seconds.
    std::vector<double> writeTimes() const {
        std::vector<double> times;
        for (const sim::SimWrite& write : window->writes()) {
            // Counting size writes alone gives one time per correcting pass, even though a
            // correction may write the position too.
            if (write.attribute == ax::size) times.push_back(toSeconds(write.at));
        }
        return times;
    }
    std::vector<std::string> settleLines() const { return log.linesContaining("\U0001F9F2"); }
};

struct SettlePassesTest : SettleRig, ::testing::Test {};

TEST_F(SettlePassesTest, PutsADriftedWindowBackOnceAndThenLeavesIt) {
    window->driftAfter(fromSeconds(1.0), drifted);
    window->driftAfter(fromSeconds(2.0), drifted);  // after the correction held: not looked at again
    schedule();
    desk.scheduler().advance(6.0);

    EXPECT_THAT(writeTimes(), ElementsAre(1.5));
    // The second drift stays: the correction at 1.5 s held, so the passes due at 3.0 and 5.0 s no
    // longer act.
    EXPECT_EQ(window->frame(), drifted);
    ASSERT_EQ(settleLines().size(), 1u);
    EXPECT_TRUE(log.logged(WorkspaceService::serviceName,
                           "\U0001F9F2 settle pass corrected drifted frame for org.example.Editor [idx 2] at t+1.5s"));
}

TEST_F(SettlePassesTest, AWindowAlreadyInPlaceIsNeitherWrittenNorLogged) {
    schedule();
    desk.scheduler().advance(6.0);
    EXPECT_THAT(writeTimes(), IsEmpty());
    EXPECT_THAT(settleLines(), IsEmpty());
}

TEST_F(SettlePassesTest, AnApplicationThatKeepsRefusingIsWrittenByEveryPassAndGivenUpOn) {
    // A request for x = 100 lands at 130, so the frame never reads back as the target. The drift
    // below is still needed, because a window resting at its target would give the first pass
    // nothing to write.
    window->faults().positionFilter = [](Point requested) { return Point{requested.x + 30, requested.y}; };
    window->driftAfter(fromSeconds(1.0), drifted);
    schedule();
    desk.scheduler().advance(6.0);

    EXPECT_THAT(writeTimes(), ElementsAre(1.5, 3.0, 5.0));
    EXPECT_THAT(settleLines(), ElementsAre(::testing::HasSubstr(
                                   "\U0001F9F2 settle pass gave up on org.example.Editor [idx 2] \u2014 app still "
                                   "refusing frame at t+5.0s")));
}

TEST(SettlePasses, StopWhenTheUserActsAfterThePlacementOrANewerRestoreStarts) {
    struct Case {
        const char* name;
        std::function<void(SettleRig&)> meanwhile;
        std::vector<double> writes;
    };
    const Case cases[] = {
        {"a click at 2 s",
         [](SettleRig& t) { t.input.postAfter(fromSeconds(2.0), InputEventKind::leftMouseDown); },
         {1.5}},
        {"a scroll at 1.2 s",
         [](SettleRig& t) { t.input.postAfter(fromSeconds(1.2), InputEventKind::scrollWheel); }, {}},
        {"a key pressed before the placement",
         [](SettleRig& t) { t.input.post(InputEventKind::keyDown); }, {1.5, 3.0, 5.0}},
        {"a newer restore at 1 s",
         [](SettleRig& t) { t.desk.at(fromSeconds(1.0), [&t] { t.generation.raise(); }); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettleRig t;
        // The application refuses for good, so every pass that runs writes.
        t.window->faults().positionFilter = [](Point requested) { return Point{requested.x + 30, requested.y}; };
        t.window->driftAfter(fromSeconds(0.5), drifted);
        c.meanwhile(t);
        // Scheduling happens at 0.1 s, so the key press at 0 s lies strictly before the placement.
        // Case times count from the rig's start but expected writes from scheduling: the passes
        // run at 1.6, 3.1 and 5.1 s, and a click at 2.0 s therefore lets only the first one write.
        t.desk.scheduler().advance(0.1);
        t.schedule();
        t.desk.scheduler().advance(6.0);
        std::vector<double> expected;
        for (const double at : c.writes) expected.push_back(at + 0.1);
        const std::vector<double> actual = t.writeTimes();
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9);
    }
}

TEST_F(SettlePassesTest, AWindowSavedInFullScreenGetsNoPasses) {
    window->driftAfter(fromSeconds(1.0), drifted);
    schedule(true);
    // Checked before the clock moves, so zero shows that no pass was queued, not that passes ran
    // and found nothing to do.
    EXPECT_EQ(desk.scheduler().pendingTimerCount(), 0u);
    desk.scheduler().advance(6.0);
    EXPECT_THAT(writeTimes(), IsEmpty());
}

}  // namespace
}  // namespace quorvale
