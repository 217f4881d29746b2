// The "Import & Export" section of the General page: exporting the setup to a backup file, reading one back into a preview, and applying what the user confirms.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backup/workspace_import_export_service.h"
#include "platform/published.h"

namespace quorvale {

class BackupFileDialogs;
class CustomLayoutStore;
class LoggingService;
class NotificationCenter;
class Scheduler;
class SpaceManager;
class UserDefaults;
class WorkspaceService;
struct SettingsServices;

namespace pipbloom {
class ToastManager;
}  // namespace pipbloom

struct BackupSectionParts {
    WorkspaceImportExportService& io;
    WorkspaceService& workspaces;
    SpaceManager& spaces;
    CustomLayoutStore& layouts;
    pipbloom::ToastManager& toasts;
    UserDefaults& defaults;
    NotificationCenter& notifications;
    Scheduler& scheduler;
    LoggingService& logger;
    BackupFileDialogs& dialogs;
};

// The section's state and its two actions. An export writes the spaces (the
// built-in global one left out), layouts and workspaces with the settings;
// an import is parsed and resolved, then waits in `pendingResolvedImport`
// for the preview's "Import", and nothing is written before that. A failure
// is said in the section (`errorMessage`) as well as in a toast, and an
// import that did not go in whole never ends in a success toast.
//
// Main thread only. Results that arrive after the section is gone are
// dropped.
class BackupSection {
public:
    static constexpr const char* serviceName = "GeneralSettingsView";
    static constexpr const char* sectionTitle = "Import & Export";
    static constexpr const char* caption = "Back up your setup.";
    static constexpr const char* importButtonTitle = "Import Backups\u2026";
    static constexpr const char* exportButtonTitle = "Export Backups\u2026";
    static constexpr const char* importButtonIcon = "ArrowDown";
    static constexpr const char* exportButtonIcon = "ArrowUp";
    static constexpr const char* processingText = "Processing...";

    explicit BackupSection(BackupSectionParts parts);
    // The services the settings window runs on; the caller keeps `io` and
    // `dialogs`.
    BackupSection(const SettingsServices& services, WorkspaceImportExportService& io, BackupFileDialogs& dialogs);
    ~BackupSection();
    BackupSection(const BackupSection&) = delete;
    BackupSection& operator=(const BackupSection&) = delete;

    // From a button press until its outcome is handled: both buttons are
    // disabled and the progress row shows.
    Published<bool> isProcessing{false};
    Published<bool> showingImportPreview{false};
    Published<std::optional<ResolvedImport>> pendingResolvedImport;
    // Whether the workspaces' terminal commands go in with them; off for
    // every new preview.
    Published<bool> importTerminalCommands{false};
    // Why the last export or import failed or went in only in part; empty
    // when it did not.
    Published<std::string> errorMessage;

    void exportWorkspaces();
    void importWorkspaces();
    // The service's completions; each handles its result in a later turn of
    // the main queue.
    void handleExportResult(WorkspaceImportExportService::ExportResult result);
    void handleImportResult(WorkspaceImportExportService::ImportOutcome outcome);
    // The preview's "Import": applies `resolved` (its terminal commands
    // only when `importTerminalCommands` is on), then closes the preview.
    void confirmImport(ResolvedImport resolved);
    // The preview's "Cancel": closes it; nothing is written.
    void cancelImport();
    // Writes spaces, layouts, workspaces, then, once those are written, the
    // settings and shortcuts, and says how it went in one toast: one change
    // across the stores (see BackupImportJournal), whose note a background
    // task writes first, checking workspaces not yet checked for encoding
    // (isProcessing on meanwhile); the records are then written in one later
    // step of the main queue. A note that cannot be written stops the
    // import before anything goes in.
    void applyImport(ResolvedImport resolved);

    // "2 workspaces, 1 layout, settings imported · 1 shortcut cleared",
    // "Nothing imported".
    static std::string summaryMessage(int workspaces, int layouts, int spaces, bool settings, int clearedShortcuts);

private:
    static std::string exportFailureLine(const ExportError& error);
    // The log line and the toast of an export's outcome; also for a section
    // that went while its file was written.
    static void reportExportOutcome(const WorkspaceImportExportService::ExportResult& result, LoggingService& logger,
                                    pipbloom::ToastManager& toasts);
    struct Snapshot;
    struct Existing;
    // Resolves the file's records against the stored ones on a background
    // task, then shows the preview, with isProcessing on meanwhile.
    void resolveInBackground(std::shared_ptr<const ImportResult> result);
    std::array<std::uint64_t, 3> storedRevisions() const;
    // applyImport once every workspace is checked.
    void applyChecked(ResolvedImport resolved);
    void finishImport(const WorkspaceImportExportService::ApplyReport& report, int clearedShortcuts);
    // Tells the running services of the imported settings that changed.
    static void postSettingChanges(const Snapshot& before, const UserDefaults& defaults, NotificationCenter& center);
    void fail(const std::string& line, const std::string& toast);

    BackupSectionParts parts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvale
