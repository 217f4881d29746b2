// The spaces file read, set aside or rewritten; the space list, the active space and the keyboard cycle.
#include "spaces/space_manager.h"

#include <algorithm>
#include <exception>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>

#include "logging/logging_service.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/paths.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "ui/folder_groups.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// The cycle's lines belong with the other shortcut lines.
const LoggingService::LogCategory& cycleCategory() { return LoggingService::category("ShortcutService"); }

// Whether two lists hold the same records, every field alike: a space's own
// equality is its id alone.
bool spaceRecordsAlike(const std::vector<WorkspaceSpace>& a, const std::vector<WorkspaceSpace>& b) {
    // std::tie holds references, so comparing two records copies no strings. Position counts as
    // well: std::equal walks both lists in step, so the same records in another order, or lists of
    // different length, are not alike.
    const auto fields = [](const WorkspaceSpace& space) {
        return std::tie(space.id, space.name, space.shortcutKeyCode, space.shortcutModifiers, space.folder);
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const WorkspaceSpace& x, const WorkspaceSpace& y) { return fields(x) == fields(y); });
}

}  // namespace

void to_json(Json& j, const SpaceManager::SpacesPayload& payload) {
    j = Json::object();
    j["spaces"] = payload.spaces;
}

void from_json(const Json& j, SpaceManager::SpacesPayload& payload) {
    // A missing key, a null and a value of the wrong type each throw their own error, so the
    // logged load failure tells them apart. None of them is read as an empty list, which would let
    // the next save write over the file.
    if (!j.is_object()) jsoncodec::detail::throwNotAnObject(j);
    const auto found = j.find("spaces");
    if (found == j.end()) throw DecodingError::keyNotFound("spaces");
    // Read in place: the list may be large, and a copy of it is wasted work.
    const Json& list = *found;
    if (list.is_null()) throw DecodingError::valueNotFound("Array<WorkspaceSpace>", {"spaces"});
    if (!list.is_array()) jsoncodec::detail::throwTypeMismatch("Array<WorkspaceSpace>", list, "spaces");
    // All or nothing: one space that cannot be read makes the file unreadable.
    SpaceManager::SpacesPayload out;
    out.spaces.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        try {
            out.spaces.push_back(list[i].get<WorkspaceSpace>());
        } catch (const DecodingError& error) {
            // The inner error knows only its place within one space, so the list's part of the
            // path is put before it. A bad "name" in the third space comes out as spaces, Index 2,
            // name.
            std::vector<std::string> path{"spaces", "Index " + std::to_string(i)};
            path.insert(path.end(), error.codingPath().begin(), error.codingPath().end());
            throw DecodingError(error.kind(), std::move(path), error.debugDescription());
        }
    }
    // Assigned last, so a throw anywhere above leaves the caller's payload as it was.
    payload = std::move(out);
}

SpaceManager::SpaceManager(UserDefaults& defaults, NotificationCenter& notifications,
                           ShortcutRegistry& shortcutRegistry, Scheduler& scheduler, pipbloom::ToastManager& toasts,
                           LoggingService& logger, SpaceManagerOptions options)
    : defaults_(defaults),
      notifications_(notifications),
      shortcutRegistry_(shortcutRegistry),
      scheduler_(scheduler),
      toasts_(toasts),
      logger_(logger),
      spacesFileURLOverride_(std::move(options.spacesFileURLOverride)),
      clearLayoutsOfSpace_(std::move(options.clearLayoutsOfSpace)),
      beforeRename_(std::move(options.beforeRenameForTesting)) {
    // Without a background executor the spaces are loaded before the constructor returns. load_
    // then stays null, which makes deferUntilLoaded() answer false and lets later calls run at
    // once.
    if (!options.background) {
        // Qualified: a subclass is not built yet, so its overrides must not run.
        SpaceManager::loadSpaces();
        SpaceManager::removeDefaultSpaceCopies();
        return;
    }
    // Read here, not made: a file whose spaces are compared with an id made
    // now holds no copy of it, and the id is made when it is first needed.
    const std::optional<std::string> storedGlobal = defaults_.string(defaultSpaceFallbackUUIDKey);
    // A stored text that does not parse counts as no id here; defaultFallbackSpace() replaces it
    // when the global space is first asked for.
    const std::optional<Uuid> globalId = storedGlobal ? Uuid::parse(*storedGlobal) : std::nullopt;
    load_ = std::make_unique<BackgroundLoad<LoadedSpaces>>(*options.background, "space load");
    // The loading function captures only copies of the path and the id, not the manager. The
    // second one captures `this` and hands the result to takeLoaded(), which is why the destructor
    // has to cancel the load.
    load_->start([file = spacesFileURL(), globalId](
                     const std::atomic<bool>&) { return loadInBackground(file, globalId); },
                 [this](LoadedSpaces loaded) { takeLoaded(std::move(loaded)); });
}

