// Launching applications from their desktop entries on X11 and watching each launch until its application shows up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/applications.h"
#include "platform/process_spawner.h"

namespace quorvale {

class DesktopEntryIndex;

// Starts an application's Exec as an argument vector (never through a
// shell) and watches, on a thread of its own, for a running application
// with the id to appear. The outcome is the first of: the program could not
// be started (error), it ended with a failure status before its application
// appeared (error), the application appeared (that application), or
// `patience` passed (no application, no error: started but never seen).
// A program that ends with status 0 may have handed the launch to an
// instance that runs already (D-Bus activation), so the watch goes on.
class X11AppLaunches {
public:
    using Finder = std::function<std::optional<RunningApplication>(const std::string& bundleIdentifier)>;

    X11AppLaunches(const DesktopEntryIndex& entries, Finder finder, std::chrono::milliseconds patience);
    // Ends the watches early; each still calls its completion once, with an error.
    ~X11AppLaunches();
    X11AppLaunches(const X11AppLaunches&) = delete;
    X11AppLaunches& operator=(const X11AppLaunches&) = delete;

    // False, without calling `completion`, for an invalid id, an id without
    // an entry, or an entry whose Exec yields no program.
    bool launch(const std::string& bundleIdentifier, Applications::LaunchCompletion completion);

private:
    void watch(pid_t pid, std::string bundleIdentifier, Applications::LaunchCompletion completion);

    const DesktopEntryIndex& entries_;
    Finder finder_;
    std::chrono::milliseconds patience_;
    PosixProcessSpawner spawner_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<std::thread> watchers_;
};

}  // namespace quorvale
