// The Spaces page's lists, selection, groups and bulk actions, all through the space manager.
#include "spaces/spaces_settings_page.h"

#include <utility>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"

namespace quorvale {

// Derives what the page shows from the space manager's list and sends every edit back to that
// manager, so no second list has to be kept in step. The list passes through the name filter and
// then into folder groups, while bulk deletion works from the selection, whatever the filter
// hides. Rows made here write their refusals into the page's notice.
SpacesSettingsPage::SpacesSettingsPage(SpacesSettingsPageParts parts) : parts_(std::move(parts)) {}

std::vector<WorkspaceSpace> SpacesSettingsPage::filtered() const { return keptByName(spaces().spaces(), *searchText); }

std::vector<FolderGroup<WorkspaceSpace>> SpacesSettingsPage::groups() const { return groupedByFolder(filtered()); }

std::string SpacesSettingsPage::noResultsMessage() const { return "No spaces match \"" + *searchText + "\"."; }

// The deletion callback copies the id, since the reference passed in may not last as long as the
// row. The notice callback holds the page itself, so the page must outlive its rows.
std::unique_ptr<SpaceSettingsRow> SpacesSettingsPage::makeRow(const Uuid& id) {
    SpaceManager& manager = spaces();
    return std::make_unique<SpaceSettingsRow>(parts_.rows, id, [&manager, id] { manager.deleteSpace(id); },
                                              [this](std::optional<std::string> text) { notice.set(std::move(text)); });
}

void SpacesSettingsPage::add() const {
    if (parts_.addSpace) parts_.addSpace();
}

void SpacesSettingsPage::dismissNotice() {
    if (notice->has_value()) notice.set(std::nullopt);
}

// --- selection and bulk actions ---

bool SpacesSettingsPage::isSelectable(const Uuid& id) const { return id != spaces().defaultFallbackSpace().id; }

UuidSet SpacesSettingsPage::selectableIds() const {
    UuidSet ids;
    for (const WorkspaceSpace& space : filtered()) {
        if (isSelectable(space.id)) ids.insert(space.id);
    }
    return ids;
}

void SpacesSettingsPage::deleteSelection() {
    // A copy: each deletion changes the list the page draws from.
    const UuidSet ids = *selection;
    // An id that has gone since it was selected is refused by deleteSpace, and the loop carries on
    // with the rest.
    for (const Uuid& id : ids) spaces().deleteSpace(id);
}

void SpacesSettingsPage::clearAll() {
    SpaceManager& manager = spaces();
    {
        // One binding pass for all the names, not one per space.
        ShortcutRegistry::Batch batch(parts_.rows.registry);
        // Copied because each updateSpace below can replace the list being walked.
        const std::vector<WorkspaceSpace> stored = manager.storedSpaces();
        for (WorkspaceSpace space : stored) {
            // The registry and the record are cleared together; a combination left in the record
            // would still be the space's stored one.
            parts_.rows.registry.reset({ShortcutName::space(space.id)});
            space.shortcutKeyCode.reset();
            space.shortcutModifiers.reset();
            manager.updateSpace(std::move(space));
        }
    }
    parts_.rows.notifications.post(notification_names::refreshStatusMenu);
    // A fresh random id differs from the last, which makes the rows rebuild and show their
    // recorders empty.
    refreshTrigger.set(Uuid::random());
}

// --- groups ---

void SpacesSettingsPage::setFolder(std::optional<std::string> folder, const UuidSet& ids) {
    spaces().setFolderForSpaces(std::move(folder), ids);
}

void SpacesSettingsPage::renameFolder(const std::string& key, const std::string& name) {
    spaces().renameSpaceFolder(key, name);
}

void SpacesSettingsPage::whenStored(std::function<void(const std::optional<std::string>& failure)> done) {
    spaces().whenSaved(std::move(done));
}

}  // namespace quorvale
