// Admitting a restore, publishing its start and its end, and starting its driver.
#include "restore/restore_entry.h"

#include <utility>

#include "logging/logging_service.h"
#include "platform/scheduler.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

// Takes restore requests, admits one at a time and publishes how each begins and ends. A request
// is resolved to its stored copy, checked for windows and then admitted by the gate; after that
// its state goes out through posted work while the driver runs in the background. The claim handed
// to the driver comes back in the outcome, and finishRestoration publishes an end only if the gate
// still accepts that claim. Queued work holds the entry weakly and does nothing once it is gone.
std::shared_ptr<RestoreEntry> RestoreEntry::make(WorkspaceService& service, Scheduler& scheduler,
                                                 pipbloom::ToastManager& toasts, LoggingService& logger) {
    // The constructor is private, which std::make_shared could not call. A shared_ptr must own the
    // entry before weak_from_this gives a usable pointer.
    return std::shared_ptr<RestoreEntry>(new RestoreEntry(service, scheduler, toasts, logger));
}

RestoreEntry::RestoreEntry(WorkspaceService& service, Scheduler& scheduler, pipbloom::ToastManager& toasts,
                           LoggingService& logger)
    : service_(service), scheduler_(scheduler), toasts_(toasts), logger_(logger) {}

void RestoreEntry::install() {
    // Held weakly so that the service's handler does not keep the entry alive; a request that
    // arrives after the entry is gone is dropped.
    std::weak_ptr<RestoreEntry> weak = weak_from_this();
    service_.setRestorationHandler([weak](Workspace workspace, bool automatic) {
        if (const auto self = weak.lock()) self->restoreWorkspace(std::move(workspace), automatic);
    });
}

void RestoreEntry::logInfo(const std::string& message) const {
    logger_.info(message, WorkspaceService::serviceName);
}

Workspace RestoreEntry::resolve(Workspace workspace) const {
    // The stored copy carries the user's last edits, whatever copy the
    // caller held on to.
    if (!workspace.id) return workspace;
    // Returns a copy, so changes made for one restore leave the stored workspace as it is.
    for (const Workspace& stored : service_.workspaces.get()) {
        if (stored.id == workspace.id) return stored;
    }
    // An id that matches nothing stored falls back to the caller's copy.
    return workspace;
}

void RestoreEntry::restoreWorkspace(Workspace workspace, bool automatic) {
    Workspace effective = resolve(std::move(workspace));
    if (automatic && effective.closeNonWorkspaceWindows == true) {
        // Nobody asked for this restore by name, so nothing the user has open
        // may be terminated by it.
        effective.closeNonWorkspaceWindows = false;
        logInfo("Automatic restore of '" + effective.name + "': not closing other apps (hiding them instead)");
    }
    // A copy, because effective is moved into the background task below while the name is still
    // needed for that task's label.
    const std::string name = effective.name;

    // Checked before the gate, so a workspace without windows never takes a claim that would have
    // to be freed.
    if (effective.windowInfos.empty()) {
        refuseEmpty(name);
        return;
    }

    // From here on the claim must reach finishRestoration, whether or not a driver is set.
    const std::optional<RestoreClaim> claim = gate_.tryAcquire(scheduler_.now());
    if (!claim) {
        logInfo("Ignoring restore of '" + name + "': a restore is already running");
        return;
    }

    std::weak_ptr<RestoreEntry> weak = weak_from_this();
    // Posted before the background task is started, so the restoring state is queued ahead of any
    // status or finish that task posts.
    scheduler_.post([weak, name] {
        const auto self = weak.lock();
        if (!self) return;
        self->service_.isRestoring.set(true);
        self->service_.restorationStatusMessage.set("Loading workspace: " + name + "...");
        self->toasts_.showLoading("Restoring " + name + "\u2026");
    });
    scheduler_.runInBackground(
        [weak, effective = std::move(effective), claim = *claim]() mutable {
            // The gate is a member of the entry, so if the entry is gone there is no claim left to
            // free.
            const auto self = weak.lock();
            if (!self) return;
            if (self->driver_) {
                self->driver_(std::move(effective), claim);
            } else {
                // Without a driver there is nothing to wait for: the gate
                // must not stay taken.
                RestoreOutcome outcome;
                outcome.claim = claim;
                // The finish takes the name, the id and the deeplinks from the workspace, so it
                // goes along even though nothing was placed.
                outcome.workspace = std::move(effective);
                self->finishRestoration(std::move(outcome));
            }
        },
        "restore " + name);
}

void RestoreEntry::refuseEmpty(const std::string& name) {
    logInfo("Workspace '" + name + "' has no windows to restore - preserving original data");
    // A restore that runs meanwhile keeps its flag and its claim: ending them
    // here would let a further request start a second driver beside it.
    const bool restoreRunning = gate_.isHeld(scheduler_.now());
    std::weak_ptr<RestoreEntry> weak = weak_from_this();
    scheduler_.post([weak, name, restoreRunning] {
        const auto self = weak.lock();
        if (!self) return;
        self->service_.restorationStatusMessage.set("No windows to restore.");
        if (!restoreRunning) self->service_.isRestoring.set(false);
        self->toasts_.show(name + " has no windows to restore", pipbloom::ToastStyle::info, 3.0);
    });
}

