// The one owner of the saved workspaces: loads, publishes and saves the list after every change.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/background_load.h"
#include "platform/date.h"
#include "platform/latest_writes.h"
#include "platform/published.h"
#include "platform/settings_keys.h"
#include "platform/shared_list.h"
#include "platform/uuid.h"
#include "shortcuts/shortcut.h"
#include "workspaces/workspace.h"

namespace quorvale {

class LoggingService;
class NotificationCenter;
class Scheduler;
class ShortcutRegistry;
class UserDefaults;
class WindowSnappingService;

// What the service container may set beyond the services themselves.
struct WorkspaceServiceOptions {
    // The backup file; none: "~/.config/quorvale/workspaces-backup.json".
    // Quarantine files go into its folder.
    std::optional<std::filesystem::path> backupFile;
    // The wall clock that stamps quarantine file names; none: the system clock.
    std::function<Date()> clock;
    // The program's own application id, so that a restore can tell its own
    // process from the others.
    std::optional<std::string> ownBundleID;
    // Whether loading hands the stored workspaces' shortcuts to the
    // registry. Only for the one service over the program's own store, the
    // list the registry's entries belong to: a service over a store of its
    // own (an import preview, a test) must not overwrite them.
    bool registerShortcutsAtLoad = false;
    // When set, the whole list is never encoded or decoded on the main
    // thread: the stored list is read and decoded on a background task of
    // this scheduler and handed over on its main queue in one step, and
    // each save encodes and writes the list as it was asked on a
    // background task of it. None: loads and saves are done before the call returns.
    Scheduler* background = nullptr;
};

// The one owner of the saved workspaces. It loads the list when it is built,
// publishes it, and saves the whole list after every change it makes: to the
// user defaults under "savedWorkspaces", mirrored (when not empty) into the
// backup file, and announced as `workspacesDidChange`. Beside the list it
// publishes the restore state and the active space.
//
// Loading never fails. Data that cannot be read whole is first copied
// byte for byte into a new quarantine file beside the backup; a list in
// which only some records are unreadable loads without them, and one that is
// not JSON or no array is replaced by the backup's list. Only when the backup
// cannot be read either are the records of the damaged text read one by one.
//
// A service loading in the background (see the options) publishes an empty
// list and `isLoading` until the hand-over, which publishes the stored list,
// clears `isLoading` and posts `workspacesDidChange` once. Changes asked for
// meanwhile are carried out right after the hand-over, in order: nothing is
// saved before the stored list is known.
//
// Main thread only: it is built there, and every operation and every
// published property is used there.
class WorkspaceService {
public:
    static constexpr const char* serviceName = "WorkspaceService";
    static constexpr const char* userDefaultsKey = "savedWorkspaces";
    static constexpr const char* activeSpaceIdKeyV2 = "activeWorkspaceSpaceIdV2";
    static constexpr const char* migrationFlagKey = "workspaceSpaceV2MigrationCompleted";
    static constexpr const char* backupFileName = "workspaces-backup.json";
    static constexpr const char* lastRestoredWorkspaceIdKey = settings_keys::lastRestoredWorkspaceID;

    // Loads the stored list (see above) and the stored active space. The
    // snapping service is only held, for the restore. Shortcuts stored with
    // the workspaces are handed to the registry at load only when the
    // options ask for it and the stored list could be read.
    WorkspaceService(WindowSnappingService* snappingService, UserDefaults& userDefaults,
                     NotificationCenter& notifications, ShortcutRegistry& shortcutRegistry, LoggingService& logger,
                     WorkspaceServiceOptions options = {});
    // Gives up a background load still under way (the stored data stays as
    // it is, and changes waiting for it are dropped) and waits for its task;
    // waits for the saves already asked for.
    ~WorkspaceService();
    WorkspaceService(const WorkspaceService&) = delete;
    WorkspaceService& operator=(const WorkspaceService&) = delete;

