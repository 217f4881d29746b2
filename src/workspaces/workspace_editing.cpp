// The operations through which the rest of the program changes the
// workspace list, and the name check of the save and edit forms.

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/text.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "ui/folder_groups.h"
#include "ui/item_names.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

std::string idText(const std::optional<Uuid>& id) { return id ? id->uuidString() : "nil"; }

// Case-insensitive and blind to how a character was composed: trimmed,
// lower-cased without locale, then NFC.
std::string nameKey(std::string_view name) { return text::nfc(text::lowercased(text::trimmed(name))); }

bool listedIn(const Workspace& workspace, const std::set<Uuid>& ids) {
    return workspace.id && ids.contains(*workspace.id);
}

}  // namespace

void WorkspaceService::addWorkspace(Workspace workspace) {
    if (deferUntilLoaded([this, workspace] { addWorkspace(workspace); })) return;
    if (const auto problem = encodingProblem(workspace)) {
        logError("Refusing to add workspace '" + workspace.name + "': " + *problem);
        return;
    }
    const std::string name = workspace.name;
    workspaces.set(workspaces->appending(std::move(workspace)));
    saveWorkspaces();
    logInfo("Added workspace: " + name + " (total: " + std::to_string(workspaces->size()) + ")");
}

WorkspaceService::EncodingProblems WorkspaceService::encodingProblems(const SharedList<Workspace>& list) {
    EncodingProblems problems;
    problems.reserve(list.size());
    for (const Workspace& workspace : list) problems.push_back(encodingProblem(workspace));
    return problems;
}

void WorkspaceService::addWorkspaces(SharedList<Workspace> added, bool registerShortcuts,
                                     std::optional<EncodingProblems> problems) {
    const auto afterLoad = [this, added, registerShortcuts, problems] {
        addWorkspaces(added, registerShortcuts, problems);
    };
    if (deferUntilLoaded(afterLoad)) return;
    if (!problems || problems->size() != added.size()) problems = encodingProblems(added);
    std::vector<SharedList<Workspace>::Entry> kept;
    std::vector<std::pair<ShortcutName, Shortcut>> shortcuts;
    for (std::size_t i = 0; i < added.size(); ++i) {
        const Workspace& workspace = added[i];
        if (const auto& problem = (*problems)[i]) {
            logError("Refusing to add workspace '" + workspace.name + "': " + *problem);
            continue;
        }
        kept.push_back(added.entry(i));
        if (registerShortcuts && workspace.id && workspace.shortcutKeyCode && workspace.shortcutModifiers) {
            shortcuts.emplace_back(ShortcutName::workspace(*workspace.id),
                                   Shortcut(*workspace.shortcutKeyCode, *workspace.shortcutModifiers));
        }
    }
    if (kept.empty()) return;
    const std::size_t count = kept.size();
    workspaces.set(workspaces->appending(SharedList<Workspace>::fromEntries(std::move(kept))));
    saveWorkspaces();
    logInfo("Added " + std::to_string(count) + " workspaces (total: " + std::to_string(workspaces->size()) + ")");
    if (shortcuts.empty()) return;
    {
        const ShortcutRegistry::Batch batch(shortcutRegistry_);
        for (const auto& [name, shortcut] : shortcuts) shortcutRegistry_.setShortcut(shortcut, name);
    }
    // The entries are written as any change of the registry's store is: a
    // write asked for here would wait for one under way, such as the list's
    // own save, on the main thread.
    logInfo("Registered the shortcuts of " + std::to_string(shortcuts.size()) + " added workspaces");
    notifications_.post(notification_names::refreshStatusMenu);
}

void WorkspaceService::updateWorkspace(Workspace workspace) {
    if (deferUntilLoaded([this, workspace] { updateWorkspace(workspace); })) return;
    replaceStored(storedWorkspace(workspace.id), std::move(workspace));
}

const Workspace* WorkspaceService::editedRecord(const Workspace& opened) const {
    if (opened.id) return storedWorkspace(opened.id);
    // Nothing else names a record without an id: it is the one that still
    // holds what the edit was opened on. Two such records alike are one
    // and the same to the user.
    std::optional<Json> openedJson;
    const auto sameRecord = [&opened, &openedJson](const Workspace& stored) {
        // Records whose names or window counts differ cannot encode alike:
        // only the few that pass are encoded and compared whole.
        if (stored.id || stored.name != opened.name || stored.windowInfos.size() != opened.windowInfos.size()) {
            return false;
        }
        try {
            if (!openedJson) openedJson = Json(opened);
            return Json(stored) == *openedJson;
        } catch (const std::domain_error&) {
            // A number that is not finite: it equals nothing, not even itself.
            return false;
        }
    };
    const auto& current = workspaces.get();
    const auto found = std::find_if(current.begin(), current.end(), sameRecord);
    return found == current.end() ? nullptr : &*found;
}

