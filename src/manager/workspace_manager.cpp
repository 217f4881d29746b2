// The workspace manager window's list, delete question, clone, edit, import, export and notice.
#include "manager/workspace_manager.h"

#include <any>
#include <exception>
#include <set>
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

bool WorkspaceManager::showsShortcut(const Notification& changed) const {
    const auto entry = changed.userInfo.find("name");
    if (entry == changed.userInfo.end()) return false;
    const std::string* name = std::any_cast<std::string>(&entry->second);
    if (name == nullptr) return false;
    if (*name == ShortcutName::saveWorkspace().rawValue()) return true;
    for (const Workspace& workspace : listed.get()) {
        if (workspace.id && *name == ShortcutName::workspace(*workspace.id).rawValue()) return true;
    }
    return false;
}

void WorkspaceManager::refreshList() {
    listed.set(parts_.workspaces.workspacesInSpace(parts_.workspaces.activeSpaceId.get()));
}

WorkspaceCard WorkspaceManager::card(const Workspace& workspace) {
    const WorkspaceVisualStyle style = WorkspaceVisualStyle::forReason(
        parts_.displayChangeReason ? parts_.displayChangeReason(workspace) : std::nullopt);
    return WorkspaceCard::make(workspace, style, parts_.registry, parts_.workspaces.activeSpaceId.get().has_value(),
                               static_cast<bool>(parts_.editWorkspace));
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
        if (file) importFile(*file);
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
        if (file) exportTo(*file);
        showProgress.set(false);
    });
}

void WorkspaceManager::failImport(const std::string& why) {
    parts_.logger.error("Import failed: " + why, serviceName, managerWorkspacesCategory());
    showNotice(importFailedPrefix + why, WorkspaceManagerNoticeType::error);
}

void WorkspaceManager::importFile(const std::filesystem::path& file) {
    const auto fail = [this](const std::string& why) { failImport(why); };
    // Until the stored list is known, neither the ids it takes nor its
    // shortcuts can be checked: the import would add twins of stored ones.
    if (parts_.workspaces.isLoading.get()) return fail(managerStillLoading);
    // A link, a pipe, anything but a regular file and anything too large is
    // refused before it is read.
    auto bytes = WorkspaceImportExportService::readImportFile(file);
    if (const auto* error = std::get_if<ImportError>(&bytes)) return fail(error->description());

    WorkspaceService::DecodedWorkspaces decoded;
    try {
        decoded = WorkspaceService::decodeWorkspaces(std::get<std::string>(bytes));
    } catch (const std::exception&) {
        return fail("the file is not a list of workspaces");
    }
    if (decoded.dropped > 0) return fail(managerUnreadableRecords(decoded.dropped, decoded.workspaces.size()));

    // A command from a file goes in only when the user says so.
    auto commands = WorkspaceImportExportService::importedCommands(decoded.workspaces, parts_.applications);
    if (!commands.empty()) {
        awaitingAnswer_ = std::move(decoded.workspaces);
        commandQuestion.set(WorkspaceImportCommandQuestion{std::move(commands)});
        return;
    }
    addImported(std::move(decoded.workspaces));
}

void WorkspaceManager::answerCommandQuestion(WorkspaceImportCommandChoice choice) {
    const auto question = commandQuestion.get();
    if (!question) return;
    std::vector<Workspace> workspaces = std::exchange(awaitingAnswer_, {});
    commandQuestion.set(std::nullopt);
    switch (choice) {
        case WorkspaceImportCommandChoice::cancel: return;
        case WorkspaceImportCommandChoice::withoutCommands:
            WorkspaceImportExportService::dropImportedCommands(workspaces, question->commands);
            break;
        case WorkspaceImportCommandChoice::withCommands: break;
    }
    addImported(std::move(workspaces));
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

void WorkspaceManager::addImported(std::vector<Workspace> workspaces) {
    std::set<Uuid> taken;
    for (const Workspace& stored : parts_.workspaces.workspaces.get()) {
        if (stored.id) taken.insert(*stored.id);
    }
    int added = 0;
    int clearedShortcuts = 0;
    for (Workspace workspace : workspaces) {
        // Ids name the record and its shortcut: a second record under one
        // would be deleted together with the first.
        if (!workspace.id || taken.contains(*workspace.id)) workspace.id = Uuid::random();
        taken.insert(*workspace.id);
        if (workspace.spaceId && !parts_.spaces.storedSpace(*workspace.spaceId)) workspace.spaceId.reset();

        std::optional<Shortcut> shortcut = shortcutFromFields(workspace.shortcutKeyCode, workspace.shortcutModifiers);
        if (shortcut && parts_.findConflict &&
            parts_.findConflict(ShortcutConverter::toRegistryShortcut(*shortcut), ShortcutConflictQuery{})) {
            shortcut.reset();
            ++clearedShortcuts;
        }
        // Added without a shortcut, then given the kept one the way every
        // shortcut is set: in the record and in the registry.
        setShortcutFields(workspace, std::nullopt);
        const Uuid id = *workspace.id;
        parts_.workspaces.addWorkspace(std::move(workspace));
        if (shortcut) {
            parts_.workspaces.updateWorkspaceShortcut(id, static_cast<std::uint16_t>(shortcut->keyCode),
                                                      shortcut->modifiers());
        }
        ++added;
    }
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

void WorkspaceManager::exportTo(const std::filesystem::path& file) {
    const auto fail = [&](const std::string& why) {
        parts_.logger.error("Export failed: " + why, serviceName, managerWorkspacesCategory());
        showNotice(exportFailedPrefix + why, WorkspaceManagerNoticeType::error);
    };
    if (parts_.workspaces.isLoading.get()) return fail(managerStillLoading);
    std::string text;
    try {
        Json array = Json::array();
        for (const Workspace& workspace : parts_.workspaces.workspaces.get()) array.push_back(Json(workspace));
        text = jsoncodec::encodeDocument(array);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    try {
        // Atomic: a failed write leaves whatever was at that place whole.
        atomicfile::write(file, text);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    showNotice(exportedMessage, WorkspaceManagerNoticeType::success);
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
