// Hearing from the kernel that the wall clock jumped (set by hand, stepped by time synchronisation, or a resume from suspend).
#pragma once

#include <functional>
#include <optional>

#include "platform/published.h"
#include "platform/scheduler.h"

namespace quorvale {

// Calls `jumped` on the main thread of `scheduler` after every discontinuous change of the
// wall clock, for as long as the subscription lives. It needs no timer: a
// timer on the wall clock set to expire at the end of time, which the kernel
// cancels whenever that clock is set, and on every resume. None when the
// kernel offers no such timer.
std::optional<Subscription> watchWallClockJumps(Scheduler& scheduler, std::function<void()> jumped);

}  // namespace quorvale
