// One workspace on the Workspaces page, as a list row or a grid card: its summary, icons, status, renaming, shortcut and actions.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manager/workspace_renames.h"
#include "manager/workspace_visual_style.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "platform/uuid.h"
#include "shortcuts/recorder_conflict_guard.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_conflicts.h"
#include "shortcuts/shortcut_name.h"
#include "workspaces/workspace.h"

namespace quorvale {

class ApplicationCatalogue;
class LoggingService;
class ShortcutRegistry;
class WorkspaceService;

// What every row and card of the page is built over. Every reference must
// outlive the items.
struct WorkspaceSettingsItemParts {
    WorkspaceService& workspaces;
    ShortcutRegistry& registry;
    // Who else uses a combination just recorded.
    ShortcutConflictLookup findConflict;
    // Carries the registry's change notifications and
    // "DisplayConfigurationChanged"; "RefreshStatusMenu" is posted on it.
    NotificationCenter& notifications;
    LoggingService& logger;
    // Why a workspace cannot be restored now (the display change monitor's
    // answer, WorkspaceVisualStyle::reasonOf).
    DisplayChangeReason displayChangeReason;
    // Opens the edit window for the workspace.
    std::function<void(const Workspace&)> editWorkspace;
    // The names applications are shown by.
    const ApplicationCatalogue& applications;
    // Where the page keeps its open name fields, shared by its items; none:
    // the item keeps its own, which goes with it.
    std::shared_ptr<WorkspaceRenames> renames = {};
};

// The first icons of a workspace's strip and how many applications it
// leaves out ("+3").
struct WorkspaceIconStrip {
    static constexpr std::size_t maxShown = 5;
    std::vector<std::string> shown;
    std::size_t rest = 0;
    // "+<rest>", empty when nothing is left out.
    std::string restText() const;
};

// One workspace's row or card. It holds only the workspace's id and reads
// the record from the workspace service whenever it draws or acts, so a
// change made elsewhere meanwhile (a folder, a rename, a shortcut) is never
// written back over; a workspace that has gone is drawn as last seen.
//
// Rename, copy and delete are the service's one operation each, whatever
// place offers them. The recorder stores what it records in the registry
// itself; the item then writes the record. A combination another shortcut
// already uses is refused: the registry gets back the stored record's
// combination and the notice says so.
//
// A row and a card differ only where they are drawn differently: a row
// follows the workspace's status style (dimmed, restore withheld after a
// critical display change) and counts displays from the saved arrangement
// alone; a card is drawn at full strength, always offers restore, counts
// the windows' displays when no arrangement was saved, and a loss of focus
// ends its renaming as Escape does.
//
// Main thread only.
class WorkspaceSettingsItem {
public:
    enum class Kind { row, card };

    static constexpr const char* serviceName = "WorkspaceSettingsRow";
    static constexpr const char* restoreHelp = "Restore";
    static constexpr const char* namePlaceholder = "Workspace Name";
    static constexpr const char* noIdText = "No ID";

    // `workspace` as the page drew it: what is shown should the service
    // hold no workspace with its id. `showNotice`: where the reason a
    // recording was refused goes (none clears it); without one the item
    // keeps it in `notice`.
    WorkspaceSettingsItem(WorkspaceSettingsItemParts parts, const Workspace& workspace, Kind kind,
                          std::function<void(std::optional<std::string>)> showNotice = {});
    WorkspaceSettingsItem(const WorkspaceSettingsItem&) = delete;
    WorkspaceSettingsItem& operator=(const WorkspaceSettingsItem&) = delete;

    const WorkspaceSettingsItemParts& parts() const { return parts_; }
    Kind kind() const { return kind_; }
    const std::optional<Uuid>& id() const { return id_; }
    // The stored record with the id, else the workspace as last seen.
    Workspace workspace() const;

    // --- what is drawn ---