SpaceManager::~SpaceManager() { cancelLoading(); }

void SpaceManager::cancelLoading() {
    if (load_) load_->cancel();
}

// True means that the change was queued and the caller must return without doing it; false means
// that the caller goes on now. Queued changes usually call the same method again, which then
// passes this check and works on the loaded list.
bool SpaceManager::deferUntilLoaded(std::function<void()> change) {
    return load_ && load_->defer(std::move(change));
}

void SpaceManager::whenLoaded(std::function<void()> loaded) {
    // Passes a copy, because `loaded` is still needed for the direct call when nothing is being
    // loaded.
    if (!deferUntilLoaded(loaded)) loaded();
}

// Failures travel back as text in the result instead of being thrown. A failed read and a failed
// rewrite have separate fields because they end differently: the first leaves no spaces to show,
// the second still delivers the ones read.
SpaceManager::LoadedSpaces SpaceManager::loadInBackground(const std::filesystem::path& file,
                                                          const std::optional<Uuid>& globalId) {
    LoadedSpaces loaded;
    atomicfile::removeStaleTemporaries(file);
    try {
        loaded.spaces = readSpacesFrom(file, globalId);
    } catch (const std::exception& error) {
        loaded.failure = error.what();
        // Leaves before the rewrite, so a file that could not be read is not replaced by an empty
        // list.
        return loaded;
    }
    try {
        // With no file yet, the list is empty and differs from what is held, so this creates a
        // file with an empty "spaces" array.
        writeSpacesFile(file, encodeSpacesFile(loaded.spaces));
    } catch (const std::exception& error) {
        loaded.rewriteFailure = error.what();
    }
    return loaded;
}

void SpaceManager::takeLoaded(LoadedSpaces loaded) {
    // failLoad() empties the list and tries to set the file aside; nothing from the failed read is
    // used.
    if (loaded.failure) return failLoad(*loaded.failure);
    // What the file holds, which is what a failed rewrite leaves in place.
    if (loaded.rewriteFailure) reportSaveFailure(*loaded.rewriteFailure);
    if (loaded.spaces.empty()) return;
    setStoredSpaces(std::move(loaded.spaces));
    postChanges();
}

// --- observing ---

const std::vector<WorkspaceSpace>& SpaceManager::storedSpaces() const { return storedSpaces_.get(); }

Subscription SpaceManager::subscribeStoredSpaces(std::function<void(const std::vector<WorkspaceSpace>&)> handler) {
    return storedSpaces_.subscribe(std::move(handler));
}

Subscription SpaceManager::subscribeWillChange(std::function<void()> handler) {
    // The published counter only serves as a signal, so its value is dropped before the handler is
    // called.
    return willChange_.subscribe([handler = std::move(handler)](const std::uint64_t&) { handler(); });
}

void SpaceManager::announceWillChange() { willChange_.set(willChange_.get() + 1); }

void SpaceManager::setStoredSpaces(std::vector<WorkspaceSpace> spaces) {
    // Announced before the list is replaced, so a handler that reads storedSpaces() still sees the
    // old spaces. Changes to the list go through here to keep that order.
    announceWillChange();
    storedSpaces_.set(std::move(spaces));
}

void SpaceManager::postChanges() {
    notifications_.post(notification_names::spaceDidChange);
    notifications_.post(notification_names::refreshStatusMenu);
}

void SpaceManager::saveAndPostChanges(const std::vector<WorkspaceSpace>& before) {
    saveSpaces();
    // Compared after the save, because a failed write makes saveSpaces() reload the list from the
    // file. If adding a space fails and the file still holds the old list, the records equal
    // `before` again and no change is posted.
    if (!spaceRecordsAlike(storedSpaces(), before)) postChanges();
}

