// A space row's derived values and actions, each reading the space afresh from the space manager.
#include "spaces/space_settings_row.h"

#include <algorithm>
#include <utility>

#include "customlayouts/custom_layout_store.h"
#include "layouts/layout_template.h"
#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/text.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_titles.h"
#include "shortcuts/unavailable_shortcuts.h"
#include "spaces/space_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Ties one space id to the space manager, the layout store and the shortcut registry, looking the
// record up again for each value or action instead of keeping a copy. A recording goes from the
// recorder's conflict check through saveShortcut to updateSpace, and a refused one stops before
// the record is touched. Deleting takes two steps that share showingDeleteAlert: requestDelete
// raises it, then confirmDelete or cancelDelete lowers it, and only confirming runs the callback.
const LoggingService::LogCategory& shortcutsCategory() {
    static const LoggingService::LogCategory category("shortcuts");
    return category;
}

}  // namespace

// The recorder is built from parts_ and id_, not from the parameter, which has been moved from by
// then; both members must therefore stay declared before recorder_. Its callbacks hold `this`, so
// the row has to stay at one address for as long as the recorder may call them.
SpaceSettingsRow::SpaceSettingsRow(SpaceSettingsRowParts parts, Uuid id, std::function<void()> onDelete,
                                   std::function<void(std::optional<std::string>)> showNotice)
    : parts_(std::move(parts)),
      id_(id),
      onDelete_(std::move(onDelete)),
      recorder_(RecorderConflictGuardParts{
          .registry = parts_.registry,
          .name = ShortcutName::space(id_),
          .findConflict = parts_.findConflict,
          .query = {.excludeSpaceId = id_},
          .showNotice = std::move(showNotice),
          .workingShortcut = [this] { return parts_.spaces.storedShortcut(id_); },
          .checked = [this](const std::optional<Shortcut>& shortcut,
                            const std::optional<ShortcutConflict>& conflict) { saveShortcut(shortcut, conflict); },
      }) {}

// An id that no longer names a space gives a record with just that id, so callers need no missing
// case. Passing such a record to updateSpace changes nothing, because no stored space matches it.
WorkspaceSpace SpaceSettingsRow::space() const {
    if (std::optional<WorkspaceSpace> found = parts_.spaces.findSpace(id_)) return std::move(*found);
    WorkspaceSpace gone;
    gone.id = id_;
    return gone;
}

bool SpaceSettingsRow::isGlobal() const { return parts_.spaces.defaultFallbackSpace().id == id_; }

bool SpaceSettingsRow::isActive() const { return parts_.spaces.activeSpaceId() == id_; }

// The separator goes in only when a workspace part precedes it: 0 and 2 give "2 layouts", and 0
// and 0 give an empty text.
std::string SpaceSettingsRow::countsText(std::size_t workspaces, std::size_t layouts) {
    std::string text;
    if (workspaces > 0) text = text::countedNoun(static_cast<long long>(workspaces), "workspace");
    if (layouts > 0) {
        if (!text.empty()) text += " \u00b7 ";
        text += text::countedNoun(static_cast<long long>(layouts), "layout");
    }
    return text;
}

std::optional<std::string> SpaceSettingsRow::shortcutProblem() const {
    // What keeps a space's combination is bound before it: a predefined
    // shortcut, a workspace or an earlier space.
    const auto keeper = [this](const ShortcutName& name) {
        // The owner lists are gathered inside the lambda, so they are built only when a keeper's
        // name has to be turned into a title, and from the names current at that moment.
        ShortcutOwners owners;
        if (const WorkspaceService* workspaces = parts_.spaces.workspaceService()) {
            for (const Workspace& workspace : workspaces->workspaces.get()) {
                owners.workspaces.push_back({workspace.id, workspace.name, std::nullopt, workspace.spaceId});
            }
        }
        for (const WorkspaceSpace& space : parts_.spaces.storedSpaces()) {
            owners.spaces.push_back({space.id, space.name, std::nullopt, std::nullopt});
        }
        return shortcutTitle(name, owners);
    };
    return unavailableShortcutReason(parts_.registry, shortcutName(), keeper);
}

