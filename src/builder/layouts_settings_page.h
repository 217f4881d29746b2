// The Layouts settings page's rules: what it lists, the filter, groups, list or grid, selection, bulk actions, footer and item actions.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layouts/layout_template.h"
#include "platform/published.h"
#include "shortcuts/shortcut.h"
#include "spaces/workspace_space.h"
#include "ui/bulk_selection.h"
#include "ui/folder_groups.h"
#include "ui/stored_view_style.h"
#include "window/folder_group_sheet.h"

namespace quorvale {

class CustomLayoutStore;
class NotificationCenter;
class SpaceManager;
class UserDefaults;

struct LayoutsSettingsPageParts {
    CustomLayoutStore& store;
    // The workspace service's active space: none while the global one is.
    Published<std::optional<Uuid>>& activeSpaceId;
    SpaceManager& spaces;
    NotificationCenter& notifications;
    UserDefaults& defaults;
    // Opens the builder for a new layout.
    std::function<void()> addLayout;
    // Opens the builder on the layout.
    std::function<void(const CustomLayoutTemplate&)> editLayout;
    // Starts applying the layout and returns at once.
    std::function<void(const CustomLayoutTemplate&)> applyLayout;
    // Takes every shortcut handler away and binds everything afresh.
    std::function<void()> setupAllShortcuts;
};

// What the Layouts page shows and does. It lists the layouts of the active
// space, then the global ones, narrowed by a filter on their names, in
// groups by folder, as a grid of cards or a list of rows (stored under
// "layoutsViewStyle"). Rows and cards hold only an id and read the record
// from the store whenever they draw or act; every change goes to the store,
// and the page redraws from its list.
//
// "Clear All" removes every layout shortcut in every space: it asks first,
// naming how many go, then writes them away in one store write.
//
// Main thread only.
class LayoutsSettingsPage final : public FolderGroupingPage {
public:
    static constexpr const char* title = "Layouts";
    static constexpr const char* viewStyleKey = "layoutsViewStyle";
    static constexpr const char* tipsBannerKey = "quorvale.banner.layouts.groupingTips";
    static constexpr const char* filterPlaceholder = "Filter layouts\u2026";
    static constexpr const char* itemName = "layout";
    static constexpr const char* unknownName = "Unknown";
    using ViewStyle = quorvale::ViewStyle;

    explicit LayoutsSettingsPage(LayoutsSettingsPageParts parts);

    const LayoutsSettingsPageParts& parts() const { return parts_; }

    // --- view state, fresh with every page ---

    // Used exactly as typed: not trimmed, and blanks are a real filter.
    Published<std::string> searchText{""};
    // Read from the user defaults when the page is made: exactly "grid" is
    // the grid (also when nothing is stored), anything else the list.
    Published<ViewStyle> viewStyle{ViewStyle::grid};
    // The key of the group section a drag is over ("" for the ungrouped).
    Published<std::optional<std::string>> dropTargetFolder;
    // The layout whose delete confirmation is on screen.
    Published<std::optional<Uuid>> pendingDelete;
    Published<bool> showClearAllConfirm{false};

    // --- what is listed ---

    // The active space's layouts, then the global ones, in store order.
    std::vector<CustomLayoutTemplate> listed() const;
    // Whether any is listed, without copying them: the page asks at each
    // rebuild, thousands of layouts long.
    bool hasListed() const;
    // The listed ones whose name contains the filter (case-insensitive, in
    // the current locale); all of them for an empty filter.
    std::vector<CustomLayoutTemplate> filtered() const;
    // The filtered ones by folder: named groups sorted by key, the
    // ungrouped ("") last.
    std::vector<FolderGroup<CustomLayoutTemplate>> groups() const;
    bool isOnNamedSpace() const;
    // The stored record, else the never-stored placeholder "Unknown".
    CustomLayoutTemplate layout(const Uuid& id) const;
    // Why the layout's combination does nothing when pressed ("Super+F2 is
    // used by another program", "… is kept by Work"), for its row or card
    // to say; nothing while it works or is not bound.
    std::optional<std::string> shortcutProblem(const Uuid& id) const;
    // No layouts match "<filter>".
    std::string noResultsMessage() const;

    void toggleViewStyle();

    // --- selection and bulk actions ---

    // What "Select All" selects: every listed id, whatever the filter shows.
    UuidSet selectableIds() const;
    // "Move to Space" needs a space besides the global one.
    bool showsMoveToSpace() const;
    // The global space first, then the user's by name.
    std::vector<WorkspaceSpace> moveTargets() const;
    // The global space means no space; the selection is emptied.
    void moveSelectionToSpace(const Uuid& spaceId);
    void deleteSelection();

    // --- footer ---

    std::size_t clearAllCount() const;
    std::string clearAllConfirmTitle() const;
    std::string clearAllConfirmMessage() const;
    // Asks first while there is anything to remove; with nothing, clears
    // (which still tells the tray and binds afresh).
    void requestClearAll();
    void confirmClearAll();
    void cancelClearAll();
    bool canRestoreDefaults() const;
    void restoreDefaults();

    // --- one layout ---

    void add() const;
    void apply(const Uuid& id) const;
    void edit(const Uuid& id) const;
    void clone(const Uuid& id);
    void requestDelete(const Uuid& id);
    // Delete "<name>"?
    std::string deleteConfirmTitle() const;
    void confirmDelete();
    void cancelDelete();
    // What the layout's recorder stored (none: removed) goes into the
    // record and its registry name, as setLayoutShortcut takes it: a key code
    // beyond 16 bits leaves the layout with no shortcut. An id the store does
    // not hold changes nothing; a failed save leaves the stored record and
    // gives its registry name the stored combination back.
    void shortcutChanged(const Uuid& id, const std::optional<Shortcut>& value);

private:
    void setFolder(std::optional<std::string> folder, const UuidSet& ids) override;
    void renameFolder(const std::string& key, const std::string& name) override;
    void whenStored(std::function<void(const std::optional<std::string>& failure)> done) override;
    std::optional<CustomLayoutTemplate> stored(const Uuid& id) const;
    void clearAllShortcuts();

    LayoutsSettingsPageParts parts_;
    StoredViewStyle storedViewStyle_;
};

}  // namespace quorvale
