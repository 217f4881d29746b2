// The Workspaces settings page's rules: what it lists, the filter, groups, list or grid, selection, bulk actions, Clear All, drops into groups and the one shortcut pass per run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logging/logging_service.h"
#include "manager/workspace_renames.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "platform/uuid.h"
#include "spaces/workspace_space.h"
#include "ui/bulk_selection.h"
#include "ui/folder_groups.h"
#include "ui/stored_view_style.h"
#include "window/folder_group_sheet.h"
#include "workspaces/workspace.h"

namespace quorvale {

class ShortcutRegistry;
class SpaceManager;
class UserDefaults;
class WorkspaceService;

struct WorkspacesSettingsPageParts {
    WorkspaceService& workspaces;
    SpaceManager& spaces;
    ShortcutRegistry& registry;
    // Where the list-or-grid choice and the tips' dismissal are kept.
    UserDefaults& defaults;
    NotificationCenter& notifications;
    LoggingService& logger;
    // Captures the windows on screen and opens the save-workspace window
    // with them.
    std::function<void()> beginAddWorkspace;
    // Whether the shortcut pass has run in this process. Owned by whoever
    // builds the pages for the program, so that every page of the run
    // shares it and a test starts with its own.
    bool& shortcutPassDone;
    // The name fields open on the page's rows and cards, shared with them
    // (WorkspaceSettingsItemParts::renames); none: the page makes its own.
    std::shared_ptr<WorkspaceRenames> renames = {};
};

// What the Workspaces page shows and does. It lists the active space's
// workspaces, then the global ones, narrowed by a filter on their names, in
// groups by folder, as a list of rows or a grid of cards (stored under
// "workspacesViewStyle"). The workspace service's list is the only store:
// every change goes through it and the page draws again from what it
// publishes.
//
// The selection may hold workspaces the filter hides ("Select All" takes
// every listed one); a switch of the active space, a new filter or a new
// list from the service (a workspace deleted or moved elsewhere) drops the
// ones the page no longer lists. Bulk actions, grouping and drops reach only
// listed workspaces too, so that none acts on a workspace of another space
// the user cannot see.
//
// Main thread only.
class WorkspacesSettingsPage final : public FolderGroupingPage {
public:
    static constexpr const char* title = "Workspaces";
    static constexpr const char* addTitle = "Add Workspace";
    static constexpr const char* viewStyleKey = "workspacesViewStyle";
    static constexpr const char* tipsBannerKey = "quorvale.banner.workspaces.groupingTips";
    static constexpr const char* filterPlaceholder = "Filter workspaces\u2026";
    static constexpr const char* itemName = "workspace";
    static constexpr const char* emptyTitle = "No Workspaces";
    static constexpr const char* emptyDescription =
        "Save your current window layout as a workspace to quickly restore it later.";
    // The name the page's log lines go under.
    static constexpr const char* serviceName = "WorkspacesSettingsView";
    using ViewStyle = quorvale::ViewStyle;

    explicit WorkspacesSettingsPage(WorkspacesSettingsPageParts parts);

    const WorkspacesSettingsPageParts& parts() const { return parts_; }

    // --- view state, fresh with every page ---

    // Used exactly as typed: not trimmed, and blanks are a real filter.
    Published<std::string> searchText{""};
    // Read from the user defaults when the page is made: exactly "grid" is
    // the grid, anything else (nothing stored too) the list.
    Published<ViewStyle> viewStyle{ViewStyle::list};
    // The key of the group a drag is over ("" for the ungrouped).
    Published<std::optional<std::string>> dropTargetFolder;
    // A new value rebuilds every row and card (their own state starts over,
    // their status is worked out again); the selection, the filter and the
    // style stay.
    Published<Uuid> refreshTrigger{Uuid::random()};

    // --- what is listed ---

    // The active space's workspaces, then the global ones, in store order.
    SharedList<Workspace> listed() const;
    // The listed ones whose name contains the filter (case-insensitive, in
    // the current locale); all of them for an empty filter. One whose name
    // field is open stays while it is: the name being stored is published
    // before it is written, and a refused write gives the old one back.
    SharedList<Workspace> filtered() const;
    // The workspaces whose name field is open; set when that changes.
    Published<UuidSet> renaming;
    // The filtered ones by folder: named groups by key, the ungrouped last.
    std::vector<FolderGroup<Workspace>> groups() const;
    // The tips are left out while filtering.
    bool showsTips() const { return searchText->empty(); }
    // No workspaces match "<filter>".
    std::string noResultsMessage() const;

    void toggleViewStyle();
    void add() const;

    // --- selection and bulk actions ---

    // What "Select All" selects: every listed workspace with an id, whatever
    // the filter shows.
    UuidSet selectableIds() const;
    // Only listed workspaces can be selected or dropped into a group.
    bool isSelectable(const Uuid& id) const override;
    // "Move to Space" needs a space besides the global one.
    bool showsMoveToSpace() const;
    // The global space first, then the user's by name.
    std::vector<WorkspaceSpace> moveTargets() const;
    // The global space means no space; the selection is emptied.
    void moveSelectionToSpace(const Uuid& spaceId);
    // Deletes every selected listed workspace with its shortcut, in the
    // registry too; the bar empties the selection after.
    void deleteSelection();

    // --- footer ---

    // Takes every workspace's shortcut away, in every space, without asking,
    // in one save (the service tells the tray when anything went); rebuilds
    // the rows and cards.
    void clearAllShortcuts();

    // Once per run (see the parts' flag): each workspace whose record holds
    // a shortcut the registry has no entry for gets it there. An entry the
    // registry holds is never overwritten, and the records are not touched.
    void migrateWorkspaceShortcuts();

private:
    void setFolder(std::optional<std::string> folder, const UuidSet& ids) override;
    void renameFolder(const std::string& key, const std::string& name) override;
    void whenStored(std::function<void(const std::optional<std::string>& failure)> done) override;
    // Drops the selected ids the page no longer lists.
    void pruneSelection();
    // Those of `ids` the page lists.
    UuidSet listedAmong(const UuidSet& ids) const;

    WorkspacesSettingsPageParts parts_;
    StoredViewStyle storedViewStyle_;
    ObserverToken displayChanges_;
    Subscription spaceSwitches_;
    Subscription searches_;
    Subscription listChanges_;
    Subscription renameChanges_;
};

}  // namespace quorvale