// --- the spaces ---

const WorkspaceSpace& SpaceManager::defaultFallbackSpace() const {
    // Made on first use and then kept, so later calls return the same object and do not read the
    // defaults again.
    if (defaultFallbackSpace_) return *defaultFallbackSpace_;
    const std::optional<std::string> stored = defaults_.string(defaultSpaceFallbackUUIDKey);
    std::optional<Uuid> id = stored ? Uuid::parse(*stored) : std::nullopt;
    if (!id) {
        // A text that is no UUID is replaced, not just worked around: an id
        // made anew at every run would make the global space a different
        // space each time.
        id = Uuid::random();
        defaults_.setString(defaultSpaceFallbackUUIDKey, id->uuidString());
        if (stored) {
            logWarning("Stored defaultSpaceFallbackUUID '" + *stored + "' is no UUID; the global space now has the id " +
                       id->uuidString());
        }
    }
    WorkspaceSpace global;
    global.id = *id;
    global.name = globalSpaceName;
    // Kept only after the id has been settled and, if new, stored in the defaults, so the cached
    // space and the stored id agree.
    defaultFallbackSpace_ = std::move(global);
    return *defaultFallbackSpace_;
}

std::vector<WorkspaceSpace> SpaceManager::spaces() const {
    std::vector<WorkspaceSpace> sorted = storedSpaces();
    // A stable sort keeps spaces whose names compare equal in their stored order, so the list and
    // the keyboard cycle do not shuffle them between calls.
    std::stable_sort(sorted.begin(), sorted.end(), [](const WorkspaceSpace& a, const WorkspaceSpace& b) {
        return text::localizedCompare(a.name, b.name, true) < 0;
    });
    std::vector<WorkspaceSpace> all;
    all.reserve(sorted.size() + 1);
    all.push_back(defaultFallbackSpace());
    // Moves out of the local sorted copy; the stored list keeps its own order. The global space
    // stays first whatever the other names are.
    all.insert(all.end(), std::make_move_iterator(sorted.begin()), std::make_move_iterator(sorted.end()));
    return all;
}

// The pointer leads into the stored list and dangles once setStoredSpaces() replaces it. Copy the
// space before changing anything.
const WorkspaceSpace* SpaceManager::storedSpace(const Uuid& id) const {
    const auto& stored = storedSpaces();
    const auto it = std::find_if(stored.begin(), stored.end(), [&](const WorkspaceSpace& s) { return s.id == id; });
    return it == stored.end() ? nullptr : &*it;
}

std::optional<Shortcut> SpaceManager::storedShortcut(const Uuid& id) const {
    const WorkspaceSpace* stored = storedSpace(id);
    // Nullopt covers both an unknown id and a space without a shortcut; callers that must tell
    // them apart have to ask storedSpace().
    return stored ? shortcutFromFields(stored->shortcutKeyCode, stored->shortcutModifiers) : std::nullopt;
}

std::optional<WorkspaceSpace> SpaceManager::findSpace(const Uuid& id) const {
    const WorkspaceSpace& global = defaultFallbackSpace();
    // The global space is not in the stored list, so it is checked separately. The result is a
    // copy and stays valid when the list changes.
    if (global.id == id) return global;
    if (const WorkspaceSpace* stored = storedSpace(id)) return *stored;
    return std::nullopt;
}

// --- the active space ---

void SpaceManager::setActiveSpace(Uuid id) {
    // Whether the id names a space is not known before the spaces are.
    if (deferUntilLoaded([this, id] { setActiveSpace(id); })) return;
    announceWillChange();
    std::optional<Uuid> target;
    // The workspace service marks the global space by holding no id. The target therefore stays
    // empty for the global space's id and also for an id that no stored space has.
    if (id != defaultFallbackSpace().id && storedSpace(id)) target = id;
    if (workspaceService_) workspaceService_->setActiveSpaceId(target);

    const std::optional<WorkspaceSpace> space = findSpace(id);
    // An unknown id has moved the service to the global space by now, but it has no name to show,
    // so it gets neither the notification nor the toast.
    if (!space) return;
    notifications_.post(notification_names::spaceDidChange);
    // The toast comes after the switch has returned, as a task of its own.
    scheduler_.post([&toasts = toasts_, message = "Switched to " + space->name] {
        // The text was built before the task was posted, so a rename or deletion in between does
        // not alter it.
        toasts.info(message, switchToastDuration);
    });
}

