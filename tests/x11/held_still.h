// A test client held still, as an application busy elsewhere answers nothing.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace quorvale::testing {

// Holds a process still (SIGSTOP), as a client busy elsewhere answers
// nothing, until it goes out of scope, however the test ends.
class HeldStill {
public:
    explicit HeldStill(pid_t pid) : pid_(pid), held_(::kill(pid, SIGSTOP) == 0) {}
    ~HeldStill() { release(); }
    HeldStill(const HeldStill&) = delete;
    HeldStill& operator=(const HeldStill&) = delete;
    bool held() const { return held_; }
    void release() {
        if (held_) ::kill(pid_, SIGCONT);
        held_ = false;
    }

private:
    pid_t pid_;
    bool held_;
};

}  // namespace quorvale::testing
