// A restore's start: the report's header, the display check, and closing other applications or unhiding the workspace's own.
#include "restore/restore_start.h"

#include <algorithm>

#include "displays/display_arrangement_stability_service.h"
#include "displays/display_change_monitor_service.h"
#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "platform/applications.h"
#include "platform/scheduler.h"
#include "platform/geometry.h"
#include "restore/restoration_context.h"
#include "restore/restore_steps.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Opens a restore: resets the report, reads the current displays, compares them with the saved
// arrangement if there is one, then closes the applications outside the workspace or unhides its
// own. The comparison feeds the report, the log and a toast but does not stop the restore.
// useDesktop and useDisplayServices supply the services beforehand; where one is absent, a
// fallback is used or that part is left out. The stacking step builds its own keep set from the
// same id helpers.
constexpr double kCloseWaitSeconds = 2.0;
constexpr double kClosePollSeconds = 0.1;

std::string quotedSet(const std::set<std::string>& ids) {
    std::string text = "[";
    for (const std::string& id : ids) {
        // Text longer than the opening bracket means an id is already there, so commas fall only
        // between ids: a and b give ["a", "b"], an empty set gives [].
        if (text.size() > 1) text += ", ";
        text += "\"" + id + "\"";
    }
    return text + "]";
}

}  // namespace

const std::vector<std::string>& linuxDesktopComponents() {
    // Ids are compared exactly, so a component that can appear under two ids needs both entries,
    // as with plasmashell and org.kde.plasmashell.
    static const std::vector<std::string> ids = {
        // Desktops, panels and settings of the common Linux desktops.
        "xfdesktop", "xfce4-panel", "xfce4-settings-manager", "org.gnome.Shell", "org.gnome.Settings", "gnome-panel",
        "plasmashell", "org.kde.plasmashell", "systemsettings", "org.kde.systemsettings", "lxpanel", "lxqt-panel",
        "pcmanfm-desktop", "tint2", "polybar",
        // Notification daemons and system trays.
        "xfce4-notifyd", "dunst", "notification-daemon", "trayer", "stalonetray",
        // This program, also when its own id was not handed in.
        "quorvale",
    };
    return ids;
}

// Unlike componentsNeverHidden, this list contains the file manager: it may be hidden during a
// restore but is not asked to quit.
const std::vector<std::string>& componentsNeverClosed() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> all = {
            "com.apple.finder",        "com.apple.systempreferences",    "com.apple.systemuiserver",
            "com.apple.dock",          "com.apple.notificationcenterui", "com.apple.controlcenter",
        };
        all.insert(all.end(), linuxDesktopComponents().begin(), linuxDesktopComponents().end());
        return all;
    }();
    return ids;
}

// Several windows of one application give one id, and windows without an id add nothing. The
// program's own id is included so that closing and hiding both spare it.
std::set<std::string> workspaceBundleIDs(const Workspace& workspace, const std::optional<std::string>& ownBundleID) {
    std::set<std::string> ids;
    for (const WindowInfo& window : workspace.windowInfos) {
        if (window.appBundleIdentifier) ids.insert(*window.appBundleIdentifier);
    }
    if (ownBundleID) ids.insert(*ownBundleID);
    return ids;
}

bool mainDisplayChanged(const DisplayArrangementInfo& saved, const DisplayArrangementInfo& current) {
    const auto& before = saved.mainDisplayFingerprint;
    const auto& now = current.mainDisplayFingerprint;
    // Has to come before the next test, which would otherwise report a change when neither side
    // knows its main display.
    if (!before && !now) return false;
    if (!before || !now) return true;
    return before->stableIdentifier() != now->stableIdentifier();
}

