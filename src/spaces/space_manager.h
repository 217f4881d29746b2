// The one owner of the user's spaces: the list, the active space, edits and the spaces file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/background_load.h"
#include "platform/json_codec.h"
#include "platform/published.h"
#include "platform/uuid.h"
#include "shortcuts/shortcut.h"
#include "spaces/workspace_space.h"

namespace quorvale {

class LoggingService;
class NotificationCenter;
class Scheduler;
class ShortcutRegistry;
class UserDefaults;
class WorkspaceService;

namespace pipbloom {
class ToastManager;
}

// What the service container may set beyond the services themselves.
struct SpaceManagerOptions {
    // Where the spaces file lives; none: "~/.config/quorvale/spaces.json".
    std::optional<std::filesystem::path> spacesFileURLOverride;
    // Moves the custom layouts of a deleted space to the global space (the
    // custom layout store's clearSpace). None: there is nothing to move.
    std::function<void(const Uuid&)> clearLayoutsOfSpace;
    // When set, the spaces file is never read, decoded, encoded or written
    // on the main thread at the start: it is read, and rewritten in its
    // present form, on a background task of this scheduler, and the spaces
    // are handed over on its main queue in one step. None: before the
    // constructor returns.
    Scheduler* background = nullptr;
    // Tests: runs before saveSpaces() replaces the file; what it throws
    // stands for a store that refuses the write.
    atomicfile::BeforeRenameHook beforeRenameForTesting;
};

// The one owner of the user's spaces. It offers them with the built-in global
// space first, switches the active space (whose id the workspace service
// holds and persists), keeps the pending space of a keyboard cycle, and adds,
// updates, regroups and deletes spaces, rewriting the whole spaces file after
// each change.
//
// The spaces file is read once, when the manager is built, and rewritten at
// once without the copies of the global space it may hold. A file that exists
// but cannot be read or decoded is never overwritten: it is set aside under a
// new name first, and the start-up rewrite is left out, so the file comes back
// only when the user changes the spaces.
//
// Read in the background (see the options), the manager holds no space until
// the hand-over, which posts spaceDidChange and RefreshStatusMenu when it
// brings any. The changes asked for meanwhile (a switch of the active space
// included) are carried out right after it, in order: nothing is written,
// and no active space is judged, before the stored spaces are known.
//
// The operations are virtual so that tests and previews can stand in for the
// manager; the constructor's load and rewrite always run the manager's own.
//
// Main thread only; it takes no locks.
class SpaceManager {
public:
    static constexpr const char* serviceName = "SpaceManager";
    static constexpr const char* spacesFileName = "spaces.json";
    static constexpr const char* defaultSpaceFallbackUUIDKey = "defaultSpaceFallbackUUID";
    static constexpr const char* globalSpaceName = "Global";
    // The label a damaged spaces file is set aside under.
    static constexpr const char* damagedFileLabel = "damaged";
    // The most the spaces file may hold: a space takes about 200 bytes, so
    // room for tens of thousands. A larger file is set aside unread, as a
    // damaged one is, and none is written.
    static constexpr std::uint64_t maxFileBytes = 8 * 1024 * 1024;
    // Seconds the "Switched to …" toast stays.
    static constexpr double switchToastDuration = 1.5;

    // The top level of the spaces file: {"spaces": [...]}.
    struct SpacesPayload {
        std::vector<WorkspaceSpace> spaces;
    };

    // Loads the spaces file and rewrites it (see above), now or in the
    // background. The user defaults
    // keep the global space's id; the registry holds the spaces' shortcuts;
    // the scheduler runs the switch toast after the switch has returned.
    SpaceManager(UserDefaults& defaults, NotificationCenter& notifications, ShortcutRegistry& shortcutRegistry,
                 Scheduler& scheduler, pipbloom::ToastManager& toasts, LoggingService& logger,
                 SpaceManagerOptions options = {});
    // Gives up a background load still under way and waits for its task.
    virtual ~SpaceManager();
    SpaceManager(const SpaceManager&) = delete;
    SpaceManager& operator=(const SpaceManager&) = delete;

    // The holder of the active space id. None until the launch sequence sets
    // it; until then switching and validating leave the active space alone.
    WorkspaceService* workspaceService() const { return workspaceService_; }
    void setWorkspaceService(WorkspaceService* service) { workspaceService_ = service; }

    // True until a background load has handed the stored spaces over.
    bool isLoading() const { return load_ && load_->loading(); }
    // Gives up a background load still under way (the changes waiting for
    // it are dropped, the file stays as it is) and waits for its task. For
    // the program's way out, which never waits for a load.
    void cancelLoading();
    // Runs `loaded` once the stored spaces are in: now, or right after the
    // hand-over of a background load.
    void whenLoaded(std::function<void()> loaded);

