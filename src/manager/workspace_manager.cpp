// The workspace manager window's list, delete question, clone, edit, import, export and notice.
#include "manager/workspace_manager.h"

#include <algorithm>
#include <any>
#include <map>
#include <exception>
#include <utility>
#include <variant>

#include "backup/workspace_import_export_service.h"
#include "logging/logging_service.h"
#include "platform/atomic_file.h"
#include "platform/json_codec.h"
#include "platform/notification_names.h"
#include "platform/text.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "ui/item_names.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

const LoggingService::LogCategory& managerWorkspacesCategory() {
    static const LoggingService::LogCategory category("workspaces");
    return category;
}

// Why an import or export is refused before the stored list is known.
constexpr const char* managerStillLoading = "the saved workspaces are still loading";

// What the import found wrong with a file that reads as a list but holds
// records that do not.
std::string managerUnreadableRecords(std::int64_t dropped, std::size_t read) {
    return std::to_string(dropped) + " of the file's " + std::to_string(static_cast<std::int64_t>(read) + dropped) +
           " workspaces cannot be read; nothing was imported";
}

}  // namespace

WorkspaceManager::WorkspaceManager(WorkspaceManagerParts parts, WorkspaceFileDialogs dialogs)
    : parts_(std::move(parts)), dialogs_(std::move(dialogs)) {
    refreshList();
    workspacesChanged_ = parts_.workspaces.workspaces.subscribe([this](const auto&) { refreshList(); });
    spaceChanged_ = parts_.workspaces.activeSpaceId.subscribe([this](const auto&) { refreshList(); });
    displaysChanged_ = parts_.notifications.addObserver(
        notification_names::displayConfigurationChanged,
        [this](const Notification&) { contentGeneration.set(contentGeneration.get() + 1); });
    // The shortcut of a listed workspace, or the one the empty state names,
    // set or cleared anywhere shows at once; other shortcuts draw nothing
    // here (an import sets many).
    shortcutsChanged_ = parts_.notifications.addObserver(
        notification_names::shortcutByNameDidChange, [this](const Notification& changed) {
            if (showsShortcut(changed)) contentGeneration.set(contentGeneration.get() + 1);
        });
}

WorkspaceManager::~WorkspaceManager() {
    *alive_ = false;
    noticeTimer_.cancel();
}

bool WorkspaceManager::showsShortcut(const Notification& changed) {
    const auto entry = changed.userInfo.find("name");
    if (entry == changed.userInfo.end()) return false;
    const std::string* name = std::any_cast<std::string>(&entry->second);
    if (name == nullptr) return false;
    if (*name == ShortcutName::saveWorkspace().rawValue()) return true;
    // The id a workspace's name ends in, looked up among the listed ones'
    // ids: an import sets a shortcut per workspace, and going through the
    // list each time would cost its length per shortcut.
    constexpr std::size_t idLength = 36;
    if (name->size() < idLength) return false;
    const std::optional<Uuid> id = Uuid::parse(std::string_view(*name).substr(name->size() - idLength));
    if (!id || ShortcutName::workspace(*id).rawValue() != *name) return false;
    if (listedIdsRevision_ != listed.revision()) {
        listedIds_.clear();
        for (const Workspace& workspace : listed.get()) {
            if (workspace.id) listedIds_.insert(*workspace.id);
        }
        listedIdsRevision_ = listed.revision();
    }
    return listedIds_.contains(*id);
}

void WorkspaceManager::refreshList() {
    listed.set(parts_.workspaces.workspacesInSpace(parts_.workspaces.activeSpaceId.get()));
}

WorkspaceCard WorkspaceManager::card(const Workspace& workspace) {
    const WorkspaceVisualStyle style = WorkspaceVisualStyle::forReason(
        parts_.displayChangeReason ? parts_.displayChangeReason(workspace) : std::nullopt);
    return WorkspaceCard::make(workspace, style, parts_.registry, parts_.workspaces.activeSpaceId.get().has_value(),
                               static_cast<bool>(parts_.editWorkspace),
                               workspaceShortcutKeeperTitle(parts_.workspaces));
}

void WorkspaceManager::perform(WorkspaceCardAction action, const Workspace& workspace) {
    switch (action) {
        case WorkspaceCardAction::restore: restore(workspace); return;
        case WorkspaceCardAction::edit:
            logWorkspaces("Edit button clicked for workspace: " + workspace.name);
            openEditWindow(workspace);
            return;
        case WorkspaceCardAction::clone: clone(workspace); return;
        case WorkspaceCardAction::remove: requestDelete(workspace); return;
    }
}

