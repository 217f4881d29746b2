// The launch steps of a restore: launchMissingApps, prepareRunningAppWindows and awaitLaunchesAndOpenWindows.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "logging/logging_service.h"
#include "platform/applications.h"
#include "platform/geometry.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "restore/app_launcher.h"
#include "restore/finder_windows.h"
#include "restore/new_window_opener.h"
#include "restore/restoration_context.h"
#include "restore/restore_steps.h"
#include "restore/window_probes.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

// Sorts the workspace's applications into running, to launch and not installed, asks for the
// missing launches, and opens further windows where an application shows fewer than the workspace
// holds. launchMissingApps leaves the three id sets in the context; prepareRunningAppWindows then
// tops up the running applications, and awaitLaunchesAndOpenWindows the launched ones once
// launchSpace is empty. Both window steps read expectedWindowCountByBundleID and
// sortedWindowInfos, which prepareWindowPositioning fills after launchMissingApps and before them,
// so that order must hold. Launch completions write launchResults under resultsLock and then leave
// the group.
constexpr double readyTimeout = 5.0;
constexpr double pollInterval = 0.1;
// Handed over for one application at a time, so the waits of several slow applications add up.
constexpr double windowCountTimeout = 5.0;
// A launched application is still starting until it shows the windows the
// workspace holds of it, or its count of windows (at least one) has held
// still this long; it is waited for at most until this long after the
// launches were asked for, which is as long as a launch is watched for its
// application to show up at all.
constexpr double startedQuietSeconds = 3.0;
constexpr double launchedWindowsLimitSeconds = 15.0;

std::string seconds(Duration d) { return formatFixed(toSeconds(d), 3); }

// Returns a copy, so the result stays valid when the list is a temporary, as it is in
// awaitLaunchesAndOpenWindows. If two processes share a bundle id, the first in the list is the
// one counted and given windows.
std::optional<RunningApplication> firstRunning(const std::vector<RunningApplication>& apps,
                                               const std::string& bundleIdentifier) {
    for (const RunningApplication& app : apps) {
        if (app.bundleIdentifier == bundleIdentifier) return app;
    }
    return std::nullopt;
}

// The new-window menu item saved with the application's window of index 0.
std::pair<std::optional<std::string>, std::optional<std::string>> savedMenuItem(
    const std::vector<WindowInfo>& sortedWindowInfos, const std::string& bundleIdentifier) {
    // The callers pass the list sorted back to front, so of several windows with index 0 the one
    // furthest back wins. With no match both values come back empty.
    for (const WindowInfo& window : sortedWindowInfos) {
        if (window.appBundleIdentifier == bundleIdentifier && window.windowIndex == 0) {
            return {window.newWindowMenuName, window.newWindowItemTitle};
        }
    }
    return {};
}

// Zero means that no window of the application was counted. The lookup adds no entry, which
// matters because prepareRunningAppWindows takes the mere presence of an id as a sign that it has
// windows to place.
int expectedCount(const RestorationContext& context, const std::string& bundleIdentifier) {
    const auto found = context.expectedWindowCountByBundleID.find(bundleIdentifier);
    return found == context.expectedWindowCountByBundleID.end() ? 0 : static_cast<int>(found->second);
}

}  // namespace

