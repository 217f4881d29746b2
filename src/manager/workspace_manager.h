// The workspace manager window's state and actions: the active space's workspaces as cards, the delete question, editing, cloning, and import and export of a bare workspace array with the window's own notice.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "backup/setup_backup_file.h"
#include "manager/workspace_card.h"
#include "manager/workspace_visual_style.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "platform/scheduler.h"
#include "shortcuts/shortcut_conflicts.h"
#include "workspaces/workspace.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

class Applications;
class LoggingService;
class ShortcutRegistry;
class SpaceManager;

// The two file choices of the window: where to write an export and which
// file to import. Each call returns at once and calls `done` later on the
// main thread, exactly once: with the chosen path, or none when the user
// cancelled. The view supplies them (dialogs parented to the window).
struct WorkspaceFileDialogs {
    using Done = std::function<void(std::optional<std::filesystem::path>)>;
    std::function<void(std::string proposedName, Done done)> chooseExportLocation;
    std::function<void(Done done)> chooseImportFile;
};

struct WorkspaceManagerParts {
    WorkspaceService& workspaces;
    // Which spaces exist, for imported workspaces.
    SpaceManager& spaces;
    // Which applications are terminals, for imported commands.
    const Applications& applications;
    ShortcutRegistry& registry;
    // Who already owns a combination, for imported shortcuts.
    ShortcutConflictLookup findConflict;
    NotificationCenter& notifications;
    Scheduler& scheduler;
    LoggingService& logger;
    // The status style's reason (WorkspaceVisualStyle::reasonOf the monitor).
    DisplayChangeReason displayChangeReason;
    // Opens the edit window for the workspace.
    std::function<void(const Workspace&)> editWorkspace;
};

enum class WorkspaceManagerNoticeType { success, error, info };

// The question an import asks before it adds workspaces that carry
// commands: each command with its workspace's name.
struct WorkspaceImportCommandQuestion {
    std::vector<ImportedCommand> commands;

    friend bool operator==(const WorkspaceImportCommandQuestion&, const WorkspaceImportCommandQuestion&) = default;
};

// The user's answer to it.
enum class WorkspaceImportCommandChoice { withoutCommands, withCommands, cancel };

// The small notice drawn inside the window (not the program's toasts).
struct WorkspaceManagerNotice {
    std::string message;
    WorkspaceManagerNoticeType type = WorkspaceManagerNoticeType::info;

    friend bool operator==(const WorkspaceManagerNotice&, const WorkspaceManagerNotice&) = default;
};

// Main thread only. The list is read from the workspace service at every
// change of its workspaces or active space; nothing is kept besides what the
// window is asking or showing.
class WorkspaceManager {
public:
    static constexpr const char* serviceName = "WorkspaceManagerView";
    static constexpr const char* windowTitle = "Workspaces";
    static constexpr const char* emptyTitle = "No Workspaces Saved";
    static constexpr const char* emptyIcon = "Window";
    static constexpr const char* importTitle = "Import";
    static constexpr const char* exportTitle = "Export";
    static constexpr const char* deleteTitle = "Delete";
    static constexpr const char* proposedFileName = "Quorvale_Workspaces.json";
    static constexpr const char* exportedMessage = "Workspaces exported successfully!";
    static constexpr const char* importedSuffix = " workspaces imported successfully!";
    static constexpr const char* importFailedPrefix = "Import failed: ";
    // After importFailedPrefix, before the store's reason.
    static constexpr const char* importNotSavedPrefix = "the workspaces could not be saved: ";
    static constexpr const char* exportFailedPrefix = "Export failed: ";
    static constexpr std::chrono::seconds noticeDuration{3};
    static constexpr const char* commandQuestionTitle = "Import terminal commands?";
    static constexpr const char* commandQuestionMessage =
        "These workspaces type commands into a terminal on every restore:";
    static constexpr const char* withoutCommandsTitle = "Import Without Commands";
    static constexpr const char* withCommandsTitle = "Import With Commands";
    // Commands listed by name in the question; the rest are counted.
    static constexpr std::size_t listedCommands = 8;

    WorkspaceManager(WorkspaceManagerParts parts, WorkspaceFileDialogs dialogs);
    ~WorkspaceManager();
    WorkspaceManager(const WorkspaceManager&) = delete;
    WorkspaceManager& operator=(const WorkspaceManager&) = delete;

    // The active space's own workspaces (the global ones only while the
    // global space is active), in stored order, shared with the service's
    // list.
    Published<SharedList<Workspace>> listed;
    // Changes at each display configuration change and each change of a
    // listed workspace's shortcut or of the save shortcut the empty state
    // names: the cards are built again, so that each computes its status
    // style and reads its shortcut anew.
    Published<std::uint64_t> contentGeneration{0};
    // True while an import or export waits for its file or runs.
    Published<bool> showProgress{false};
    Published<std::optional<WorkspaceManagerNotice>> notice;
    // While set, the delete question is asked about this workspace.
    Published<bool> showingDeleteAlert{false};
    // While set, an import waits for the user's answer (answerCommandQuestion).
    Published<std::optional<WorkspaceImportCommandQuestion>> commandQuestion;
    const std::optional<Uuid>& selectedWorkspaceID() const { return selectedWorkspaceID_; }

