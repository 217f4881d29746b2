// Tests of the permission monitor: polling intervals and their changes, the kept status, one notification per change.
#include "shell/permission_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_names.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using State = PermissionManager::PollingState;

// A settings file of its own, none there yet.
std::filesystem::path freshDefaultsFile() {
    const auto folder = std::filesystem::path(std::getenv("HOME")) /
                        ("permission-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder);
    return folder / "defaults.json";
}

// A simulated desktop whose trust the test switches, every posting of the
// permission notification with what the monitor published at that moment,
// and the writes of the settings file, which the store makes once per turn
// of the main queue as in the program.
struct PermissionTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    UserDefaults defaults{freshDefaultsFile()};
    int writes = 0;
    std::optional<PermissionManager> monitor;
    struct Posting {
        bool object;
        bool publishedThen;
        double at;
    };
    std::vector<Posting> postings;
    ObserverToken observer;

    void SetUp() override {
        defaults.coalesceWritesOn(&desk.scheduler());
        defaults.setBeforeRenameHookForTesting([this](const std::filesystem::path&) { ++writes; });
        desk.scheduler().setWallClock(Date::fromUnixSeconds(1'700'000'000));
        observer = desk.notifications().addObserver(
            notification_names::permissionStatusChanged, [this](const Notification& n) {
                const bool* object = n.objectAs<bool>();
                ASSERT_NE(object, nullptr);
                postings.push_back(
                    {*object, *monitor->isAccessibilityPermissionGranted, desk.scheduler().elapsedSeconds()});
            });
    }

    void launch(bool trusted) {
        desk.setTrusted(trusted);
        monitor.emplace(desk.scheduler(), desk, defaults, desk.notifications(), log.service());
    }
    // Runs the timeline up to `seconds` after the launch.
    void runTo(double seconds) {
        const auto target = std::chrono::round<Duration>(std::chrono::duration<double>(seconds));
        desk.scheduler().advance(target - desk.scheduler().elapsed());
    }
    std::int64_t checks() const { return monitor->permissionCheckCount(); }
    void TearDown() override {
        defaults.coalesceWritesOn(nullptr);
        std::filesystem::remove_all(defaults.file()->parent_path());
    }
};

TEST_F(PermissionTest, WithTrustAtLaunchItPollsEveryThirtySecondsThenEveryTwoMinutesAfterFiveGrantedChecks) {
    launch(true);
    EXPECT_TRUE(*monitor->isAccessibilityPermissionGranted);
    EXPECT_EQ(monitor->pollingState(), State::granted);
    EXPECT_EQ(monitor->currentInterval(), 30.0);

    struct Step {
        double at;
        std::int64_t checks;
        State state;
        double interval;
    };
    for (const Step step : {Step{29.9, 1, State::granted, 30}, Step{30, 2, State::granted, 30},
                            Step{120, 5, State::granted, 30}, Step{150, 6, State::stable, 120},
                            Step{269.9, 6, State::stable, 120}, Step{270, 7, State::stable, 120},
                            Step{390, 8, State::stable, 120}}) {
        SCOPED_TRACE(step.at);
        runTo(step.at);
        EXPECT_EQ(checks(), step.checks);
        EXPECT_EQ(monitor->pollingState(), step.state);
        EXPECT_EQ(monitor->currentInterval(), step.interval);
    }
    EXPECT_EQ(monitor->successfulGrantedChecks(), 7);
    EXPECT_TRUE(postings.empty()) << "creation never posts, and nothing changed";
}

TEST_F(PermissionTest, AGrantIsNoticedWithinThreeSecondsAndARevocationWhileStableAtTheNextTwoMinuteStep) {
    launch(false);
    EXPECT_FALSE(*monitor->isAccessibilityPermissionGranted);
    EXPECT_EQ(monitor->currentInterval(), 3.0);

    runTo(6);
    EXPECT_EQ(checks(), 3);
    // A step forced in between (the onboarding page's) keeps the timer's phase.
    runTo(7);
    monitor->performPeriodicCheck();
    EXPECT_EQ(checks(), 4);
    desk.setTrusted(true);
    runTo(8.9);
    EXPECT_EQ(checks(), 4);
    EXPECT_TRUE(postings.empty());
    runTo(9);
    EXPECT_EQ(checks(), 5);
    ASSERT_EQ(postings.size(), 1u);
    EXPECT_TRUE(postings[0].object);
    EXPECT_TRUE(postings[0].publishedThen) << "observers see the new status already published";
    EXPECT_EQ(monitor->successfulGrantedChecks(), 1) << "the step that saw the grant counts";
    EXPECT_EQ(monitor->currentInterval(), 30.0);

    // The timer restarted: the next step is one full interval later.
    runTo(38.9);
    EXPECT_EQ(checks(), 5);
    runTo(129);  // steps at 39, 69, 99, 129: the fifth granted answer
    EXPECT_EQ(checks(), 9);
    EXPECT_EQ(monitor->pollingState(), State::stable);
    EXPECT_EQ(monitor->currentInterval(), 120.0);

    desk.setTrusted(false);
    runTo(248.9);
    EXPECT_EQ(postings.size(), 1u);
    runTo(249);
    ASSERT_EQ(postings.size(), 2u);
    EXPECT_FALSE(postings[1].object);
    EXPECT_FALSE(postings[1].publishedThen);
    EXPECT_EQ(postings[1].at, 249);
    EXPECT_EQ(monitor->pollingState(), State::denied);
    EXPECT_EQ(monitor->successfulGrantedChecks(), 0);
    EXPECT_EQ(monitor->currentInterval(), 3.0);
    runTo(252);
    EXPECT_EQ(checks(), 11);
    runTo(300);
    EXPECT_EQ(postings.size(), 2u) << "no posting while nothing changes";
}

TEST_F(PermissionTest, TheStatusIsKeptWithTheTimeItWasFoundAndAQueryFindingTheSameOneWritesNothing) {
    launch(false);
    desk.scheduler().runUntilIdle();
    EXPECT_TRUE(defaults.contains(PermissionManager::lastKnownStatusKey));
    EXPECT_FALSE(defaults.boolValue(PermissionManager::lastKnownStatusKey));
    EXPECT_EQ(defaults.doubleValue(PermissionManager::lastCheckTimestampKey), 1'700'000'000);
    EXPECT_FALSE(defaults.contains(PermissionManager::everGrantedKey));
    EXPECT_EQ(writes, 1) << "the first status ever found, with its time, in one write";

    runTo(30);
    EXPECT_EQ(checks(), 11);
    EXPECT_EQ(writes, 1) << "ten queries that found the same status";
    EXPECT_EQ(defaults.doubleValue(PermissionManager::lastCheckTimestampKey), 1'700'000'000);

    // A query on its own (not a polling step) finds the trust: marked at
    // once, though the published status is still the old one.
    desk.setTrusted(true);
    EXPECT_TRUE(monitor->checkPermission());
    EXPECT_FALSE(*monitor->isAccessibilityPermissionGranted);
    EXPECT_TRUE(defaults.boolValue(PermissionManager::everGrantedKey));
    EXPECT_TRUE(defaults.boolValue(PermissionManager::lastKnownStatusKey));
    EXPECT_EQ(defaults.doubleValue(PermissionManager::lastCheckTimestampKey), 1'700'000'030);
    EXPECT_TRUE(postings.empty());
    runTo(33);  // the polling step that publishes it
    EXPECT_EQ(postings.size(), 1u);
    EXPECT_EQ(writes, 2) << "status, time and first grant of one change in one write";

    desk.setTrusted(false);
    runTo(63);
    EXPECT_EQ(postings.size(), 2u);
    EXPECT_FALSE(defaults.boolValue(PermissionManager::lastKnownStatusKey));
    EXPECT_TRUE(defaults.boolValue(PermissionManager::everGrantedKey)) << "never cleared";
    EXPECT_EQ(defaults.doubleValue(PermissionManager::lastCheckTimestampKey), 1'700'000'063);
    EXPECT_EQ(writes, 3);
    runTo(600);
    EXPECT_EQ(writes, 3);
}

TEST_F(PermissionTest, WhereThePlatformTellsOfChangesAnIdleMinuteSchedulesNoWorkAndAChangeIsSeenAtOnce) {
    desk.setTellsTrustChanges(true);
    launch(true);
    EXPECT_TRUE(monitor->isToldOfChanges());
    EXPECT_EQ(monitor->currentInterval(), 0.0);
    desk.scheduler().runUntilIdle();
    const int writesAtLaunch = writes;
    EXPECT_EQ(desk.scheduler().pendingTimerCount(), 0u);

    runTo(60);
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(writes, writesAtLaunch);
    EXPECT_EQ(desk.scheduler().pendingTimerCount(), 0u);

    // The window manager ends, then another starts: each seen without time passing.
    struct Step {
        bool trusted;
        std::int64_t checks;
    };
    for (const Step step : {Step{false, 2}, Step{true, 3}}) {
        SCOPED_TRACE(step.trusted);
        desk.setTrusted(step.trusted);
        desk.scheduler().runUntilIdle();
        EXPECT_EQ(checks(), step.checks);
        EXPECT_EQ(*monitor->isAccessibilityPermissionGranted, step.trusted);
        ASSERT_FALSE(postings.empty());
        EXPECT_EQ(postings.back().object, step.trusted);
        EXPECT_EQ(postings.back().at, 60);
        EXPECT_EQ(desk.scheduler().pendingTimerCount(), 0u) << "no polling after a change either";
    }
    EXPECT_EQ(postings.size(), 2u);
    EXPECT_EQ(writes, writesAtLaunch + 2);
    monitor.reset();
    desk.setTrusted(false);
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(postings.size(), 2u) << "gone, it is told of nothing";
}

TEST_F(PermissionTest, LogsTheFirstQueryOnceAndWithTrustOnlyEveryTenthQuery) {
    const std::string prefix = "\U0001F50D PERMISSION DIAGNOSTIC: ";
    launch(true);
    EXPECT_TRUE(log.logged(PermissionManager::serviceName,
                           prefix + "Persistent state - Ever granted: false, Last known: false, Found at: "
                                    "1970-01-01 00:00:00 +0000"));
    runTo(150 + 120 * 6);  // five 30-second steps, then six 2-minute ones
    EXPECT_EQ(checks(), 12);
    EXPECT_EQ(log.count("FIRST CHECK ON APP LAUNCH - AXIsProcessTrusted() = true"), 1u);
    // The first query is made while the status still reads false, so it is
    // verbose; after that only query 10.
    const auto answers = log.linesContaining("AXIsProcessTrusted() returned: ");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[0].find("Check #1 at 2023-11-14 22:13:20 +0000"), std::string::npos) << answers[0];
    EXPECT_NE(answers[1].find("Check #10 at "), std::string::npos) << answers[1];
    EXPECT_TRUE(log.logged(PermissionManager::serviceName,
                           prefix + "Permissions stable after 5 checks - switching to longer interval"));
    EXPECT_TRUE(log.logged(PermissionManager::serviceName,
                           prefix + "Starting adaptive timer - permissions stable (2min interval)"));
}

TEST_F(PermissionTest, CheckAgainLooksAtOnceAndTheAlertComesBackUntilAWindowManagerIsFoundOrItIsClosed) {
    const std::string prefix = "\U0001F50D PERMISSION DIAGNOSTIC: ";
    // The alert's answers in order: true is "Check Again", false "Close";
    // `startsAt` is the answer before which a window manager starts.
    struct Case {
        const char* name;
        std::vector<bool> answers;
        std::optional<std::size_t> startsAt;
        bool found;
    };
    const Case cases[] = {
        {"closed at once", {false}, std::nullopt, false},
        {"checked twice in vain, then closed", {true, true, false}, std::nullopt, false},
        {"a window manager started, then checked", {true}, 0, true},
        {"checked in vain, one started, checked again", {true, true}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        postings.clear();
        launch(false);
        log.clear();
        std::size_t shown = 0;
        monitor->requestAccessibilityPermission([&](const PermissionAlert&, Published<bool>&) {
            if (c.startsAt == shown) desk.setTrusted(true);
            return c.answers.at(shown++);
        });
        EXPECT_EQ(shown, c.answers.size());
        EXPECT_EQ(*monitor->isAccessibilityPermissionGranted, c.found);
        // One query at launch and one for each "Check Again", with no time
        // gone by: the answer did not wait for the timer's next step.
        EXPECT_EQ(checks(), 1 + static_cast<std::int64_t>(std::count(c.answers.begin(), c.answers.end(), true)));
        ASSERT_EQ(postings.size(), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_TRUE(postings[0].object);
            EXPECT_TRUE(postings[0].publishedThen);
            EXPECT_EQ(monitor->currentInterval(), 30.0);
        } else {
            EXPECT_EQ(monitor->currentInterval(), 3.0);
        }
        EXPECT_EQ(log.logged(PermissionManager::serviceName, prefix + "Window manager found on request"), c.found);
        EXPECT_EQ(log.messages(PermissionManager::serviceName).back(), prefix + "Permission dialog interaction complete");
        monitor.reset();
    }
}

// A window manager that starts while the alert shows is found by the
// timer's step, which closes the alert: it no longer says what is true.
TEST_F(PermissionTest, TheAlertClosesItselfWhenAWindowManagerIsFoundWhileItShows) {
    const std::string prefix = "\U0001F50D PERMISSION DIAGNOSTIC: ";
    launch(false);
    int shown = 0;
    bool closedByFinding = false;
    monitor->requestAccessibilityPermission([&](const PermissionAlert&, Published<bool>& found) {
        ++shown;
        EXPECT_FALSE(*found);
        const Subscription closing = found.subscribe([&](const bool& yes) { closedByFinding = closedByFinding || yes; });
        desk.setTrusted(true);
        runTo(PermissionManager::checkIntervalWhenDenied + 0.1);
        return false;
    });
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(closedByFinding) << "the alert was not told that a window manager was found";
    EXPECT_TRUE(*monitor->isAccessibilityPermissionGranted);
    EXPECT_TRUE(log.logged(PermissionManager::serviceName,
                           prefix + "Window manager found while the dialog showed; it was closed"));
    EXPECT_FALSE(log.logged(PermissionManager::serviceName, prefix + "User clicked 'Close' button or dismissed dialog"));
}

}  // namespace
}  // namespace quorvale
