// Queueing a restore's positioning tasks and running one: find the slot's window, claim it, place it, record it.
#include "restore/positioning_tasks.h"

#include <utility>

#include "logging/logging_service.h"
#include "platform/scheduler.h"
#include "platform/geometry.h"
#include "platform/text.h"
#include "restore/display_migration.h"
#include "restore/restoration_context.h"
#include "restore/window_placement.h"
#include "restore/window_probes.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Restores saved windows one slot at a time. queuePositioning turns each saved window of the
// current phase into a self-contained task and puts it on a queue. position later runs that task:
// it picks a window by content match, by saved index or by relaunching the application, claims it,
// and then has the placer move it. Tasks share the RestorationContext, where locks guard the
// claimed windows, the content assignment of launched applications and the first-Finder-task flag.
// A window is claimed before it is moved, so two slots of one application don't end up on the same
// window.
constexpr const char* finderID = "com.apple.finder";

std::string displayName(const RunningApplication& app) {
    return app.localizedName.empty() ? app.bundleIdentifier : app.localizedName;
}

// The window a saved index names, else the first; none for an empty list. A
// negative index never indexes the list.
std::optional<AXElement> atIndexOrFirst(const std::vector<AXElement>& windows, std::int64_t index) {
    if (windows.empty()) return std::nullopt;
    // With two windows, index 1 gives the second, while 2 and -1 both fall through to the first.
    // The result doesn't tell whether the index matched, so position tests that again before it
    // claims the window.
    if (index >= 0 && static_cast<std::size_t>(index) < windows.size()) return windows[static_cast<std::size_t>(index)];
    return windows.front();
}

}  // namespace

// The relaunch and toast callbacks are not set here, which is why the code tests each before
// calling it.
PositioningTasks::PositioningTasks(Accessibility& accessibility, Applications& applications, Scheduler& scheduler,
                                   const WindowProbes& probes, WindowPlacer& placer, LoggingService& logger)
    : accessibility_(accessibility),
      applications_(applications),
      scheduler_(scheduler),
      probes_(probes),
      placer_(placer),
      logger_(logger),
      assigner_(accessibility, logger) {}

std::set<pid_t> PositioningTasks::runningPids() const {
    std::set<pid_t> pids;
    for (const RunningApplication& app : applications_.runningApplications()) pids.insert(app.pid);
    return pids;
}

// Takes the first entry with this bundle ID whose process is also in the given set, so a listed
// application that has since quit is passed over. Gives nothing when no entry meets both
// conditions.
std::optional<pid_t> PositioningTasks::runningPid(const std::vector<RunningApplication>& apps,
                                                  const std::string& bundleID, const std::set<pid_t>& running) {
    for (const RunningApplication& app : apps) {
        if (app.bundleIdentifier == bundleID && running.contains(app.pid)) return app.pid;
    }
    return std::nullopt;
}

// Reads the list once, without the retry that liveWindows makes, so an application that is slow to
// show its windows can come back empty.
std::vector<AXElement> PositioningTasks::listWindows(pid_t pid, const std::string& bundleID) const {
    std::vector<AXElement> windows = probes_.findAllWindowElements(pid, bundleID);
    if (bundleID == finderID)
        std::erase_if(windows, [this](const AXElement& w) { return !probes_.isRealFinderWindow(w); });
    return windows;
}

// Without a callback the message is dropped; the log and the recorded results don't depend on it.
void PositioningTasks::toast(std::string message) const {
    if (errorToast_) errorToast_(std::move(message));
}

