// Time counted in the share of a processor the machine gives its work, for
// waits that guard against a hang rather than judge a speed.
#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <istream>
#include <locale>
#include <thread>

namespace quorvale::testing {

// The share of a processor's second each ready process gets now: 1 on a
// machine with no more ready to run than processors, processors / load
// beyond (tests side by side, builds beside them).
// `loadavg` is read as /proc/loadavg is written.
inline double machineShareFrom(std::istream& loadavg, double processors) {
    // The kernel writes the figure with a point; the tests run under a
    // locale whose point groups thousands, where it would not read at all.
    loadavg.imbue(std::locale::classic());
    double load = 0;
    if (!(loadavg >> load)) return 1;
    return load > processors ? processors / load : 1;
}

inline double machineShare() {
    std::ifstream loadavg("/proc/loadavg");
    return machineShareFrom(loadavg, std::max(1u, std::thread::hardware_concurrency()));
}

// A deadline of `quiet` as a machine without other work would spend it: on a
// busy machine each wall second counts for machineShare() of a second, so a
// wait that only a busy machine stretches is not taken for one that never
// ends. It expires at `ceiling` of wall time whatever the load, so that a
// real hang still ends the wait well before the test runner's own limit.
class MachineDeadline {
public:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    MachineDeadline(Seconds quiet, Seconds ceiling)
        : quiet_(quiet), ceiling_(std::max(quiet, ceiling)), started_(Clock::now()), lastLook_(started_) {}

    // A test's wait for what other work on the machine delays (a window
    // manager's answer, a program loading its libraries): up to six times
    // `quiet` in wall time, as a load of six times the processors stretches
    // it, but never past two minutes, well inside the test runner's limit.
    static MachineDeadline forWait(Seconds quiet) {
        return MachineDeadline(quiet, std::min(quiet * 6, std::max(quiet, Seconds(120))));
    }

    bool hasExpired() {
        const Clock::time_point now = Clock::now();
        // The load average moves once every few seconds; reading it on
        // every look of a busy wait would cost more than the wait.
        if (now - lastLook_ >= std::chrono::milliseconds(250)) {
            given_ += Seconds(now - lastLook_) * machineShare();
            lastLook_ = now;
        }
        return given_ >= quiet_ || now - started_ >= ceiling_;
    }

    // Wall time since the start, and how much of it counted.
    Seconds waited() const { return Clock::now() - started_; }
    Seconds given() const { return given_; }

private:
    Seconds quiet_;
    Seconds ceiling_;
    Clock::time_point started_;
    Clock::time_point lastLook_;
    Seconds given_{0};
};

}  // namespace quorvale::testing
