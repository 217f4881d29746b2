// How the agent socket's reader stays awake a moment for a client that asks again as soon as it is answered.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace quorvale {

// One request at a time costs a client two wake-ups: its own and the
// server's, each a hand-over between processors. A client that asked again
// soon after its last answer is asking in a loop, and is spared the
// server's: the reader stays awake a moment after answering it, waiting
// for the next request without sleeping. A client that asks now and then is
// never waited for, so the wait costs nothing while no client is asking.
// One per connection; not thread-safe.
class NextRequestWait {
public:
    using Clock = std::chrono::steady_clock;

    // `wait`: how long to stay awake after an answer; zero never waits.
    explicit NextRequestWait(std::chrono::microseconds wait) : wait_(wait) {}

    // Runs `readAndAnswer` once the socket `fd` has something to read, and
    // again while its client asks in a loop and its next request comes
    // within the wait, for a slice of a millisecond at most. `readAndAnswer`
    // reads what the socket has and answers it; it returns true when the
    // connection is still read and all it asked is answered.
    void serve(int fd, const std::function<bool()>& readAndAnswer);

private:
    std::chrono::microseconds wait_;
    // When the last call left the connection with everything answered.
    std::optional<Clock::time_point> answeredAt_;
    // Calls left in which the reader does not wait for the next request,
    // because the last wait was in vain.
    int waitsSkipped_ = 0;
};

}  // namespace quorvale