std::string SpaceSettingsRow::countsText() const {
    // No space id stands for the global space in both counts below, so its own id must not be used
    // as the filter: layouts without a spaceId would then be missed.
    const std::optional<Uuid> filter = isGlobal() ? std::nullopt : std::optional<Uuid>(id_);
    const WorkspaceService* workspaces = parts_.spaces.workspaceService();
    const std::size_t workspaceCount = workspaces ? workspaces->workspacesInSpace(filter).size() : 0;
    const auto& layouts = parts_.layouts.layouts.get();
    std::size_t layoutCount = static_cast<std::size_t>(std::count_if(
        layouts.begin(), layouts.end(), [&](const CustomLayoutTemplate& layout) { return layout.spaceId == filter; }));
    // The built-in layouts belong to the global space. The store seeds a
    // copy of each, already counted above, so only those without a stored
    // copy are added: a first start reads 6, not twice that.
    if (!filter) layoutCount += parts_.layouts.missingDefaultTemplates().size();
    return countsText(workspaceCount, layoutCount);
}

void SpaceSettingsRow::activate() { parts_.spaces.setActiveSpace(id_); }

// The window gets the record as it is at the click, not as it was when the row was built.
void SpaceSettingsRow::edit() {
    if (!isGlobal() && parts_.editSpace) parts_.editSpace(space());
}

std::string SpaceSettingsRow::deleteMessage() const {
    return "Are you sure you want to delete '" + space().name +
           "'? All workspaces and layouts in this space will be moved to the global space.";
}

void SpaceSettingsRow::requestDelete() {
    if (!isGlobal()) showingDeleteAlert.set(true);
}

void SpaceSettingsRow::confirmDelete() {
    if (!*showingDeleteAlert) return;
    // Lowered before the callback runs, so a second confirmation finds no open alert and deletes
    // nothing. The callback comes last, and the row's members are not used after it.
    showingDeleteAlert.set(false);
    if (onDelete_) onDelete_();
}

void SpaceSettingsRow::cancelDelete() {
    if (*showingDeleteAlert) showingDeleteAlert.set(false);
}

void SpaceSettingsRow::postRefreshStatusMenu() { parts_.notifications.post(notification_names::refreshStatusMenu); }

void SpaceSettingsRow::saveShortcut(const std::optional<Shortcut>& shortcut,
                                    const std::optional<ShortcutConflict>& conflict) {
    // Read afresh so that only the shortcut fields differ from what is stored; a rename or folder
    // change made since the row was drawn survives the update.
    WorkspaceSpace record = space();
    parts_.logger.debug("Shortcut changed for space '" + record.name + "'", serviceName, shortcutsCategory());
    if (conflict) {
        parts_.logger.warning("Space shortcut conflict: Shortcut conflicts with " + conflict->kind + " '" +
                                  conflict->name + "', resetting shortcut",
                              serviceName, shortcutsCategory());
        // Nothing is saved or posted here: the recorder takes the working combination from the
        // stored record, which must therefore still hold the old one.
        return;
    }
    // No shortcut is a valid recording too: it clears the space's combination and is saved like
    // any other.
    setShortcutFields(record, shortcut);
    parts_.spaces.updateSpace(std::move(record));
    if (shortcut) {
        parts_.logger.debug("Updated space shortcut - Key code: " + std::to_string(shortcut->keyCode) +
                                ", Modifiers: " + std::to_string(shortcut->modifiers()),
                            serviceName, shortcutsCategory());
    } else {
        parts_.logger.debug("Cleared space shortcut", serviceName, shortcutsCategory());
    }
    // Posted even when updateSpace found nothing to change and so announced nothing itself.
    postRefreshStatusMenu();
}

}  // namespace quorvale
