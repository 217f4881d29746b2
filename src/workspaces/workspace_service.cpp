// Building the workspace service, its active space, and workspaces by space.
#include "workspaces/workspace_service.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "logging/logging_service.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/paths.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale {

// Keeps the workspace list and the active space in memory and in step with what is stored. With a
// background scheduler the list is loaded and written by tasks: construction starts the load,
// handOver publishes its result, and changes asked for meanwhile are deferred until then. Without
// one, construction loads the list before it returns and saves run in the caller. A failed save
// goes back to the stored list by loading again, then takes back shortcuts that only the refused
// list had brought. The queries by space read the list as it stands, so they may see it before a
// load has finished.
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
        background_ = options.background;
        saves_ = std::make_unique<Saves>(*background_, "workspace save",
                                         [this](const SharedList<Workspace>& list, std::uint64_t generation) {
                                             return writeInBackground(list, generation);
                                         });
        load_ = std::make_unique<BackgroundLoad<LoadedWorkspaces>>(*background_, "workspace load");
        startBackgroundLoad();
    } else {
        // With no cancel flag the load runs to its end. The shortcuts are registered before the
        // list is moved into workspaces, because the move leaves nothing to read.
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

// The load and save callbacks hold a bare this pointer, so they must not run on once the object is
// gone. The load is given up because its result is no longer wanted; the saves are waited for, so
// that a list already handed over still gets written.
WorkspaceService::~WorkspaceService() {
    cancelLoading();
    waitForSaves();
}

void WorkspaceService::saveInBackground() { saves_->ask(workspaces.get()); }

WorkspaceService::Saves::Written WorkspaceService::writeInBackground(const SharedList<Workspace>& list,
                                                                     std::uint64_t generation) {
    // Encodes and stores the list it was given, not the current one, which may have changed since.
    // The visible list is not touched here: the outcome travels in the returned step, which also
    // carries the list so that saveFailed can tell which records were refused.
    EncodedList encoded = encodeList(list);
    std::optional<std::string> failure;
    if (encoded.text.empty()) {
        failure = "the list could not be encoded";
    } else {
        // True when no record was left to write: an empty list (0 == 0), or one of three records
        // with all three left out. writeList then keeps the existing backup instead of replacing
        // it with an empty array.
        failure = writeList(encoded, list.size() == encoded.leftOut.size());
    }
    std::optional<SharedList<Workspace>> kept;
    // Trimming matters only after a successful write; after a failed one the whole list is loaded
    // again anyway.
    if (!failure && !encoded.leftOut.empty()) kept = without(list, encoded.leftOut);
    return {failure, [this, generation, failure, kept = std::move(kept), list] {
                // Only when no later save is asked for: a later save finds the
                // same records, or the list lost them; and a later list is the
                // one a later write stores or fails to.
                if (!saves_->isLatest(generation)) return;
                if (failure) {
                    saveFailed(*failure, list);
                } else if (kept) {
                    workspaces.set(*kept);
                }
            }};
}

void WorkspaceService::waitForSaves() {
    if (saves_) saves_->wait();
}

// While a load runs the question itself is deferred, so it is asked after the changes deferred
// before it. Without background saves the last save has already finished, and its outcome is
// answered at once: no value means no failure.
void WorkspaceService::whenSaved(SaveOutcome done) {
    if (deferUntilLoaded([this, done] { whenSaved(done); })) return;
    if (!saves_) return done(lastSaveFailure_);
    saves_->whenWritten(std::move(done));
}

// The refused list is taken by value because it is still needed after workspaces has been replaced
// by the stored one.
void WorkspaceService::saveFailed(const std::string& reason, SharedList<Workspace> failed) {
    logError("Error saving workspaces: " + reason + ". The list goes back to what is stored.");
    notifications_.post(notification_names::workspacesSaveFailed, reason);
    if (background_) {
        // Set aside before the load starts, since handOver picks it up to compare it with what was
        // loaded.
        refusedBeforeLoad_ = std::move(failed);
        startBackgroundLoad();
        return;
    }
    LoadedWorkspaces stored = loadWorkspaces(nullptr);
    workspaces.set(std::move(stored.workspaces));
    // Must follow the set above: the comparison takes workspaces to be the stored list.
    forgetUnstoredShortcuts(failed);
    notifications_.post(notification_names::workspacesDidChange);
}

// Undoes the registry entries of a refused list by comparing it, id by id, with the stored list
// now in workspaces. Say a refused record brought shortcut B. If the registry still holds B and
// the stored record has A, A is put back; if the stored record has none, or there is no such
// record, the entry is removed. If the registry holds C by now, it is left alone.
void WorkspaceService::forgetUnstoredShortcuts(const SharedList<Workspace>& failed) {
    const auto combination = [](const Workspace& workspace) {
        return shortcutFromFields(workspace.shortcutKeyCode, workspace.shortcutModifiers);
    };
    std::unordered_map<Uuid, std::optional<Shortcut>> stored;
    for (const Workspace& workspace : workspaces.get()) {
        if (workspace.id) stored[*workspace.id] = combination(workspace);
    }
    // Lives until the function returns, so it spans the single setShortcut calls as well as the
    // final reset.
    const ShortcutRegistry::Batch batch(shortcutRegistry_);
    std::vector<ShortcutName> gone;
    for (const Workspace& workspace : failed) {
        if (!workspace.id) continue;
        const std::optional<Shortcut> refused = combination(workspace);
        const auto found = stored.find(*workspace.id);
        const std::optional<Shortcut> kept = found == stored.end() ? std::nullopt : found->second;
        // Nothing to undo when the refused record had no shortcut, or the same one as the stored
        // record.
        if (!refused || refused == kept) continue;
        // Only an entry that still holds what the refused record brought:
        // one changed since is someone else's change.
        const ShortcutName name = ShortcutName::workspace(*workspace.id);
        if (!shortcutRegistry_.holds(name, *refused)) continue;
        if (kept) {
            shortcutRegistry_.setShortcut(kept, name);
        } else {
            gone.push_back(name);
        }
    }
    if (gone.empty()) return;
    shortcutRegistry_.reset(gone);
    logInfo("Removed the shortcuts of " + std::to_string(gone.size()) + " workspaces that were not stored");
}

void WorkspaceService::startBackgroundLoad() {
    // Set before the task starts, so that a change asked for from here on is deferred and not made
    // to a list about to be replaced.
    isLoading.set(true);
    load_->start(
        [this](const std::atomic<bool>& cancelled) {
            try {
                return loadWorkspaces(&cancelled);
            } catch (const LoadCancelled&) {
                logInfo("Workspace load given up");
                // Rethrown because a normal return would have to supply a list, and handOver would
                // publish it as the loaded one.
                throw;
            }
        },
        [this](LoadedWorkspaces loaded) { handOver(std::move(loaded)); });
}

// The order matters: shortcuts are read before the list is moved away, and the refused list is
// compared only once the loaded one is in place. Loading ends before the notification, so an
// observer that changes the list in response is not deferred. A list recovered from the backup is
// not from the stored list and registers no shortcuts.
void WorkspaceService::handOver(LoadedWorkspaces loaded) {
    if (registerShortcutsAtLoad_ && loaded.fromStoredList) registerShortcutsAtLoad(loaded.workspaces);
    workspaces.set(std::move(loaded.workspaces));
    // The exchange empties the member, so a later load does not undo the same shortcuts again.
    if (refusedBeforeLoad_) forgetUnstoredShortcuts(*std::exchange(refusedBeforeLoad_, std::nullopt));
    isLoading.set(false);
    notifications_.post(notification_names::workspacesDidChange);
}

// True means the change was put off and the caller must return at once; callers pass a lambda that
// calls them again with the same arguments. False means the caller goes on itself.
bool WorkspaceService::deferUntilLoaded(std::function<void()> change) {
    if (!isLoading.get()) return false;
    if (load_) load_->defer(std::move(change));
    return true;
}

void WorkspaceService::whenLoaded(std::function<void()> loaded) {
    if (!deferUntilLoaded(loaded)) loaded();
}

void WorkspaceService::cancelLoading() {
    if (load_) load_->cancel();
}

void WorkspaceService::logDebug(const std::string& message) const { logger_.debug(message, serviceName); }
void WorkspaceService::logInfo(const std::string& message) const { logger_.info(message, serviceName); }
void WorkspaceService::logWarning(const std::string& message) const { logger_.warning(message, serviceName); }
void WorkspaceService::logError(const std::string& message) const { logger_.error(message, serviceName); }

// An empty spaceId selects the workspaces that belong to no space, since two empty optionals
// compare equal.
SharedList<Workspace> WorkspaceService::workspacesInSpace(const std::optional<Uuid>& spaceId) const {
    return workspaces->filtered([&](const Workspace& workspace) { return workspace.spaceId == spaceId; });
}

// Lists the active space's own workspaces first, then those without a space, each group in list
// order. With S active, the list [g, s1, s2], where g has no space, gives [s1, s2, g]. With no
// active space only the workspaces without one are returned.
SharedList<Workspace> WorkspaceService::workspacesForActiveSpace() const {
    const std::optional<Uuid>& active = activeSpaceId.get();
    if (!active) return workspacesInSpace(std::nullopt);
    std::vector<SharedList<Workspace>::Entry> out;
    std::unordered_set<Uuid> listed;
    for (const auto& entry : workspaces->entries()) {
        if (entry->spaceId != active) continue;
        out.push_back(entry);
        if (entry->id) listed.insert(*entry->id);
    }
    for (const auto& entry : workspaces->entries()) {
        if (entry->spaceId) continue;
        // A workspace without a space is hidden when the active space has one with the same id.
        // Records without an id cannot be matched and stay in.
        if (entry->id && listed.contains(*entry->id)) continue;
        out.push_back(entry);
    }
    return SharedList<Workspace>::fromEntries(std::move(out));
}

// Setting the same space again neither writes nor notifies. Otherwise the new value is stored
// before the notification, so observers find memory and settings in agreement.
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
        // No active space is stored as a missing key, which the constructor reads back as none.
        userDefaults_.removeObject(activeSpaceIdKeyV2);
    }
}

