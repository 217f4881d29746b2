// The stacking steps of a restore: awaitPositioningAndRaise, hideOthersIfNotClosing and activateIntendedFrontmost.
#include "restore/restore_stacking.h"

#include <algorithm>

#include "logging/logging_service.h"
#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/geometry.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "restore/restoration_context.h"
#include "restore/restore_start.h"
#include "restore/restore_steps.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Lets the window server settle each raise before the next one comes.
constexpr double kRaisePauseSeconds = 0.1;
// Set on the application's element, not on a window's, to bring the application as a whole
// forward.
constexpr const char* kFrontmostAttribute = "AXFrontmost";

const char* flag(bool value) { return value ? "true" : "false"; }

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& componentsNeverHidden() {
    static const std::vector<std::string> ids = [] {
        // The file manager is not among them: its windows are hidden like any others.
        std::vector<std::string> all = {
            "com.apple.systempreferences", "com.apple.systemuiserver", "com.apple.dock",
            "com.apple.notificationcenterui", "com.apple.controlcenter",
        };
        // Closing appends the same Linux list, so an id added there is spared by both closing and
        // hiding.
        all.insert(all.end(), linuxDesktopComponents().begin(), linuxDesktopComponents().end());
        return all;
    }();
    return ids;
}

// Works by exclusion and by application, not by window: whatever is regular and not in the keep
// set is asked to hide. One saved window is therefore enough to keep every window of its
// application out of this.
void hideNonWorkspaceWindows(const Workspace& workspace, const std::optional<std::string>& ownBundleID,
                             Applications& applications, LoggingService& logger) {
    const auto info = [&](const std::string& m) { logger.info(m, WorkspaceService::serviceName); };
    info("\U0001F648 hideNonWorkspaceWindows \u2014 start");
    std::set<std::string> keep = workspaceBundleIDs(workspace, ownBundleID);
    keep.insert(componentsNeverHidden().begin(), componentsNeverHidden().end());

    std::vector<std::string> kept;
    for (const RunningApplication& app : applications.runningApplications()) {
        // Without an id an application cannot be matched against the keep set, so it is left as it
        // is.
        if (app.bundleIdentifier.empty()) continue;
        if (keep.count(app.bundleIdentifier) != 0) {
            kept.push_back(app.bundleIdentifier);
            continue;
        }
        // Tested after the keep set, so a spared application of another policy still appears in
        // the kept line, while the remaining non-regular ones are passed over without a log entry.
        if (app.activationPolicy != ActivationPolicy::regular) continue;
        const bool wasHidden = app.isHidden;
        const bool answered = applications.hide(app.pid);
        // Starts from the earlier state, which is what gets logged if the application has ended
        // before the second look.
        bool hiddenAfter = wasHidden;
        // The list is asked for again because hiding may have changed the state since `app` was
        // read. The match is by pid, as several processes can share one bundle id.
        for (const RunningApplication& now : applications.runningApplications()) {
            if (now.pid == app.pid) hiddenAfter = now.isHidden;
        }
        info("\U0001F648 " + app.bundleIdentifier + ": wasHidden=" + flag(wasHidden) + " hide()=" + flag(answered) +
             " isHiddenAfter=" + flag(hiddenAfter));
    }
    std::sort(kept.begin(), kept.end());
    info("\U0001F648 kept (" + std::to_string(kept.size()) + "): " + text::joined(kept, ", "));
}

// One pass that keeps the best window so far. With A at z 0 skipped, B at z 1 and C at z 1, A is
// passed over, B is chosen and C does not replace it, so the answer is B's application.
std::optional<std::string> intendedFrontmost(const std::vector<WindowInfo>& windows,
                                             const std::set<std::string>& skippedBundleIDs) {
    const WindowInfo* chosen = nullptr;
    for (const WindowInfo& window : windows) {
        // A window without an application id still competes, unless the skipped set holds the
        // empty id. If it wins, the answer is none and not the next window's application.
        if (skippedBundleIDs.count(window.appBundleIdentifier.value_or("")) != 0) continue;
        // Strictly smaller: among equal places the one listed first stays.
        if (!chosen || window.zOrder < chosen->zOrder) chosen = &window;
    }
    if (!chosen) return std::nullopt;
    return chosen->appBundleIdentifier;
}

// --- the steps ------------------------------------------------------------------------