void SpaceManager::validateActiveSpace() {
    if (deferUntilLoaded([this] { validateActiveSpace(); })) return;
    if (!workspaceService_) return;
    const std::optional<Uuid> active = workspaceService_->activeSpaceId.get();
    // No id means the global space, which cannot be deleted, so there is nothing to check.
    if (!active) return;
    if (!storedSpace(*active)) workspaceService_->setActiveSpaceId(std::nullopt);
}

// --- cycling ---

Uuid SpaceManager::activeSpaceId() const {
    // Turns the service's empty id into the global space's real one, so that callers can compare
    // ids without a special case. Without a workspace service the global space counts as active.
    if (workspaceService_) {
        if (const auto& active = workspaceService_->activeSpaceId.get()) return *active;
    }
    return defaultFallbackSpace().id;
}

// Only remembers a candidate; the switch happens in commitPendingSpace(). With Global, A, B and C
// and A active, the candidates are Global, B and C. Repeated calls pick index 0, 1, 2 and then (2
// + 1) % 3 = 0, so Global comes round again.
void SpaceManager::previewNextSpace() {
    const Uuid active = activeSpaceId();
    std::vector<WorkspaceSpace> candidates = spaces();
    // The active space is left out, so a single preview followed by a commit leads to another
    // space.
    std::erase_if(candidates, [&](const WorkspaceSpace& s) { return s.id == active; });
    if (candidates.empty()) {
        logWarning("Cycle: previewNextSpace called but no other spaces exist", true);
        return;
    }
    std::size_t next = 0;
    if (pendingSpaceId_) {
        const auto it = std::find_if(candidates.begin(), candidates.end(),
                                     [&](const WorkspaceSpace& s) { return s.id == *pendingSpaceId_; });
        // A pending space that was deleted or has become active is not among the candidates, and
        // the cycle starts again at index 0.
        if (it != candidates.end()) {
            next = (static_cast<std::size_t>(it - candidates.begin()) + 1) % candidates.size();
        }
    }
    pendingSpaceId_ = candidates[next].id;
    logInfo("Cycle: pending space set to '" + candidates[next].name + "'", true);
}

void SpaceManager::commitPendingSpace() {
    if (!pendingSpaceId_) {
        logDebug("Cycle: commitPendingSpace called but no pending space", true);
        return;
    }
    // Cleared before the switch, so a second commit, or one made by a listener during the switch,
    // finds nothing pending.
    const Uuid pending = *std::exchange(pendingSpaceId_, std::nullopt);
    // The active space may have changed by other means since the preview; switching to it again
    // would show a needless toast.
    if (pending == activeSpaceId()) {
        logDebug("Cycle: pending space same as active — no switch needed", true);
        return;
    }
    // Looked up for the log line alone, which falls back to the id when the space is gone.
    // setActiveSpace() decides for itself what to do with such an id.
    const std::optional<WorkspaceSpace> space = findSpace(pending);
    logInfo("Cycle: committing switch to '" + (space ? space->name : pending.uuidString()) + "'", true);
    setActiveSpace(pending);
}

void SpaceManager::cancelPendingSpace() {
    if (pendingSpaceId_) logDebug("Cycle: pending space cancelled", true);
    pendingSpaceId_.reset();
}

// --- editing ---

WorkspaceSpace SpaceManager::addSpace(std::string name) {
    WorkspaceSpace space;
    // The id is chosen before any waiting, so the space returned to the caller is the one that
    // ends up in the list.
    space.id = Uuid::random();
    space.name = name;
    // Queues an insert of this very space rather than another addSpace(), which would make a
    // second id that the caller never learns.
    if (deferUntilLoaded([this, space] { insertSpacesIfMissing({space}); })) return space;
    const std::vector<WorkspaceSpace> before = storedSpaces();
    std::vector<WorkspaceSpace> stored = before;
    stored.push_back(space);
    setStoredSpaces(std::move(stored));
    // A failed write may take the new space out of the list again, yet it is still returned;
    // whenSaved() tells the outcome.
    saveAndPostChanges(before);
    return space;
}

void SpaceManager::insertSpaceIfMissing(WorkspaceSpace space) { insertSpacesIfMissing({std::move(space)}); }