// Message, log line and toast change in one posted block, so the log follows the order in which
// the texts are shown.
void RestoreEntry::updateRestorationStatus(std::string text) {
    std::weak_ptr<RestoreEntry> weak = weak_from_this();
    scheduler_.post([weak, text = std::move(text)] {
        const auto self = weak.lock();
        if (!self) return;
        self->service_.restorationStatusMessage.set(text);
        self->logInfo("Status: " + text);
        self->toasts_.updateLoading(text);
    });
}

std::optional<std::string> RestoreEntry::ownBundleID() const { return service_.ownBundleID(); }

void RestoreEntry::showInfoToast(std::string text, double duration) {
    std::weak_ptr<RestoreEntry> weak = weak_from_this();
    scheduler_.post([weak, text = std::move(text), duration]() mutable {
        if (const auto self = weak.lock()) self->toasts_.show(std::move(text), pipbloom::ToastStyle::info, duration);
    });
}

void RestoreEntry::finishRestoration(RestoreOutcome outcome) {
    std::weak_ptr<RestoreEntry> weak = weak_from_this();
    scheduler_.post([weak, outcome = std::move(outcome)]() mutable {
        const auto self = weak.lock();
        if (!self) return;
        // Refers into outcome.workspace, which is moved into the handoff further down; nothing
        // after that may use it.
        const std::string& name = outcome.workspace.name;
        // Releasing comes first because its answer decides the rest: on false, the flag, the
        // status, the last restored id and the toast all stay untouched.
        if (!self->gate_.release(outcome.claim)) {
            self->logInfo("Restore of '" + name + "' finished after a newer restore took over; its state is kept");
            return;
        }
        self->service_.restorationStatusMessage.set("Restoration complete.");
        // From here on a new restore is admitted, also while the deeplinks below wait.
        self->service_.isRestoring.set(false);
        self->service_.setLastRestoredWorkspaceID(outcome.workspace.id);
        // Built while name is still valid. It is moved once, either into the immediate finish or
        // into the handoff.
        OutcomeToast toast = outcomeToast(name, outcome.skippedApps, outcome.adaptedApps);
        static const LoggingService::LogCategory deeplinksCategory("deeplinks");

        const std::map<std::string, std::string> all = outcome.workspace.appDeeplinks.value_or(
            std::map<std::string, std::string>{});
        // The full map is kept beside the filtered one so that their sizes can be compared.
        std::map<std::string, std::string> deeplinks = all;
        if (!outcome.skippedWindowDeeplinkKeys.empty()) {
            // A deeplink of a window that was not restored would open a tab
            // or a command with no window to go with it.
            deeplinks = deeplinksExcludingKeys(all, outcome.skippedWindowDeeplinkKeys);
            // With 5 deeplinks of which 3 remain, the line reports 2 skipped. Equal sizes mean
            // that no left-out window had a deeplink, and nothing is logged.
            if (deeplinks.size() < all.size()) {
                std::string keys;
                for (const std::string& key : outcome.skippedWindowDeeplinkKeys) {
                    keys += (keys.empty() ? "" : ", ") + key;
                }
                self->logger_.info("\U0001F517 Skipped " + std::to_string(all.size() - deeplinks.size()) +
                                       " deeplink(s) for disconnected monitor(s): " + keys,
                                   WorkspaceService::serviceName, deeplinksCategory);
            }
        }

        const std::shared_ptr<DeeplinkDispatcher> dispatcher = self->deeplinkDispatcher_.lock();
        // Without deeplinks or a dispatcher nobody else will end the loading toast, so it ends
        // here.
        if (deeplinks.empty() || !dispatcher) {
            self->toasts_.finishLoadingSuccess(std::move(toast.text), toast.duration);
            return;
        }
        DeeplinkHandoff handoff{std::move(deeplinks),        std::move(outcome.windowSnapshot),
                                std::move(outcome.workspace), std::move(toast),
                                std::move(outcome.intendedFrontmostBundleID), std::move(outcome.sortedWindowInfos)};
        // The summary reads the handoff, so it must come before the handoff is moved into the
        // delayed task.
        self->logger_.debug(dispatcher->scheduleSummary(handoff, deeplinkDelaySeconds), WorkspaceService::serviceName,
                            deeplinksCategory);
        self->scheduler_.postAfter(fromSeconds(deeplinkDelaySeconds), [weak, handoff = std::move(handoff)]() mutable {
            const auto later = weak.lock();
            if (!later) return;
            // Looked up again, because only a weak reference is kept during the delay and the
            // dispatcher may have been replaced or dropped meanwhile.
            if (const auto current = later->deeplinkDispatcher_.lock()) current->dispatch(std::move(handoff));
        });
    });
}

}  // namespace quorvale
