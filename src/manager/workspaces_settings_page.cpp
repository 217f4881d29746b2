// The Workspaces page's lists, selection, groups, bulk actions and shortcut pass, all through the workspace service and the shortcut registry.
#include "manager/workspaces_settings_page.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/notification_names.h"
#include "platform/text.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

const LoggingService::LogCategory& workspacesPageShortcutsCategory() {
    static const LoggingService::LogCategory category("shortcuts");
    return category;
}

}  // namespace

WorkspacesSettingsPage::WorkspacesSettingsPage(WorkspacesSettingsPageParts parts)
    : parts_(std::move(parts)), storedViewStyle_(parts_.defaults, viewStyleKey, ViewStyle::list) {
    viewStyle.set(storedViewStyle_.read());
    // The saved display set decides each row's and card's look: a new one
    // builds them again.
    displayChanges_ = parts_.notifications.addObserver(notification_names::displayConfigurationChanged,
                                                       [this](const Notification&) { refreshTrigger.set(Uuid::random()); });
    // What the page lists depends on the active space, so a switch drops ids that belong to the
    // space left behind.
    spaceSwitches_ = parts_.workspaces.activeSpaceId.subscribe([this](const auto&) { pruneSelection(); });
    searches_ = searchText.subscribe([this](const std::string&) { pruneSelection(); });
    // A workspace deleted or moved to another space elsewhere (the agent
    // bridge, an editor) must not stay selected where the page no longer
    // shows it.
    listChanges_ = parts_.workspaces.workspaces.subscribe([this](const auto&) { pruneSelection(); });
    // A page given no renames makes its own here, before the subscription below dereferences the
    // pointer.
    if (!parts_.renames) parts_.renames = std::make_shared<WorkspaceRenames>();
    renameChanges_ = parts_.renames->fields.subscribe([this](const WorkspaceRenames::Fields& fields) {
        UuidSet open;
        for (const auto& entry : fields) open.insert(entry.first);
        // Each typed letter publishes the renames, but the set of ids stays the same, so renaming
        // is published only when a field opens or closes.
        if (open != *renaming) renaming.set(std::move(open));
    });
}

SharedList<Workspace> WorkspacesSettingsPage::listed() const { return parts_.workspaces.workspacesForActiveSpace(); }

// A workspace whose name field is open passes whatever the search says. With "dev" searched,
// renaming "dev box" to "mail" would otherwise take the item away when the new name is published,
// before the write has settled. Once the field closes, the name alone decides.
SharedList<Workspace> WorkspacesSettingsPage::filtered() const {
    if (searchText->empty()) return listed();
    return listed().filtered([this](const Workspace& workspace) {
        return (workspace.id && renaming->contains(*workspace.id)) ||
               text::containsIgnoringCase(workspace.name, *searchText);
    });
}

std::vector<FolderGroup<Workspace>> WorkspacesSettingsPage::groups() const { return groupedByFolder(filtered()); }

std::string WorkspacesSettingsPage::noResultsMessage() const {
    return "No workspaces match \"" + *searchText + "\".";
}

void WorkspacesSettingsPage::toggleViewStyle() { viewStyle.set(storedViewStyle_.toggled(*viewStyle)); }

void WorkspacesSettingsPage::add() const {
    if (parts_.beginAddWorkspace) parts_.beginAddWorkspace();
}

// --- selection and bulk actions ---

UuidSet WorkspacesSettingsPage::selectableIds() const {
    UuidSet ids;
    for (const Workspace& workspace : listed()) {
        if (workspace.id) ids.insert(*workspace.id);
    }
    return ids;
}

// An empty id never equals the one asked for, so workspaces without an id are not selectable.
bool WorkspacesSettingsPage::isSelectable(const Uuid& id) const {
    const SharedList<Workspace> shown = listed();
    return std::any_of(shown.begin(), shown.end(), [&id](const Workspace& workspace) { return workspace.id == id; });
}

void WorkspacesSettingsPage::pruneSelection() {
    if (selection->empty()) return;
    UuidSet kept = listedAmong(*selection);
    // kept is a subset of the selection, so equal sizes mean equal sets, and nothing is published
    // then.
    if (kept.size() != selection->size()) selection.set(std::move(kept));
}

