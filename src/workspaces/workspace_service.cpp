// Building the workspace service, its active space, and workspaces by space.
#include "workspaces/workspace_service.h"

#include <chrono>
#include <unordered_set>
#include <utility>

#include "logging/logging_service.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/paths.h"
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
    workspaces.set(loadWorkspaces());
    if (const auto stored = userDefaults_.string(activeSpaceIdKeyV2)) {
        // Text that is no UUID leaves the global space active; the text
        // itself stays until a space is next set.
        if (const auto id = Uuid::parse(*stored)) activeSpaceId.set(*id);
    }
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