std::string WorkspaceManager::emptyHint() {
    std::optional<Shortcut> shortcut = parts_.registry.getShortcut(ShortcutName::saveWorkspace());
    std::optional<std::string> text = shortcut ? ShortcutConverter::displayString(*shortcut) : std::nullopt;
    if (!text) {
        // The combination the program offers for it when nothing is stored.
        const auto& fallback = ShortcutName::saveWorkspace().defaultShortcut();
        text = fallback ? ShortcutConverter::displayString(*fallback) : std::nullopt;
    }
    return "Save your current window layout using " + text.value_or("Ctrl+Alt+S") + " or the tray menu.";
}

void WorkspaceManager::requestDelete(const Workspace& workspace) {
    selectedWorkspaceID_ = workspace.id;
    // The question is asked only about a workspace that has an id.
    showingDeleteAlert.set(selectedWorkspaceID_.has_value());
}

std::string WorkspaceManager::deleteAlertTitle() const {
    std::string name = "Workspace";
    for (const Workspace& workspace : listed.get()) {
        if (workspace.id && workspace.id == selectedWorkspaceID_) {
            name = workspace.name;
            break;
        }
    }
    return deleteQuestionTitle(name);
}

std::string WorkspaceManager::deleteAlertMessage() { return deleteConfirmationMessage; }

void WorkspaceManager::confirmDelete() {
    showingDeleteAlert.set(false);
    // The one deletion: the record, its registry entry and its grab.
    parts_.workspaces.deleteWorkspace(selectedWorkspaceID_);
    selectedWorkspaceID_.reset();
}

void WorkspaceManager::cancelDelete() { showingDeleteAlert.set(false); }

void WorkspaceManager::openEditWindow(const Workspace& workspace) {
    logWorkspaces("openEditWindow called for workspace: " + workspace.name);
    if (parts_.editWorkspace) parts_.editWorkspace(workspace);
}

void WorkspaceManager::clone(const Workspace& workspace) {
    if (!workspace.id) return;
    parts_.workspaces.cloneWorkspace(*workspace.id);
}

void WorkspaceManager::restore(const Workspace& workspace) {
    if (!card(workspace).style.canRestore) return;
    parts_.workspaces.restoreWorkspace(workspace, false);
}

void WorkspaceManager::importWorkspaces() {
    if (showProgress.get()) return;
    showProgress.set(true);
    if (!dialogs_.chooseImportFile) {
        showProgress.set(false);
        return;
    }
    dialogs_.chooseImportFile([this, alive = std::weak_ptr<bool>(alive_)](std::optional<std::filesystem::path> file) {
        if (alive.expired()) return;
        // The import turns the progress off once it is done.
        if (file) return importFile(*file);
        showProgress.set(false);
    });
}

void WorkspaceManager::exportWorkspaces() {
    if (showProgress.get()) return;
    showProgress.set(true);
    if (!dialogs_.chooseExportLocation) {
        showProgress.set(false);
        return;
    }
    dialogs_.chooseExportLocation(proposedFileName, [this, alive = std::weak_ptr<bool>(alive_)](
                                                        std::optional<std::filesystem::path> file) {
        if (alive.expired()) return;
        // The export turns the progress off once it is written.
        if (file) return exportTo(*file);
        showProgress.set(false);
    });
}

void WorkspaceManager::failImport(const std::string& why) {
    parts_.logger.error("Import failed: " + why, serviceName, managerWorkspacesCategory());
    showNotice(importFailedPrefix + why, WorkspaceManagerNoticeType::error);
}

WorkspaceManager::ReadImport WorkspaceManager::readImport(const std::filesystem::path& file) {
    // A link, a pipe, anything but a regular file and anything too large is
    // refused before it is read.
    auto bytes = WorkspaceImportExportService::readImportFile(file);
    if (const auto* error = std::get_if<ImportError>(&bytes)) return error->description();
    ImportedFile imported;
    try {
        imported.decoded = WorkspaceService::decodeWorkspaces(std::get<std::string>(bytes));
    } catch (const std::exception&) {
        return std::string("the file is not a list of workspaces");
    }
    if (imported.decoded.dropped > 0) return imported;
    // Also done here, where it costs the main thread nothing: what the
    // list would refuse, and which deeplinks may be commands.
    imported.problems = WorkspaceService::encodingProblems(imported.decoded.workspaces);
    imported.candidates = WorkspaceImportExportService::commandCandidates(imported.decoded.workspaces);
    return imported;
}

void WorkspaceManager::importFile(const std::filesystem::path& file) {
    // Until the stored list is known, neither the ids it takes nor its
    // shortcuts can be checked: the import would add twins of stored ones.
    if (parts_.workspaces.isLoading.get()) {
        showProgress.set(false);
        return failImport(managerStillLoading);
    }
    // Reading and decoding a file of thousands of workspaces takes far
    // longer than the main thread may be held.
    runWithProgress<ReadImport>(
        "workspace import", [file] { return readImport(file); },
        [this](ReadImport read) { importRead(std::move(read)); });
}

template <class Result>
void WorkspaceManager::runWithProgress(std::string label, std::function<Result()> work,
                                       std::function<void(Result)> done) {
    showProgress.set(true);
    // The task holds nothing of the window, which may close meanwhile.
    Scheduler& scheduler = parts_.scheduler;
    scheduler.runInBackground(
        [&scheduler, work = std::move(work), done = std::move(done), alive = std::weak_ptr<bool>(alive_), this] {
            scheduler.post([result = work(), done, alive, this]() mutable {
                if (alive.expired()) return;
                done(std::move(result));
                showProgress.set(false);
            });
        },
        std::move(label));
}

void WorkspaceManager::importRead(ReadImport read) {
    if (const auto* why = std::get_if<std::string>(&read)) return failImport(*why);
    ImportedFile& file = std::get<ImportedFile>(read);
    WorkspaceService::DecodedWorkspaces& decoded = file.decoded;
    if (decoded.dropped > 0) return failImport(managerUnreadableRecords(decoded.dropped, decoded.workspaces.size()));
    // A failed save reloads the stored list meanwhile.
    if (parts_.workspaces.isLoading.get()) return failImport(managerStillLoading);

    // A command from a file goes in only when the user says so.
    auto commands = WorkspaceImportExportService::importedCommands(file.candidates, parts_.applications);
    // A candidate per deeplink of thousands of workspaces: freed on a task.
    parts_.scheduler.runInBackground([candidates = std::move(file.candidates)]() mutable { candidates.clear(); },
                                     "import release");
    if (!commands.empty()) {
        awaitingAnswer_ = std::move(decoded.workspaces);
        awaitingProblems_ = std::move(file.problems);
        commandQuestion.set(WorkspaceImportCommandQuestion{std::move(commands)});
        return;
    }
    addImported(std::move(decoded.workspaces), std::move(file.problems));
}

void WorkspaceManager::answerCommandQuestion(WorkspaceImportCommandChoice choice) {
    const auto question = commandQuestion.get();
    if (!question) return;
    std::vector<Workspace> workspaces = std::exchange(awaitingAnswer_, {});
    WorkspaceService::EncodingProblems problems = std::exchange(awaitingProblems_, {});
    commandQuestion.set(std::nullopt);
    switch (choice) {
        case WorkspaceImportCommandChoice::cancel: return;
        case WorkspaceImportCommandChoice::withoutCommands:
            WorkspaceImportExportService::dropImportedCommands(workspaces, question->commands);
            break;
        case WorkspaceImportCommandChoice::withCommands: break;
    }
    addImported(std::move(workspaces), std::move(problems));
}

std::string WorkspaceManager::commandQuestionDetails(const WorkspaceImportCommandQuestion& question) {
    std::vector<std::string> lines;
    for (const ImportedCommand& command : question.commands) {
        lines.push_back(command.workspaceName + ": " + command.command);
    }
    std::string details;
    for (const std::string& line : text::cappedLines(lines, listedCommands)) {
        if (!details.empty()) details += "\n";
        details += line;
    }
    return details;
}