// Ids are gathered in sets, so an application with three saved windows is launched once. Launches
// are merely asked for here; their outcome is collected in awaitLaunchesAndOpenWindows, and the
// steps between run while applications are still coming up.
void BasicRestoreSteps::launchMissingApps(RestorationContext& context) {
    if (!launch_) return;
    const LaunchCollaborators& parts = *launch_;
    Scheduler& scheduler = parts.scheduler;

    MonoTime started = scheduler.now();
    std::set<std::string> running;
    std::set<std::string> toLaunch;
    std::set<std::string> notInstalled;
    for (const WindowInfo& window : context.workspace.windowInfos) {
        if (!window.appBundleIdentifier) continue;
        const std::string& id = *window.appBundleIdentifier;
        if (parts.ownBundleID && *parts.ownBundleID == id) continue;
        if (parts.launcher.isAppRunning(id)) {
            running.insert(id);
        } else if (parts.launcher.isInstalled(id)) {
            toLaunch.insert(id);
        } else {
            // prepareWindowPositioning reports these ids as skipped; no launch is asked for them.
            notInstalled.insert(id);
        }
    }
    logInfo("\u23F1 mark D (isAppRunning loop): " + seconds(scheduler.now() - started) + "s");

    context.restorationLog += "\n\nPHASE 1: APP LAUNCHING";
    context.restorationLog += "\n- Apps already running: " + std::to_string(running.size());
    context.restorationLog += "\n- Apps to launch: " + std::to_string(toLaunch.size());

    started = scheduler.now();
    // Must be taken before the first launch is asked for: the steps for running applications look
    // up their processes in this list as the state before the restore launched anything.
    const std::vector<RunningApplication> snapshot = parts.applications.runningApplications();
    logInfo("\u23F1 mark E (runningApplications snapshot): " + seconds(scheduler.now() - started) + "s");

    if (toLaunch.empty()) {
        context.restorationLog += "\n- No applications needed launching";
    } else if (context.workspace.skipLaunchMissingApps.value_or(false)) {
        // The ids still go into appsToLaunch below. If such an application is running by phase 1.5
        // after all, its missing windows are opened there.
        context.restorationLog += "\n- Skipped launching " + std::to_string(toLaunch.size()) +
                                  " missing app(s) (per-workspace setting)";
    } else {
        std::string names;
        for (const std::string& id : toLaunch) names += (names.empty() ? "" : ", ") + id;
        context.restorationLog += "\n- Apps to launch: " + names;
        // One moment for the whole batch: the limit in waitWhileLaunchedAppsStart counts from here
        // and not from each single request.
        context.launchesAskedAt = scheduler.now();
        for (const std::string& id : toLaunch) {
            // Entered before the request, because a completion that ran early would otherwise
            // leave a group it had not yet entered.
            context.launchSpace->enter();
            const MonoTime requested = scheduler.now();
            // The context outlives every completion: awaitLaunchesAndOpenWindows waits for them all.
            RestorationContext* shared = &context;
            parts.launcher.launchApp(id, [shared, id](bool launched, std::optional<RunningApplication>) {
                {
                    // The result has to be stored before leave(), since the end of the wait on
                    // launchSpace is what tells the reader that the results are complete. The
                    // inner scope frees the lock first, so the woken waiter does not run into it.
                    MutexGuard guard(*shared->resultsLock);
                    shared->launchResults[id] = launched;
                }
                shared->launchSpace->leave();
            });
            logInfo("\u23F1 mark F (launchApp " + id + "): " + seconds(scheduler.now() - requested) + "s");
        }
    }

    // The sets are moved at the very end because the launch loop and the log lines above still
    // read them. The snapshot is stored twice: runningAppsBeforeLaunch keeps the earlier state,
    // while awaitLaunchesAndOpenWindows replaces runningApps after the launches.
    context.appsToLaunch = std::move(toLaunch);
    context.alreadyRunningBundleIDs = std::move(running);
    context.notInstalledBundleIDs = std::move(notInstalled);
    context.runningAppsBeforeLaunch = snapshot;
    context.runningApps = snapshot;
}