void WorkspaceService::updateEditedWorkspace(Workspace opened, Workspace workspace) {
    if (deferUntilLoaded([this, opened, workspace] { updateEditedWorkspace(opened, workspace); })) return;
    replaceStored(editedRecord(opened), std::move(workspace));
}

void WorkspaceService::replaceStored(const Workspace* stored, Workspace workspace) {
    if (!stored) {
        logWarning("Failed to update workspace: ID " + idText(workspace.id) + " not found.");
        return;
    }
    if (const auto problem = encodingProblem(workspace)) {
        logError("Refusing to update workspace '" + workspace.name + "': " + *problem);
        return;
    }
    const auto& current = workspaces.get();
    std::size_t index = 0;
    while (&current[index] != stored) ++index;
    const std::string name = workspace.name;
    workspaces.set(current.replacing(index, std::move(workspace)));
    saveWorkspaces();
    logInfo("Updated workspace: " + name);
}

void WorkspaceService::clearRegisteredShortcut(const Uuid& id) {
    // The name has no default, so a reset leaves it with neither a stored
    // combination nor a hot key.
    shortcutRegistry_.reset({ShortcutName::workspace(id)});
}

void WorkspaceService::deleteWorkspace(std::optional<Uuid> id) {
    if (deferUntilLoaded([this, id] { deleteWorkspace(id); })) return;
    if (!id) {
        logWarning("Attempted to delete workspace with nil ID.");
        return;
    }
    // As the bulk delete does: a deleted workspace's hot key must not stay
    // grabbed, nor its entry come back to a new workspace's registration.
    clearRegisteredShortcut(*id);
    workspaces.set(workspaces->filtered([&](const Workspace& workspace) { return workspace.id != id; }));
    saveWorkspaces();
    logInfo("Deleted workspace with ID: " + id->uuidString());
}

void WorkspaceService::replaceWorkspace(std::optional<Uuid> replaced, Workspace workspace) {
    if (deferUntilLoaded([this, replaced, workspace] { replaceWorkspace(replaced, workspace); })) return;
    if (const auto problem = encodingProblem(workspace)) {
        logError("Refusing to add workspace '" + workspace.name + "': " + *problem);
        return;
    }
    const std::string name = workspace.name;
    SharedList<Workspace> list = workspaces.get();
    if (replaced) {
        clearRegisteredShortcut(*replaced);
        list = list.filtered([&](const Workspace& stored) { return stored.id != replaced; });
    }
    workspaces.set(list.appending(std::move(workspace)));
    saveWorkspaces();
    logInfo("Added workspace: " + name + (replaced ? " in place of " + replaced->uuidString() : std::string()) +
            " (total: " + std::to_string(workspaces->size()) + ")");
}

void WorkspaceService::deleteWorkspaces(std::set<Uuid> ids) {
    if (deferUntilLoaded([this, ids] { deleteWorkspaces(ids); })) return;
    for (const Uuid& id : ids) clearRegisteredShortcut(id);
    workspaces.set(workspaces->filtered([&](const Workspace& workspace) { return !listedIn(workspace, ids); }));
    saveWorkspaces();
}

void WorkspaceService::setFolderForWorkspaces(std::optional<std::string> folder, std::set<Uuid> ids) {
    if (deferUntilLoaded([this, folder, ids] { setFolderForWorkspaces(folder, ids); })) return;
    workspaces.set(workspaces->editing([&](const Workspace& workspace) { return listedIn(workspace, ids); },
                                       [&](Workspace& workspace) { workspace.folder = folder; }));
    saveWorkspaces();
}

void WorkspaceService::renameWorkspaceFolder(std::string oldName, std::string newName) {
    if (deferUntilLoaded([this, oldName, newName] { renameWorkspaceFolder(oldName, newName); })) return;
    const std::optional<std::string> replacement = newName.empty() ? std::nullopt : std::optional(newName);
    workspaces.set(workspaces->editing(
        [&](const Workspace& workspace) { return isInFolder(workspace.folder, oldName); },
        [&](Workspace& workspace) { workspace.folder = replacement; }));
    saveWorkspaces();
}

