// Staying awake after an answer for a client that asks in a loop, and giving up on one that does not.
#include "agent/next_request_wait.h"

#include <poll.h>
#include <sched.h>

namespace quorvale {

namespace {

// The longest one call keeps the reader for a client that asks again as
// soon as it is answered; then the event loop has its turn.
constexpr std::chrono::microseconds kReadSliceLimit{1000};
// After waiting in vain for a client's next request, so many calls pass
// without waiting: a client that asks a little too slowly to be caught costs
// one wasted wait in so many requests, not one in each.
constexpr int kWaitsSkippedAfterMiss = 8;

// Waits, without sleeping, until `fd` has something to read or `until`
// passes. The processor is offered to whatever else waits for it on the
// same one in between: that may be the very client we wait for.
bool spinUntilReadable(int fd, std::chrono::steady_clock::time_point until) {
    pollfd watched{fd, POLLIN, 0};
    do {
        watched.revents = 0;
        if (::poll(&watched, 1, 0) > 0) return true;
        ::sched_yield();
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace

void NextRequestWait::serve(int fd, const std::function<bool()>& readAndAnswer) {
    const auto entered = Clock::now();
    bool asksInLoop = wait_.count() > 0 && answeredAt_ && entered - *answeredAt_ < 2 * wait_;
    if (waitsSkipped_ > 0) {
        --waitsSkipped_;
        asksInLoop = false;
    }
    while (readAndAnswer()) {
        const auto answered = Clock::now();
        answeredAt_ = answered;
        if (!asksInLoop || answered - entered >= kReadSliceLimit) return;
        if (!spinUntilReadable(fd, answered + wait_)) {
            waitsSkipped_ = kWaitsSkippedAfterMiss;
            return;
        }
    }
}

}  // namespace quorvale
