// The automatic restore: gathering signal bursts, deciding, and waiting for accessibility before the restore.
#include "restore/auto_restore_service.h"

#include <set>
#include <utility>

#include "displays/display_change_monitor_service.h"
#include "logging/logging_service.h"
#include "platform/applications.h"
#include "platform/geometry.h"
#include "platform/notification_names.h"
#include "platform/user_defaults.h"
#include "restore/auto_restore_decision.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

const LoggingService::LogCategory& workspacesCategory() {
    // Built at first use and then shared by the log calls below.
    static const LoggingService::LogCategory category("workspaces");
    return category;
}

}  // namespace

AutoRestoreOnWakeService::AutoRestoreOnWakeService(AutoRestoreServiceParts parts) : parts_(parts) {}

// The observers go before the timers, so no signal can set a new timer after the cancelling. The
// cleared flag stops a timer callback that still gets to run before it touches a member.
AutoRestoreOnWakeService::~AutoRestoreOnWakeService() {
    *alive_ = false;
    observers_.clear();
    quietWork_.cancel();
    maxWaitWork_.cancel();
    for (TimerHandle& poll : readinessPolls_) poll.cancel();
}

// The record holds just an id, so the workspace is looked up in the current list on each call. A
// recorded id that is no longer listed gives nothing, as does a call before `start`.
std::optional<Workspace> AutoRestoreOnWakeService::recordedWorkspace() const {
    if (!workspaceService_) return std::nullopt;
    const auto recorded = workspaceService_->lastRestoredWorkspaceID();
    if (!recorded) return std::nullopt;
    for (const Workspace& workspace : workspaceService_->workspaces.get()) {
        if (workspace.id && *workspace.id == *recorded) return workspace;
    }
    return std::nullopt;
}

std::optional<DisplayChangeType> AutoRestoreOnWakeService::changeTypeForWorkspace(
    const std::optional<Workspace>& workspace) {
    if (!workspace || !workspace->displayArrangement) return std::nullopt;
    return parts_.displayMonitor.changeTypeSince(*workspace->displayArrangement);
}

void AutoRestoreOnWakeService::start(WorkspaceService& workspaceService) {
    if (started_) return;
    started_ = true;
    // Set before the lookup below, which reads it.
    workspaceService_ = &workspaceService;
    const auto workspace = recordedWorkspace();
    trackedWorkspaceID_ = workspace ? workspace->id : std::nullopt;
    // A display already missing now is remembered as such: a later burst that still finds it
    // missing is then no new loss, while its return still restores. Without a change type the
    // comparison is false.
    missingDisplayForWorkspace_ = changeTypeForWorkspace(workspace) == DisplayChangeType::displayRemoved;
    observers_.push_back(parts_.notifications.addObserver(notification_names::systemDidWake,
                                                          [this](const Notification&) { handleDidWake(); }));
    observers_.push_back(parts_.notifications.addObserver(notification_names::displayConfigurationChanged,
                                                          [this](const Notification&) { handleDisplayConfigChanged(); }));
    parts_.logger.info("AutoRestoreOnWakeService started", serviceName, workspacesCategory());
}

void AutoRestoreOnWakeService::handleDidWake() { handleSignal("wake", true); }

void AutoRestoreOnWakeService::handleDisplayConfigChanged() { handleSignal("displayChange", false); }

// Two timers bound a burst. Signals at 0, 0.3 and 0.6 s restart the quiet timer twice and are
// evaluated at 1.0 s; signals every 0.3 s without end are evaluated at 8 s by the other timer.
void AutoRestoreOnWakeService::handleSignal(const std::string& signal, bool wake) {
    parts_.logger.debug([&] { return "🔌 Auto-restore signal received (" + signal + ")"; }, serviceName,
                        workspacesCategory());
    // Kept for the whole burst: a wake that follows a display change still counts, though the
    // logged signal is the first one.
    if (wake) pendingIncludesWake_ = true;
    std::weak_ptr<bool> alive = alive_;
    if (!pendingReason_) {
        // Only the first signal of a burst sets the latest moment, so a
        // display that keeps flickering cannot put the evaluation off forever.
        pendingReason_ = signal;
        maxWaitWork_ = parts_.scheduler.postAfter(fromSeconds(maximumWait), [this, alive] {
            if (const auto live = alive.lock(); live && *live) firePendingSignal("max-wait cap");
        });
    }
    quietWork_.cancel();
    quietWork_ = parts_.scheduler.postAfter(fromSeconds(quietPeriod), [this, alive] {
        if (const auto live = alive.lock(); live && *live) firePendingSignal("quiet");
    });
}

