// Where a thread started beside a busy one should run.
#pragma once

#include <sched.h>

#include <optional>

namespace quorvale {

// The processors this process may run on, less the one the calling thread
// runs on now; nothing when there is no other. A new thread begins on its
// maker's processor and waits there for its turn, idle processors or not:
// one that is to run beside a busy maker is kept off it.
std::optional<cpu_set_t> processorsBesideThisOne();

}  // namespace quorvale
