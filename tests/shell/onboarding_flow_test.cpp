// Tests of the first-start walk-through: one step at a time, finishing once, the permission step's rule and its one-second check, the page texts.
#include "shell/onboarding_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_keys.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "shell/permission_manager.h"
#include "support/log_capture.h"

namespace quorvale::onboarding_flow_test {
namespace {

// Runs the first-start walk-through on a simulated desktop with a real permission monitor, and
// checks what it publishes, stores and logs as presses arrive and virtual time passes. The
// fixture's launch() builds the monitor and then the flow over it; a test then presses with
// advance() and goBack(), switches trust on the desktop and moves the clock with wait(). A change
// of trust reaches the flow only through a check, and the page's checks each leave a log line, so
// counting those lines shows when the page is polling. The page-text tests need no fixture and
// read onboardingPages() directly.
constexpr std::uint64_t kSuper = 0x100000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kAlt = 0x80000;
// Must match the monitor's wording exactly: manualChecks() counts the lines containing it, so with
// a changed text the count would stay at zero.
const std::string kManualCheck = "\U0001F50D PERMISSION DIAGNOSTIC: Manual permission check triggered";

// The folder carries the running test's name, so tests do not share settings, and it is wiped
// first, so a completion stored by an interrupted run cannot leak in. The file itself is not
// created here. HOME must be set.
std::filesystem::path freshDefaultsFile() {
    const auto folder = std::filesystem::path(std::getenv("HOME")) /
                        ("onboarding-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder);
    return folder / "defaults.json";
}

// A simulated desktop whose window manager the test starts and stops (the
// desktop does not tell of it: only a check notices), the permission
// monitor over it, and the flow with a close callback that counts.
struct OnboardingFlowTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    UserDefaults defaults{freshDefaultsFile()};
    // Optional, so that launch() can set the desktop's trust before the monitor exists and a test
    // can end the flow early while the monitor lives on.
    std::optional<PermissionManager> monitor;
    std::optional<OnboardingFlow> flow;
    int closes = 0;
    // What the running window manager calls itself.
    std::optional<std::string> windowManagerName;
    // Holds only the steps published after launch() subscribed; the starting step 0 is not in it
    // until the flow comes back to it.
    std::vector<int> shownSteps;
    Subscription stepWatch;

    void launch(bool windowManagerRuns) {
        // Set before the monitor is built, because the monitor queries at creation and its first
        // answer decides its polling interval.
        desk.setTrusted(windowManagerRuns);
        monitor.emplace(desk.scheduler(), desk, defaults, desk.notifications(), log.service());
        // The name is read when the flow asks for it, not copied here, so a test can change
        // windowManagerName after the launch.
        flow.emplace(OnboardingServices{desk.scheduler(), defaults, *monitor, log.service(), kSuper,
                                        [this] { return windowManagerName; }},
                     [this] { ++closes; });
        stepWatch = flow->step.subscribe([this](const int& step) { shownSteps.push_back(step); });
    }
    // Only climbs, and loops until the step is reached. After launch(false) a target above 1 would
    // never be reached, because advance() does nothing on the permission step without a window
    // manager.
    void goTo(int step) {
        while (*flow->step < step) flow->advance();
    }
    // Virtual time: timers due within the span run, and the test does not really wait.
    void wait(double seconds) { desk.scheduler().advance(seconds); }
    std::size_t manualChecks() const { return log.linesContaining(kManualCheck).size(); }
    // Takes things down in the reverse order of launch(): the subscription before the flow it
    // watches, the flow before the monitor it was built on, and the settings folder last.
    void TearDown() override {
        stepWatch.reset();
        flow.reset();
        monitor.reset();
        std::filesystem::remove_all(defaults.file()->parent_path());
    }
};

TEST_F(OnboardingFlowTest, StepsMoveOneAtATimeAndNeverBelowTheFirst) {
    launch(true);
    flow->goBack();
    EXPECT_EQ(*flow->step, 0);
    for (int i = 0; i < 5; ++i) flow->advance();
    flow->goBack();
    flow->goBack();
    flow->advance();
    for (int i = 0; i < 6; ++i) flow->goBack();
    // Five presses give 1 to 5, two back give 4 and 3, one forward gives 4, and of the six back
    // the first four give 3 to 0 while the last two publish nothing.
    EXPECT_EQ(shownSteps, (std::vector<int>{1, 2, 3, 4, 5, 4, 3, 4, 3, 2, 1, 0}))
        << "each press moves exactly one step, and nothing is published for a press that cannot move";
    // Reaching step 5 does not finish the walk-through; that takes one more press.
    EXPECT_EQ(closes, 0);
}

TEST_F(OnboardingFlowTest, AdvancingPastTheLastStepStoresCompletionAndClosesItsOwnWindowOnce) {
    launch(true);
    goTo(5);
    EXPECT_FALSE(defaults.boolValue(settings_keys::hasCompletedOnboarding)) << "only finishing stores it";
    EXPECT_EQ(closes, 0);

    // The press on the last step finishes instead of moving, so the step stays 5 while completion
    // is stored and the close callback runs.
    flow->advance();
    EXPECT_TRUE(defaults.boolValue(settings_keys::hasCompletedOnboarding));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(*flow->step, 5);

    // A second press queued before the window went, or the back control.
    flow->advance();
    flow->goBack();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(*flow->step, 5);
}

TEST_F(OnboardingFlowTest, ThePermissionStepLetsOnOnlyWhileAWindowManagerIsFound) {
    launch(false);
    EXPECT_TRUE(*flow->isPrimaryEnabled) << "the welcome page's button is always live";
    flow->advance();
    ASSERT_EQ(*flow->step, 1);
    EXPECT_FALSE(*flow->isPrimaryEnabled);
    flow->advance();
    EXPECT_EQ(*flow->step, 1) << "no way past the permission step without a window manager";

    // The monitor's own timer would take 3 s; the page's check sees it within one.
    desk.setTrusted(true);
    wait(1.0);
    EXPECT_TRUE(*flow->permissionGranted());
    EXPECT_TRUE(*flow->isPrimaryEnabled);

    // Once trust is found the monitor's own interval is 30 s, so a loss noticed within one second
    // can only come from the page's check.
    desk.setTrusted(false);
    wait(1.0);
    EXPECT_FALSE(*flow->isPrimaryEnabled) << "a window manager that ends while the page shows locks it again";
    flow->advance();
    EXPECT_EQ(*flow->step, 1);
}

// The found form names the window manager that runs when it is found, not
// one that ran when the walk-through opened.
TEST_F(OnboardingFlowTest, TheFoundFormNamesTheWindowManagerFound) {
    launch(false);
    goTo(onboardingPermissionStep);
    windowManagerName = "Xfwm4";
    desk.setTrusted(true);
    wait(1.0);
    ASSERT_TRUE(*flow->permissionGranted());
    // The comma pins the name to its place in the sentence; with no name given, the text speaks of
    // "the window manager running on this display" instead.
    EXPECT_NE(flow->page().grantedDescription.find("through Xfwm4,"), std::string::npos)
        << flow->page().grantedDescription;

    desk.setTrusted(false);
    // Lets a check see the loss, so that the next start counts as a new finding and the name is
    // asked for again.
    wait(1.0);
    windowManagerName = "Openbox";
    desk.setTrusted(true);
    wait(1.0);
    EXPECT_NE(flow->page().grantedDescription.find("through Openbox,"), std::string::npos)
        << flow->page().grantedDescription;
}

TEST_F(OnboardingFlowTest, WithAWindowManagerAlreadyRunningThePermissionStepIsLiveAtOnce) {
    launch(true);
    std::vector<bool> enabledStates;
    // Subscribed before the press, so even a brief switch to false and back while entering the
    // step would be recorded.
    const Subscription watch = flow->isPrimaryEnabled.subscribe([&](const bool& on) { enabledStates.push_back(on); });
    flow->advance();
    EXPECT_TRUE(*flow->isPrimaryEnabled);
    EXPECT_TRUE(enabledStates.empty()) << "the button never flickers off on the way";
    flow->advance();
    EXPECT_EQ(*flow->step, 2);
}

TEST_F(OnboardingFlowTest, ThePermissionCheckRunsEverySecondOnlyWhileThePermissionStepShows) {
    launch(true);
    // Read after the launch, so the query the monitor makes at creation is left out of the
    // difference taken at the end.
    const std::int64_t queriesAtStart = monitor->permissionCheckCount();
    // Each moment: a press (+1 the primary button, -1 the back control, 0
    // none), the checks right after it, virtual time passing, the checks then.
    struct Moment {
        // Both check counts are running totals since the start of the test, not counts for one
        // row.
        const char* what;
        int press;
        std::size_t checksAtOnce;
        double seconds;
        std::size_t checksAfter;
    };
    // Entering gives 1 and three seconds add 3, making 4; leaving keeps 4; coming back gives 5 and
    // 2.5 seconds add 2, making 7. The rows build on each other, so their order matters.
    for (const Moment& m : {Moment{"the welcome page checks nothing", 0, 0, 5, 0},
                            Moment{"one check at once on entering the step, then one a second", +1, 1, 3, 4},
                            Moment{"leaving the step stops the checks", -1, 4, 5, 4},
                            Moment{"coming back restarts them with an immediate check", +1, 5, 2.5, 7},
                            Moment{"a feature page checks nothing", +1, 7, 10, 7}}) {
        SCOPED_TRACE(m.what);
        if (m.press > 0) flow->advance();
        if (m.press < 0) flow->goBack();
        EXPECT_EQ(manualChecks(), m.checksAtOnce);
        wait(m.seconds);
        EXPECT_EQ(manualChecks(), m.checksAfter);
    }
    // The rows take 5 + 3 + 5 + 2.5 + 10 = 25.5 s, short of 30 s, so the seven queries are all the
    // page's. A longer row could let the monitor's own step into the count.
    EXPECT_EQ(monitor->permissionCheckCount() - queriesAtStart, 7)
        << "each line is one step of the monitor, and the monitor's own 30 s timer has not fired yet";

    const auto entries = log.entries(PermissionManager::serviceName);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "[permissions] " + kManualCheck), entries.end())
        << "the line lands in the monitor's own category";
}

