// The wall-clock jump detector on virtual time: a suspend is announced once, ordinary time and a clock set back are not.
#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
}  // namespace quorvale
