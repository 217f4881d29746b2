// Tests of the update state: the pending update, its badge and tooltip, and the updater's own window brought forward.
#include "shell/update_glue.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/sim/sim_scheduler.h"
#include "shell/website_configuration.h"

namespace quorvale {
namespace {

// Drives the update state on a simulated clock and records what comes out of it: the two callbacks
// add lines stamped with the simulated time to `calls`, and status changes land in `published`.
// One test takes a waiting update through announcing, replacing and clearing and expects no
// callback; the next lets the updater show its own window and expects both callbacks but no status
// change; the last checks the choice of feed address. Members are destroyed in reverse order, so
// the subscription ends before the vector it fills.
struct UpdateGlueTest : ::testing::Test {
    sim::SimScheduler scheduler;
    std::vector<std::string> calls;
    UpdateGlue glue{scheduler, [this] { calls.push_back("activate at " + formatFixed(scheduler.elapsedSeconds(), 3)); },
                    [this] { calls.push_back("forward at " + formatFixed(scheduler.elapsedSeconds(), 3)); }};
    std::vector<UpdateStatus> published;
    Subscription subscription = glue.status.subscribe([this](const UpdateStatus& s) { published.push_back(s); });
};

TEST_F(UpdateGlueTest, AScheduledUpdateWaitsWithBadgeAndTooltipUntilAttendedOrFinished) {
    EXPECT_FALSE(glue.status->showsBadge());
    EXPECT_EQ(glue.status->tooltip(), "Quorvale");
    EXPECT_TRUE(glue.allowsGentleUpdateReminders());
    for (const bool focused : {false, true}) EXPECT_FALSE(glue.shouldFrameworkShowScheduledUpdate(focused));

    struct Step {
        const char* name;
        std::function<void()> act;
        bool badge;
        const char* tooltip;
    };
    // The steps share one glue, so their order matters: 2.5 replaces a 2.4.1 still pending, and
    // 2.6 is announced so that finishing has a badge to clear.
    const Step steps[] = {
        {"announced", [&] { glue.willShowUpdate(false, {"2.4.1"}); }, true, "Quorvale Update v2.4.1 ready to install"},
        {"a newer one replaces it", [&] { glue.willShowUpdate(false, {"2.5"}); }, true,
         "Quorvale Update v2.5 ready to install"},
        {"attended to", [&] { glue.didAttendToUpdate(); }, false, "Quorvale"},
        {"announced again", [&] { glue.willShowUpdate(false, {"2.6"}); }, true, "Quorvale Update v2.6 ready to install"},
        {"the updater finished", [&] { glue.didFinishUpdate(); }, false, "Quorvale"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::size_t before = published.size();
        step.act();
        EXPECT_EQ(published.size(), before + 1) << "every change is published";
        EXPECT_EQ(glue.status->showsBadge(), step.badge);
        EXPECT_EQ(glue.status->tooltip(), step.tooltip);
    }
    // Runs out delayed work too, so a callback that was only scheduled would still show up in
    // `calls`.
    scheduler.runUntilIdle();
    EXPECT_TRUE(calls.empty()) << "a waiting update shows no window";
}

TEST_F(UpdateGlueTest, AnUpdateTheUpdaterShowsItselfActivatesAndBringsWindowsForwardAfterAMoment) {
    glue.willShowUpdate(true, {"3.0"});
    EXPECT_EQ(calls, std::vector<std::string>{"activate at 0.000"});
    // Also shows that subscribing alone delivers no initial value.
    EXPECT_TRUE(published.empty());
    EXPECT_FALSE(glue.status->showsBadge());
    // The two advances bracket the delay: nothing new at 0.149, the second call at 0.150.
    scheduler.advance(0.149);
    EXPECT_EQ(calls.size(), 1u);
    scheduler.advance(0.001);
    EXPECT_EQ(calls, (std::vector<std::string>{"activate at 0.000", "forward at 0.150"}));
}

TEST_F(UpdateGlueTest, TheFeedAddressIsTheApplicationsOwnElseTheConfiguredOne) {
    EXPECT_EQ(UpdateGlue::updateFeedAddress("https://example.org/feed.xml"), "https://example.org/feed.xml");
    // An empty address counts as a missing one; both fall back to the configured feed.
    for (const std::optional<std::string>& missing : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        EXPECT_EQ(UpdateGlue::updateFeedAddress(missing), FeatureFlags::website().updateFeedURL);
    }
    EXPECT_EQ(FeatureFlags::website().updateFeedURL, FeatureFlags::website().baseURL + "/releases/appcast.xml");
}

}  // namespace
}  // namespace quorvale
