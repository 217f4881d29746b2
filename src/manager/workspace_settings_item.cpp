// A workspace row's or card's derived values and actions, each reading the workspace afresh from the service.
#include "manager/workspace_settings_item.h"

#include <algorithm>
#include <any>
#include <set>
#include <utility>

#include "logging/logging_service.h"
#include "manager/workspace_card.h"
#include "platform/application_catalogue.h"
#include "platform/notification_names.h"
#include "platform/text.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/unavailable_shortcuts.h"
#include "ui/item_names.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

const LoggingService::LogCategory& itemShortcutsCategory() {
    static const LoggingService::LogCategory category("shortcuts");
    return category;
}

const LoggingService::LogCategory& itemWorkspacesCategory() {
    static const LoggingService::LogCategory category("workspaces");
    return category;
}

}  // namespace

std::string WorkspaceIconStrip::restText() const { return rest > 0 ? "+" + std::to_string(rest) : std::string(); }

// The callbacks set up here capture this, so the item must stay at one address; the deleted copy
// operations, which also rule out moving, ensure that.
WorkspaceSettingsItem::WorkspaceSettingsItem(WorkspaceSettingsItemParts parts, const Workspace& workspace, Kind kind,
                                             std::function<void(std::optional<std::string>)> showNotice)
    : parts_(std::move(parts)), id_(workspace.id), lastSeen_(workspace), kind_(kind) {
    if (!showNotice) showNotice = [this](std::optional<std::string> text) { notice.set(std::move(text)); };
    // Without an id there is no recorder, so saveShortcut, reached only through its checked
    // callback, can dereference id_ unchecked.
    if (id_) {
        recorder_.emplace(RecorderConflictGuardParts{
            .registry = parts_.registry,
            .name = ShortcutName::workspace(*id_),
            .findConflict = parts_.findConflict,
            .query = {.excludeWorkspaceId = id_},
            .showNotice = std::move(showNotice),
            // A refused combination gives way to the stored record's, not
            // to whatever an open edit window left in the registry.
            .workingShortcut =
                [this] {
                    const Workspace stored = this->workspace();
                    return shortcutFromFields(stored.shortcutKeyCode, stored.shortcutModifiers);
                },
            .checked = [this](const std::optional<Shortcut>& shortcut,
                              const std::optional<ShortcutConflict>& conflict) { saveShortcut(shortcut, conflict); },
        });
    }
    // Set before showRename, which leaves editedName alone when no field is open; otherwise a new
    // item would start with an empty name.
    editedName.set(workspace.name);
    renames_ = parts_.renames ? parts_.renames : std::make_shared<WorkspaceRenames>();
    // Picks up a field already open when this item is built, as when it replaces another in the
    // middle of a rename.
    showRename();
    renameChanges_ = renames_->fields.subscribe([this](const WorkspaceRenames::Fields&) { showRename(); });
    shortcutChanges_ = parts_.notifications.addObserver(
        notification_names::shortcutByNameDidChange, [this](const Notification& n) { shortcutDidChange(n); });
    displayChanges_ = parts_.notifications.addObserver(notification_names::displayConfigurationChanged,
                                                       [this](const Notification&) { refresh(); });
}

// Each successful lookup also renews lastSeen_, which is why that member is mutable. Without an id
// it stays the workspace given to the constructor. The result is a copy, so a caller that needs
// several values from one moment keeps it in a local.
Workspace WorkspaceSettingsItem::workspace() const {
    if (id_) {
        if (const Workspace* stored = parts_.workspaces.storedWorkspace(id_)) lastSeen_ = *stored;
    }
    return lastSeen_;
}

std::vector<std::string> WorkspaceSettingsItem::uniqueApps(const Workspace& workspace) {
    std::vector<std::string> apps;
    std::set<std::string> seen;
    for (const WindowInfo& window : workspace.windowInfos) {
        // insert reports true only for an id not met before, so the set decides and the vector
        // keeps the order: windows of a, b, a, none and c give a, b, c.
        if (window.appBundleIdentifier && seen.insert(*window.appBundleIdentifier).second) {
            apps.push_back(*window.appBundleIdentifier);
        }
    }
    return apps;
}

std::vector<std::string> WorkspaceSettingsItem::uniqueApps() const { return uniqueApps(workspace()); }

WorkspaceIconStrip WorkspaceSettingsItem::iconStrip(const std::vector<std::string>& apps) {
    WorkspaceIconStrip strip;
    // The cap keeps the end iterator inside the list and the unsigned subtraction below from
    // wrapping. Eight apps give five icons and a rest of 3, shown as "+3"; four give four icons
    // and a rest of 0, with no text.
    const std::size_t shown = std::min(apps.size(), WorkspaceIconStrip::maxShown);
    strip.shown.assign(apps.begin(), apps.begin() + static_cast<std::ptrdiff_t>(shown));
    strip.rest = apps.size() - shown;
    return strip;
}