    // The saved workspaces in stored order. Code that replaces the list
    // without one of the operations below calls saveWorkspaces() right
    // after. Each change shares every record it leaves alone with the list
    // before it, so that a change of one workspace costs a pointer per
    // workspace, and a save or a reader may keep the list it read.
    Published<SharedList<Workspace>> workspaces;
    // True until a background load hands the stored list over.
    Published<bool> isLoading{false};
    // True while a restore is under way.
    Published<bool> isRestoring{false};
    // Progress text of the running restore.
    Published<std::string> restorationStatusMessage;
    // The active space; none is the built-in global space. Change it through
    // setActiveSpaceId, which persists it.
    Published<std::optional<Uuid>> activeSpaceId;

    const std::optional<std::string>& ownBundleID() const { return ownBundleID_; }
    WindowSnappingService* snappingService() const { return snappingService_; }
    UserDefaults& userDefaults() const { return userDefaults_; }
    const std::filesystem::path& workspacesBackupFileURL() const { return backupFile_; }

    // --- persistence ---

    // Gives up a background load still under way and waits for its task;
    // the service keeps what it publishes. For the program's way out, so
    // that ending never waits for a load. Main thread.
    void cancelLoading();
    // Runs `loaded` once the stored list is in: now, or right after the
    // hand-over of a background load. Main thread.
    void whenLoaded(std::function<void()> loaded);

    // Writes the current list and, when it is not empty, the backup file,
    // then posts workspacesDidChange. Failures are logged only. A workspace
    // that cannot be encoded (a number that is not finite) is copied into a
    // quarantine file, then left out of the save and dropped from the list
    // with an error line, so that it can never make the others unsaveable.
    //
    // With a background scheduler the list is kept as it is (its records
    // shared, not copied), workspacesDidChange posted at once, and that list
    // written by a background task; of saves
    // asked for while one is written only the latest is written after it.
    // Dropping a record that cannot be encoded then waits for the main
    // queue, and is left to the next save when the list changed meanwhile.
    void saveWorkspaces();
    // Returns once every save asked for so far is on disk. Main thread.
    void waitForSaves();
    // Told, on the main queue, whether the list as it is now was stored:
    // nothing when it was, else the reason. A failed save is also logged
    // and posted as workspacesSaveFailed, and the list goes back to what
    // the store holds, so that it never shows what a restart would lose.
    // A change still waiting for the load is waited for. Main thread.
    using SaveOutcome = std::function<void(std::optional<std::string> failure)>;
    void whenSaved(SaveOutcome done);

    // How a stored list decoded: the records that could be read, in order,
    // and how many array elements were skipped.
    struct DecodedWorkspaces {
        std::vector<Workspace> workspaces;
        std::int64_t dropped = 0;
    };
    // The load was given up (see decodeWorkspaces).
    using LoadCancelled = BackgroundLoadCancelled;
    // Every element that reads as a workspace, skipping the others. Throws
    // (DecodingError or the JSON parser's error) when the data is not JSON
    // or no array, and LoadCancelled as soon as `cancelled` reads true
    // between two records. Given `helpers`, a long list is read in parts
    // side by side on background tasks of theirs, as fast as the machine
    // lets it: at the start, its workspaces' shortcuts wait for it.
    static DecodedWorkspaces decodeWorkspaces(std::string_view data, const std::atomic<bool>* cancelled = nullptr,
                                              Scheduler* helpers = nullptr);
    // The last resort for text the parser refuses as a whole: each element
    // of the top-level array read on its own, so that one record whose text
    // is broken (a lost comma, a number no double holds, bytes that are not
    // UTF-8) costs only itself. Nothing when the array's structure is not
    // sound (cut off, not an array).
    static std::optional<DecodedWorkspaces> salvageWorkspaces(std::string_view data);

    // The first stored workspace with the id (optional ids compared as
    // they are), or null; valid until the list changes.
    const Workspace* storedWorkspace(const std::optional<Uuid>& id) const;
    // That workspace's combination as its record holds it; none when it has
    // none or no workspace has the id.
    std::optional<Shortcut> storedShortcut(const std::optional<Uuid>& id) const;

    // --- spaces ---