void SpaceManager::insertSpacesIfMissing(std::vector<WorkspaceSpace> spaces) {
    // Asked first instead of calling deferUntilLoaded(), because the list is moved into the queued
    // function and would be lost to the code below if nothing were queued.
    if (isLoading()) {
        load_->defer([this, spaces = std::move(spaces)]() mutable { insertSpacesIfMissing(std::move(spaces)); });
        return;
    }
    const std::vector<WorkspaceSpace> before = storedSpaces();
    std::vector<WorkspaceSpace> stored = before;
    std::set<Uuid> taken;
    for (const WorkspaceSpace& space : stored) taken.insert(space.id);
    for (WorkspaceSpace& space : spaces) {
        // insert() reports whether the id was new, which also catches repeats within the given
        // list. With id 1 stored and 1, 2, 2 given, only the first 2 is added.
        if (taken.insert(space.id).second) stored.push_back(std::move(space));
    }
    // Nothing new means no announcement, no write and no notification.
    if (stored.size() == before.size()) return;
    setStoredSpaces(std::move(stored));
    saveAndPostChanges(before);
}

bool SpaceManager::deleteSpace(Uuid id) {
    // The global space is refused before any waiting, since its id is known without the file.
    if (id == defaultFallbackSpace().id) return false;
    // True here means that the deletion was accepted, not that the space exists; that is found out
    // once the list is loaded.
    if (deferUntilLoaded([this, id] { deleteSpace(id); })) return true;
    if (!storedSpace(id)) return false;

    std::vector<WorkspaceSpace> stored = storedSpaces();
    std::erase_if(stored, [&](const WorkspaceSpace& s) { return s.id == id; });
    setStoredSpaces(std::move(stored));
    saveSpaces();

    if (workspaceService_) workspaceService_->reassignWorkspacesOfDeletedSpace(id);
    if (clearLayoutsOfSpace_) clearLayoutsOfSpace_(id);
    // Set on the service directly rather than through setActiveSpace(), so falling back to the
    // global space shows no "Switched to" toast.
    if (workspaceService_ && workspaceService_->activeSpaceId.get() == id) {
        workspaceService_->setActiveSpaceId(std::nullopt);
    }
    // Space names carry no default, so the reset leaves no shortcut behind.
    shortcutRegistry_.reset({ShortcutName::space(id)});
    // Posted last, so listeners find the workspaces, the active space and the shortcut already
    // dealt with.
    postChanges();
    return true;
}

void SpaceManager::updateSpace(WorkspaceSpace space) {
    if (deferUntilLoaded([this, space] { updateSpace(space); })) return;
    const std::vector<WorkspaceSpace> before = storedSpaces();
    std::vector<WorkspaceSpace> stored = before;
    const auto it = std::find_if(stored.begin(), stored.end(), [&](const WorkspaceSpace& s) { return s.id == space.id; });
    // An id that is no longer stored is ignored, so a late edit does not bring a deleted space
    // back.
    if (it == stored.end()) return;
    *it = space;
    // The whole record has been replaced, folder and shortcut included. A caller that wants to
    // change one field has to start from the space as stored now.
    setStoredSpaces(std::move(stored));
    saveAndPostChanges(before);
}

void SpaceManager::setFolderForSpaces(std::optional<std::string> folder, std::set<Uuid> ids) {
    if (deferUntilLoaded([this, folder, ids] { setFolderForSpaces(folder, ids); })) return;
    std::vector<WorkspaceSpace> stored = storedSpaces();
    for (WorkspaceSpace& space : stored) {
        // An empty `folder` takes the space out of its folder. Ids without a stored space have no
        // effect.
        if (ids.contains(space.id)) space.folder = folder;
    }
    setStoredSpaces(std::move(stored));
    // Folder changes reach subscribers of the stored list; unlike the other edits they post no
    // notification.
    saveSpaces();
}

void SpaceManager::renameSpaceFolder(std::string oldName, std::string newName) {
    if (deferUntilLoaded([this, oldName, newName] { renameSpaceFolder(oldName, newName); })) return;
    // An empty new name dissolves the folder: its spaces become folderless instead of getting a
    // folder with an empty name. A name already in use merges the two folders, since a folder is
    // just the text its spaces share.
    const std::optional<std::string> renamed = newName.empty() ? std::nullopt : std::optional<std::string>(newName);
    std::vector<WorkspaceSpace> stored = storedSpaces();
    for (WorkspaceSpace& space : stored) {
        if (isInFolder(space.folder, oldName)) space.folder = renamed;
    }
    setStoredSpaces(std::move(stored));
    saveSpaces();
}