    // The space the running keyboard cycle would switch to; none outside one.
    const std::optional<Uuid>& pendingSpaceId() const { return pendingSpaceId_; }

    // The user's own spaces in stored order (the file's order, new ones at
    // the end), without the global space.
    virtual const std::vector<WorkspaceSpace>& storedSpaces() const;
    // Moves with each change of the stored spaces, before the subscribers
    // below are called.
    std::uint64_t storedSpacesRevision() const { return storedSpaces_.revision(); }
    // Called with the new list after each change of the stored spaces.
    [[nodiscard]] Subscription subscribeStoredSpaces(std::function<void(const std::vector<WorkspaceSpace>&)> handler);
    // Called before each change of the manager: the stored spaces, or a
    // switch of the active space.
    [[nodiscard]] Subscription subscribeWillChange(std::function<void()> handler);

    // The global space, then the stored spaces sorted by name (localized,
    // case-insensitive; equal names keep their stored order).
    virtual std::vector<WorkspaceSpace> spaces() const;
    // The built-in global space, "Global". Its id is kept in the user
    // defaults under "defaultSpaceFallbackUUID" and made (and stored) the
    // first time it is needed when none is stored or the stored text is no
    // UUID, so the global space keeps one id from run to run.
    virtual const WorkspaceSpace& defaultFallbackSpace() const;

    // Makes the space active (the global space's id, or one that names no
    // stored space: the global space). When the id names a space, posts
    // spaceDidChange and, once the call has returned, shows the toast
    // "Switched to <name>" — also when the space was active already.
    virtual void setActiveSpace(Uuid id);

    // Keyboard cycling over `spaces()` without the active one: each call
    // moves the pending space one on, wrapping around; commit switches to it
    // (unless it is the active one) and cancel forgets it.
    virtual void previewNextSpace();
    virtual void commitPendingSpace();
    virtual void cancelPendingSpace();

    // Each of these saves the file and posts spaceDidChange, then
    // RefreshStatusMenu, when it changes anything, and only then. Arguments
    // are copies because a caller may pass a piece of storedSpaces() itself,
    // which the change replaces.
    //
    // A new space with a fresh id and the name as given, appended (once the
    // spaces have loaded, the id made at once).
    virtual WorkspaceSpace addSpace(std::string name);
    // Appends the record as it is unless a stored space has its id.
    virtual void insertSpaceIfMissing(WorkspaceSpace space);
    // The same for each record, in order (the first of two with one id
    // wins), all in one save and one announcement: a kill while the file is
    // written leaves none of them stored or all.
    virtual void insertSpacesIfMissing(std::vector<WorkspaceSpace> spaces);
    // Refuses (false) the global space and ids not stored. Otherwise removes
    // the space, moves its workspaces and layouts to the global space, leaves
    // it if it was active and clears its global shortcut "space_<ID>". While
    // the spaces load, it is carried out once they have, and true says
    // only that it was asked.
    virtual bool deleteSpace(Uuid id);
    // Replaces the first stored space with the record's id; nothing when none.
    virtual void updateSpace(WorkspaceSpace space);

    // These two save even when nothing matched, and post nothing.
    //
    // The folder (none: ungrouped) of each listed space, as given.
    virtual void setFolderForSpaces(std::optional<std::string> folder, std::set<Uuid> ids);
    // Every space in folder `oldName` (matched as the page groups them,
    // isInFolder: exactly, but for how accents are typed) moves to
    // `newName`; an empty new name takes them out of any folder.
    virtual void renameSpaceFolder(std::string oldName, std::string newName);

    // Leaves an active space that names no stored space (one removed from the
    // file by hand). Called once at launch, after setWorkspaceService.
    virtual void validateActiveSpace();

    // --- the spaces file ---

    // The override given at construction, else "~/.config/quorvale/spaces.json".
    virtual std::filesystem::path spacesFileURL() const;
    // Replaces the stored spaces with the file's, without copies of the
    // global space. A missing file: no spaces. One that cannot be read or
    // decoded: no spaces, an error line, and the file is set aside.
    virtual void loadSpaces();
    // Writes the stored spaces, pretty-printed, atomically. A failure is
    // logged and shown, and the spaces go back to what the file holds.
    virtual void saveSpaces();
    // Told whether the spaces as they are now are stored: nothing when they
    // are, else the reason (they have then gone back to what the file
    // holds). At once, or right after the hand-over of a background load
    // when the change it follows waits for it.
    using SaveOutcome = std::function<void(const std::optional<std::string>& failure)>;
    void whenSaved(SaveOutcome done);
    // After a failed save: the spaces the file holds.
    void revertToFile();
    // The spaces the file holds (none when it is missing), without copies
    // of the global space; throws when it cannot be read or decoded.
    std::vector<WorkspaceSpace> readSpacesFile() const;
    // Drops the stored copies of the global space and rewrites the file —
    // unless the file loaded was damaged and the user has not changed the
    // spaces since.
    virtual void removeDefaultSpaceCopies();

