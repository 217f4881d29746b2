// The desktop a benchmark of the running program works on, opened the one way they all need it, and polling it for a condition.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "frame_watch.h"
#include "platform/notification_center.h"
#include "platform/x11/x11_desktop.h"

namespace quorvale::bench {

// The X11 backend's view of the desktop on $DISPLAY (windows, applications)
// and a connection of the benchmark's own for XTest input.
struct BenchDesktop {
    NotificationCenter notifications;
    std::unique_ptr<X11Desktop> x11;
    std::unique_ptr<FrameWatch> keys;

    // Opens both once a Qt application object exists; null, after saying
    // why under the benchmark's `name`, when no server answers or it lacks
    // what they need.
    static std::unique_ptr<BenchDesktop> open(const std::string& name);
};

// Asks `condition` every 10 ms until it holds or `limit` passed; its last
// answer.
template <class Condition>
bool waitFor(Condition condition, Clock::duration limit) {
    for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace quorvale::bench