// --- the spaces file ---

std::filesystem::path SpaceManager::spacesFileURL() const {
    if (spacesFileURLOverride_) return *spacesFileURLOverride_;
    return AppPaths().homeConfigFolder() / spacesFileName;
}

void SpaceManager::loadSpaces() {
    // Each kill between a write and its rename leaves one behind; without
    // this they pile up for good.
    atomicfile::removeStaleTemporaries(spacesFileURL());
    try {
        // Reading finishes before the list is touched, so an exception goes straight to failLoad()
        // without a half-loaded list being published.
        setStoredSpaces(readSpacesFile());
    } catch (const std::exception& error) {
        failLoad(error.what());
    }
}

std::vector<WorkspaceSpace> SpaceManager::readSpacesFile() const {
    // The id is withheld here and copies of the global space are removed below. Passing it would
    // make and store an id even when the file holds no spaces to compare.
    std::vector<WorkspaceSpace> spaces = readSpacesFrom(spacesFileURL(), std::nullopt);
    if (!spaces.empty()) {
        const Uuid globalId = defaultFallbackSpace().id;
        std::erase_if(spaces, [&](const WorkspaceSpace& s) { return s.id == globalId; });
    }
    return spaces;
}

std::vector<WorkspaceSpace> SpaceManager::readSpacesFrom(const std::filesystem::path& file,
                                                         const std::optional<Uuid>& globalId) {
    const std::optional<std::string> bytes = atomicfile::read(file, maxFileBytes);
    // No file is an ordinary first start and gives an empty list. A file that is there but cannot
    // be read or parsed throws instead, so the two are not confused.
    if (!bytes) return {};
    std::vector<WorkspaceSpace> spaces = jsoncodec::parseDocument(*bytes).get<SpacesPayload>().spaces;
    if (globalId) std::erase_if(spaces, [&](const WorkspaceSpace& s) { return s.id == *globalId; });
    return spaces;
}

std::string SpaceManager::encodeSpacesFile(const std::vector<WorkspaceSpace>& spaces) {
    const Json payload = SpacesPayload{spaces};
    // A name that is not valid UTF-8 gets replacement characters rather
    // than making every space unsaveable.
    return jsoncodec::encodeDocument(payload, 2) + "\n";
}

void SpaceManager::writeSpacesFile(const std::filesystem::path& file, const std::string& text,
                                   const atomicfile::BeforeRenameHook& beforeRename) {
    // The same limit applies to reading. Checking before the write keeps a list that would be too
    // large to load again from replacing a good file.
    atomicfile::requireWithin(file, text, maxFileBytes);
    // Every start rewrites the file in its present form; a file already in
    // it is left alone, so that nothing is written unless it changed.
    std::optional<std::string> held;
    try {
        held = atomicfile::read(file, maxFileBytes);
    } catch (const std::exception&) {
        // Unreadable as it stands: the write says what is wrong with it.
    }
    // `held` stays empty when the file is missing or unreadable, and an empty optional differs
    // from every text, so both cases go on to the write.
    if (held != text) atomicfile::write(file, text, beforeRename);
}

void SpaceManager::failLoad(const std::string& reason) {
    logError("Failed to load spaces.json: " + reason);
    setStoredSpaces({});
    // The two flags differ: this one makes the start-up save be skipped and is cleared by the next
    // successful save, while damagedFileInPlace_ says whether the bad file still occupies the
    // path.
    keepDamagedFile_ = true;
    damagedFileInPlace_ = true;
    setDamagedFileAside();
}

// True means that no damaged file stands in the way of a write. After a failure the flag stays
// set, so each later save tries again.
bool SpaceManager::setDamagedFileAside() {
    if (!damagedFileInPlace_) return true;
    const std::filesystem::path file = spacesFileURL();
    try {
        const std::filesystem::path kept = atomicfile::setAside(file, damagedFileLabel);
        damagedFileInPlace_ = false;
        logWarning("Set the damaged spaces.json aside as " + kept.string());
        return true;
    } catch (const std::exception& error) {
        std::error_code ignored;
        // symlink_status() looks at the entry itself, so a link whose target is missing still
        // counts as present and is not taken for a vanished file.
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ignored))) {
            // Gone meanwhile: there is nothing left to keep.
            damagedFileInPlace_ = false;
            return true;
        }
        logError("Could not set the damaged spaces.json aside, so it is not written over: " + std::string(error.what()));
        return false;
    }
}

