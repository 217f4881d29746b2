// Building the workspace service, its active space, and workspaces by space.
#include "workspaces/workspace_service.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

#include "logging/logging_service.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/paths.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"

namespace quorvale {

WorkspaceService::WorkspaceService(WindowSnappingService* snappingService, UserDefaults& userDefaults,
                                   NotificationCenter& notifications, ShortcutRegistry& shortcutRegistry,
                                   LoggingService& logger, WorkspaceServiceOptions options)
    : snappingService_(snappingService),
      userDefaults_(userDefaults),
      notifications_(notifications),
      shortcutRegistry_(shortcutRegistry),
      logger_(logger),
      backupFile_(options.backupFile ? *options.backupFile : AppPaths().homeConfigFolder() / backupFileName),
      clock_(options.clock ? std::move(options.clock)
                           : [] { return Date::fromSystemClock(std::chrono::system_clock::now()); }),
      ownBundleID_(std::move(options.ownBundleID)),
      registerShortcutsAtLoad_(options.registerShortcutsAtLoad) {
    // Each kill between a backup write and its rename leaves one behind;
    // without this they pile up for good.
    atomicfile::removeStaleTemporaries(backupFile_);
    if (options.background) {
        saves_ = std::make_unique<BackgroundSaves>(*options.background);
        startBackgroundLoad(*options.background);
    } else {
        LoadedWorkspaces loaded = loadWorkspaces(nullptr);
        if (registerShortcutsAtLoad_ && loaded.fromStoredList) registerShortcutsAtLoad(loaded.workspaces);
        workspaces.set(std::move(loaded.workspaces));
    }
    if (const auto stored = userDefaults_.string(activeSpaceIdKeyV2)) {
        // Text that is no UUID leaves the global space active; the text
        // itself stays until a space is next set.
        if (const auto id = Uuid::parse(*stored)) activeSpaceId.set(*id);
    }
}

// The one background load of a service.
struct WorkspaceService::BackgroundLoad {
    std::atomic<bool> cancelled{false};
    std::unique_ptr<TaskGroup> running;
    std::vector<std::function<void()>> waiting;
};

// Saves written by one background task at a time, which writes the latest
// list asked for until none waits.
struct WorkspaceService::BackgroundSaves {
    explicit BackgroundSaves(Scheduler& on) : scheduler(on), writing(on.makeGroup("workspace saves")) {}

