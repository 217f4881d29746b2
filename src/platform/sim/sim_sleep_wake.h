// The simulated resume from suspend: a test says when the machine wakes.
#pragma once

#include <string>

#include "platform/notification_center.h"
#include "platform/sleep_wake.h"

namespace quorvale::sim {

class SimSleepWake final : public SleepWakeNotifier {
public:
    explicit SimSleepWake(NotificationCenter& notifications) : notifications_(notifications) {}

    std::string mechanism() const override { return "simulated"; }
    // The machine has just come back: posts the wake on the main thread now.
    void wake();

private:
    NotificationCenter& notifications_;
};

}  // namespace quorvale::sim