void WorkspaceManager::addImported(std::vector<Workspace> workspaces, WorkspaceService::EncodingProblems problems) {
    std::unordered_set<Uuid> taken;
    for (const Workspace& stored : parts_.workspaces.workspaces.get()) {
        if (stored.id) taken.insert(*stored.id);
    }
    // Nothing stored changes while the records are made ready, so whether
    // an item owns a combination is asked once per combination; the file's
    // own earlier workspaces that keep theirs are asked apart.
    std::map<std::pair<std::uint16_t, std::uint64_t>, bool> ownedByStored;
    ShortcutOwners keptEarlier;
    const auto owned = [&](const KeyCombination& candidate) {
        const auto key = std::pair(candidate.keyCode, candidate.modifiers);
        auto found = ownedByStored.find(key);
        if (found == ownedByStored.end()) {
            const bool stored = parts_.findConflict(candidate, ShortcutConflictQuery{}).has_value();
            found = ownedByStored.emplace(key, stored).first;
        }
        return found->second ||
               findShortcutConflict(parts_.registry, candidate, keptEarlier, ShortcutConflictQuery{}).has_value();
    };
    const int added = static_cast<int>(workspaces.size());
    int clearedShortcuts = 0;
    for (std::size_t i = 0; i < workspaces.size(); ++i) {
        Workspace& workspace = workspaces[i];
        // Ids name the record and its shortcut: a second record under one
        // would be deleted together with the first.
        if (!workspace.id || taken.contains(*workspace.id)) workspace.id = Uuid::random();
        taken.insert(*workspace.id);
        if (workspace.spaceId && !parts_.spaces.storedSpace(*workspace.spaceId)) workspace.spaceId.reset();

        std::optional<Shortcut> shortcut = shortcutFromFields(workspace.shortcutKeyCode, workspace.shortcutModifiers);
        if (shortcut && parts_.findConflict && owned(ShortcutConverter::toRegistryShortcut(*shortcut))) {
            shortcut.reset();
            ++clearedShortcuts;
        }
        // Key 0 without modifiers is how a shortcut is cleared, not set.
        if (shortcut && shortcut->keyCode == 0 && shortcut->modifiers() == 0) shortcut.reset();
        // The kept one goes into the record and the registry, as every
        // shortcut is set.
        setShortcutFields(workspace, shortcut);
        // One the list refuses owns nothing.
        const bool refused = i < problems.size() && problems[i];
        if (shortcut && !refused) {
            keptEarlier.workspaces.push_back({workspace.id, workspace.name, shortcut, workspace.spaceId});
        }
    }
    parts_.workspaces.addWorkspaces(std::move(workspaces), true, std::move(problems));
    std::string message = std::to_string(added) + importedSuffix;
    if (clearedShortcuts > 0) {
        message += " " + std::to_string(clearedShortcuts) +
                   (clearedShortcuts == 1 ? " shortcut was already in use and was left out."
                                          : " shortcuts were already in use and were left out.");
    }
    if (added == 0) return showNotice(std::move(message), WorkspaceManagerNoticeType::success);
    // Imported means written: the store writes in its own time, and a write
    // that fails takes the list back to what is stored.
    parts_.workspaces.whenSaved([this, alive = std::weak_ptr<bool>(alive_),
                                 message = std::move(message)](std::optional<std::string> failure) mutable {
        if (alive.expired()) return;
        if (failure) return failImport(importNotSavedPrefix + *failure);
        showNotice(std::move(message), WorkspaceManagerNoticeType::success);
    });
}

void WorkspaceManager::failExport(const std::string& why) {
    parts_.logger.error("Export failed: " + why, serviceName, managerWorkspacesCategory());
    showNotice(exportFailedPrefix + why, WorkspaceManagerNoticeType::error);
}

void WorkspaceManager::exportTo(const std::filesystem::path& file) {
    if (parts_.workspaces.isLoading.get()) {
        showProgress.set(false);
        return failExport(managerStillLoading);
    }
    // Encoding thousands of workspaces takes far longer than the main
    // thread may be held: the list as it is now (shared, not copied) is
    // encoded and written on a task of its own.
    runWithProgress<std::optional<std::string>>(
        "workspace export",
        [file, list = parts_.workspaces.workspaces.get()]() -> std::optional<std::string> {
            try {
                Json array = Json::array();
                for (const Workspace& workspace : list) array.push_back(Json(workspace));
                // Atomic: a failed write leaves whatever was at that place whole.
                atomicfile::write(file, jsoncodec::encodeDocument(array));
                return std::nullopt;
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        },
        [this](std::optional<std::string> failure) {
            if (failure) return failExport(*failure);
            showNotice(exportedMessage, WorkspaceManagerNoticeType::success);
        });
}

void WorkspaceManager::showNotice(std::string message, WorkspaceManagerNoticeType type) {
    notice.set(WorkspaceManagerNotice{std::move(message), type});
    // Each notice gets its full time: the clearing of an earlier one is
    // cancelled, so it can never take a newer notice away early.
    noticeTimer_.cancel();
    noticeTimer_ = parts_.scheduler.postAfter(noticeDuration, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        notice.set(std::nullopt);
    });
}

void WorkspaceManager::logWorkspaces(const std::string& message) const {
    parts_.logger.debug(message, serviceName, managerWorkspacesCategory());
}

}  // namespace quorvale