WorkspaceIconStrip WorkspaceSettingsItem::iconStrip() const { return iconStrip(uniqueApps()); }

std::string WorkspaceSettingsItem::applicationName(const std::string& bundleIdentifier) const {
    return parts_.applications.installedName(bundleIdentifier);
}

std::size_t WorkspaceSettingsItem::displayCount() const {
    const Workspace current = workspace();
    // A saved arrangement decides alone, even when it lists no displays. Without one a row reports
    // 0, while a card counts distinct monitor ids: three windows on two monitors give 2, and
    // windows without a monitor id add nothing.
    if (current.displayArrangement) return current.displayArrangement->displayFingerprints.size();
    if (kind_ == Kind::row) return 0;
    std::set<Uuid> monitors;
    for (const WindowInfo& window : current.windowInfos) {
        if (window.monitorID) monitors.insert(*window.monitorID);
    }
    return monitors.size();
}

std::string WorkspaceSettingsItem::summaryText(std::size_t apps, std::size_t displays) {
    std::string text;
    if (apps > 0) text = text::countedNoun(static_cast<long long>(apps), "app");
    if (displays > 0) {
        if (!text.empty()) text += " \u00b7 ";
        text += text::countedNoun(static_cast<long long>(displays), "display");
    }
    return text;
}

std::string WorkspaceSettingsItem::summaryText() const { return summaryText(uniqueApps().size(), displayCount()); }

bool WorkspaceSettingsItem::isGlobal() const { return !workspace().spaceId.has_value(); }

bool WorkspaceSettingsItem::isOnNamedSpace() const { return parts_.workspaces.activeSpaceId->has_value(); }

WorkspaceVisualStyle WorkspaceSettingsItem::style() const {
    if (kind_ == Kind::card || !parts_.displayChangeReason) return WorkspaceVisualStyle::forReason(std::nullopt);
    return WorkspaceVisualStyle::forReason(parts_.displayChangeReason(workspace()));
}

std::optional<ShortcutName> WorkspaceSettingsItem::shortcutName() const {
    if (!id_) return std::nullopt;
    return ShortcutName::workspace(*id_);
}

std::optional<std::string> WorkspaceSettingsItem::shortcutProblem() const {
    const std::optional<ShortcutName> name = shortcutName();
    if (!name) return std::nullopt;
    return unavailableShortcutReason(parts_.registry, *name, workspaceShortcutKeeperTitle(parts_.workspaces));
}

// Copies the workspace's entry into the values the view follows. It runs for a change to any
// workspace's field, so each value is compared before it is set and an unrelated change publishes
// nothing. isEditing is raised last, when the text and the reason are already in place.
void WorkspaceSettingsItem::showRename() {
    if (const WorkspaceRenames::Field* field = id_ ? renames_->find(*id_) : nullptr) {
        if (*editedName != field->editedName) editedName.set(field->editedName);
        if (*renameError != field->error) renameError.set(field->error);
        if (!*isEditing) isEditing.set(true);
        return;
    }
    if (!*isEditing) return;
    // Closed, stored or given up: the field shows the stored name again.
    editedName.set(workspace().name);
    if (renameError->has_value()) renameError.set(std::nullopt);
    isEditing.set(false);
}

void WorkspaceSettingsItem::beginRename() {
    // A field that is already open keeps what was typed instead of going back to the stored name.
    // put publishes, and the subscription to the renames then raises isEditing through showRename.
    if (!canRename() || renames_->find(*id_)) return;
    WorkspaceRenames::Field field;
    field.editedName = workspace().name;
    renames_->put(*id_, std::move(field));
}

// New text drops the old refusal but carries pending over, so typing during a write does not let a
// second commit start.
void WorkspaceSettingsItem::setEditedName(std::string name) {
    const WorkspaceRenames::Field* open = id_ ? renames_->find(*id_) : nullptr;
    if (!open) return editedName.set(std::move(name));
    WorkspaceRenames::Field typed = *open;
    typed.editedName = std::move(name);
    typed.error.reset();
    renames_->put(*id_, std::move(typed));
}