void SpaceManager::saveSpaces() {
    // Not before the stored spaces are known: it would write none over them.
    if (deferUntilLoaded([this] { saveSpaces(); })) return;
    // Must come before the write, which would otherwise replace the only copy of the damaged data.
    if (!setDamagedFileAside()) {
        lastSaveFailure_ = "the damaged file in its place could not be set aside";
        logError("Failed to save spaces.json: " + *lastSaveFailure_);
        return;
    }
    try {
        writeSpacesFile(spacesFileURL(), encodeSpacesFile(storedSpaces()), beforeRename_);
        keepDamagedFile_ = false;
        // An empty reason is what whenSaved() reports as success, so an earlier failure must not
        // linger after a good write.
        lastSaveFailure_.reset();
    } catch (const std::exception& error) {
        // Kept before the list is reverted, because subscribers told of the revert may already ask
        // for the outcome.
        lastSaveFailure_ = error.what();
        reportSaveFailure(*lastSaveFailure_);
        revertToFile();
    }
}

void SpaceManager::whenSaved(SaveOutcome done) {
    if (deferUntilLoaded([this, done] { whenSaved(done); })) return;
    // Reports the most recent save, not one particular change, so it has to be asked right after
    // the change it is meant for. The callback runs before this returns unless the spaces are
    // still loading.
    done(lastSaveFailure_);
}

void SpaceManager::reportSaveFailure(const std::string& why) {
    logError("Failed to save spaces.json: " + why);
    // Posted as a task, so the toast does not appear in the middle of the save that failed.
    scheduler_.post([&toasts = toasts_, message = "Could not save spaces: " + why] {
        toasts.show(message, pipbloom::ToastStyle::error, 5.0);
    });
}

void SpaceManager::revertToFile() {
    // The spaces as a restart would find them, so that none is shown that
    // the file does not hold. A file that cannot be read now is left for
    // the next start to judge (and set aside): until then, none is shown.
    std::vector<WorkspaceSpace> stored;
    try {
        stored = readSpacesFile();
    } catch (const std::exception& error) {
        logError("Could not read spaces.json back: " + std::string(error.what()));
    }
    // Also reached after a failed read, with `stored` still empty. The unsaved change is dropped
    // from memory either way.
    setStoredSpaces(std::move(stored));
}

void SpaceManager::removeDefaultSpaceCopies() {
    // The global space is only made when there is something to compare.
    if (!storedSpaces().empty()) {
        const Uuid globalId = defaultFallbackSpace().id;
        std::vector<WorkspaceSpace> stored = storedSpaces();
        if (std::erase_if(stored, [&](const WorkspaceSpace& s) { return s.id == globalId; }) > 0) {
            setStoredSpaces(std::move(stored));
        }
    }
    // After a failed load the list is empty. Skipping the save leaves the path alone until a real
    // change asks for one.
    if (keepDamagedFile_) return;
    // Runs even when no copy was removed: this is the start-up rewrite for the direct load, and
    // writeSpacesFile() skips it when the text is already the same.
    saveSpaces();
}

// --- logging ---

void SpaceManager::logDebug(const std::string& message, bool cycle) const {
    // `cycle` changes only the category; the service name stays the same, so the manager's lines
    // can still be found together.
    if (cycle) logger_.debug(message, serviceName, cycleCategory());
    else logger_.debug(message, serviceName);
}

void SpaceManager::logInfo(const std::string& message, bool cycle) const {
    if (cycle) logger_.info(message, serviceName, cycleCategory());
    else logger_.info(message, serviceName);
}

void SpaceManager::logWarning(const std::string& message, bool cycle) const {
    if (cycle) logger_.warning(message, serviceName, cycleCategory());
    else logger_.warning(message, serviceName);
}

void SpaceManager::logError(const std::string& message) const { logger_.error(message, serviceName); }

}  // namespace quorvale
