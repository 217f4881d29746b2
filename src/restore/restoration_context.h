// The state one restore's steps share: what they found, decided and placed, with the queues, groups and locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "displays/display_fingerprint.h"
#include "displays/display_info.h"
#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/scheduler.h"
#include "platform/uuid.h"
#include "restore/restore_gate.h"
#include "window/window_info.h"
#include "workspaces/workspace.h"

namespace quorvale {

// The name of one saved window slot: "<bundle id>:<window index>".
std::string slotKey(const std::string& bundleIdentifier, std::int64_t windowIndex);
// The name of one saved window's deeplink: "<bundle id>|<window index>".
std::string deeplinkKey(const std::string& bundleIdentifier, std::int64_t windowIndex);

// The state the steps of one restore share. The driver makes one per restore
// and never reuses it; work a step queues on other tasks (positioning, launch
// completions) holds it too, so it lives until the last of them is done.
//
// Fields are written on the driver's task before any task that reads them is
// queued, except those marked "under <lock>": positioning tasks and launch
// completions update them concurrently, each under its own lock, and no lock
// is ever taken while another is held.
class RestorationContext {
public:
    RestorationContext(Workspace workspace, RestoreClaim claim, Scheduler& scheduler);
    RestorationContext(const RestorationContext&) = delete;
    RestorationContext& operator=(const RestorationContext&) = delete;

    // Seconds since the restore started, for the "⏱ +" marks.
    double secondsSinceStart() const;

    Workspace workspace;
    // The gate admission this restore holds; its finish frees only this.
    RestoreClaim claim;
    MonoTime restorationStart;
    // The restore report; the first step starts it afresh, the last logs it whole.
    std::string restorationLog;
    std::optional<DisplayArrangementInfo> currentArrangement;
    // Whether other applications are terminated at the start
    // (beginRestorationAndAnalyzeDisplays) instead of hidden
    // (hideOthersIfNotClosing).
    bool shouldCloseNonWorkspaceWindows = false;

    // Entered once per launch request, left once for it.
    std::unique_ptr<TaskGroup> launchSpace;
    // When the missing applications were asked to start: how long a
    // launched one may take to show its windows counts from here.
    MonoTime launchesAskedAt{};
    std::set<std::string> appsToLaunch;
    std::set<std::string> alreadyRunningBundleIDs;
    std::set<std::string> notInstalledBundleIDs;
    // Under resultsLock.
    std::map<std::string, bool> launchResults;
    std::vector<RunningApplication> runningAppsBeforeLaunch;
    std::vector<RunningApplication> runningApps;

    std::vector<DisplayInfo> allDisplays;
    std::vector<Uuid> currentDisplayUUIDs;
    std::map<Uuid, Uuid> monitorIDCanonicalizationMap;
    std::set<Uuid> missingMonitorIDs;
    std::map<Uuid, Uuid> displayMigrationMap;
    // The saved windows back to front.
    std::vector<WindowInfo> sortedWindowInfos;
    std::map<std::string, std::int64_t> expectedWindowCountByBundleID;
    // Slot key -> the live window the content assignment chose.
    std::map<std::string, AXElement> preferredWindowAssignment;

    // What the restore left out and what it had to adapt.
    std::vector<std::string> skippedApps;
    std::set<std::string> skippedBundleIDs;
    std::set<std::string> adaptedApps;
    std::set<std::string> skippedWindowDeeplinkKeys;
    // Bundle id or slot key -> one result line. Under resultsLock.
    std::map<std::string, std::string> windowResults;
    std::unique_ptr<Mutex> resultsLock;

    // Entered once per positioning task, left by it.
    std::unique_ptr<TaskGroup> positionSpace;
    std::unique_ptr<TaskQueue> positionQueue;
    // Finder's windows are opened and moved through one application: one at a time.
    std::unique_ptr<TaskQueue> finderSerialQueue;
    bool finderNewWindowsOpened = false;
    // Under finderFirstTaskLock.
    bool finderFirstTaskDone = false;
    std::unique_ptr<Mutex> finderFirstTaskLock;
    // Slot key -> the live window found for it. Under foundWindowsLock.
    std::map<std::string, AXElement> foundWindowElements;
    std::unique_ptr<Mutex> foundWindowsLock;
    // Under launchedAssignmentLock, both.
    std::map<std::string, AXElement> launchedWindowAssignment;
    std::set<std::string> launchedAssignmentComputedBundleIDs;
    std::unique_ptr<Mutex> launchedAssignmentLock;

    std::optional<std::string> intendedFrontmostBundleID;

    // Records one result line under resultsLock.
    void recordWindowResult(const std::string& key, std::string result);
    std::map<std::string, std::string> windowResultsSnapshot() const;

private:
    Scheduler& scheduler_;
};

}  // namespace quorvale