// Deferred during a load, when the list may not yet hold the records to move. Saving is skipped if
// none belonged to the space, but the active space is still cleared if it was the deleted one.
void WorkspaceService::reassignWorkspacesOfDeletedSpace(Uuid spaceId) {
    if (deferUntilLoaded([this, spaceId] { reassignWorkspacesOfDeletedSpace(spaceId); })) return;
    const auto inSpace = [&spaceId](const Workspace& workspace) { return workspace.spaceId == spaceId; };
    if (std::any_of(workspaces->begin(), workspaces->end(), inSpace)) {
        workspaces.set(workspaces->editing(inSpace, [](Workspace& workspace) { workspace.spaceId.reset(); }));
        saveWorkspaces();
        logInfo("Reassigned children of deleted space " + spaceId.uuidString() + " to Default");
    }
    if (activeSpaceId.get() == spaceId) setActiveSpaceId(std::nullopt);
}

// Stored text that is no UUID gives the same answer as nothing stored.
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

// Without a handler the request is only logged, not kept for later.
void WorkspaceService::restoreWorkspace(Workspace workspace, bool automatic) {
    if (restorationHandler_) {
        restorationHandler_(std::move(workspace), automatic);
        return;
    }
    logWarning("Restore of '" + workspace.name + "' is not available yet" + (automatic ? " (automatic)" : ""));
}

}  // namespace quorvale