// Compares the windows each running application shows with the number the workspace holds and
// opens the difference. It works through the applications one after another on the calling task,
// so a slow one delays those behind it.
void BasicRestoreSteps::prepareRunningAppWindows(RestorationContext& context) {
    mark(context, "phase2a start (already-running: " + std::to_string(context.alreadyRunningBundleIDs.size()) +
                      ", to-launch: " + std::to_string(context.appsToLaunch.size()) + ")");
    if (!launch_) return;
    const LaunchCollaborators& parts = *launch_;

    for (const std::string& id : context.alreadyRunningBundleIDs) {
        // An id without an entry has no window to place, for instance because its displays are
        // skipped. Passing over it also keeps Finder from reaching the closing branch with an
        // expected count of 0, which would ask for its windows to be closed.
        if (context.expectedWindowCountByBundleID.count(id) == 0) continue;
        const int expected = expectedCount(context, id);
        const std::optional<RunningApplication> app = firstRunning(context.runningAppsBeforeLaunch, id);
        // The application can have quit between the check in launchMissingApps and the snapshot.
        if (!app) continue;

        int current = 0;
        const bool isFinder = id == FinderWindows::bundleIdentifier;
        if (isFinder) {
            const AXElement element = parts.accessibility.applicationElement(app->pid);
            current = static_cast<int>(parts.finder.realFinderWindows(element).size());
            // A matching count spares the user Finder coming to the front and the pause that goes
            // with it.
            if (current == expected) {
                logInfo("\U0001F5C2 [Finder] pre-check: real=" + std::to_string(current) +
                        " expected=" + std::to_string(expected) + " (no activation needed)");
            } else {
                parts.finder.activateFinder();
                parts.scheduler.sleepFor(fromSeconds(0.35));
                // Counted again after the activation and the pause; this second count alone
                // decides whether windows are closed or opened.
                std::vector<AXElement> real = parts.finder.realFinderWindows(element);
                current = static_cast<int>(real.size());
                logInfo("\U0001F5C2 [Finder] pre-check: real=" + std::to_string(current) +
                        " expected=" + std::to_string(expected));
                if (expected < current) {
                    // With 2 expected and 5 real windows the excess is to be closed, and current
                    // becomes 2 so that nothing is opened below. This also applies when one window
                    // is expected. Other applications with too many windows keep them.
                    parts.finder.closeExcessFinderWindows(expected, std::move(real));
                    current = expected;
                }
            }
        } else {
            current = static_cast<int>(parts.probes.findAllWindowElements(app->pid, id).size());
        }

        // One saved window never makes this step open another.
        if (expected < 2) continue;
        // With 3 expected and 1 present this gives 2. With 4 present it gives -1, and the
        // application is left as it is.
        const int toOpen = expected - current;
        if (toOpen <= 0) continue;
        logInfo("\U0001FA9F opening " + std::to_string(toOpen) + " additional window(s) for already-running " + id +
                " (have " + std::to_string(current) + ", need " + std::to_string(expected) + ")");
        auto [menuName, itemTitle] = savedMenuItem(context.sortedWindowInfos, id);
        parts.opener.openAdditionalWindows(app->pid, id, toOpen, std::move(menuName), std::move(itemTitle));
        // The windows found are not looked at: if the time runs out, the loop goes on to the next
        // application with what is there.
        parts.probes.waitForRealWindowCount(id, expected, windowCountTimeout, pollInterval);
        // Records that opening was asked for, whether or not the windows appeared in time.
        if (isFinder) context.finderNewWindowsOpened = true;
    }
}

// Collects the launch results, lets the launched applications settle and then opens what they
// still lack. The wait on the group has no limit of its own here, so the step lasts until each
// launch has reported back.
void BasicRestoreSteps::awaitLaunchesAndOpenWindows(RestorationContext& context) {
    mark(context, "waiting on launchSpace (phase1 launches)");
    context.launchSpace->wait();
    mark(context, "launchSpace done");
    if (!launch_) return;
    const LaunchCollaborators& parts = *launch_;

    std::map<std::string, bool> results;
    {
        MutexGuard guard(*context.resultsLock);
        // Copied so that the lock is not held during the slow polling that follows.
        results = context.launchResults;
    }
    // Empty when no launch was asked for; the readiness wait and the result lines then drop out.
    if (!results.empty()) {
        std::vector<std::string> ids;
        for (const auto& [id, launched] : results) ids.push_back(id);
        parts.probes.waitForAppsReady(ids, readyTimeout, pollInterval);
        mark(context, "waitForAppsReady done (" + std::to_string(results.size()) + " apps)");
        context.restorationLog += "\n- Launch results:";
        for (const auto& [id, launched] : results) {
            context.restorationLog += "\n  \u2022 " + id + ": " + (launched ? "Success" : "Failed");
        }
    }
    context.restorationLog += "\n- Phase 1 Complete";

    if (!context.appsToLaunch.empty()) {
        mark(context, "phase 1.5 start");
        context.restorationLog += "\n\nPHASE 1.5: OPEN ADDITIONAL WINDOWS";
        // Has to come before the counting. An application due 3 windows that shows 1 so far would
        // otherwise be given 2 more and could end up with 5 once its own have appeared.
        waitWhileLaunchedAppsStart(context);
        for (const std::string& id : context.appsToLaunch) {
            const int expected = expectedCount(context, id);
            if (expected < 2) continue;
            // Asks for a fresh list, because an application launched by this restore is missing
            // from the snapshot taken earlier. One that failed to start, or has quit again, is
            // passed over.
            const std::optional<RunningApplication> app = firstRunning(parts.applications.runningApplications(), id);
            if (!app) continue;
            const int have = static_cast<int>(parts.probes.findAllWindowElements(app->pid, id).size());
            const int toOpen = expected - have;
            if (toOpen <= 0) {
                context.restorationLog +=
                    "\n- " + id + ": already has " + std::to_string(have) + " window(s), none needed";
                continue;
            }
            logInfo("\U0001FA9F opening " + std::to_string(toOpen) + " additional window(s) for " + id + " (have " +
                    std::to_string(have) + ", need " + std::to_string(expected) + ")");
            context.restorationLog += "\n- " + id + ": opening " + std::to_string(toOpen) + " additional window(s)";
            auto [menuName, itemTitle] = savedMenuItem(context.sortedWindowInfos, id);
            parts.opener.openAdditionalWindows(app->pid, id, toOpen, std::move(menuName), std::move(itemTitle));
            // The number goes into the report only, and can be below the expected one when the
            // time runs out.
            const std::size_t got =
                parts.probes.waitForRealWindowCount(id, expected, windowCountTimeout, pollInterval).size();
            context.restorationLog += " \u2192 got " + std::to_string(got) + " window(s)";
        }
        mark(context, "phase 1.5 done");
    }
    // Gives the following steps a list that includes the launched processes.
    context.runningApps = parts.applications.runningApplications();
}