void AutoRestoreOnWakeService::firePendingSignal(const char* itemName) {
    // Either timer can get here; if the other one still runs afterwards, it finds the reason gone
    // and does nothing.
    if (!pendingReason_) return;
    quietWork_.cancel();
    maxWaitWork_.cancel();
    quietWork_ = {};
    maxWaitWork_ = {};
    // Emptied before the evaluation, so a signal raised during it opens a burst of its own.
    const std::string signal = std::exchange(pendingReason_, std::nullopt).value();
    const bool wake = std::exchange(pendingIncludesWake_, false);
    parts_.logger.debug(
        [&] { return std::string("🔌 Auto-restore quiescence settled (") + itemName + "), signal: " + signal; },
        serviceName, workspacesCategory());
    evaluate(signal, wake);
}

void AutoRestoreOnWakeService::evaluate(const std::string& signal, bool wake) {
    if (!workspaceService_) {
        parts_.logger.info("Auto-restore skipped: no WorkspaceService reference", serviceName, workspacesCategory());
        return;
    }
    const auto workspace = recordedWorkspace();
    const std::optional<Uuid> recordedId = workspace ? workspace->id : std::nullopt;
    if (trackedWorkspaceID_ != recordedId) {
        // Another workspace was restored since (or the recorded one is
        // gone): what went missing for the old one says nothing about it.
        trackedWorkspaceID_ = recordedId;
        missingDisplayForWorkspace_ = false;
    }

    AutoRestoreDecisionInput input;
    input.enabled = parts_.defaults.boolValue(enabledKey);
    input.isRestoring = workspaceService_->isRestoring.get();
    input.now = parts_.scheduler.wallNow();
    input.lastFireTime = lastAutoRestoreFireTime_;
    input.cooldown = cooldown;
    input.workspace = workspace;
    input.activeSpaceId = workspaceService_->activeSpaceId.get();
    input.changeType = changeTypeForWorkspace(workspace);
    input.wasMissing = missingDisplayForWorkspace_;
    input.didWake = wake;
    const AutoRestoreDecision decision = decideAutoRestore(input);
    // Stored on a refusal too. Within the cooldown the old value comes back unchanged, so a
    // display lost then is still a new loss for the next burst.
    missingDisplayForWorkspace_ = decision.newMissingDisplay;

    // The decision is already no without a workspace; the second test guards the dereferences
    // below.
    if (!decision.shouldFire || !workspace) {
        parts_.logger.info([&] { return "Auto-restore skipped: " + decision.reason + " (reason: " + signal + ")"; },
                           serviceName, workspacesCategory());
        return;
    }
    // The cooldown counts from the trigger, not from the end of the restore.
    lastAutoRestoreFireTime_ = parts_.scheduler.wallNow();
    parts_.logger.info(
        [&] {
            return "⏱ AUTO-RESTORE trigger '" + workspace->name + "' \u2014 " + decision.reason + " (signal: " +
                   signal + ")";
        },
        serviceName, workspacesCategory());
    parts_.logger.debug(
        [&] {
            return "💤 Waiting for AX writes to be accepted before restoring '" + workspace->name + "' (poll every " +
                   formatNumber(axReadinessPollInterval) + "s, cap " + formatNumber(axReadinessTimeout) + "s)";
        },
        serviceName, workspacesCategory());
    const Date startTime = parts_.scheduler.wallNow();
    waitForAXReadinessThenRestore(startTime.addingSeconds(axReadinessTimeout), startTime, *workspace);
}