// Walks the saved windows in sorted order and queues a task for each one that can be placed; the
// rest get a result at once. Tasks hold the context by reference, so it must outlive them all.
void PositioningTasks::queuePositioning(RestorationContext& context, Phase phase) {
    const std::set<std::string>& phaseApps =
        phase == Phase::runningApps ? context.alreadyRunningBundleIDs : context.appsToLaunch;
    // Every task sees these as they were when the walk began.
    Task base;
    base.phase = phase;
    base.finderNewWindowsOpened = context.finderNewWindowsOpened;
    base.expectedCounts = context.expectedWindowCountByBundleID;
    base.displays = context.allDisplays;
    // Each phase fills only what its branch in position reads: a ready-made assignment for running
    // applications, or the deeplinks and saved windows from which one is computed for launched
    // ones.
    if (phase == Phase::runningApps) {
        base.preferred = context.preferredWindowAssignment;
    } else {
        base.deeplinks = context.workspace.appDeeplinks;
        base.sortedWindows = context.sortedWindowInfos;
    }

    // Read afresh because the context's application list may name processes that have ended since.
    const std::set<pid_t> running = runningPids();
    for (const WindowInfo& saved : context.sortedWindowInfos) {
        if (!saved.appBundleIdentifier) continue;
        const std::string& bundleID = *saved.appBundleIdentifier;
        if (bundleID == ownBundleID_ || !phaseApps.contains(bundleID)) continue;

        // The first listed entry supplies the name, the first one still running supplies the
        // process. If pid 10 has quit and pid 20 runs under the same bundle ID, the name comes
        // from 10 and the task goes to 20.
        const RunningApplication* listed = nullptr;
        const RunningApplication* live = nullptr;
        for (const RunningApplication& app : context.runningApps) {
            if (app.bundleIdentifier != bundleID) continue;
            if (!listed) listed = &app;
            if (!live && running.contains(app.pid)) live = &app;
        }
        const std::string name = listed && !listed->localizedName.empty() ? listed->localizedName : bundleID;

        Task task = base;
        task.window = saved;
        // Resolved before the check for a running process, so a slot on a disconnected display is
        // reported as skipped even if its application isn't running. The replacement display goes
        // into the task's copy only; the saved window stays unchanged.
        const ResolvedDisplay display = resolveDisplay(saved.monitorID, context.monitorIDCanonicalizationMap,
                                                       context.missingMonitorIDs, context.displayMigrationMap);
        task.window.monitorID = display.monitorID;
        if (display.kind == ResolvedDisplay::Kind::skipped) {
            context.recordWindowResult(bundleID, "Skipped (display disconnected)");
            context.skippedApps.push_back(name);
            context.skippedBundleIDs.insert(bundleID);
            context.skippedWindowDeeplinkKeys.insert(deeplinkKey(bundleID, saved.windowIndex));
            continue;
        }
        if (display.kind == ResolvedDisplay::Kind::adapted) {
            context.adaptedApps.insert(name);
            task.adapted = true;
        }
        if (!live) {
            context.recordWindowResult(bundleID, "Not running");
            continue;
        }
        task.app = *live;
        // Finder tasks go to a queue of their own, apart from those of other applications, but
        // both kinds join the same group.
        TaskQueue& queue = bundleID == finderID ? *context.finderSerialQueue : *context.positionQueue;
        queue.async(*context.positionSpace, [this, &context, task = std::move(task)] { position(context, task); });
    }
}

// Finder's windows are read directly and filtered, and a failed read counts as no windows. Other
// applications get a second look after 0.3 s if the first finds nothing.
std::vector<AXElement> PositioningTasks::liveWindows(const Task& task) const {
    if (task.app.bundleIdentifier == finderID) {
        AXAttributeValue value;
        std::vector<AXElement> real;
        if (accessibility_.copyAttributeValue(accessibility_.applicationElement(task.app.pid), ax::windows, value) ==
            AXError::success) {
            for (const AXElement& window : value.elements()) {
                if (probes_.isRealFinderWindow(window)) real.push_back(window);
            }
        }
        return real;
    }
    std::vector<AXElement> windows = probes_.findAllWindowElements(task.app.pid, task.app.bundleIdentifier);
    if (windows.empty()) {
        scheduler_.sleepFor(fromSeconds(0.3));
        windows = probes_.findAllWindowElements(task.app.pid, task.app.bundleIdentifier);
    }
    return windows;
}

// Last resort when no window was found. It blocks until the relaunch callback has run, then falls
// back to the first running process with this bundle ID if that gave no window.
std::optional<AXElement> PositioningTasks::afterRelaunch(const Task& task) const {
    const std::string& bundleID = task.app.bundleIdentifier;
    std::optional<AXElement> chosen;
    if (relaunch_) {
        const std::unique_ptr<TaskGroup> opening = scheduler_.makeGroup("relaunch " + bundleID);
        opening->enter();
        // The callback writes to a local by reference, which holds only because wait() keeps this
        // frame alive. leave() must run on success and failure alike, and after the window is
        // stored.
        relaunch_(bundleID, [&](bool opened) {
            if (opened) {
                const auto expected = task.expectedCounts.find(bundleID);
                const int count = expected == task.expectedCounts.end() ? 1 : static_cast<int>(expected->second);
                chosen =
                    atIndexOrFirst(probes_.waitForRealWindowCount(bundleID, count, 3.0, 0.1), task.window.windowIndex);
            }
            opening->leave();
        });
        opening->wait();
    }
    if (chosen) return chosen;
    for (const RunningApplication& app : applications_.runningApplications()) {
        if (app.bundleIdentifier != bundleID) continue;
        return atIndexOrFirst(probes_.findAllWindowElements(app.pid, bundleID), task.window.windowIndex);
    }
    return std::nullopt;
}