// The field is marked pending before the service is called, so that an outcome delivered within
// the call is settled last and not overwritten by the pending state.
void WorkspaceSettingsItem::commitRename() {
    const WorkspaceRenames::Field* open = id_ ? renames_->find(*id_) : nullptr;
    // One rename at a time: a second Return while the first is written would
    // find the name already given and close the field before the outcome.
    if (!open || open->pending) return;
    WorkspaceRenames::Field writing = *open;
    writing.pending = true;
    // Copied before writing is moved away on the next line. open must not be used after that put,
    // which replaces the map it points into.
    const std::string typed = writing.editedName;
    renames_->put(*id_, std::move(writing));
    // The outcome goes to the renames, not to this item: the page may have
    // built another in its place by then.
    parts_.workspaces.renameWorkspace(
        *id_, typed, [renames = std::weak_ptr<WorkspaceRenames>(renames_), id = *id_](std::optional<std::string> failure) {
            if (const auto held = renames.lock()) held->settle(id, std::move(failure));
        });
}

void WorkspaceSettingsItem::cancelRename() {
    // A write already under way is not called off here: its outcome finds no field in settle, and
    // the field stays closed.
    if (id_) renames_->close(*id_);
}

void WorkspaceSettingsItem::nameFieldLostFocus() {
    if (kind_ == Kind::card) cancelRename();
}

void WorkspaceSettingsItem::restore() {
    // Asked again at the click, as the displays may have changed since the button was drawn.
    if (!canRestore()) return;
    parts_.workspaces.restoreWorkspace(workspace(), false);
}

void WorkspaceSettingsItem::edit() {
    const Workspace current = workspace();
    parts_.logger.debug("Edit workspace button tapped for: " + current.name, serviceName);
    parts_.logger.debug("openEditWindow called for workspace: " + current.name, serviceName,
                        itemWorkspacesCategory());
    if (parts_.editWorkspace) parts_.editWorkspace(current);
}

void WorkspaceSettingsItem::clone() {
    if (id_) parts_.workspaces.cloneWorkspace(*id_);
}

std::string WorkspaceSettingsItem::deleteTitle() const { return deleteQuestionTitle(workspace().name); }

std::string WorkspaceSettingsItem::deleteMessage() const { return deleteConfirmationMessage; }

void WorkspaceSettingsItem::requestDelete() {
    if (canCloneOrDelete()) showingDeleteAlert.set(true);
}

void WorkspaceSettingsItem::confirmDelete() {
    if (!*showingDeleteAlert) return;
    // Lowered before the delete, so a repeated confirmation finds no open question and deletes
    // nothing more.
    showingDeleteAlert.set(false);
    if (id_) parts_.workspaces.deleteWorkspace(*id_);
}

void WorkspaceSettingsItem::cancelDelete() {
    if (*showingDeleteAlert) showingDeleteAlert.set(false);
}

void WorkspaceSettingsItem::saveShortcut(const std::optional<Shortcut>& shortcut,
                                         const std::optional<ShortcutConflict>& conflict) {
    const Workspace current = workspace();
    parts_.logger.debug("Shortcut changed for workspace '" + current.name + "'", serviceName,
                        itemShortcutsCategory());
    // Leaving before any write keeps the stored record intact, and that record is what
    // workingShortcut reads for the combination to go back to.
    if (conflict) {
        parts_.logger.warning("Workspace shortcut conflict: Shortcut conflicts with " + conflict->kind + " '" +
                                  conflict->name + "', resetting shortcut",
                              serviceName, itemShortcutsCategory());
        return;
    }
    const ShortcutFields fields = shortcutFields(shortcut);
    // Both parts must be present to count as a combination; otherwise the record gets 0 and 0, the
    // cleared form here. The status menu is told after either write, but not after a conflict.
    if (fields.keyCode && fields.modifiers) {
        parts_.workspaces.updateWorkspaceShortcut(*id_, *fields.keyCode, *fields.modifiers);
        parts_.logger.debug("Updated workspace shortcut - Key code: " + std::to_string(*fields.keyCode) +
                                ", Modifiers: " + std::to_string(*fields.modifiers),
                            serviceName, itemShortcutsCategory());
    } else {
        parts_.workspaces.updateWorkspaceShortcut(*id_, 0, 0);
        parts_.logger.debug("Cleared workspace shortcut", serviceName, itemShortcutsCategory());
    }
    parts_.notifications.post(notification_names::refreshStatusMenu);
}

void WorkspaceSettingsItem::shortcutDidChange(const Notification& notification) {
    if (!id_) return;
    const auto entry = notification.userInfo.find("name");
    if (entry == notification.userInfo.end()) return;
    // The pointer form of any_cast gives null for a value that is not a std::string, where the
    // reference form would throw; such a notification is ignored, as is one naming another
    // shortcut.
    const std::string* name = std::any_cast<std::string>(&entry->second);
    if (name == nullptr || *name != ShortcutName::workspace(*id_).rawValue()) return;
    refresh();
    parts_.logger.debug("Shortcut changed for workspace '" + workspace().name + "'", serviceName,
                        itemShortcutsCategory());
}

}  // namespace quorvale
