// Simulated user input and the idle times it leaves.
#include "platform/sim/sim_input_events.h"

namespace quorvale::sim {

// Keeps the virtual time of the latest event of each kind and measures idle time from it; a
// delayed event is stamped when its task runs.
void SimInputEvents::post(InputEventKind kind) {
    const MonoTime now = scheduler_.now();
    std::lock_guard lock(mutex_);
    last_[kind] = now;
}

void SimInputEvents::postAfter(Duration delay, InputEventKind kind) {
    scheduler_.postAfter(delay, [this, kind] { post(kind); });
}

double SimInputEvents::secondsSinceLastEvent(InputEventKind kind) const {
    const MonoTime now = scheduler_.now();
    std::lock_guard lock(mutex_);
    const auto it = last_.find(kind);
    // A kind not posted yet has no entry and yields `never`.
    return it == last_.end() ? never : toSeconds(now - it->second);
}

}  // namespace quorvale::sim