void BasicRestoreSteps::awaitPositioningAndRaise(RestorationContext& context) {
    mark(context, "waiting on positionSpace");
    // The reads of foundWindowElements below take no lock, so they must stay behind this wait.
    context.positionSpace->wait();
    mark(context, "phase2 done (all windows positioned)");
    if (scheduler_) scheduler_->sleepFor(fromSeconds(kRaisePauseSeconds));

    // No task writes these any more: every one has left positionSpace.
    std::vector<std::string> foundKeys;
    for (const auto& [key, element] : context.foundWindowElements) foundKeys.push_back(key);
    logInfo("\U0001FA9F raise plan \u2014 found " + std::to_string(foundKeys.size()) + "/" +
            std::to_string(context.sortedWindowInfos.size()) + ": " + text::joined(foundKeys, ", "));

    // Raising needs all three services. Without them it is left out as a whole, but the
    // positioning results below still go into the report.
    if (applications_ && accessibility_ && scheduler_) {
        // Taken once for the whole loop, so an application that starts while windows are being
        // raised is not found here.
        const std::vector<RunningApplication> running = applications_->runningApplications();
        // Back-most first, so that the front-most saved window ends in front.
        for (const WindowInfo& window : context.sortedWindowInfos) {
            if (!window.appBundleIdentifier) continue;
            const std::string& bundleID = *window.appBundleIdentifier;
            const std::string where = bundleID + " [window " + std::to_string(window.windowIndex) + "]";
            const auto found = context.foundWindowElements.find(slotKey(bundleID, window.windowIndex));
            // A saved window that was never found is logged and passed over without a pause, and
            // the order of the others stays as it is.
            if (found == context.foundWindowElements.end()) {
                logInfo("\U0001FA9F skip z" + std::to_string(window.zOrder) + ": " + where + " (no element found)");
                continue;
            }
            // The answer is only logged: the application is brought forward below even if this
            // raise failed.
            const AXError raised = accessibility_->performAction(found->second, ax::raiseAction);
            logInfo("\U0001FA9F raise z" + std::to_string(window.zOrder) + ": " + where +
                    " \u2014 AXRaise=" + axErrorText(raised));

            // When several processes run under one id, the first one listed is taken.
            const auto app = std::find_if(running.begin(), running.end(), [&](const RunningApplication& r) {
                return r.bundleIdentifier == bundleID;
            });
            if (app == running.end()) {
                logInfo("\U0001FA9F   no running app found for " + bundleID);
                continue;
            }
            // A raised window stays behind the front application's windows
            // unless its own application comes forward with it.
            const AXError frontmost = accessibility_->setAttributeValue(
                accessibility_->applicationElement(app->pid), kFrontmostAttribute, AXAttributeValue(true));
            // Asked for whatever the attribute call answered, so one of the two ways can still
            // work when the other fails.
            const bool activated = applications_->activate(app->pid);
            logInfo("\U0001FA9F   frontmost attr=" + axErrorText(frontmost) + " activate=" + flag(activated));
            // Comes once for each window whose application was found, on the calling task: ten
            // such windows add about one second to the restore.
            scheduler_->sleepFor(fromSeconds(kRaisePauseSeconds));
        }
    }

    context.restorationLog += "\n- Window positioning results:";
    for (const auto& [key, result] : context.windowResultsSnapshot()) {
        context.restorationLog += "\n  \u2022 " + key + ": " + result;
    }
    context.restorationLog += "\n- Phase 2 Complete";
}

void BasicRestoreSteps::hideOthersIfNotClosing(RestorationContext& context) {
    // Closing them at the start already took them away.
    if (context.shouldCloseNonWorkspaceWindows || !applications_ || !scheduler_) return;
    const std::optional<std::string> own = host_.ownBundleID();
    Applications& applications = *applications_;
    const Workspace& workspace = context.workspace;
    // The lambda borrows locals by reference, so it has to finish before this function returns. A
    // queued call that does not wait would leave those references dangling.
    scheduler_->runOnMainSync(
        [&] { hideNonWorkspaceWindows(workspace, own, applications, logger_); });
}

void BasicRestoreSteps::activateIntendedFrontmost(RestorationContext& context) {
    host_.updateRestorationStatus("Finishing up\u2026");
    context.restorationLog += "\n\nPHASE 3: ACTIVATE FRONTMOST";
    const double phaseStart = context.secondsSinceStart();

    // Takes the workspace's own list, not the sorted one, so equal places are decided by the order
    // in which the windows were saved.
    const std::optional<std::string> target = intendedFrontmost(context.workspace.windowInfos, context.skippedBundleIDs);
    context.restorationLog += "\n- Intended frontmost: " + target.value_or("none");

    const std::optional<std::string> own = host_.ownBundleID();
    // The program itself is not activated even when its window was in front, but its id is still
    // recorded as the target below.
    if (target && target != own && applications_) {
        const std::vector<RunningApplication> running = applications_->runningApplications();
        const auto app = std::find_if(running.begin(), running.end(),
                                      [&](const RunningApplication& r) { return r.bundleIdentifier == *target; });
        // If the target is not running, nothing is activated and no activation line is written;
        // the step still completes.
        if (app != running.end()) {
            const bool activated = applications_->activate(app->pid);
            // Read right after the request, so it tells who is in front at that moment and not how
            // things settle.
            const std::optional<RunningApplication> front = applications_->frontmostApplication();
            // "none" stands both for no frontmost application and for one without an id.
            const std::string frontID = front && !front->bundleIdentifier.empty() ? front->bundleIdentifier : "none";
            logInfo("\U0001F3C1 phase3 activate " + *target + " \u2192 " + (activated ? "ok" : "FAILED") +
                    " | frontmost now: " + frontID);
            // A different frontmost application is only reported: retrying
            // would fight whatever the user has just brought forward.
            context.restorationLog += "\n- Activated: " + *target + " (" + (activated ? "success" : "failed") +
                                      ") | actual frontmost: " + frontID;
        }
    }

    context.restorationLog += "\n- Phase 3 Complete";
    mark(context, "phase3 done (" + formatFixed(context.secondsSinceStart() - phaseStart, 3) + "s)");
    // Recorded even if the activation failed or was left out. finishRestorationTiming copies it
    // into the outcome, so this step has to run before that one.
    context.intendedFrontmostBundleID = target;
}

}  // namespace quorvale