    // --- lookups, each over the spaces as they are at the call ---

    // The stored space with the id; null for the global space and for an id
    // no stored space has. Valid until the stored spaces next change.
    const WorkspaceSpace* storedSpace(const Uuid& id) const;
    // That space's combination as its record keeps it; none when it has none
    // or no stored space has the id.
    std::optional<Shortcut> storedShortcut(const Uuid& id) const;
    // The space with the id among the global space and the stored ones.
    std::optional<WorkspaceSpace> findSpace(const Uuid& id) const;
    // The active space's id: the workspace service's, or the global space's
    // while it holds none (or is not set yet).
    Uuid activeSpaceId() const;

private:
    // What a background load found.
    struct LoadedSpaces {
        std::vector<WorkspaceSpace> spaces;
        // Why the file could not be used; none when it could.
        std::optional<std::string> failure;
        // Why the start-up rewrite failed; none when it did not.
        std::optional<std::string> rewriteFailure;
    };
    // The file's spaces without copies of the global space (`globalId`,
    // when it has one); throws when it cannot be read or decoded.
    static std::vector<WorkspaceSpace> readSpacesFrom(const std::filesystem::path& file,
                                                      const std::optional<Uuid>& globalId);
    // The file's text for `spaces`.
    static std::string encodeSpacesFile(const std::vector<WorkspaceSpace>& spaces);
    // Writes `text`, unless the file holds it already; throws when it cannot.
    static void writeSpacesFile(const std::filesystem::path& file, const std::string& text,
                                const atomicfile::BeforeRenameHook& beforeRename = {});
    // On a background task: the file read, and rewritten when it can be.
    static LoadedSpaces loadInBackground(const std::filesystem::path& file, const std::optional<Uuid>& globalId);
    void takeLoaded(LoadedSpaces loaded);
    // While a background load runs: keeps `change` for the hand-over and
    // returns true.
    bool deferUntilLoaded(std::function<void()> change);
    void reportSaveFailure(const std::string& why);
    void setStoredSpaces(std::vector<WorkspaceSpace> spaces);
    void announceWillChange();
    void postChanges();
    // Saves the spaces and posts the changes, unless a refused save gave
    // back the spaces as they were (`before`): nothing changed then, and an
    // announcement would have every listener rebind from the records (an
    // edit window's recording included).
    void saveAndPostChanges(const std::vector<WorkspaceSpace>& before);
    void failLoad(const std::string& reason);
    // True when the damaged file is out of the way (or gone).
    bool setDamagedFileAside();

    void logDebug(const std::string& message, bool cycle = false) const;
    void logInfo(const std::string& message, bool cycle = false) const;
    void logWarning(const std::string& message, bool cycle = false) const;
    void logError(const std::string& message) const;

    UserDefaults& defaults_;
    NotificationCenter& notifications_;
    ShortcutRegistry& shortcutRegistry_;
    Scheduler& scheduler_;
    pipbloom::ToastManager& toasts_;
    LoggingService& logger_;
    std::optional<std::filesystem::path> spacesFileURLOverride_;
    std::function<void(const Uuid&)> clearLayoutsOfSpace_;
    atomicfile::BeforeRenameHook beforeRename_;

    WorkspaceService* workspaceService_ = nullptr;
    std::optional<Uuid> pendingSpaceId_;
    Published<std::vector<WorkspaceSpace>> storedSpaces_;
    Published<std::uint64_t> willChange_{0};
    mutable std::optional<WorkspaceSpace> defaultFallbackSpace_;

    // The file loaded at start could not be used: the start-up rewrite is
    // left out until the user's first change is saved.
    bool keepDamagedFile_ = false;
    // That file could not be moved aside yet; nothing is written over it
    // until it has been.
    bool damagedFileInPlace_ = false;
    // Why the last save was not stored; none when it was.
    std::optional<std::string> lastSaveFailure_;
    std::unique_ptr<BackgroundLoad<LoadedSpaces>> load_;
};

void to_json(Json& j, const SpaceManager::SpacesPayload& payload);
void from_json(const Json& j, SpaceManager::SpacesPayload& payload);

}  // namespace quorvale