TEST_F(OnboardingFlowTest, TheCheckEndsWithTheFlow) {
    launch(false);
    flow->advance();
    wait(2);
    const std::size_t before = manualChecks();
    // The flow goes while its permission step still shows, so its one-second check is running at
    // that moment. The monitor stays and keeps polling every 3 s, which must not add to the
    // counted lines.
    flow.reset();
    wait(5);
    EXPECT_EQ(manualChecks(), before);
}

TEST(OnboardingPages, SayTheDesktopsThingsWithTheLabelsOfTheirSteps) {
    const auto pages = onboardingPages(kSuper);
    const std::string& welcome = pages[0].title;
    // An assertion, because the next line takes a substring relative to the break and would throw
    // if there were none.
    ASSERT_EQ(std::count(welcome.begin(), welcome.end(), '\n'), 1) << welcome;
    EXPECT_EQ(welcome.substr(welcome.find('\n') - 1, 1), ",") << "the break comes after the comma";
    EXPECT_EQ(welcome.find("Mac"), std::string::npos);
    EXPECT_EQ(welcome.back(), '.');

    EXPECT_EQ(pages[0].primaryButton, "Get Started");
    EXPECT_EQ(pages[1].primaryButton, "Continue");
    const char* videos[] = {"snap", "drag-snap", "workspaces", "layouts"};
    // Pages are indexed by step, and the videos start at step 2, hence step - 2. Step 5 has its
    // own label because its button finishes the walk-through.
    for (int step = 2; step <= 5; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(pages[step].videoName, videos[step - 2]);
        EXPECT_EQ(pages[step].primaryButton, step == 5 ? "Let's go" : "Continue");
    }

    const PermissionAlert alert;
    EXPECT_EQ(pages[1].title, alert.messageText);
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(pages[1].description.rfind(alert.reason, 0), 0u) << "the alert's own words";
    EXPECT_EQ(pages[1].grantedTitle, "Window Manager Found");
    EXPECT_EQ(pages[1].grantedDescription,
              "Quorvale moves your windows through the window manager running on this display. You're all set.");

    for (const auto& page : pages) {
        for (const std::string* text : {&page.title, &page.description, &page.grantedDescription}) {
            EXPECT_EQ(text->find("\u2318"), std::string::npos) << *text;
            EXPECT_EQ(text->find("System Settings"), std::string::npos) << *text;
        }
    }
}

TEST(OnboardingPages, TheDragPageNamesTheModifiersTheUserSet) {
    struct Case {
        std::optional<std::uint64_t> modifiers;
        std::string opening;
    };
    // No modifiers (0) and no value at all must read the same: the sentence then starts with the
    // drag and names no key.
    for (const Case& c : {Case{kSuper, "Hold Super while dragging any window"},
                          Case{kControl | kAlt, "Hold Ctrl+Alt while dragging any window"},
                          Case{0, "Drag any window and drop it"}, Case{std::nullopt, "Drag any window and drop it"}}) {
        SCOPED_TRACE(c.opening);
        const std::string text = onboardingPages(c.modifiers)[3].description;
        EXPECT_EQ(text.rfind(c.opening, 0), 0u) << text;
        EXPECT_NE(text.find("on an edge or corner to snap it into place."), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace quorvale::onboarding_flow_test