// Polls the watched applications together, so the wait is as long as the slowest needs and not the
// sum. It reads launch_ unchecked; the caller must have made sure that it is set.
void BasicRestoreSteps::waitWhileLaunchedAppsStart(RestorationContext& context) {
    const LaunchCollaborators& parts = *launch_;
    Scheduler& scheduler = parts.scheduler;
    // The running applications that may get windows by key, each with its
    // count of windows and since when it has held.
    struct Starting {
        int expected = 0;
        // No real count equals -1, so the first look always registers as a change and sets since.
        int windows = -1;
        MonoTime since{};
    };
    std::map<std::string, Starting> watched;
    for (const std::string& id : context.appsToLaunch) {
        const int expected = expectedCount(context, id);
        // Phase 1.5 opens nothing for an application with fewer than two expected windows, so
        // waiting for one would gain nothing.
        if (expected >= 2) watched[id].expected = expected;
    }
    if (watched.empty()) return;
    // Time already spent on launching and on waitForAppsReady counts too: if that took 6 seconds,
    // 9 of the 15 are left.
    const MonoTime limit = context.launchesAskedAt + fromSeconds(launchedWindowsLimitSeconds);
    while (true) {
        const MonoTime now = scheduler.now();
        const std::vector<RunningApplication> running = parts.applications.runningApplications();
        std::vector<std::string> starting;
        for (auto& [id, app] : watched) {
            const std::optional<RunningApplication> process = firstRunning(running, id);
            // One that is not running has nothing to wait for; phase 1.5 leaves it alone.
            if (!process) continue;
            const int windows = static_cast<int>(parts.probes.findAllWindowElements(process->pid, id).size());
            // A falling count restarts the quiet time just as a rising one does.
            if (windows != app.windows) {
                app.windows = windows;
                app.since = now;
            }
            // With 3 expected, an application that has shown 1 window since second 4 counts as
            // started at second 7, and one that shows 3 at once. With no window at all the quiet
            // time never applies, and the limit ends the wait.
            const bool started =
                windows >= app.expected || (windows > 0 && now - app.since >= fromSeconds(startedQuietSeconds));
            if (!started) starting.push_back(id);
        }
        if (starting.empty()) return;
        // Tested after the look at the applications, so even with the limit already past each gets
        // one check before the wait ends.
        if (now >= limit) {
            logInfo("\U0001FA9F still starting at the launch limit: " + text::joined(starting, ", "));
            return;
        }
        scheduler.sleepFor(fromSeconds(pollInterval));
    }
}

}  // namespace quorvale
