// The simulated desktop's user input: key presses, clicks and scrolls at chosen moments of virtual time.
#pragma once

#include <map>
#include <mutex>

#include "platform/input_idle.h"
#include "platform/scheduler.h"

namespace quorvale::sim {

// User input on the scheduler's virtual timeline: a test presses a key or
// clicks now (`post`) or at a later moment (`postAfter`), and the idle times
// count from exactly then.
class SimInputEvents final : public InputIdleTimes {
public:
    explicit SimInputEvents(Scheduler& scheduler) : scheduler_(scheduler) {}

    void post(InputEventKind kind);
    // On the main queue, once `delay` has passed.
    void postAfter(Duration delay, InputEventKind kind);

    double secondsSinceLastEvent(InputEventKind kind) const override;

private:
    Scheduler& scheduler_;
    mutable std::mutex mutex_;
    std::map<InputEventKind, MonoTime> last_;
};

}  // namespace quorvale::sim