    // The workspaces whose space is `spaceId` (none: the global ones), in
    // stored order, shared with the list.
    SharedList<Workspace> workspacesInSpace(const std::optional<Uuid>& spaceId) const;
    // The active space's workspaces, then the global ones not already listed
    // by id; with no active space, the global ones.
    SharedList<Workspace> workspacesForActiveSpace() const;
    // Publishes, stores and announces (spaceDidChange) a new active space;
    // the current one again changes nothing.
    void setActiveSpaceId(std::optional<Uuid> spaceId);
    // Moves the deleted space's workspaces to the global space (one save,
    // only when one moved) and leaves the space when it was the active one.
    void reassignWorkspacesOfDeletedSpace(Uuid spaceId);

    // --- restore ---

    // Carries out a restore. The restore engine sits above this folder, so
    // the owner that wires it hands it in here.
    using RestorationHandler = std::function<void(Workspace workspace, bool automatic)>;
    void setRestorationHandler(RestorationHandler handler) { restorationHandler_ = std::move(handler); }

    // Restores the workspace; `automatic` marks a restore the user did not
    // ask for by name (a cycle), which never closes other applications.
    // Returns at once. Without a restoration handler it only logs a warning
    // that the restore is not available.
    void restoreWorkspace(Workspace workspace, bool automatic);

    // The workspace a restore finished last, kept in the user defaults for
    // the automatic restore to start from; none when nothing (or no valid
    // id) is stored. Setting none forgets it.
    std::optional<Uuid> lastRestoredWorkspaceID() const;
    void setLastRestoredWorkspaceID(std::optional<Uuid> id);

    // --- editing: each change is saved before the call returns ---
    //
    // Arguments are copies because a caller may pass a piece of `workspaces`
    // itself, which the change replaces.

    // Appends as given (no id is assigned, duplicates are kept). A workspace
    // that cannot be encoded is refused with an error line.
    void addWorkspace(Workspace workspace);
    // Why each workspace cannot be encoded (none: it can), by place. Safe
    // on any thread: an import asks it on the task that read its file, as
    // encoding thousands of workspaces takes far longer than the main thread
    // may be held.
    using EncodingProblems = std::vector<std::optional<std::string>>;
    static EncodingProblems encodingProblems(const SharedList<Workspace>& workspaces);
    // The workspaces of an import, appended as given in one publication and
    // one save; each that cannot be encoded is refused with an error line,
    // as addWorkspace refuses it, by `problems` as encodingProblems found
    // them for these records (none: they are encoded here). With
    // `registerShortcuts`, each added one's shortcut (both fields set) also
    // goes into the registry, as updateWorkspaceShortcut puts it there, in
    // one binding pass, and refreshStatusMenu is posted once.
    void addWorkspaces(SharedList<Workspace> workspaces, bool registerShortcuts,
                       std::optional<EncodingProblems> problems = std::nullopt);
    // Takes every workspace with the id `replaced` away (its global shortcut
    // cleared in the registry, as deleteWorkspace clears it) and appends
    // `workspace`, in one publication and one save, so that a store written
    // meanwhile never holds neither. None: only appends. A workspace that
    // cannot be encoded is refused with an error line, and nothing changes.
    void replaceWorkspace(std::optional<Uuid> replaced, Workspace workspace);
    // Replaces the first stored workspace with the same optional id; logs a
    // warning and saves nothing when there is none. A workspace that cannot
    // be encoded is refused with an error line.
    void updateWorkspace(Workspace workspace);
    // The stored record an edit of `opened` (a copy taken from the list)
    // writes over: the one with its id; for one without an id (an older or
    // hand-edited store), the first stored record without an id that still
    // holds exactly what `opened` holds. Null when there is none. Valid
    // until the list changes.
    const Workspace* editedRecord(const Workspace& opened) const;
    // Writes `workspace` over editedRecord(opened), as updateWorkspace does
    // over the record with its id; logs a warning and saves nothing when
    // there is none.
    void updateEditedWorkspace(Workspace opened, Workspace workspace);
    // Removes every workspace with the id and clears its global shortcut in
    // the registry. Saves even when nothing was removed.
    void deleteWorkspace(std::optional<Uuid> id);
    // Clears each id's global shortcut, then removes those workspaces. Saves
    // even when nothing was removed.
    void deleteWorkspaces(std::set<Uuid> ids);
    // Why the workspace cannot be written, or nothing when it can. Safe on
    // any thread.
    static std::optional<std::string> encodingProblem(const Workspace& workspace);
    // Sets (none: clears) the folder of each listed workspace, as given.
    void setFolderForWorkspaces(std::optional<std::string> folder, std::set<Uuid> ids);
    // Every workspace in folder `oldName` (matched as the page groups them,
    // isInFolder: exactly, but for how accents are typed) moves to
    // `newName`; an empty new name takes them out of any folder.
    void renameWorkspaceFolder(std::string oldName, std::string newName);
    // Moves each listed workspace to the space (none: the global space).
    void moveWorkspacesToSpace(std::optional<Uuid> spaceId, std::set<Uuid> ids);
    // Whether `name` (trimmed, case-insensitive) is free in the target space:
    // it must differ from the names of that space and of the global space.
    // `editing`, the stored record being edited (an element of `workspaces`,
    // as editedRecord finds it; null for a new workspace), never conflicts
    // with itself, with an id or without; a blank name is never free.
    bool isWorkspaceNameUnique(const std::string& name, const Workspace* editing,
                               const std::optional<Uuid>& targetSpaceId) const;