bool WorkspacesSettingsPage::showsMoveToSpace() const { return parts_.spaces.spaces().size() > 1; }

std::vector<WorkspaceSpace> WorkspacesSettingsPage::moveTargets() const { return parts_.spaces.spaces(); }

// Cuts ids down to those listed for the active space, including any the search hides. Moving,
// deleting and grouping pass through it, so a stale id or one from another space does not reach
// the service.
UuidSet WorkspacesSettingsPage::listedAmong(const UuidSet& ids) const {
    const UuidSet listedIds = selectableIds();
    UuidSet kept;
    for (const Uuid& id : ids) {
        if (listedIds.contains(id)) kept.insert(id);
    }
    return kept;
}

void WorkspacesSettingsPage::moveSelectionToSpace(const Uuid& spaceId) {
    if (selection->empty()) return;
    // The global space is stored as no space id, so its own id is turned into nullopt before the
    // move.
    const bool global = spaceId == parts_.spaces.defaultFallbackSpace().id;
    parts_.workspaces.moveWorkspacesToSpace(global ? std::nullopt : std::optional<Uuid>(spaceId), listedAmong(*selection));
    // Cleared last, since the call above reads it.
    selection.set({});
}

// The selection is not cleared here; the subscription to the workspace list prunes the ids once
// they have left it.
void WorkspacesSettingsPage::deleteSelection() { parts_.workspaces.deleteWorkspaces(listedAmong(*selection)); }

// --- groups ---

void WorkspacesSettingsPage::setFolder(std::optional<std::string> folder, const UuidSet& ids) {
    // Grouping the selection or a drop reaches only workspaces the page
    // lists.
    parts_.workspaces.setFolderForWorkspaces(std::move(folder), listedAmong(ids));
}

void WorkspacesSettingsPage::renameFolder(const std::string& key, const std::string& name) {
    parts_.workspaces.renameWorkspaceFolder(key, name);
}

void WorkspacesSettingsPage::whenStored(std::function<void(const std::optional<std::string>& failure)> done) {
    parts_.workspaces.whenSaved(std::move(done));
}

// --- footer ---

void WorkspacesSettingsPage::clearAllShortcuts() {
    // Taken from the service's whole list, not from listed(), so neither the active space, the
    // search nor the selection limits what is cleared.
    std::set<Uuid> ids;
    for (const Workspace& workspace : parts_.workspaces.workspaces.get()) {
        if (workspace.id) ids.insert(*workspace.id);
    }
    for (const std::string& name : parts_.workspaces.clearShortcuts(std::move(ids))) {
        parts_.logger.debug([&] { return "Cleared shortcut for workspace: " + name; }, serviceName,
                            workspacesPageShortcutsCategory());
    }
    refreshTrigger.set(Uuid::random());
}

void WorkspacesSettingsPage::migrateWorkspaceShortcuts() {
    // The flag is raised before the work, so the pass runs once and a call made while it runs
    // returns at once.
    if (parts_.shortcutPassDone) return;
    parts_.shortcutPassDone = true;
    // Stays in scope to the end of the function, so it spans every setShortcut call below.
    ShortcutRegistry::Batch batch(parts_.registry);
    // The list as it is now: setting shortcuts may publish a new one.
    const SharedList<Workspace> all = parts_.workspaces.workspaces.get();
    for (const Workspace& workspace : all) {
        const std::optional<Shortcut> stored = shortcutFromFields(workspace.shortcutKeyCode, workspace.shortcutModifiers);
        if (!workspace.id || !stored) continue;
        const ShortcutName name = ShortcutName::workspace(*workspace.id);
        // A combination the registry already holds wins over the record's; only an unbound name is
        // filled in.
        if (parts_.registry.getShortcut(name)) continue;
        parts_.registry.setShortcut(stored, name);
        parts_.logger.debug([&] { return "Migrated shortcut for workspace '" + workspace.name + "'"; }, serviceName,
                            workspacesPageShortcutsCategory());
    }
}

}  // namespace quorvale
