// One space's row on the Spaces page: global or active, its counts, activating, editing, deleting and its shortcut.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/published.h"
#include "platform/uuid.h"
#include "shortcuts/recorder_conflict_guard.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_conflicts.h"
#include "shortcuts/shortcut_name.h"
#include "spaces/workspace_space.h"

namespace quorvale {

class CustomLayoutStore;
class LoggingService;
class NotificationCenter;
class ShortcutRegistry;
class SpaceManager;

// What every row of the page is built over. Every reference must outlive
// the rows.
struct SpaceSettingsRowParts {
    // Its workspace service (read at each use: it may be set later) counts
    // the workspaces and tells the active space.
    SpaceManager& spaces;
    CustomLayoutStore& layouts;
    ShortcutRegistry& registry;
    NotificationCenter& notifications;
    LoggingService& logger;
    // Who else uses a combination just recorded.
    ShortcutConflictLookup findConflict;
    // Opens the edit window for the space.
    std::function<void(const WorkspaceSpace&)> editSpace;
};

// One space's row. It holds only the space's id and reads the record from
// the space manager whenever it draws or acts, so a change made elsewhere
// meanwhile (a folder, a rename) is never written back over.
//
// The recorder stores what it records in the registry itself; the row then
// writes the record's fields. A combination another shortcut already uses
// is refused: the registry gets back the stored record's combination (not
// whatever the registry held, which may be an edit window's unsaved one) and
// the page's notice says so. The global space's shortcut would never be
// bound, so its row shows no recorder, menu or selection.
//
// Main thread only.
class SpaceSettingsRow {
public:
    static constexpr const char* serviceName = "SpaceSettingsRow";
    static constexpr const char* activateHelp = "Activate";
    static constexpr const char* deleteTitle = "Delete Space";

    // `showNotice`: the page's one line telling why a recording was
    // refused; none clears it.
    SpaceSettingsRow(SpaceSettingsRowParts parts, Uuid id, std::function<void()> onDelete,
                     std::function<void(std::optional<std::string>)> showNotice);
    SpaceSettingsRow(const SpaceSettingsRow&) = delete;
    SpaceSettingsRow& operator=(const SpaceSettingsRow&) = delete;

    const SpaceSettingsRowParts& parts() const { return parts_; }
    const Uuid& id() const { return id_; }
    // The record as it is now: the global space, a stored one, or, for an id
    // that has gone, a record holding only the id.
    WorkspaceSpace space() const;
    bool isGlobal() const;
    // The global space counts as active while no other space is.
    bool isActive() const;
    // "3 workspaces · 1 layout"; empty when the space has neither. The
    // global space counts the built-in layouts too.
    std::string countsText() const;
    static std::string countsText(std::size_t workspaces, std::size_t layouts);
    // "space_<ID>".
    ShortcutName shortcutName() const { return ShortcutName::space(id_); }
    // Why the space's combination does nothing when pressed ("Super+F3 is
    // used by another program", "… is kept by Work"), for the row to say;
    // nothing while it works or is not bound.
    std::optional<std::string> shortcutProblem() const;
    bool showsRecorder() const { return !isGlobal(); }
    bool showsMenu() const { return !isGlobal(); }

    void activate();
    void edit();

    Published<bool> showingDeleteAlert{false};
    std::string deleteMessage() const;
    void requestDelete();
    void confirmDelete();
    void cancelDelete();

    // What the row's recorder reports to.
    RecorderConflictGuard& recorder() { return recorder_; }

private:
    void saveShortcut(const std::optional<Shortcut>& shortcut, const std::optional<ShortcutConflict>& conflict);
    void postRefreshStatusMenu();

    SpaceSettingsRowParts parts_;
    Uuid id_;
    std::function<void()> onDelete_;
    RecorderConflictGuard recorder_;
};

}  // namespace quorvale