void WorkspaceService::moveWorkspacesToSpace(std::optional<Uuid> spaceId, std::set<Uuid> ids) {
    if (deferUntilLoaded([this, spaceId, ids] { moveWorkspacesToSpace(spaceId, ids); })) return;
    workspaces.set(workspaces->editing([&](const Workspace& workspace) { return listedIn(workspace, ids); },
                                       [&](Workspace& workspace) { workspace.spaceId = spaceId; }));
    saveWorkspaces();
}

std::optional<Workspace> WorkspaceService::cloneWorkspace(Uuid id) {
    if (*isLoading) {
        logWarning("Not cloning workspace " + id.uuidString() + ": the saved workspaces are still loading.");
        return std::nullopt;
    }
    const auto& current = workspaces.get();
    const Workspace* original = storedWorkspace(id);
    if (!original) {
        logWarning("Failed to clone workspace: ID " + id.uuidString() + " not found.");
        return std::nullopt;
    }
    std::set<std::string> taken;
    for (const Workspace& stored : current) taken.insert(stored.name);
    Workspace copy = *original;
    copy.id = Uuid::random();
    copy.name = cloneName(original->name, taken);
    // A shortcut belongs to one workspace: the copy starts without one.
    copy.shortcutKeyCode.reset();
    copy.shortcutModifiers.reset();
    addWorkspace(copy);
    return copy;
}

const Workspace* WorkspaceService::storedWorkspace(const std::optional<Uuid>& id) const {
    const auto& current = workspaces.get();
    const auto found =
        std::find_if(current.begin(), current.end(), [&](const Workspace& workspace) { return workspace.id == id; });
    return found == current.end() ? nullptr : &*found;
}

std::optional<Shortcut> WorkspaceService::storedShortcut(const std::optional<Uuid>& id) const {
    const Workspace* stored = storedWorkspace(id);
    return stored ? shortcutFromFields(stored->shortcutKeyCode, stored->shortcutModifiers) : std::nullopt;
}

void WorkspaceService::renameWorkspace(Uuid id, std::string name, SaveOutcome done) {
    const std::string trimmedName = text::trimmed(name);
    if (trimmedName.empty()) return done(std::string(nameRequiredMessage));
    // The answer must be about the stored list, which a load still running
    // has not handed over yet.
    if (*isLoading) return done(std::string(stillLoadingMessage));
    const Workspace* stored = storedWorkspace(id);
    if (!stored) {
        logWarning("Failed to rename workspace: ID " + id.uuidString() + " not found.");
        return done(std::string(workspaceGoneMessage));
    }
    // Its own name again is never refused, even where another workspace
    // already shares it (an import or a move can make such pairs).
    if (stored->name == trimmedName) return done(std::nullopt);
    if (!isWorkspaceNameUnique(trimmedName, stored, stored->spaceId)) {
        return done(std::string(nameTakenMessage(stored->spaceId.has_value())));
    }
    // The record as stored now, so that a folder, space or shortcut given
    // to it since the caller last drew it stays.
    Workspace renamed = *stored;
    renamed.name = trimmedName;
    updateWorkspace(std::move(renamed));
    // The name counts as given only once it is on disk: a failed write takes
    // it back out of the list.
    whenSaved([done = std::move(done)](std::optional<std::string> failure) {
        done(failure ? std::optional(nameNotSavedPrefix + *failure) : std::nullopt);
    });
}

bool WorkspaceService::isWorkspaceNameUnique(const std::string& name, const Workspace* editing,
                                             const std::optional<Uuid>& targetSpaceId) const {
    const std::string trimmedName = text::trimmed(name);
    if (trimmedName.empty()) return false;
    const std::string wanted = nameKey(trimmedName);
    for (const Workspace& workspace : workspaces.get()) {
        // The record itself, which one without an id is too, and any copy
        // under its id (deleted with it, so never apart from it).
        if (editing && (&workspace == editing || (editing->id && workspace.id == editing->id))) continue;
        // A name must differ within its own space and from the global ones,
        // which show in every space.
        const bool inScope = workspace.spaceId == targetSpaceId || !workspace.spaceId;
        if (!inScope) continue;
        if (nameKey(workspace.name) == wanted) {
            logDebug("Workspace name '" + trimmedName + "' conflicts with existing workspace '" + workspace.name +
                     "'");
            return false;
        }
    }
    logDebug("Workspace name '" + trimmedName + "' is unique");
    return true;
}

}  // namespace quorvale
