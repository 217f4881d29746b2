// The Layouts page's lists, selection, groups, bulk actions, footer and item actions, all through the layout store.
#include "builder/layouts_settings_page.h"

#include <algorithm>
#include <utility>

#include "bindings/shortcut_owners.h"
#include "customlayouts/custom_layout_store.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "shortcuts/shortcut_titles.h"
#include "shortcuts/unavailable_shortcuts.h"
#include "spaces/space_manager.h"
#include "ui/item_names.h"

namespace quorvale {

// Answers what the layouts list shows and turns its commands into calls on the layout store, while
// the page itself keeps only view state such as the filter, the selection and the open
// confirmations. Reading is a chain, from listed() through filtered() to groups(), worked out
// again at each call, so no cached list can go stale. Commands carry an id, and those that hand a
// whole record to a callback look it up at that moment. Each confirmation is a published value: a
// request sets it, and confirming does nothing unless it is still set.
LayoutsSettingsPage::LayoutsSettingsPage(LayoutsSettingsPageParts parts)
    : parts_(std::move(parts)), storedViewStyle_(parts_.defaults, viewStyleKey, ViewStyle::grid) {
    // The published style is what the view follows; storedViewStyle_ only supplies its starting
    // value here.
    viewStyle.set(storedViewStyle_.read());
}

std::vector<CustomLayoutTemplate> LayoutsSettingsPage::listed() const {
    return parts_.store.layoutsForSpace(parts_.activeSpaceId.get());
}

bool LayoutsSettingsPage::hasListed() const {
    bool any = false;
    // The callback returns nothing, so it cannot end the walk at the first match; further layouts
    // just set the flag again.
    parts_.store.forEachLayoutOfSpace(parts_.activeSpaceId.get(), [&](const CustomLayoutTemplate&) { any = true; });
    return any;
}

std::vector<CustomLayoutTemplate> LayoutsSettingsPage::filtered() const { return keptByName(listed(), *searchText); }

std::vector<FolderGroup<CustomLayoutTemplate>> LayoutsSettingsPage::groups() const {
    return groupedByFolder(filtered());
}

bool LayoutsSettingsPage::isOnNamedSpace() const { return parts_.activeSpaceId->has_value(); }

// A linear search that returns a copy, so the result stays valid when the store's list changes
// afterwards.
std::optional<CustomLayoutTemplate> LayoutsSettingsPage::stored(const Uuid& id) const {
    const auto& all = parts_.store.layouts.get();
    const auto found = std::find_if(all.begin(), all.end(), [&](const auto& layout) { return layout.id == id; });
    if (found == all.end()) return std::nullopt;
    return *found;
}

// The placeholder keeps the id asked for, so a row whose record has just gone can still draw a
// name.
CustomLayoutTemplate LayoutsSettingsPage::layout(const Uuid& id) const {
    if (auto record = stored(id)) return std::move(*record);
    CustomLayoutTemplate placeholder;
    placeholder.id = id;
    placeholder.name = unknownName;
    return placeholder;
}

std::optional<std::string> LayoutsSettingsPage::shortcutProblem(const Uuid& id) const {
    const auto keeper = [this](const ShortcutName& name) {
        // The owners are collected inside the lambda, so that work is done only when a title for
        // the keeper is asked for.
        return shortcutTitle(name, collectShortcutOwners(parts_.spaces, parts_.store));
    };
    return unavailableShortcutReason(parts_.store.registry(), ShortcutName::layout(id), keeper);
}

std::string LayoutsSettingsPage::noResultsMessage() const { return "No layouts match \"" + *searchText + "\"."; }

void LayoutsSettingsPage::toggleViewStyle() { viewStyle.set(storedViewStyle_.toggled(*viewStyle)); }

// --- selection and bulk actions ---

UuidSet LayoutsSettingsPage::selectableIds() const {
    UuidSet ids;
    for (const auto& layout : listed()) ids.insert(layout.id);
    return ids;
}

// The list counts the global space too: with no other space its size is 1 and the action is
// hidden, with one more it is 2.
bool LayoutsSettingsPage::showsMoveToSpace() const { return parts_.spaces.spaces().size() >= 2; }

std::vector<WorkspaceSpace> LayoutsSettingsPage::moveTargets() const { return parts_.spaces.spaces(); }

void LayoutsSettingsPage::moveSelectionToSpace(const Uuid& spaceId) {
    if (selection->empty()) return;
    // The global space has an id in the picker, but a record belonging to it carries none, so that
    // id is turned into nullopt before the store sees it.
    const bool global = spaceId == parts_.spaces.defaultFallbackSpace().id;
    parts_.store.moveToSpace(global ? std::nullopt : std::optional<Uuid>(spaceId), *selection);
    // Emptied only after the call above, which is given the selection itself.
    selection.set({});
}

void LayoutsSettingsPage::deleteSelection() { parts_.store.deleteLayouts(*selection); }

// --- groups ---

void LayoutsSettingsPage::setFolder(std::optional<std::string> folder, const UuidSet& ids) {
    parts_.store.setFolder(std::move(folder), ids);
}

void LayoutsSettingsPage::renameFolder(const std::string& key, const std::string& name) {
    parts_.store.renameFolder(key, name);
}

void LayoutsSettingsPage::whenStored(std::function<void(const std::optional<std::string>& failure)> done) {
    parts_.store.whenSaved(std::move(done));
}

// --- footer ---

std::size_t LayoutsSettingsPage::clearAllCount() const { return parts_.store.layoutShortcutCount(); }

std::string LayoutsSettingsPage::clearAllConfirmTitle() const {
    const std::size_t count = clearAllCount();
    // A count of 1 gives "Remove 1 layout shortcut?", 3 gives "Remove 3 layout shortcuts?".
    return "Remove " + std::to_string(count) + " layout shortcut" + (count == 1 ? "" : "s") + "?";
}

std::string LayoutsSettingsPage::clearAllConfirmMessage() const {
    return std::string("Every layout loses its shortcut, in every space. ") + deleteConfirmationMessage;
}

void LayoutsSettingsPage::requestClearAll() {
    if (clearAllCount() == 0) {
        clearAllShortcuts();
        return;
    }
    showClearAllConfirm.set(true);
}

void LayoutsSettingsPage::confirmClearAll() {
    if (!*showClearAllConfirm) return;
    // Taken down before the clearing starts, so a second confirm arriving meanwhile stops at the
    // check above.
    showClearAllConfirm.set(false);
    clearAllShortcuts();
}

void LayoutsSettingsPage::cancelClearAll() {
    if (*showClearAllConfirm) showClearAllConfirm.set(false);
}

void LayoutsSettingsPage::clearAllShortcuts() {
    // The records are cleared first, so the menu refresh and the fresh binding that follow both
    // work from layouts without shortcuts.
    parts_.store.clearAllLayoutShortcuts();
    parts_.notifications.post(notification_names::refreshStatusMenu);
    if (parts_.setupAllShortcuts) parts_.setupAllShortcuts();
}

bool LayoutsSettingsPage::canRestoreDefaults() const { return !parts_.store.missingDefaultTemplates().empty(); }

void LayoutsSettingsPage::restoreDefaults() { parts_.store.restoreDefaults(); }

// --- one layout ---

void LayoutsSettingsPage::add() const {
    if (parts_.addLayout) parts_.addLayout();
}

void LayoutsSettingsPage::apply(const Uuid& id) const {
    // An id the store no longer holds reaches the callback as the "Unknown" placeholder; edit()
    // does the same.
    if (parts_.applyLayout) parts_.applyLayout(layout(id));
}

void LayoutsSettingsPage::edit(const Uuid& id) const {
    if (parts_.editLayout) parts_.editLayout(layout(id));
}

void LayoutsSettingsPage::clone(const Uuid& id) { parts_.store.cloneLayout(id); }

void LayoutsSettingsPage::requestDelete(const Uuid& id) { pendingDelete.set(id); }

std::string LayoutsSettingsPage::deleteConfirmTitle() const {
    if (!pendingDelete->has_value()) return {};
    return deleteQuestionTitle(layout(**pendingDelete).name);
}

void LayoutsSettingsPage::confirmDelete() {
    // Copied, because the published value is emptied before the id is used for the deletion.
    const std::optional<Uuid> id = *pendingDelete;
    if (!id) return;
    pendingDelete.set(std::nullopt);
    parts_.store.deleteLayouts({*id});
}

void LayoutsSettingsPage::cancelDelete() {
    if (pendingDelete->has_value()) pendingDelete.set(std::nullopt);
}

void LayoutsSettingsPage::shortcutChanged(const Uuid& id, const std::optional<Shortcut>& value) {
    // The lambda holds the value by reference, so it must run before update() returns.
    parts_.store.update(id, [&value](CustomLayoutTemplate& record) { setLayoutShortcut(record, value); });
}

}  // namespace quorvale