void PositioningTasks::position(RestorationContext& context, const Task& task) {
    const MonoTime start = scheduler_.now();
    const std::string& bundleID = task.app.bundleIdentifier;
    const std::string name = displayName(task.app);
    const std::int64_t index = task.window.windowIndex;
    const std::string slot = slotKey(bundleID, index);
    const std::string indexText = std::to_string(index);

    if (bundleID == finderID) {
        for (const RunningApplication& finder : applications_.runningApplications()) {
            if (finder.bundleIdentifier != finderID) continue;
            applications_.activate(finder.pid);
            break;
        }
        bool first = false;
        {
            // Test and set happen under one lock, so exactly one Finder task of this context
            // counts as first.
            MutexGuard guard(*context.finderFirstTaskLock);
            first = !context.finderFirstTaskDone;
            context.finderFirstTaskDone = true;
        }
        // Finder needs longer to settle the first time when it just opened windows.
        scheduler_.sleepFor(fromSeconds(first && task.finderNewWindowsOpened ? 0.3 : 0.1));
    }

    const std::vector<AXElement> windows = liveWindows(task);
    const std::size_t n = windows.size();
    std::optional<AXElement> chosen;
    std::string match;

    if (task.phase == Phase::runningApps) {
        if (const auto found = task.preferred.find(slot); found != task.preferred.end()) chosen = found->second;
    } else if (n > 0) {
        const auto own = deeplinksForApp(task.deeplinks, bundleID);
        // The first task of an application to see windows computes the assignment for all its
        // slots; later ones only look theirs up. The lock is held throughout, so no task reads a
        // half-filled map. A task that finds no windows doesn't mark the application as computed.
        MutexGuard guard(*context.launchedAssignmentLock);
        if (context.launchedAssignmentComputedBundleIDs.insert(bundleID).second) {
            for (auto& [key, window] : assigner_.assignWindowsByContent(bundleID, windows, own, task.sortedWindows)) {
                context.launchedWindowAssignment[key] = window;
            }
        }
        if (const auto found = context.launchedWindowAssignment.find(slot);
            found != context.launchedWindowAssignment.end()) {
            chosen = found->second;
        }
    }
    if (chosen) {
        match = "Found via content-match (slot " + indexText + ")";
    } else if (n > 0) {
        chosen = atIndexOrFirst(windows, index);
        // The index counts from zero, so "window 0/2" is the first of two.
        match = "Found (window " + indexText + "/" + std::to_string(n) + ")";
    } else {
        chosen = afterRelaunch(task);
        if (chosen) match = "Found after re-launch (window " + indexText + ")";
    }

    if (!chosen) {
        context.recordWindowResult(slot, "Window not found");
        logger_.warning("\U0001FA9F " + name + " slot " + indexText + ": window not found",
                        WorkspaceService::serviceName);
        toast(name + " window not found");
        return;
    }

    bool claimed = false;
    {
        // The check and the claim share one lock; otherwise two tasks could both find a window
        // free and take it.
        MutexGuard guard(*context.foundWindowsLock);
        const auto expected = task.expectedCounts.find(bundleID);
        const bool severalExpected = expected != task.expectedCounts.end() && expected->second >= 2;
        // Depends on the wording of the match text above: the content and relaunch texts start
        // differently, so changing them can change who may claim.
        const bool byPosition = match.starts_with("Found (window");
        const bool ownWindow = index >= 0 && static_cast<std::size_t>(index) < n;
        bool takenByOther = false;
        const std::string prefix = bundleID + ":";
        for (const auto& [key, window] : context.foundWindowElements) {
            // A slot's own earlier claim doesn't block it. The colon in the prefix keeps "com.a"
            // from matching keys of "com.ab".
            if (key != slot && key.starts_with(prefix) && window == *chosen) takenByOther = true;
        }
        // With two windows expected and one present, slot 1 falls back to window 0 by position,
        // has no window of its own and is refused, even if slot 0 hasn't claimed yet. With one
        // expected, the fallback stands unless another slot holds the window.
        claimed = !(byPosition && severalExpected && !ownWindow) && !takenByOther;
        if (claimed) context.foundWindowElements[slot] = *chosen;
    }
    if (!claimed) {
        logger_.warning(
            "\U0001FA9F " + name + " slot " + indexText + ": no window left (app has fewer windows than the workspace)",
            WorkspaceService::serviceName);
        context.recordWindowResult(slot, "Window missing (app has fewer windows than the workspace)");
        toast(name + ": window " + std::to_string(index + 1) + " could not be restored");
        return;
    }

    // Runs outside the lock, so other tasks can claim while this window is being moved.
    placer_.applyNormalizedFrame(*chosen, task.window, task.displays);
    // Counted from the start of the task, so it includes the Finder pause, the retry and any
    // relaunch.
    const std::string seconds = formatFixed(toSeconds(scheduler_.now() - start), 3);
    logger_.info("\u23F1 window '" + name + "' [idx " + indexText + "] positioned in " + seconds + "s (" + match + ")",
                 WorkspaceService::serviceName);
    {
        MutexGuard guard(*context.foundWindowsLock);
        context.foundWindowElements[slot] = *chosen;
    }
    // Both endings close the outer bracket, as in "(Found (window 0/2), adapted to replacement
    // display)".
    context.recordWindowResult(
        slot, "Positioned in " + seconds + "s (" + match + (task.adapted ? ", adapted to replacement display)" : ")"));
}

}  // namespace quorvale