    // The one copy and the one rename of a workspace, for every place that
    // offers them (settings rows and cards, the manager window, the palette).

    // Appends a copy of the stored workspace `id`: a new id, the name made by
    // cloneName over every stored name, no shortcut; windows, displays,
    // options, space, folder and deeplinks kept. Returns the copy; none (and
    // nothing changed) when no workspace has that id or the stored list is
    // still loading.
    std::optional<Workspace> cloneWorkspace(Uuid id);
    // Renames the stored workspace `id` to `name` trimmed, changing nothing
    // else in the stored record. Tells `done` exactly once: none when the
    // name is stored, else why not. A refusal is told before the call
    // returns: nameRequiredMessage for a blank name, the taken message for a
    // name another workspace of its space or of the global space has
    // (isWorkspaceNameUnique), workspaceGoneMessage when no workspace has
    // that id, stillLoadingMessage while the stored list is still loading.
    // A save that failed is told once the write ended, on the main queue,
    // as nameNotSavedPrefix and the reason (the list has then gone back to
    // what is stored, see whenSaved). Its own name again stores nothing and
    // is never refused.
    void renameWorkspace(Uuid id, std::string name, SaveOutcome done);
    static constexpr const char* nameRequiredMessage = "Name is required";
    static constexpr const char* nameNotSavedPrefix = "The name could not be saved: ";
    static constexpr const char* workspaceGoneMessage = "This workspace no longer exists.";
    static constexpr const char* stillLoadingMessage = "The saved workspaces are still loading. Try again in a moment.";
    // The message for a name taken in the named space (true) or in the
    // global space (false).
    static const char* nameTakenMessage(bool namedSpace) {
        return namedSpace ? "A workspace with this name already exists in this space or the global space."
                          : "A workspace with this name already exists.";
    }

    // --- shortcuts ---