void closeNonWorkspaceApps(const Workspace& workspace, const std::optional<std::string>& ownBundleID,
                           Applications& applications, Scheduler& scheduler, LoggingService& logger) {
    const auto info = [&](const std::string& m) { logger.info(m, WorkspaceService::serviceName); };
    info("Closing non-workspace windows...");
    // The applications to close are chosen from this one list, so one that starts afterwards is
    // not asked to quit.
    const std::vector<RunningApplication> running = applications.runningApplications();

    std::set<std::string> keep = workspaceBundleIDs(workspace, ownBundleID);
    keep.insert(componentsNeverClosed().begin(), componentsNeverClosed().end());
    logger.debug("Apps to keep: " + quotedSet(keep), WorkspaceService::serviceName);

    std::set<std::string> closed;
    for (const RunningApplication& app : running) {
        if (app.bundleIdentifier.empty() || keep.count(app.bundleIdentifier) != 0) continue;
        // Tray agents and background processes have no windows of their own to close.
        if (app.activationPolicy != ActivationPolicy::regular) continue;
        info("Closing app: " + app.bundleIdentifier);
        // No answer is looked at here; whether the application really quit shows only in the
        // polling below.
        applications.terminate(app.pid);
        // Remembered by id and not by pid, so the wait also goes on while another process with the
        // same id is running, for example after a relaunch.
        closed.insert(app.bundleIdentifier);
    }
    // Nothing was asked to quit, so there is nothing to wait for.
    if (closed.empty()) return;

    // An application may ask the user first or refuse; the restore does not
    // wait for it longer than this and never forces it.
    const MonoTime deadline = scheduler.now() + fromSeconds(kCloseWaitSeconds);
    // Looks first and sleeps afterwards, so applications that are already gone cost no pause. With
    // quick looks there are about 20 rounds, 2.0 s divided by 0.1 s. Reaching the deadline is no
    // error: the function simply returns and the restore goes on.
    while (scheduler.now() < deadline) {
        const std::vector<RunningApplication> now = applications.runningApplications();
        const bool anyLeft = std::any_of(now.begin(), now.end(), [&](const RunningApplication& app) {
            return closed.count(app.bundleIdentifier) != 0;
        });
        if (!anyLeft) return;
        scheduler.sleepFor(fromSeconds(kClosePollSeconds));
    }
}

void unhideWorkspaceApps(const Workspace& workspace, const std::optional<std::string>& ownBundleID,
                         Applications& applications, LoggingService& logger) {
    logger.info("Unhiding workspace apps...", WorkspaceService::serviceName);
    const std::set<std::string> ids = workspaceBundleIDs(workspace, ownBundleID);
    for (const RunningApplication& app : applications.runningApplications()) {
        // The activation policy plays no part here: any hidden application with a matching id is
        // unhidden, the program's own included.
        if (app.bundleIdentifier.empty() || ids.count(app.bundleIdentifier) == 0 || !app.isHidden) continue;
        logger.info("Unhiding app: " + app.bundleIdentifier, WorkspaceService::serviceName);
        applications.unhide(app.pid);
    }
}

// --- the step ------------------------------------------------------------------------

void BasicRestoreSteps::useDesktop(Applications& applications, Accessibility& accessibility, Scheduler& scheduler) {
    // Only addresses are stored, so the three objects must outlive their use by these steps. The
    // steps test the pointers before using them, which lets a restore run without a desktop.
    applications_ = &applications;
    accessibility_ = &accessibility;
    scheduler_ = &scheduler;
}

void BasicRestoreSteps::useDisplayServices(DisplayChangeMonitorService* monitor,
                                           DisplayArrangementStabilityService* stability) {
    // Either pointer may be null. Without a monitor the arrangement is captured through the layout
    // manager; without a stability service displayStability() creates one of its own.
    displayMonitor_ = monitor;
    displayStability_ = stability;
}

// A service that was handed in comes first. Otherwise one is created on the first call and kept
// for later ones, which needs the scheduler from useDesktop; without that the answer is null, so
// callers have to check it.
DisplayArrangementStabilityService* BasicRestoreSteps::displayStability() {
    if (displayStability_) return displayStability_;
    if (!ownDisplayStability_ && scheduler_) {
        ownDisplayStability_ = std::make_shared<DisplayArrangementStabilityService>(*scheduler_, logger_);
    }
    return ownDisplayStability_.get();
}

