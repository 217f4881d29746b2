// Launching applications from their desktop entries on X11, watching each launch until its application shows up, and reaping it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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
//
// Once the outcome is reported, the same thread waits for the program to
// end, blocked in waitpid, reaps it and ends: no started program stays a
// zombie, and no thread outlives the program it waits for. That wait uses
// nothing of this object, so it may go on after this object is gone.
class X11AppLaunches {
public:
    using Finder = std::function<std::optional<RunningApplication>(const std::string& bundleIdentifier)>;

    // The installed entries as they are at the moment of asking.
    using Entries = std::function<std::shared_ptr<const DesktopEntryIndex>()>;

    X11AppLaunches(Entries entries, Finder finder, std::chrono::milliseconds patience);
    // Ends the watches early; each still calls its completion once, with an
    // error. Returns once no thread uses this object or a completion any more.
    ~X11AppLaunches();
    X11AppLaunches(const X11AppLaunches&) = delete;
    X11AppLaunches& operator=(const X11AppLaunches&) = delete;

    // False, without calling `completion`, for an invalid id, an id without
    // an entry, or an entry whose Exec yields no program.
    bool launch(const std::string& bundleIdentifier, Applications::LaunchCompletion completion);
    // Starts the Exec of the entry's new-window action the same way, and
    // reaps it once it ends; nothing watches for an application, since the
    // window it brings is one more of an application that runs. False for
    // an invalid id, an id without an entry or without the action, an Exec
    // that yields no program, or a program that could not be started.
    bool runNewWindowAction(const std::string& bundleIdentifier);

private:
    // The count of threads that still use this object, and the request to
    // stop; shared with the threads, which may end after this object.
    struct Watches {
        std::mutex mutex;
        std::condition_variable stopping;
        std::condition_variable ended;
        bool stop = false;
        int running = 0;
    };

    // Runs `watch` on a thread of its own; then, unless `watch` answered
    // that it reaped the program `pid` (none: 0), waits for it to end.
    void startThread(std::function<bool()> watch, pid_t pid);
    // Reports the launch's outcome; answers whether it reaped the program.
    bool watch(pid_t pid, const std::string& bundleIdentifier, const Applications::LaunchCompletion& completion);

    Entries entries_;
    Finder finder_;
    std::chrono::milliseconds patience_;
    PosixProcessSpawner spawner_;
    std::shared_ptr<Watches> watches_ = std::make_shared<Watches>();
};

}  // namespace quorvale
