// Resume from suspend, announced as a notification: the interface, and the wall-clock jump detector that stands in without a login manager.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/notification_center.h"
#include "platform/published.h"
#include "platform/scheduler.h"

namespace quorvale {

// Notices that the machine has come back from suspend and posts
// notification_names::systemDidWake (without object) on the main thread of
// the centre it was given. Whoever cares observes the notification; the
// notifier only has to be kept alive.
class SleepWakeNotifier {
public:
    virtual ~SleepWakeNotifier() = default;
    // How wakes are noticed, for the log ("login manager", "clock jump").
    virtual std::string mechanism() const = 0;
};

// Notices a resume without any help from the system: the monotonic clock
// stands still while the machine sleeps and the wall clock does not, so a
// check that finds the wall clock moved much further than the monotonic one
// since the last check saw a suspend. A wall clock set forward by hand (or by
// a large time synchronisation) reads the same way and is announced too; a
// clock set back never is.
//
// The checks run when the system says the wall clock jumped (a resume is
// such a jump), where it can say so; otherwise on a timer.
class ClockJumpWakeDetector final : public SleepWakeNotifier {
public:
    static constexpr double defaultCheckInterval = 5.0;
    static constexpr double defaultJumpThreshold = 10.0;

    // Calls its argument on the main thread whenever the wall clock jumped,
    // for as long as the subscription lives; none when the system cannot
    // tell.
    using ClockJumpSource = std::function<std::optional<Subscription>(std::function<void()>)>;

    // Checks every `checkInterval` seconds from now on; a lead of the wall
    // clock of at least `jumpThreshold` seconds since the last check is a wake.
    ClockJumpWakeDetector(Scheduler& scheduler, NotificationCenter& notifications,
                          double checkInterval = defaultCheckInterval, double jumpThreshold = defaultJumpThreshold);
    // Checks whenever `jumps` tells, and runs no timer; on the timer when it
    // cannot tell.
    ClockJumpWakeDetector(Scheduler& scheduler, NotificationCenter& notifications, const ClockJumpSource& jumps,
                          double checkInterval = defaultCheckInterval, double jumpThreshold = defaultJumpThreshold);
    ~ClockJumpWakeDetector() override;
    ClockJumpWakeDetector(const ClockJumpWakeDetector&) = delete;
    ClockJumpWakeDetector& operator=(const ClockJumpWakeDetector&) = delete;

    std::string mechanism() const override { return jumpSubscription_ ? "clock set" : "clock jump"; }

private:
    void check();

    Scheduler& scheduler_;
    NotificationCenter& notifications_;
    double jumpThreshold_;
    MonoTime lastMono_;
    Date lastWall_;
    TimerHandle timer_;
    std::optional<Subscription> jumpSubscription_;
};

}  // namespace quorvale