void BasicRestoreSteps::beginRestorationAndAnalyzeDisplays(RestorationContext& context) {
    const Workspace& workspace = context.workspace;
    host_.updateRestorationStatus("Launching apps\u2026");
    // Every restore's report starts afresh.
    context.restorationLog = "WORKSPACE RESTORATION:\n\nWORKSPACE INFO:\n- Name: " + workspace.name +
                             "\n- Windows: " + std::to_string(workspace.windowInfos.size()) +
                             "\n- Has Shortcut: " + (workspace.shortcutKeyCode ? "true" : "false");

    // `since` is an earlier reading of secondsSinceStart(), so `began` must be read anew before
    // each block. A block that began at 0.400 s and ends at 0.650 s is logged as 0.250s.
    const auto blockMark = [&](const std::string& name, double since) {
        logInfo("\u23F1 mark " + name + ": " + formatFixed(context.secondsSinceStart() - since, 3) + "s");
    };

    double began = context.secondsSinceStart();
    std::optional<DisplayArrangementInfo> monitored;
    if (displayMonitor_) monitored = displayMonitor_->currentArrangement();
    // The monitor's arrangement is preferred; a new capture is made only when there is no monitor
    // or it has nothing to give.
    const DisplayArrangementInfo current =
        monitored ? std::move(*monitored) : layoutManager_.captureCurrentDisplayArrangement();
    // Copied, not moved, because the comparison and the report below still read `current`.
    context.currentArrangement = current;
    blockMark("A (getCurrentArrangement)", began);

    if (!workspace.displayArrangement) {
        context.restorationLog += "\nDISPLAY ARRANGEMENT:\n- No saved display arrangement information\n- Current displays: " +
                                  std::to_string(current.displayFingerprints.size());
    } else {
        const DisplayArrangementInfo& saved = *workspace.displayArrangement;
        began = context.secondsSinceStart();
        // Keeps its default values when no stability service can be had, and the report then shows
        // those defaults as change type and confidence.
        DisplayChangeAnalysis analysis;
        if (DisplayArrangementStabilityService* stability = displayStability()) {
            analysis = stability->analyzeDisplayChange(saved, current);
        }
        blockMark("B (isGenuineDisplayChange)", began);
        began = context.secondsSinceStart();
        // Without a monitor this is false, which then means not checked and not that the displays
        // are unchanged.
        const bool critical = displayMonitor_ && displayMonitor_->hasCriticalChanges(saved);
        blockMark("C (hasCriticalChanges)", began);

        // Confidence is multiplied by 100 and shown with one decimal, so 0.85 reads 85.0%.
        context.restorationLog += "\nDISPLAY ARRANGEMENT:\n- Saved displays: " +
                                  std::to_string(saved.displayFingerprints.size()) + "\n- Current displays: " +
                                  std::to_string(current.displayFingerprints.size()) + "\n- Main display changed: " +
                                  (mainDisplayChanged(saved, current) ? "true" : "false") + "\n- Change type: " +
                                  rawValue(analysis.changeType) + "\n- Confidence: " +
                                  formatFixed(static_cast<double>(analysis.confidence) * 100.0, 1) +
                                  "%\n- Critical change detected: " + (critical ? "true" : "false");

        // This verdict comes from the analysis, while the "Main display changed" line above comes
        // from comparing identifiers, so the two can differ in one report.
        if (analysis.changeType == DisplayChangeType::mainDisplayChanged) {
            // The windows still go where they can; the user hears why they may look off.
            context.restorationLog += "\n    - Main display changed: YES \u2014 attempting best-effort restore";
            logger_.warning("Main display changed \u2014 attempting best-effort restore for '" + workspace.name + "'",
                            WorkspaceService::serviceName);
            host_.showInfoToast(workspace.name + " restored \u2014 display changed", 3.0);
        }
    }

    began = context.secondsSinceStart();
    // A workspace without this setting counts as not closing. The choice is kept in the context
    // because hideOthersIfNotClosing reads it later: after closing it does nothing, otherwise it
    // hides the others.
    context.shouldCloseNonWorkspaceWindows = workspace.closeNonWorkspaceWindows.value_or(false);
    const std::optional<std::string> own = host_.ownBundleID();
    if (context.shouldCloseNonWorkspaceWindows) {
        // Can hold the restore for about 2 s, and that wait is part of the C2 mark below.
        if (applications_ && scheduler_) closeNonWorkspaceApps(workspace, own, *applications_, *scheduler_, logger_);
        context.restorationLog += "\n- Closed non-workspace windows: Yes (per-workspace setting)";
    } else {
        if (applications_) unhideWorkspaceApps(workspace, own, *applications_, logger_);
        context.restorationLog +=
            "\n- Closed non-workspace windows: No (apps outside the workspace are hidden once its windows are placed)";
    }
    blockMark("C2 (non-workspace windows block)", began);
}

}  // namespace quorvale