// Probes at once, then again every 0.3 s on a timer, so the main thread is not held. The probe
// comes before the deadline test: the 33rd re-poll, near 9.9 s, may still set another, while the
// 34th, near 10.2 s, ends the wait, and the restore is asked for whether it succeeds or not.
void AutoRestoreOnWakeService::waitForAXReadinessThenRestore(Date deadline, Date start, Workspace workspace) {
    const auto restore = [this](Workspace chosen) {
        // The restore entry looks up the freshest stored form itself.
        if (workspaceService_) workspaceService_->restoreWorkspace(std::move(chosen), true);
    };
    if (axWritesAccepted(workspace)) {
        parts_.logger.debug(
            [&] {
                return "💤 AX writes accepted after " + formatFixed(parts_.scheduler.wallNow().secondsSince(start), 2) +
                       "s — proceeding with restore";
            },
            serviceName, workspacesCategory());
        restore(std::move(workspace));
        return;
    }
    if (parts_.scheduler.wallNow() >= deadline) {
        parts_.logger.warning(
            [&] {
                return "💤 AX readiness probe timed out after " + formatNumber(axReadinessTimeout) +
                       "s — restoring anyway";
            },
            serviceName, workspacesCategory());
        restore(std::move(workspace));
        return;
    }
    // Each re-poll adds a handle, so spent ones are swept out first. A single handle would not do:
    // the cooldown is 3 s and a wait can last 10, so a later burst can start a second wait beside
    // the first.
    std::erase_if(readinessPolls_, [](const TimerHandle& poll) { return !poll.isActive(); });
    std::weak_ptr<bool> alive = alive_;
    readinessPolls_.push_back(parts_.scheduler.postAfter(
        fromSeconds(axReadinessPollInterval), [this, alive, deadline, start, workspace = std::move(workspace)] {
            if (const auto live = alive.lock(); live && *live) waitForAXReadinessThenRestore(deadline, start, workspace);
        }));
}

// Ready means that each running application named by the workspace lets a window be read and
// moved. The first refusal ends the probe, and with none of them running the answer is yes.
bool AutoRestoreOnWakeService::axWritesAccepted(const Workspace& workspace) {
    // A set, so an application with several windows is probed once.
    std::set<std::string> bundleIDs;
    for (const WindowInfo& window : workspace.windowInfos) {
        if (window.appBundleIdentifier) bundleIDs.insert(*window.appBundleIdentifier);
    }
    const auto running = parts_.applications.runningApplications();
    for (const std::string& bundleID : bundleIDs) {
        const RunningApplication* application = nullptr;
        for (const RunningApplication& candidate : running) {
            if (candidate.bundleIdentifier == bundleID) {
                application = &candidate;
                break;
            }
        }
        // An application that is not running has no window to ask, and waiting for one could use
        // up the whole deadline.
        if (!application) continue;
        const AXElement element = parts_.accessibility.applicationElement(application->pid);
        const auto window = probeWindow(element);
        // A running application that yields no window counts as not ready, so it can hold the
        // restore back until the timeout.
        if (!window) return false;
        // Writing a window's own position back moves nothing, yet fails
        // exactly while the interface still refuses moves.
        AXAttributeValue position;
        // A failed or empty read is a refusal too; without a position there is nothing to write
        // back.
        if (parts_.accessibility.copyAttributeValue(*window, ax::position, position) != AXError::success ||
            position.isEmpty()) {
            return false;
        }
        if (parts_.accessibility.setAttributeValue(*window, ax::position, position) != AXError::success) return false;
    }
    return true;
}

// Prefers the focused window and falls back to the first in the window list, also when the focused
// attribute is read but holds no element.
std::optional<AXElement> AutoRestoreOnWakeService::probeWindow(const AXElement& application) {
    AXAttributeValue focused;
    if (parts_.accessibility.copyAttributeValue(application, ax::focusedWindow, focused) == AXError::success) {
        if (const AXElement* element = focused.asElement()) return *element;
    }
    AXAttributeValue windows;
    if (parts_.accessibility.copyAttributeValue(application, ax::windows, windows) == AXError::success) {
        const auto elements = windows.elements();
        if (!elements.empty()) return elements.front();
    }
    return std::nullopt;
}

}  // namespace quorvale
