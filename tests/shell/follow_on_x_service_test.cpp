// Tests of the count of restores and applied layouts toward the follow banner, and of its one request.
#include "shell/follow_on_x_service.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/settings_keys.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"

namespace quorvale {
namespace {

struct FollowOnXServiceTest : ::testing::Test {
    sim::SimScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    std::vector<std::string> opened;
    FollowOnXService service{
        defaults, notifications, scheduler,
        {"https://x.com/quorvale", [this](const std::string& address) { opened.push_back(address); }}};
    int requests = 0;
    ObserverToken watching = notifications.addObserver(notification_names::showFollowOnXBanner,
                                                       [this](const Notification&) { ++requests; });

    std::int64_t count() const { return defaults.integer(settings_keys::followOnXActionCount); }
};

TEST_F(FollowOnXServiceTest, TheBannerIsAskedForOnceAtTheTwentiethActionOnALaterTurn) {
    for (int i = 1; i <= 25; ++i) {
        service.recordAction();
        if (i == 20) {
            // Never inside the caller's turn: a restore is just starting.
            EXPECT_EQ(requests, 0);
        }
        scheduler.runUntilIdle();
        EXPECT_EQ(requests, i < 20 ? 0 : 1) << "after action " << i;
    }
    EXPECT_EQ(count(), 25);
}

TEST_F(FollowOnXServiceTest, EitherBannerActionEndsTheCountForGood) {
    for (const bool follow : {false, true}) {
        SCOPED_TRACE(follow ? "follow" : "not now");
        defaults.removeObject(settings_keys::followOnXBannerDismissed);
        defaults.setInteger(settings_keys::followOnXActionCount, 19);
        requests = 0;
        if (follow) {
            service.openFollowPage();
        } else {
            service.dismiss();
        }
        for (int i = 0; i < 3; ++i) service.recordAction();
        scheduler.runUntilIdle();
        EXPECT_EQ(requests, 0);
        EXPECT_EQ(count(), 19);
        EXPECT_TRUE(defaults.boolValue(settings_keys::followOnXBannerDismissed));
    }
    EXPECT_EQ(opened, std::vector<std::string>{"https://x.com/quorvale"}) << "only the follow action opens the page";
}

// An invitation to follow with nothing to follow is never shown; the count
// goes on all the same.
TEST_F(FollowOnXServiceTest, WithoutAPageToFollowTheBannerIsNeverAskedFor) {
    for (const std::string address : {"", "https://x.com/quorvale"}) {
        SCOPED_TRACE(address.empty() ? "no page" : "a page");
        defaults.removeObject(settings_keys::followOnXActionCount);
        requests = 0;
        FollowOnXService counting(defaults, notifications, scheduler, {address, {}});
        for (int i = 0; i < 25; ++i) counting.recordAction();
        scheduler.runUntilIdle();
        EXPECT_EQ(requests, address.empty() ? 0 : 1);
        EXPECT_EQ(count(), 25);
        EXPECT_EQ(counting.hasFollowPage(), !address.empty());
    }
}

// The restore counts from its worker while layouts count from their own
// tasks: no action is lost, and the banner is still asked for once.
TEST_F(FollowOnXServiceTest, ActionsOnSeveralThreadsAreEachCounted) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 50; ++i) service.recordAction();
        });
    }
    for (std::thread& thread : threads) thread.join();
    scheduler.runUntilIdle();
    EXPECT_EQ(count(), 200);
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace quorvale