    // A card of each listed workspace, its style computed now.
    WorkspaceCard card(const Workspace& workspace);
    // What the card's menu item does for its workspace.
    void perform(WorkspaceCardAction action, const Workspace& workspace);

    // "Save your current window layout using Ctrl+Alt+S or the tray menu.",
    // with the combination stored for saving a workspace now.
    std::string emptyHint();

    // Asks about the deletion of `workspace` (nothing for one without id).
    void requestDelete(const Workspace& workspace);
    // "Delete "Mail"?": the selected workspace's name, or "Workspace".
    std::string deleteAlertTitle() const;
    static std::string deleteAlertMessage();
    // Deletes the selected workspace (its shortcut goes with it) and
    // forgets the selection; closes the question.
    void confirmDelete();
    // Closes the question; the selection stays.
    void cancelDelete();

    void openEditWindow(const Workspace& workspace);
    // The one copy every place makes (a new id, a free " Copy" name).
    void clone(const Workspace& workspace);
    void restore(const Workspace& workspace);

    // Asks for a file and imports it (importFile).
    void importWorkspaces();
    // Asks for a place and writes every stored workspace there (exportTo).
    void exportWorkspaces();
    // The import itself: refused while the stored list is still loading;
    // the file must be a bare array of workspace records that all read, or
    // nothing is added. The file is read and decoded on a background task
    // of the scheduler, with showProgress on, and handed back in one step of
    // the main queue. Each goes in under a fresh id when
    // its id is taken (or missing), in the global space when its space is
    // unknown, and without its shortcut when another item owns it (one the
    // file gave an earlier workspace too). When
    // a deeplink of the file may run as a command (mayRunAsCommand), nothing
    // is added yet: commandQuestion asks first. All are added in one change
    // of the list and one save. The notice tells the outcome
    // once the list is written: an error when the write failed (the list is
    // then back to what is stored).
    void importFile(const std::filesystem::path& file);
    // Adds the workspaces the question is about, with or without their
    // commands, or nothing (cancel); closes the question.
    void answerCommandQuestion(WorkspaceImportCommandChoice choice);
    // The question's list: "<workspace>: <command>" per line, the first
    // listedCommands of them, then "and <n> more".
    static std::string commandQuestionDetails(const WorkspaceImportCommandQuestion& question);
    // The export itself: the whole stored list as it is now, compact,
    // encoded and written atomically on a background task of the scheduler
    // (showProgress on meanwhile), the notice shown once it is written;
    // refused while the stored list is still loading.
    void exportTo(const std::filesystem::path& file);

    // Shows the notice for 3 seconds; a newer notice replaces it with its
    // own full time.
    void showNotice(std::string message, WorkspaceManagerNoticeType type);

private:
    // What an import's background task made of the file: its records,
    // whether each can be stored, and what their deeplinks alone say of
    // commands.
    struct ImportedFile {
        WorkspaceService::DecodedWorkspaces decoded;
        WorkspaceService::EncodingProblems problems;
        std::vector<CommandCandidate> candidates;
    };
    // The file, or why it holds no list to import.
    using ReadImport = std::variant<ImportedFile, std::string>;
    static ReadImport readImport(const std::filesystem::path& file);
    void importRead(ReadImport read);
    // Runs `work` on a background task of the scheduler with showProgress
    // on, and hands its result to `done` in one step of the main queue,
    // unless the window went meanwhile; the progress goes off after it.
    template <class Result>
    void runWithProgress(std::string label, std::function<Result()> work, std::function<void(Result)> done);
    void failExport(const std::string& why);
    void refreshList();
    void addImported(std::vector<Workspace> workspaces, WorkspaceService::EncodingProblems problems);
    // Logs the failure and shows it as the import's error notice.
    void failImport(const std::string& why);
    // The changed shortcut is one the window draws.
    bool showsShortcut(const Notification& changed);
    void logWorkspaces(const std::string& message) const;

    WorkspaceManagerParts parts_;
    WorkspaceFileDialogs dialogs_;
    std::optional<Uuid> selectedWorkspaceID_;
    // The listed workspaces' ids, as of the list's revision.
    std::unordered_set<Uuid> listedIds_;
    std::optional<std::uint64_t> listedIdsRevision_;
    // The file's workspaces, and their encoding problems, while
    // commandQuestion waits.
    std::vector<Workspace> awaitingAnswer_;
    WorkspaceService::EncodingProblems awaitingProblems_;
    TimerHandle noticeTimer_;
    Subscription workspacesChanged_;
    Subscription spaceChanged_;
    ObserverToken displaysChanged_;
    ObserverToken shortcutsChanged_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvale
