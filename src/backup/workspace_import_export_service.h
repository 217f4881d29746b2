// Writes the setup backup file and reads one back, turning it into additions that cannot clash with what the user has.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "backup/setup_backup_file.h"
#include "platform/shared_list.h"

namespace quorvale {

class Applications;
class CustomLayoutStore;
class LoggingService;
class Scheduler;
class ShortcutRegistry;
class SpaceManager;
class UserDefaults;
class WorkspaceService;

// Export and import of the whole setup. Keeps no state between calls; the
// settings window (which runs the file panels and shows the preview) makes
// one for its General page. It changes nothing of the user's by itself:
// applyResolvedImport is the step the user confirms.
class WorkspaceImportExportService {
public:
    static constexpr const char* serviceName = "WorkspaceImportExportService";
    // Larger files are refused without being read whole: a backup of even
    // thousands of workspaces stays far below it.
    static constexpr std::uintmax_t maxImportFileSize = 64ull * 1024 * 1024;

    using ExportResult = std::variant<std::filesystem::path, ExportError>;
    using ImportOutcome = std::variant<ImportResult, ImportError>;

    // `defaults` and `registry` are read for the settings section;
    // `applications` tells which of the workspaces' applications are
    // terminals.
    WorkspaceImportExportService(Scheduler& scheduler, UserDefaults& defaults, ShortcutRegistry& registry,
                                 const Applications& applications, LoggingService& logger);

    // The registry the settings of an import go to.
    ShortcutRegistry& registry() const { return registry_; }

    // "Quorvale_Backup_yyyy-MM-dd_HH-mm-ss.json" in local time.
    static std::string proposedFileName(Date now);

    // Main thread: `showToastNotifications` is the toast switch as it is
    // now. Copies the workspaces into the file's form, encodes and writes in
    // the background and completes on the main queue, exactly once.
    void exportSetup(SharedList<Workspace> workspaces, std::vector<WorkspaceSpace> spaces,
                     std::vector<CustomLayoutTemplate> layouts, bool showToastNotifications,
                     std::filesystem::path location, std::function<void(ExportResult)> completion);
    // The file's content: the records as given, the settings as in force
    // now. Main thread (the shortcut registry is read).
    WorkspaceExportData makeExportData(std::vector<Workspace> workspaces, std::vector<WorkspaceSpace> spaces,
                                       std::vector<CustomLayoutTemplate> layouts, bool showToastNotifications);
    // The write itself, on the calling thread. Atomic: a temporary file
    // renamed over the target, so a failed export leaves an older file at
    // that place whole.
    ExportResult writeExport(WorkspaceExportData data, const std::filesystem::path& location);

    // Reads and parses in the background; completes on the main queue,
    // exactly once.
    void importSetup(std::filesystem::path location, std::function<void(ImportOutcome)> completion);
    // The read and parse, on the calling thread, with the workspaces'
    // command candidates.
    ImportOutcome readImport(const std::filesystem::path& location);
    // The file's bytes, refusing a symbolic link, anything but a regular
    // file (a pipe is never waited on) and a file beyond maxImportFileSize.
    static std::variant<std::string, ImportError> readImportFile(const std::filesystem::path& location);
    // The current form, else the bare list of workspaces ("legacy"); dates
    // as ISO 8601 text or as numbers. A document nested deeper than any
    // backup is refused as such; anything else unreadable is invalidFormat.
    ImportOutcome parseImportData(std::string_view data);

    // Fresh ids for everything added, spaces of the same name reused,
    // clashing names suffixed " (Imported)", shortcuts already taken in the
    // same place cleared, layouts copied from a built-in template the user
    // already has skipped. The file's predefined shortcuts are narrowed to
    // the names and bits a shortcut can have, and those whose combination
    // changes are listed. Reads only its arguments, the shortcut registry
    // and the installed applications.
    ResolvedImport resolveImport(const ImportResult& result, const SharedList<Workspace>& existingWorkspaces,
                                 const std::vector<WorkspaceSpace>& existingSpaces,
                                 const std::vector<CustomLayoutTemplate>& existingLayouts);
    // resolveImport in two halves, for a file of thousands of records: the
    // records, on any thread (it reads its arguments and nothing else), with
    // the command candidates of their deeplinks; then, on the main thread,
    // the settings' shortcuts against the registry and the commands among
    // those candidates. Both halves take the same existing records.
    struct ResolvedRecords {
        ResolvedImport resolved;
        std::vector<CommandCandidate> candidates;
    };
    static ResolvedRecords resolveRecords(const ImportResult& result, const SharedList<Workspace>& existingWorkspaces,
                                          const std::vector<WorkspaceSpace>& existingSpaces,
                                          const std::vector<CustomLayoutTemplate>& existingLayouts);
    ResolvedImport finishResolving(ResolvedRecords records, const SharedList<Workspace>& existingWorkspaces,
                                   const std::vector<WorkspaceSpace>& existingSpaces,
                                   const std::vector<CustomLayoutTemplate>& existingLayouts);
    // `name`, else "<name> (Imported)", else "<name> (Imported 2)", 3, …;
    // the answer is added to `taken`. Names compare in composed form.
    static std::string uniqueImportedName(const std::string& name, std::set<std::string>& taken);

    // Every deeplink of `workspaces` that may run as a command
    // (mayRunAsCommand), in their order; `applications` says which ids are
    // terminals here and which other installed applications. Main thread.
    static std::vector<ImportedCommand> importedCommands(const std::vector<Workspace>& workspaces,
                                                         const Applications& applications);
    // The same in two halves, for thousands of workspaces: what their texts
    // alone say, on any thread, then on the main thread the commands among
    // those candidates.
    static std::vector<CommandCandidate> commandCandidates(const std::vector<Workspace>& workspaces);
    static std::vector<ImportedCommand> importedCommands(const std::vector<CommandCandidate>& candidates,
                                                         const Applications& applications);
    // `workspaces` without those deeplinks (the workspaces stay).
    static void dropImportedCommands(std::vector<Workspace>& workspaces, const std::vector<ImportedCommand>& commands);
    static void dropImportedCommands(SharedList<Workspace>& workspaces, const std::vector<ImportedCommand>& commands);
    // The workspaces to add without their terminalCommands, which become none.
    static void dropTerminalCommands(ResolvedImport& resolved);

    // What applying an import did.
    struct ApplyReport {
        // The records that are now in their stores.
        int spacesAdded = 0;
        int layoutsAdded = 0;
        int workspacesAdded = 0;
        // Whether the file carried settings (some values may be refused).
        bool settingsApplied = false;
        // Predefined shortcuts left as they were: "<name>: <reason>".
        std::vector<std::string> refusedShortcuts;
        // Settings left as they were: "<key>: <reason>".
        std::vector<std::string> refusedSettings;
        // Records that did not go in: "<name>: <reason>".
        std::vector<std::string> failedItems;

        bool complete() const {
            return refusedShortcuts.empty() && refusedSettings.empty() && failedItems.empty();
        }
    };
    // The confirmed import, in this order: applyRecords, then applySettings
    // in one write of the settings. A kill while a store is written leaves
    // none of the import's records in it or all; the import as a whole is
    // one change only through BackupImportJournal, which the settings
    // section applies it with. A space or workspace that does not go in is
    // reported and the rest still do; a failed save of the layouts reports
    // each of them. Nothing is rolled back.
    ApplyReport applyResolvedImport(ResolvedImport resolved, WorkspaceService& workspaces, SpaceManager& spaces,
                                    CustomLayoutStore& layouts);
    // The records: creates the spaces with their ids in one save, appends
    // the layouts to the layout store in one save, adds the workspaces in
    // one change of the list and one save. The settings are left alone.
    ApplyReport applyRecords(ResolvedImport resolved, WorkspaceService& workspaces, SpaceManager& spaces,
                             CustomLayoutStore& layouts);
    // What the settings of an import are written to, and the stores whose
    // shortcuts an imported predefined one must not take.
    struct ImportedSettingsStores {
        UserDefaults& defaults;
        ShortcutRegistry& registry;
        const WorkspaceService& workspaces;
        const SpaceManager& spaces;
        const CustomLayoutStore& layouts;
    };
    // Writes the settings whose values are in range and stores each
    // predefined shortcut that no other shortcut of the program uses,
    // adding what it refuses to `report`. Writes as any change of the
    // settings does: inside the caller's change group, in its one write.
    static void applySettings(const ExportedSettings& settings, ApplyReport& report,
                              const ImportedSettingsStores& stores);

private:
    Scheduler& scheduler_;
    UserDefaults& defaults_;
    ShortcutRegistry& registry_;
    const Applications& applications_;
    LoggingService& logger_;
};

}  // namespace quorvale