    // The windows' application ids, in saved order, each once; windows
    // without one are skipped.
    std::vector<std::string> uniqueApps() const;
    static std::vector<std::string> uniqueApps(const Workspace& workspace);
    WorkspaceIconStrip iconStrip() const;
    static WorkspaceIconStrip iconStrip(const std::vector<std::string>& apps);
    // The name an application is shown by.
    std::string applicationName(const std::string& bundleIdentifier) const;
    // The displays the summary counts (see the class comment).
    std::size_t displayCount() const;
    // "3 apps · 2 displays"; either part alone; empty for neither.
    std::string summaryText() const;
    static std::string summaryText(std::size_t apps, std::size_t displays);
    // A workspace of the global space carries the "global" badge…
    bool isGlobal() const;
    // …which reads "global" only while a named space is active.
    bool isOnNamedSpace() const;
    // Computed afresh at each call. A card's is always the ready style.
    WorkspaceVisualStyle style() const;
    // A recorder is shown only for a workspace with an id; others show
    // noIdText in its place.
    bool showsRecorder() const { return id_.has_value(); }
    // "workspace_<ID>"; none without an id.
    std::optional<ShortcutName> shortcutName() const;
    // Why the workspace's combination does nothing when pressed ("Super+F1
    // is used by another program"), for the item's notice line while no
    // refusal stands there; nothing while it works or is not bound.
    std::optional<std::string> shortcutProblem() const;
    // A new value: draw the item again (its shortcut in the registry or the
    // displays changed). The view also follows the service's list.
    Published<Uuid> refreshTrigger{Uuid::random()};
    // Why the last recording was refused, when no showNotice was given.
    Published<std::optional<std::string>> notice;

    // --- renaming ---
    //
    // The field's state is the workspace's entry in the renames the item was
    // given (see WorkspaceRenames), which these follow: an item made while
    // one is open opens on it.

    Published<bool> isEditing{false};
    Published<std::string> editedName;
    // The service's reason for refusing the last commit; cleared by an edit
    // that ends.
    Published<std::optional<std::string>> renameError;
    // Renaming needs the id the service knows the workspace by.
    bool canRename() const { return id_.has_value(); }
    // Opens the field on the stored name.
    void beginRename();
    void setEditedName(std::string name);
    // Stores the name through the service (trimmed). The field closes once
    // the name is on disk; refused (blank, taken) or not written, it stays
    // open on what was typed, with the reason in renameError, also when the
    // outcome comes once this item has given way to another. A commit while
    // one is being written does nothing.
    void commitRename();
    // Escape or Cancel: the field closes on the stored name, nothing saved.
    void cancelRename();
    // A card's field cancels when it loses the keyboard focus; a row's stays.
    void nameFieldLostFocus();

    // --- actions ---

    bool canRestore() const { return style().canRestore; }
    // Interactive restore; nothing while restore is withheld.
    void restore();
    void edit();
    // Copying and deleting need the id the service knows the workspace by.
    bool canCloneOrDelete() const { return id_.has_value(); }
    // The service's one copy (name from cloneName, flags and folder kept).
    void clone();

    Published<bool> showingDeleteAlert{false};
    // `Delete "<name>"?`
    std::string deleteTitle() const;
    std::string deleteMessage() const;
    void requestDelete();
    // Deletes through the service, which clears the shortcut and its grab.
    void confirmDelete();
    void cancelDelete();

    // What the recorder reports to; only while showsRecorder().
    RecorderConflictGuard& recorder() { return *recorder_; }

private:
    void saveShortcut(const std::optional<Shortcut>& shortcut, const std::optional<ShortcutConflict>& conflict);
    void shortcutDidChange(const Notification& notification);
    void refresh() { refreshTrigger.set(Uuid::random()); }
    // Brings the renaming values in line with the workspace's entry.
    void showRename();

    WorkspaceSettingsItemParts parts_;
    std::optional<Uuid> id_;
    // The record as last read, for a workspace the service no longer holds.
    mutable Workspace lastSeen_;
    Kind kind_;
    std::optional<RecorderConflictGuard> recorder_;
    ObserverToken shortcutChanges_;
    ObserverToken displayChanges_;
    std::shared_ptr<WorkspaceRenames> renames_;
    Subscription renameChanges_;
};

}  // namespace quorvale
