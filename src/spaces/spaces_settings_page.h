// The Spaces settings page's rules: the filter, groups, selection, the group sheet, bulk delete, Clear All and its notice line.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/published.h"
#include "platform/uuid.h"
#include "spaces/space_settings_row.h"
#include "spaces/workspace_space.h"
#include "ui/bulk_selection.h"
#include "ui/folder_groups.h"
#include "window/folder_group_sheet.h"

namespace quorvale {

class UserDefaults;

struct SpacesSettingsPageParts {
    // What each row is built over; its space manager is the page's too.
    SpaceSettingsRowParts rows;
    // Where the tip banners' dismissals are kept.
    UserDefaults& defaults;
    // Opens the add-space window.
    std::function<void()> addSpace;
};

// What the Spaces page shows and does. It lists every space, the global one
// first, narrowed by a filter on their names, in groups by folder; the space
// manager's list is the only store, and the page draws again from it after
// every change.
//
// The selection may hold spaces the filter hides: the bar counts them and
// the bulk delete deletes them. "Clear All" takes every user space's
// shortcut away, in the registry and in the record, without asking.
//
// Main thread only.
class SpacesSettingsPage final : public FolderGroupingPage {
public:
    static constexpr const char* title = "Spaces";
    static constexpr const char* addTitle = "Add Space";
    static constexpr const char* filterPlaceholder = "Filter spaces\u2026";
    static constexpr const char* introBannerKey = "quorvale.banner.spaces.intro";
    static constexpr const char* tipsBannerKey = "quorvale.banner.spaces.groupingTips";
    static constexpr const char* itemName = "space";
    static constexpr const char* bulkDeleteMessage =
        "All workspaces and layouts in these spaces will be moved to the global space. This action cannot be "
        "undone.";

    explicit SpacesSettingsPage(SpacesSettingsPageParts parts);

    const SpacesSettingsPageParts& parts() const { return parts_; }
    SpaceManager& spaces() const { return parts_.rows.spaces; }

    // --- view state, fresh with every page ---

    // Used exactly as typed: not trimmed, and blanks are a real filter.
    Published<std::string> searchText{""};
    // Why the last recording in a row was refused; cleared by the next
    // recording or a dismissal.
    Published<std::optional<std::string>> notice;
    // A new value rebuilds every row.
    Published<Uuid> refreshTrigger{Uuid::random()};

    // --- what is listed ---

    // The global space, then the user's by name, those whose name contains
    // the filter (case-insensitive, in the current locale); only names count.
    std::vector<WorkspaceSpace> filtered() const;
    // The filtered ones by folder: named groups by key, the ungrouped last.
    std::vector<FolderGroup<WorkspaceSpace>> groups() const;
    // The banners are left out while filtering.
    bool showsBanners() const { return searchText->empty(); }
    // No spaces match "<filter>".
    std::string noResultsMessage() const;

    // A row for the space; deleting it goes through the space manager, its
    // refusals show in `notice`.
    std::unique_ptr<SpaceSettingsRow> makeRow(const Uuid& id);

    void add() const;
    void dismissNotice();

    // --- selection and bulk actions ---

    // The global space is never selected.
    bool isSelectable(const Uuid& id) const override;
    // What "Select All" selects: the filtered spaces but the global one.
    UuidSet selectableIds() const;
    // Every selected space, hidden ones too.
    void deleteSelection();
    // Takes every user space's shortcut away; the global space keeps its own.
    void clearAll();

private:
    void setFolder(std::optional<std::string> folder, const UuidSet& ids) override;
    void renameFolder(const std::string& key, const std::string& name) override;
    void whenStored(std::function<void(const std::optional<std::string>& failure)> done) override;

    SpacesSettingsPageParts parts_;
};

}  // namespace quorvale
