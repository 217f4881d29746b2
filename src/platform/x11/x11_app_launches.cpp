// X11 application launches: desktop-entry Exec as an argument vector, then a watch for the application to appear.
#include "platform/x11/x11_app_launches.h"

#include "platform/x11/desktop_entry_exec.h"
#include "platform/x11/desktop_entry_index.h"

namespace quorvale {

X11AppLaunches::X11AppLaunches(const DesktopEntryIndex& entries, Finder finder, std::chrono::milliseconds patience)
    : entries_(entries), finder_(std::move(finder)), patience_(patience) {}

X11AppLaunches::~X11AppLaunches() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    for (std::thread& watcher : watchers_) watcher.join();
}

bool X11AppLaunches::launch(const std::string& bundleIdentifier, Applications::LaunchCompletion completion) {
    if (!isValidDesktopEntryId(bundleIdentifier)) return false;
    const DesktopEntry* entry = entries_.byId(bundleIdentifier);
    if (!entry) return false;
    const std::vector<std::string> argv = desktopEntryExecArguments(entry->exec);
    if (argv.empty()) return false;
    const ProcessSpawner::Started started = spawner_.spawn(argv);
    std::lock_guard lock(mutex_);
    if (!started.ok()) {
        // Reported from a thread of its own like every other outcome, so the
        // caller never sees its completion before launch() has answered.
        watchers_.emplace_back([completion = std::move(completion), error = started.error] {
            completion(Applications::LaunchOutcome{std::nullopt, error});
        });
        return true;
    }
    watchers_.emplace_back([this, pid = started.pid, bundleIdentifier, completion = std::move(completion)] {
        watch(pid, bundleIdentifier, completion);
    });
    return true;
}

void X11AppLaunches::watch(pid_t pid, std::string bundleIdentifier, Applications::LaunchCompletion completion) {
    const auto deadline = std::chrono::steady_clock::now() + patience_;
    bool reaped = false;
    while (true) {
        if (auto app = finder_(bundleIdentifier)) {
            completion(Applications::LaunchOutcome{std::move(app), {}});
            return;
        }
        if (!reaped) {
            if (const std::optional<int> status = spawner_.tryReap(pid)) {
                reaped = true;
                if (*status != 0) {
                    completion(Applications::LaunchOutcome{
                        std::nullopt, bundleIdentifier + " ended with status " + std::to_string(*status)});
                    return;
                }
            }
        }
        std::unique_lock lock(mutex_);
        if (stopping_) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            completion(Applications::LaunchOutcome{});
            return;
        }
        stopped_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; });
    }
    completion(Applications::LaunchOutcome{std::nullopt, "the launch watch was stopped"});
}

}  // namespace quorvale
