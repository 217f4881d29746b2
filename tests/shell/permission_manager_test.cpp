// Tests of the permission monitor: polling intervals and their changes, the kept status, one notification per change.
#include "shell/permission_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/notification_names.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using State = PermissionManager::PollingState;

// A simulated desktop whose trust the test switches, and every posting of
// the permission notification with what the monitor published at that moment.
struct PermissionTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    UserDefaults defaults;
    std::optional<PermissionManager> monitor;
    struct Posting {
        bool object;
        bool publishedThen;
        double at;
    };
    std::vector<Posting> postings;
    ObserverToken observer;

    void SetUp() override {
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

TEST_F(PermissionTest, EveryQueryKeepsItsAnswerAndTimeAndTheFirstGrantIsMarkedForGood) {
    launch(false);
    EXPECT_FALSE(defaults.boolValue(PermissionManager::lastKnownStatusKey));
    EXPECT_TRUE(defaults.contains(PermissionManager::lastKnownStatusKey));
    EXPECT_EQ(defaults.doubleValue(PermissionManager::lastCheckTimestampKey), 1'700'000'000);
    EXPECT_FALSE(defaults.contains(PermissionManager::everGrantedKey));

    runTo(3);
    EXPECT_EQ(defaults.doubleValue(PermissionManager::lastCheckTimestampKey), 1'700'000'003);

    // A query on its own (not a polling step) finds the trust: marked at
    // once, though the published status is still the old one.
    desk.setTrusted(true);
    EXPECT_TRUE(monitor->checkPermission());
    EXPECT_FALSE(*monitor->isAccessibilityPermissionGranted);
    EXPECT_TRUE(defaults.boolValue(PermissionManager::everGrantedKey));
    EXPECT_TRUE(defaults.boolValue(PermissionManager::lastKnownStatusKey));
    EXPECT_TRUE(postings.empty());

    runTo(6);
    desk.setTrusted(false);
    runTo(36);
    EXPECT_FALSE(defaults.boolValue(PermissionManager::lastKnownStatusKey));
    EXPECT_TRUE(defaults.boolValue(PermissionManager::everGrantedKey)) << "never cleared";
    EXPECT_EQ(defaults.doubleValue(PermissionManager::lastCheckTimestampKey), 1'700'000'036);
    EXPECT_EQ(postings.size(), 2u);
}

TEST_F(PermissionTest, LogsTheFirstQueryOnceAndWithTrustOnlyEveryTenthQuery) {
    const std::string prefix = "\U0001F50D PERMISSION DIAGNOSTIC: ";
    launch(true);
    EXPECT_TRUE(log.logged(PermissionManager::serviceName,
                           prefix + "Persistent state - Ever granted: false, Last known: false, Last check: "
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
        monitor->requestAccessibilityPermission([&](const PermissionAlert&) {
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

}  // namespace
}  // namespace quorvale