    Scheduler& scheduler;
    std::unique_ptr<TaskGroup> writing;
    std::mutex mutex;
    // A writer task runs (guarded by `mutex`).
    bool writerRuns = false;
    // The list the next write takes and the save that asked for it; none
    // when no save waits.
    std::optional<std::pair<std::vector<Workspace>, std::uint64_t>> latest;
    // Counts the saves asked for, so that a write's findings are applied
    // only to the list it wrote. Main thread.
    std::uint64_t asked = 0;
    // The latest save whose write ended, and how. Main thread.
    std::uint64_t finished = 0;
    std::optional<std::string> lastFailure;
    // Who waits for the saves up to a count. Main thread.
    std::vector<std::pair<std::uint64_t, SaveOutcome>> waiting;
    // What the main queue's follow-ups of a write hold of the service.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

WorkspaceService::~WorkspaceService() {
    cancelLoading();
    waitForSaves();
}

void WorkspaceService::saveInBackground() {
    const std::uint64_t asked = ++saves_->asked;
    {
        std::lock_guard lock(saves_->mutex);
        saves_->latest.emplace(workspaces.get(), asked);
        if (saves_->writerRuns) return;
        saves_->writerRuns = true;
    }
    saves_->writing->enter();
    saves_->scheduler.runInBackground(
        [this] {
            for (;;) {
                std::vector<Workspace> list;
                std::uint64_t generation = 0;
                {
                    std::lock_guard lock(saves_->mutex);
                    if (!saves_->latest) {
                        saves_->writerRuns = false;
                        break;
                    }
                    list = std::move(saves_->latest->first);
                    generation = saves_->latest->second;
                    saves_->latest.reset();
                }
                writeInBackground(std::move(list), generation);
            }
            saves_->writing->leave();
        },
        "workspace save");
}

void WorkspaceService::writeInBackground(std::vector<Workspace> list, std::uint64_t generation) {
    EncodedList encoded = encodeList(list);
    std::optional<std::string> failure;
    if (encoded.text.empty()) {
        failure = "the list could not be encoded";
    } else {
        failure = writeList(encoded, list.size() == encoded.leftOut.size());
    }
    std::optional<std::vector<Workspace>> kept;
    if (!failure && !encoded.leftOut.empty()) {
        kept.emplace();
        for (std::size_t i = 0, next = 0; i < list.size(); ++i) {
            if (next < encoded.leftOut.size() && encoded.leftOut[next] == i) {
                ++next;
            } else {
                kept->push_back(std::move(list[i]));
            }
        }
    }
    saves_->scheduler.post([this, alive = std::weak_ptr<bool>(saves_->alive), generation, failure,
                            kept = std::move(kept)]() mutable {
        if (alive.expired()) return;
        saves_->finished = generation;
        saves_->lastFailure = failure;
        // Only when no later save is asked for: a later save finds the
        // same records, or the list lost them; and a later list is the
        // one a later write stores or fails to.
        if (saves_->asked == generation) {
            if (failure) {
                saveFailed(*failure);
            } else if (kept) {
                workspaces.set(std::move(*kept));
            }
        }
        std::vector<SaveOutcome> told;
        std::erase_if(saves_->waiting, [&](auto& waiter) {
            if (waiter.first > generation) return false;
            told.push_back(std::move(waiter.second));
            return true;
        });
        for (const SaveOutcome& done : told) done(failure);
    });
}

void WorkspaceService::waitForSaves() {
    if (saves_) saves_->writing->wait();
}

void WorkspaceService::whenSaved(SaveOutcome done) {
    if (deferUntilLoaded([this, done] { whenSaved(done); })) return;
    if (!saves_) {
        done(lastSaveFailure_);
    } else if (saves_->finished >= saves_->asked) {
        done(saves_->lastFailure);
    } else {
        saves_->waiting.emplace_back(saves_->asked, std::move(done));
    }
}

void WorkspaceService::saveFailed(const std::string& reason) {
    logError("Error saving workspaces: " + reason + ". The list goes back to what is stored.");
    notifications_.post(notification_names::workspacesSaveFailed, reason);
    if (saves_) {
        startBackgroundLoad(saves_->scheduler);
        return;
    }
    LoadedWorkspaces stored = loadWorkspaces(nullptr);
    workspaces.set(std::move(stored.workspaces));
    notifications_.post(notification_names::workspacesDidChange);
}

void WorkspaceService::startBackgroundLoad(Scheduler& scheduler) {
    load_ = std::make_shared<BackgroundLoad>();
    load_->running = scheduler.makeGroup("workspace load");
    isLoading.set(true);
    load_->running->enter();
    scheduler.runInBackground(
        [this, &scheduler, load = load_] {
            try {
                LoadedWorkspaces loaded = loadWorkspaces(&load->cancelled);
                // Held weakly: a service that is gone owns the load no more.
                scheduler.post([this, weak = std::weak_ptr<BackgroundLoad>(load), loaded = std::move(loaded)]() mutable {
                    if (const auto live = weak.lock(); live && !live->cancelled) handOver(std::move(loaded));
                });
            } catch (const LoadCancelled&) {
                logInfo("Workspace load given up");
            }
            load->running->leave();
        },
        "workspace load");
}

void WorkspaceService::handOver(LoadedWorkspaces loaded) {
    if (registerShortcutsAtLoad_ && loaded.fromStoredList) registerShortcutsAtLoad(loaded.workspaces);
    workspaces.set(std::move(loaded.workspaces));
    isLoading.set(false);
    notifications_.post(notification_names::workspacesDidChange);
    const std::vector<std::function<void()>> waiting = std::move(load_->waiting);
    load_->waiting.clear();
    for (const auto& change : waiting) change();
}

bool WorkspaceService::deferUntilLoaded(std::function<void()> change) {
    if (!isLoading.get()) return false;
    if (load_ && !load_->cancelled) load_->waiting.push_back(std::move(change));
    return true;
}

void WorkspaceService::cancelLoading() {
    if (!load_) return;
    load_->cancelled = true;
    load_->waiting.clear();
    load_->running->wait();
}

void WorkspaceService::logDebug(const std::string& message) const { logger_.debug(message, serviceName); }
void WorkspaceService::logInfo(const std::string& message) const { logger_.info(message, serviceName); }
void WorkspaceService::logWarning(const std::string& message) const { logger_.warning(message, serviceName); }
void WorkspaceService::logError(const std::string& message) const { logger_.error(message, serviceName); }

std::vector<Workspace> WorkspaceService::workspacesInSpace(const std::optional<Uuid>& spaceId) const {
    std::vector<Workspace> out;
    for (const Workspace& workspace : workspaces.get()) {
        if (workspace.spaceId == spaceId) out.push_back(workspace);
    }
    return out;
}

std::vector<Workspace> WorkspaceService::workspacesForActiveSpace() const {
    const std::optional<Uuid>& active = activeSpaceId.get();
    if (!active) return workspacesInSpace(std::nullopt);
    std::vector<Workspace> out = workspacesInSpace(active);
    std::unordered_set<Uuid> listed;
    for (const Workspace& workspace : out) {
        if (workspace.id) listed.insert(*workspace.id);
    }
    for (const Workspace& workspace : workspaces.get()) {
        if (workspace.spaceId) continue;
        if (workspace.id && listed.contains(*workspace.id)) continue;
        out.push_back(workspace);
    }
    return out;
}

void WorkspaceService::setActiveSpaceId(std::optional<Uuid> spaceId) {
    if (spaceId == activeSpaceId.get()) return;
    activeSpaceId.set(spaceId);
    persistActiveSpaceId();
    notifications_.post(notification_names::spaceDidChange);
}

void WorkspaceService::persistActiveSpaceId() {
    if (const auto& active = activeSpaceId.get()) {
        userDefaults_.setString(activeSpaceIdKeyV2, active->uuidString());
    } else {
        userDefaults_.removeObject(activeSpaceIdKeyV2);
    }
}

void WorkspaceService::reassignWorkspacesOfDeletedSpace(Uuid spaceId) {
    if (deferUntilLoaded([this, spaceId] { reassignWorkspacesOfDeletedSpace(spaceId); })) return;
    std::vector<Workspace> updated = workspaces.get();
    bool changed = false;
    for (Workspace& workspace : updated) {
        if (workspace.spaceId == spaceId) {
            workspace.spaceId.reset();
            changed = true;
        }
    }
    if (changed) {
        workspaces.set(std::move(updated));
        saveWorkspaces();
        logInfo("Reassigned children of deleted space " + spaceId.uuidString() + " to Default");
    }
    if (activeSpaceId.get() == spaceId) setActiveSpaceId(std::nullopt);
}

std::optional<Uuid> WorkspaceService::lastRestoredWorkspaceID() const {
    const std::optional<std::string> stored = userDefaults_.string(lastRestoredWorkspaceIdKey);
    return stored ? Uuid::parse(*stored) : std::nullopt;
}

void WorkspaceService::setLastRestoredWorkspaceID(std::optional<Uuid> id) {
    if (id) {
        userDefaults_.setString(lastRestoredWorkspaceIdKey, id->uuidString());
    } else {
        userDefaults_.removeObject(lastRestoredWorkspaceIdKey);
    }
}

void WorkspaceService::restoreWorkspace(Workspace workspace, bool automatic) {
    if (restorationHandler_) {
        restorationHandler_(std::move(workspace), automatic);
        return;
    }
    logWarning("Restore of '" + workspace.name + "' is not available yet" + (automatic ? " (automatic)" : ""));
}

}  // namespace quorvale
