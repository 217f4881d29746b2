// X11 application launches: desktop-entry Exec as an argument vector, a watch for the application to appear, the reaping.
#include "platform/x11/x11_app_launches.h"

#include <thread>
#include <utility>

#include "platform/x11/desktop_entry_exec.h"
#include "platform/x11/desktop_entry_index.h"

namespace quorvale {

// Turns a desktop entry into a running program and follows it on a detached thread. Both public
// calls look the entry up, build its argument vector, spawn it and hand the pid to startThread,
// which runs the given work and then waits for the program if the work did not reap it. For
// launch() that work is watch(), a polling loop that ends in one completion call. The threads
// share a mutex-guarded count and stop flag with the destructor, which waits for the work, not for
// the programs.
X11AppLaunches::X11AppLaunches(Entries entries, Finder finder, std::chrono::milliseconds patience)
    : entries_(std::move(entries)), finder_(std::move(finder)), patience_(patience) {}

X11AppLaunches::~X11AppLaunches() {
    std::unique_lock lock(watches_->mutex);
    watches_->stop = true;
    watches_->stopping.notify_all();
    // Waiting releases the mutex, which the threads need to see the stop and to count themselves
    // out. A completion must not destroy this object: its own thread is still counted, so this
    // would never return.
    watches_->ended.wait(lock, [this] { return watches_->running == 0; });
}

bool X11AppLaunches::launch(const std::string& bundleIdentifier, Applications::LaunchCompletion completion) {
    if (!isValidDesktopEntryId(bundleIdentifier)) return false;
    // Held to the end of the call because `entry` points into this index.
    const std::shared_ptr<const DesktopEntryIndex> entries = entries_();
    const DesktopEntry* entry = entries->byId(bundleIdentifier);
    if (!entry) return false;
    const std::vector<std::string> argv = desktopEntryExecArguments(entry->exec, {entry->icon, entry->name, entry->path.string()});
    if (argv.empty()) return false;
    const ProcessSpawner::Started started = spawner_.spawn(argv);
    if (!started.ok()) {
        // Reported from a thread of its own like every other outcome, so the
        // caller never sees its completion before launch() has answered.
        startThread(
            [completion = std::move(completion), error = started.error] {
                completion(Applications::LaunchOutcome{std::nullopt, error});
                return true;
            },
            0);
        return true;
    }
    startThread([this, pid = started.pid, bundleIdentifier,
                 completion = std::move(completion)] { return watch(pid, bundleIdentifier, completion); },
                started.pid);
    return true;
}

bool X11AppLaunches::runNewWindowAction(const std::string& bundleIdentifier) {
    if (!isValidDesktopEntryId(bundleIdentifier)) return false;
    const std::shared_ptr<const DesktopEntryIndex> entries = entries_();
    const DesktopEntry* entry = entries->byId(bundleIdentifier);
    if (!entry || entry->newWindowExec.empty()) return false;
    const std::vector<std::string> argv =
        desktopEntryExecArguments(entry->newWindowExec, {entry->icon, entry->name, entry->path.string()});
    if (argv.empty()) return false;
    const ProcessSpawner::Started started = spawner_.spawn(argv);
    if (!started.ok()) return false;
    // Answering false with a real pid sends the thread straight on to waiting for the program.
    startThread([] { return false; }, started.pid);
    return true;
}

void X11AppLaunches::startThread(std::function<bool()> watch, pid_t pid) {
    {
        std::lock_guard lock(watches_->mutex);
        // Counted before the thread exists, so a destructor that runs next cannot find zero and
        // leave early.
        ++watches_->running;
    }
    std::thread([watches = watches_, watch = std::move(watch), pid]() mutable {
        bool reaped = false;
        {
            // The watch and what it holds (the completion) go while this
            // object still exists.
            const std::function<bool()> work = std::exchange(watch, nullptr);
            reaped = work();
        }
        {
            std::lock_guard lock(watches->mutex);
            if (--watches->running == 0) watches->ended.notify_all();
        }
        // From here the thread may block for as long as the program runs, so it gives up its share
        // of the state first.
        watches.reset();
        if (pid > 0 && !reaped) PosixProcessSpawner::waitForEnd(pid);
    }).detach();
}

bool X11AppLaunches::watch(pid_t pid, const std::string& bundleIdentifier,
                           const Applications::LaunchCompletion& completion) {
    const auto deadline = std::chrono::steady_clock::now() + patience_;
    bool reaped = false;
    while (true) {
        if (auto app = finder_(bundleIdentifier)) {
            completion(Applications::LaunchOutcome{std::move(app), {}});
            return reaped;
        }
        // Once reaped, the pid may be given to another process, so it is not asked about again.
        if (!reaped) {
            if (const std::optional<int> status = spawner_.tryReap(pid)) {
                reaped = true;
                if (*status != 0) {
                    completion(Applications::LaunchOutcome{
                        std::nullopt, bundleIdentifier + " ended with status " + std::to_string(*status)});
                    return reaped;
                }
            }
        }
        std::unique_lock lock(watches_->mutex);
        if (watches_->stop) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // Released first because the completion may call launch(), which locks this same mutex
            // in startThread.
            lock.unlock();
            completion(Applications::LaunchOutcome{});
            return reaped;
        }
        // The deadline is checked only between waits: with a patience of 250 ms, the rounds start
        // near 0, 100, 200 and 300 ms, and the last one reports the timeout. A stop cuts the wait
        // short.
        watches_->stopping.wait_for(lock, std::chrono::milliseconds(100), [this] { return watches_->stop; });
    }
    completion(Applications::LaunchOutcome{std::nullopt, "the launch watch was stopped"});
    return reaped;
}

}  // namespace quorvale
