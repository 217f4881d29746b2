// The wall-clock jump detector on virtual time: a suspend is announced once, ordinary time and a clock set back are not.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock_jumps.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/sleep_wake.h"

namespace quorvale {
namespace {

struct Rig {
    Rig() {
        scheduler.setWallClock(Date{800000000});
        observer = notifications.addObserver(notification_names::systemDidWake,
                                             [this](const Notification&) { wakes.push_back(scheduler.elapsedSeconds()); });
    }
    // The machine sleeps: the wall clock moves on, the monotonic one does not.
    void suspend(double seconds) { scheduler.setWallClock(scheduler.wallNow().addingSeconds(seconds)); }

    sim::SimScheduler scheduler;
    NotificationCenter notifications;
    std::vector<double> wakes;
    ObserverToken observer;
};

TEST(ClockJumpWakeDetectorTest, AnnouncesASuspendAtTheNextCheck) {
    Rig rig;
    ClockJumpWakeDetector detector(rig.scheduler, rig.notifications, 5.0, 10.0);
    rig.scheduler.advance(60.0);
    EXPECT_TRUE(rig.wakes.empty());

    rig.scheduler.advance(2.0);
    rig.suspend(3600);
    rig.scheduler.advance(60.0);
    EXPECT_EQ(rig.wakes, std::vector<double>{65.0});
}

TEST(ClockJumpWakeDetectorTest, SmallStepsAndAClockSetBackAreNoWake) {
    Rig rig;
    ClockJumpWakeDetector detector(rig.scheduler, rig.notifications, 5.0, 10.0);
    rig.scheduler.advance(2.0);
    rig.suspend(9.5);  // below the threshold: a time synchronisation
    rig.scheduler.advance(10.0);
    rig.suspend(-3600);
    rig.scheduler.advance(10.0);
    EXPECT_TRUE(rig.wakes.empty());
}

TEST(ClockJumpWakeDetectorTest, StopsCheckingWhenGone) {
    Rig rig;
    {
        ClockJumpWakeDetector detector(rig.scheduler, rig.notifications);
    }
    rig.suspend(3600);
    rig.scheduler.advance(60.0);
    EXPECT_TRUE(rig.wakes.empty());
}

// A system that says when the wall clock jumped: the test says it.
struct ToldJumps {
    ClockJumpWakeDetector::ClockJumpSource source() {
        return [this](std::function<void()> toldJump) -> std::optional<Subscription> {
            if (!tells) return std::nullopt;
            jumped = std::move(toldJump);
            return Subscription([this] { jumped = nullptr; });
        };
    }
    bool tells = true;
    std::function<void()> jumped;
};

TEST(ClockJumpWakeDetectorTest, WhereTheSystemTellsOfJumpsNoTimerRunsAndASuspendIsAnnouncedWhenTold) {
    Rig rig;
    ToldJumps jumps;
    ClockJumpWakeDetector detector(rig.scheduler, rig.notifications, jumps.source(), 5.0, 10.0);
    EXPECT_EQ(detector.mechanism(), "clock set");
    rig.scheduler.advance(3600.0);
    EXPECT_EQ(rig.scheduler.pendingTimerCount(), 0u) << "an idle hour wakes nothing";

    // A clock set back and a small step are jumps, but no wake.
    rig.suspend(-600);
    jumps.jumped();
    rig.suspend(9.5);
    jumps.jumped();
    EXPECT_TRUE(rig.wakes.empty());

    rig.scheduler.advance(2.0);
    rig.suspend(3600);
    jumps.jumped();
    EXPECT_EQ(rig.wakes, std::vector<double>{3602.0});
}

TEST(ClockJumpWakeDetectorTest, WhereTheSystemCannotTellTheTimerChecks) {
    Rig rig;
    ToldJumps jumps;
    jumps.tells = false;
    ClockJumpWakeDetector detector(rig.scheduler, rig.notifications, jumps.source(), 5.0, 10.0);
    EXPECT_EQ(detector.mechanism(), "clock jump");
    rig.scheduler.advance(2.0);
    rig.suspend(3600);
    rig.scheduler.advance(10.0);
    EXPECT_EQ(rig.wakes, std::vector<double>{5.0});
}

TEST(ClockJumpWakeDetectorTest, StopsListeningWhenGone) {
    Rig rig;
    ToldJumps jumps;
    {
        ClockJumpWakeDetector detector(rig.scheduler, rig.notifications, jumps.source());
        EXPECT_TRUE(jumps.jumped);
    }
    EXPECT_FALSE(jumps.jumped);
}

// The kernel's own watch on this machine: armed, and quiet while nobody sets
// the clock.
TEST(WallClockJumpsTest, TheKernelsWatchIsArmedAndQuietWhileTheClockIsNotSet) {
    sim::SimScheduler scheduler;
    int jumps = 0;
    auto watch = watchWallClockJumps(scheduler, [&jumps] { ++jumps; });
    ASSERT_TRUE(watch) << "this kernel offers a timer cancelled when the wall clock is set";
    scheduler.advance(60.0);
    EXPECT_EQ(jumps, 0);
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
}

}  // namespace
}  // namespace quorvale
