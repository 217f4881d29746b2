// The wall-clock jump detector: a comparison of the two clocks when the wall clock jumped, or periodically.
#include "platform/sleep_wake.h"

#include "platform/notification_names.h"

namespace quorvale {

ClockJumpWakeDetector::ClockJumpWakeDetector(Scheduler& scheduler, NotificationCenter& notifications,
                                             double checkInterval, double jumpThreshold)
    : ClockJumpWakeDetector(
          scheduler, notifications, [](std::function<void()>) { return std::optional<Subscription>(); },
          checkInterval, jumpThreshold) {}

ClockJumpWakeDetector::ClockJumpWakeDetector(Scheduler& scheduler, NotificationCenter& notifications,
                                             const ClockJumpSource& jumps, double checkInterval,
                                             double jumpThreshold)
    : scheduler_(scheduler),
      notifications_(notifications),
      jumpThreshold_(jumpThreshold),
      lastMono_(scheduler.now()),
      lastWall_(scheduler.wallNow()),
      jumpSubscription_(jumps([this] { check(); })) {
    // Both clocks are slewed alike by time synchronisation, so between two
    // jumps, however far apart, the lead stays near zero: no check is due.
    if (!jumpSubscription_) timer_ = scheduler_.scheduleRepeating(fromSeconds(checkInterval), [this] { check(); });
}

ClockJumpWakeDetector::~ClockJumpWakeDetector() { timer_.cancel(); }

void ClockJumpWakeDetector::check() {
    const MonoTime mono = scheduler_.now();
    const Date wall = scheduler_.wallNow();
    const double lead = wall.secondsSince(lastWall_) - toSeconds(mono - lastMono_);
    lastMono_ = mono;
    lastWall_ = wall;
    if (lead >= jumpThreshold_) notifications_.post(notification_names::systemDidWake);
}

}  // namespace quorvale