    // Sets the workspace's global shortcut in the record and in the registry
    // (name "workspace_<ID>"), or clears both for (0, 0); saves, verifies the
    // registry and posts refreshStatusMenu. An id that is not stored changes
    // nothing.
    void updateWorkspaceShortcut(Uuid id, std::uint16_t keyCode, std::uint64_t modifiers);
    // Takes the shortcut of each listed stored workspace away, from the
    // record and from the registry (its hot key let go), all in one save and
    // one publication; then posts refreshStatusMenu once. Workspaces with
    // nothing to clear are left alone, and when none had anything nothing is
    // saved, published or posted. Returns the names of the workspaces it
    // cleared, in stored order; nothing while a background load runs (the
    // clearing is then done after the hand-over).
    std::vector<std::string> clearShortcuts(std::set<Uuid> ids);

private:
    // What a load found: the list, and whether it came from the stored list
    // itself (whose shortcuts then count for the registry).
    struct LoadedWorkspaces {
        std::vector<Workspace> workspaces;
        bool fromStoredList = false;
    };
    using Saves = LatestWrites<SharedList<Workspace>>;
    // The list's text, and the records left out of it (in the list's order).
    struct EncodedList {
        std::string text;
        std::vector<std::size_t> leftOut;
    };
    // Writes `workspace` over `stored` (an element of the list; null: none,
    // which is warned about) and saves, unless it cannot be encoded.
    void replaceStored(const Workspace* stored, Workspace workspace);
    // Safe on a background task, as loading is.
    EncodedList encodeList(const SharedList<Workspace>& list);
    // `list` without the records at `leftOut` (ascending places).
    static SharedList<Workspace> without(const SharedList<Workspace>& list, const std::vector<std::size_t>& leftOut);
    // The reason when the list could not be stored.
    std::optional<std::string> writeList(const EncodedList& encoded, bool listEmpty);
    // After a save of `failed`: the failure told and the list given back
    // what is stored, with the shortcuts of the stored list (see
    // forgetUnstoredShortcuts).
    void saveFailed(const std::string& reason, SharedList<Workspace> failed);
    // Every refresh of the bindings copies each listed workspace's
    // combination into the registry, which keeps it in the settings: once a
    // save of `failed` is refused and the list is what the store holds
    // again, what the refused records brought there goes, so that a refused
    // save leaves nothing behind (a new workspace's entry, an edit's new
    // combination).
    void forgetUnstoredShortcuts(const SharedList<Workspace>& failed);
    // The debug lines of a save: each workspace, and each one's shortcut
    // as the registry holds it.
    void reportSavedWorkspaces();
    void reportSavedShortcuts();
    void saveInBackground();
    // On the writer task: writes `list`, the one save `generation` asked
    // for, and says what the main thread does with what it found.
    Saves::Written writeInBackground(const SharedList<Workspace>& list, std::uint64_t generation);
    // Safe on a background task: it uses only the user defaults, the
    // backup and quarantine files and the log. Throws LoadCancelled.
    LoadedWorkspaces loadWorkspaces(const std::atomic<bool>* cancelled);
    void startBackgroundLoad();
    void handOver(LoadedWorkspaces loaded);
    // While a background load runs: keeps `change` for the hand-over and
    // returns true.
    bool deferUntilLoaded(std::function<void()> change);
    // The backup's list, or nothing when the backup is absent, unreadable
    // or does not decode.
    std::optional<std::vector<Workspace>> recoverWorkspacesFromBackup(const std::atomic<bool>* cancelled);
    // Writes `data` to a new quarantine file beside the backup and returns
    // its path; throws when it cannot.
    std::filesystem::path writeQuarantineFile(std::string_view data);
    void quarantineWorkspacesData(std::string_view data, const std::string& reason);
    void quarantineUnencodableWorkspace(const Workspace& workspace, const std::string& reason);
    void writeWorkspacesBackup(std::string_view data);
    void runSpaceV2MigrationFlag();
    void registerShortcutsAtLoad(const std::vector<Workspace>& loaded);
    void persistActiveSpaceId();
    void clearRegisteredShortcut(const Uuid& id);

    void logDebug(const std::string& message) const;
    void logInfo(const std::string& message) const;
    void logWarning(const std::string& message) const;
    void logError(const std::string& message) const;

    WindowSnappingService* snappingService_;
    UserDefaults& userDefaults_;
    NotificationCenter& notifications_;
    ShortcutRegistry& shortcutRegistry_;
    LoggingService& logger_;
    std::filesystem::path backupFile_;
    std::function<Date()> clock_;
    std::optional<std::string> ownBundleID_;
    bool registerShortcutsAtLoad_;
    RestorationHandler restorationHandler_;
    std::unique_ptr<BackgroundLoad<LoadedWorkspaces>> load_;
    // A refused list whose shortcuts go once a reload after it hands over.
    std::optional<SharedList<Workspace>> refusedBeforeLoad_;
    // None: loads and saves are done at once.
    Scheduler* background_ = nullptr;
    std::unique_ptr<Saves> saves_;
    // Without a background scheduler: how the latest save ended.
    std::optional<std::string> lastSaveFailure_;
};

}  // namespace quorvale
