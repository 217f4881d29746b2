// The Import & Export section: the two actions, their results, and applying a confirmed import.
#include "settings/general/backup_section.h"

#include <algorithm>
#include <array>
#include <utility>

#include "backup/backup_import_journal.h"
#include "customlayouts/custom_layout_store.h"
#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/text.h"
#include "platform/scheduler.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "settings/general/backup_file_dialogs.h"
#include "settings/general/import_preview.h"
#include "settings/settings_services.h"
#include "spaces/space_manager.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

const LoggingService::LogCategory& workspacesCategory() {
    static const LoggingService::LogCategory category("workspaces");
    return category;
}

using pipbloom::ToastStyle;

std::vector<WorkspaceSpace> spacesWithoutGlobal(const SpaceManager& spaces) {
    std::vector<WorkspaceSpace> out;
    const Uuid global = spaces.defaultFallbackSpace().id;
    for (const WorkspaceSpace& space : spaces.storedSpaces()) {
        if (space.id != global) out.push_back(space);
    }
    return out;
}

}  // namespace

// The stored values whose change the running services are told of, as they
// were before the settings of an import were written.
struct BackupSection::Snapshot {
    std::optional<Json> windowManagementEnabled;
    std::optional<Json> hideWindowManagementMenuItems;
    std::optional<Json> dragToSnapEnabled;
    std::optional<Json> snapModifiers;
    std::optional<Json> avoidSystemConflicts;

    explicit Snapshot(const UserDefaults& defaults)
        : windowManagementEnabled(defaults.object(settings_keys::windowManagementEnabled)),
          hideWindowManagementMenuItems(defaults.object(settings_keys::hideWindowManagementMenuItems)),
          dragToSnapEnabled(defaults.object(settings_keys::dragToSnapEnabled)),
          snapModifiers(defaults.object(settings_keys::snapModifiers)),
          avoidSystemConflicts(defaults.object(settings_keys::avoidSystemConflicts)) {}
};

BackupSection::BackupSection(BackupSectionParts parts) : parts_(parts) {}

BackupSection::BackupSection(const SettingsServices& services, WorkspaceImportExportService& io,
                             BackupFileDialogs& dialogs)
    : BackupSection(BackupSectionParts{.io = io,
                                       .workspaces = services.workspaces,
                                       .spaces = services.spaces,
                                       .layouts = services.layouts,
                                       .toasts = services.toasts,
                                       .defaults = services.defaults,
                                       .notifications = services.notifications,
                                       .scheduler = services.scheduler,
                                       .logger = services.logger,
                                       .dialogs = dialogs}) {}

BackupSection::~BackupSection() { *alive_ = false; }

std::string BackupSection::summaryMessage(int workspaces, int layouts, int spaces, bool settings,
                                          int clearedShortcuts) {
    std::vector<std::string> parts;
    if (workspaces > 0) parts.push_back(text::countedNoun(workspaces, "workspace"));
    if (layouts > 0) parts.push_back(text::countedNoun(layouts, "layout"));
    if (spaces > 0) parts.push_back(text::countedNoun(spaces, "space"));
    if (settings) parts.push_back("settings");
    std::string message = parts.empty() ? "Nothing imported" : text::joined(parts, ", ") + " imported";
    if (clearedShortcuts > 0) message += " \u00B7 " + text::countedNoun(clearedShortcuts, "shortcut") + " cleared";
    return message;
}

void BackupSection::fail(const std::string& line, const std::string& toast) {
    parts_.logger.error(line, serviceName, workspacesCategory());
    errorMessage = line;
    parts_.toasts.show(toast, ToastStyle::error, 5);
}

// --- export ---

void BackupSection::exportWorkspaces() {
    parts_.logger.info("Export workspaces button clicked", serviceName, workspacesCategory());
    isProcessing = true;
    errorMessage = std::string();
    const std::string name = WorkspaceImportExportService::proposedFileName(parts_.scheduler.wallNow());
    parts_.dialogs.chooseExportLocation(name, [this, alive = std::weak_ptr<bool>(alive_)](auto location) {
        if (const auto live = alive.lock(); !live || !*live) return;
        if (!location) {
            handleExportResult(ExportError{ExportError::Kind::userCancelled, {}});
            return;
        }
        // What is exported is read once the place is known: the setup as it
        // is when it is written.
        // A page left while the file is written still hears how it went:
        // the log and the toasts outlive it.
        parts_.io.exportSetup(parts_.workspaces.workspaces.get(), spacesWithoutGlobal(parts_.spaces),
                              parts_.layouts.layouts.get(), parts_.toasts.isEnabled().get(), *location,
                              [this, alive, &logger = parts_.logger,
                               &toasts = parts_.toasts](WorkspaceImportExportService::ExportResult result) {
                                  if (const auto live = alive.lock(); live && *live) {
                                      handleExportResult(std::move(result));
                                  } else {
                                      reportExportOutcome(result, logger, toasts);
                                  }
                              });
    });
}

void BackupSection::handleExportResult(WorkspaceImportExportService::ExportResult result) {
    parts_.scheduler.post([this, alive = std::weak_ptr<bool>(alive_), result = std::move(result)] {
        if (const auto live = alive.lock(); !live || !*live) return;
        isProcessing = false;
        if (const auto* error = std::get_if<ExportError>(&result);
            error && error->kind == ExportError::Kind::encodingFailed) {
            errorMessage = exportFailureLine(*error);
        }
        reportExportOutcome(result, parts_.logger, parts_.toasts);
    });
}

std::string BackupSection::exportFailureLine(const ExportError& error) { return "Export failed: " + error.description(); }

void BackupSection::reportExportOutcome(const WorkspaceImportExportService::ExportResult& result,
                                        LoggingService& logger, pipbloom::ToastManager& toasts) {
    if (const auto* error = std::get_if<ExportError>(&result)) {
        if (error->kind == ExportError::Kind::userCancelled) {
            logger.debug("Export cancelled by user", serviceName, workspacesCategory());
            return;
        }
        logger.error(exportFailureLine(*error), serviceName, workspacesCategory());
        toasts.show("Export failed", ToastStyle::error, 5);
        return;
    }
    const auto& path = std::get<std::filesystem::path>(result);
    logger.info("Workspaces exported successfully to " + path.string(), serviceName, workspacesCategory());
    toasts.show("Saved to " + path.filename().string(), ToastStyle::success, 3);
}

// --- import ---

void BackupSection::importWorkspaces() {
    parts_.logger.info("Import workspaces button clicked", serviceName, workspacesCategory());
    isProcessing = true;
    errorMessage = std::string();
    parts_.dialogs.chooseImportFile([this, alive = std::weak_ptr<bool>(alive_)](auto location) {
        if (const auto live = alive.lock(); !live || !*live) return;
        if (!location) {
            handleImportResult(ImportError{ImportError::Kind::userCancelled, {}});
            return;
        }
        parts_.io.importSetup(*location, [this, alive](WorkspaceImportExportService::ImportOutcome outcome) {
            if (const auto live = alive.lock(); live && *live) handleImportResult(std::move(outcome));
        });
    });
}

void BackupSection::handleImportResult(WorkspaceImportExportService::ImportOutcome outcome) {
    parts_.scheduler.post([this, alive = std::weak_ptr<bool>(alive_), outcome = std::move(outcome)]() mutable {
        if (const auto live = alive.lock(); !live || !*live) return;
        if (const auto* error = std::get_if<ImportError>(&outcome)) {
            isProcessing = false;
            if (error->kind == ImportError::Kind::userCancelled) {
                parts_.logger.debug("Import cancelled by user", serviceName, workspacesCategory());
                return;
            }
            fail("Import failed: " + error->description(), "Import failed");
            return;
        }
        // The progress stays on until the preview shows.
        parts_.logger.info("File parsed, resolving conflicts", serviceName, workspacesCategory());
        resolveInBackground(std::make_shared<const ImportResult>(std::move(std::get<ImportResult>(outcome))));
    });
}

// What an import is resolved against: the stored records as they were
// when the resolving began, and how many changes each list had seen.
struct BackupSection::Existing {
    SharedList<Workspace> workspaces;
    std::vector<WorkspaceSpace> spaces;
    std::vector<CustomLayoutTemplate> layouts;
    std::array<std::uint64_t, 3> revisions{};
};

std::array<std::uint64_t, 3> BackupSection::storedRevisions() const {
    return {parts_.workspaces.workspaces.revision(), parts_.spaces.storedSpacesRevision(),
            parts_.layouts.layouts.revision()};
}

void BackupSection::resolveInBackground(std::shared_ptr<const ImportResult> result) {
    auto existing = std::make_shared<const Existing>(Existing{parts_.workspaces.workspaces.get(),
                                                              spacesWithoutGlobal(parts_.spaces),
                                                              parts_.layouts.layouts.get(), storedRevisions()});
    // Renaming and giving fresh ids to thousands of records takes longer
    // than the main thread may be held: a task does it, and the main thread
    // adds what needs the registry and the installed applications.
    Scheduler& scheduler = parts_.scheduler;
    scheduler.runInBackground(
        [&scheduler, alive = std::weak_ptr<bool>(alive_), result, existing, this] {
            auto records =
                WorkspaceImportExportService::resolveRecords(*result, existing->workspaces, existing->spaces,
                                                             existing->layouts);
            scheduler.post([this, alive, result, existing, records = std::move(records)]() mutable {
                if (const auto live = alive.lock(); !live || !*live) return;
                // A list changed meanwhile: resolved again, against it as it
                // is now, so that nothing added can clash with it.
                if (existing->revisions != storedRevisions()) return resolveInBackground(result);
                ResolvedImport resolved = parts_.io.finishResolving(std::move(records), existing->workspaces,
                                                                    existing->spaces, existing->layouts);
                // The file's records and the lists resolved against are
                // thousands of records: freed on a task, not here.
                parts_.scheduler.runInBackground(
                    [result = std::move(result), existing = std::move(existing)]() mutable {
                        result.reset();
                        existing.reset();
                    },
                    "import release");
                isProcessing = false;
                importTerminalCommands = false;
                pendingResolvedImport = std::move(resolved);
                showingImportPreview = true;
            });
        },
        "import resolve");
}

void BackupSection::confirmImport(ResolvedImport resolved) {
    if (!importTerminalCommands.get()) WorkspaceImportExportService::dropTerminalCommands(resolved);
    applyImport(std::move(resolved));
    showingImportPreview = false;
    pendingResolvedImport = std::nullopt;
}

void BackupSection::cancelImport() {
    showingImportPreview = false;
    pendingResolvedImport = std::nullopt;
}

// --- applying ---

void BackupSection::applyImport(ResolvedImport resolved) {
    // Before any store takes a record, the import's note is written (see
    // BackupImportJournal), and whether each workspace can be stored is
    // found by encoding it: for thousands of workspaces both take far
    // longer than the main thread may be held, so a task does them (the
    // workspaces shared, not copied) and hands the import back to be
    // applied in one step.
    isProcessing = true;
    Scheduler& scheduler = parts_.scheduler;
    scheduler.runInBackground(
        [&scheduler, &defaults = parts_.defaults, alive = std::weak_ptr<bool>(alive_), resolved = std::move(resolved),
         this]() mutable {
            if (!resolved.workspacesToAdd.empty() && !resolved.workspaceProblems) {
                resolved.workspaceProblems = WorkspaceService::encodingProblems(resolved.workspacesToAdd);
            }
            std::optional<std::string> failure = BackupImportJournal::open(defaults, BackupImportJournal::of(resolved));
            scheduler.post([this, &defaults, alive, resolved = std::move(resolved), failure = std::move(failure)]() mutable {
                if (const auto live = alive.lock(); !live || !*live) {
                    // Nothing of it went in: no note is left for the next start.
                    if (!failure) defaults.removeObject(BackupImportJournal::key);
                    return;
                }
                isProcessing = false;
                if (failure) return fail("Import failed: " + *failure, "Import failed: " + *failure);
                applyChecked(std::move(resolved));
            });
        },
        "import check");
}

void BackupSection::applyChecked(ResolvedImport resolved) {
    parts_.logger.info(
        "Performing import: " + std::to_string(resolved.workspacesToAdd.size()) + " workspaces, " +
            std::to_string(resolved.layoutsToAdd.size()) + " layouts, " +
            std::to_string(resolved.spacesToCreate.size()) + " spaces",
        serviceName, workspacesCategory());
    errorMessage = std::string();
    const int cleared = resolved.clearedShortcutCount;
    std::optional<ExportedSettings> settings = resolved.settings;
    const bool addsWorkspaces = !resolved.workspacesToAdd.empty();
    std::vector<std::string> layoutNames;
    for (const CustomLayoutTemplate& layout : resolved.layoutsToAdd) layoutNames.push_back(layout.name);
    auto report = parts_.io.applyRecords(std::move(resolved), parts_.workspaces, parts_.spaces, parts_.layouts);
    // The stores write in their own time: the layouts' write first, then
    // the workspaces'. Once both are written (or went back because they
    // could not be), the settings are written with the import's note taken
    // away, and the outcome is told. A page closed meanwhile is not waited
    // for: what that needs are the program's services.
    const BackupImportStores stores{parts_.defaults, parts_.io.registry(), parts_.workspaces, parts_.spaces,
                                    parts_.layouts};
    const auto commit = [this, alive = std::weak_ptr<bool>(alive_), stores, &notifications = parts_.notifications,
                         &toasts = parts_.toasts, settings = std::move(settings),
                         cleared](WorkspaceImportExportService::ApplyReport told) {
        const Snapshot before(stores.defaults);
        BackupImportJournal::commit(settings, told, stores);
        if (settings) {
            postSettingChanges(before, stores.defaults, notifications);
            // Before the summary, so that the summary follows the imported switch.
            toasts.setEnabled(settings->showToastNotifications);
        }
        if (const auto live = alive.lock(); live && *live) finishImport(told, cleared);
    };
    const auto tellWorkspaces = [stores, addsWorkspaces, commit](WorkspaceImportExportService::ApplyReport told) {
        if (!addsWorkspaces) return commit(std::move(told));
        stores.workspaces.whenSaved([told = std::move(told), commit](std::optional<std::string> failure) mutable {
            if (failure && told.workspacesAdded > 0) {
                told.failedItems.push_back(text::countedNoun(told.workspacesAdded, "workspace") + " not saved: " +
                                           *failure);
                told.workspacesAdded = 0;
            }
            commit(std::move(told));
        });
    };
    if (layoutNames.empty()) return tellWorkspaces(std::move(report));
    parts_.layouts.whenSaved([report = std::move(report), layoutNames = std::move(layoutNames),
                              tellWorkspaces](std::optional<std::string> failure) mutable {
        // A store that writes at once has reported its failure already.
        if (failure && report.layoutsAdded > 0) {
            for (const std::string& name : layoutNames) {
                report.failedItems.push_back("layout " + name + ": " + *failure);
            }
            report.layoutsAdded = 0;
        }
        tellWorkspaces(std::move(report));
    });
}

void BackupSection::postSettingChanges(const Snapshot& before, const UserDefaults& defaults,
                                       NotificationCenter& center) {
    const Snapshot after(defaults);
    if (after.windowManagementEnabled != before.windowManagementEnabled) {
        center.post(notification_names::windowManagementEnabledChanged,
                    defaults.boolValue(settings_keys::windowManagementEnabled));
    }
    if (after.dragToSnapEnabled != before.dragToSnapEnabled) {
        center.post(notification_names::dragToSnapEnabledChanged,
                    defaults.boolValue(settings_keys::dragToSnapEnabled));
    }
    if (after.snapModifiers != before.snapModifiers) {
        center.post(notification_names::snapModifiersChanged,
                    static_cast<std::uint64_t>(defaults.integer(settings_keys::snapModifiers)));
    }
    if (after.avoidSystemConflicts != before.avoidSystemConflicts) {
        center.post(notification_names::avoidSystemConflictsChanged,
                    defaults.boolValue(settings_keys::avoidSystemConflicts));
    }
    // The menu shows several of the imported settings, and an open settings
    // page follows this too (the spacing, the menu switch).
    center.post(notification_names::refreshStatusMenu);
}

void BackupSection::finishImport(const WorkspaceImportExportService::ApplyReport& report, int clearedShortcuts) {
    const std::string summary = summaryMessage(report.workspacesAdded, report.layoutsAdded, report.spacesAdded,
                                               report.settingsApplied, clearedShortcuts);
    if (report.complete()) {
        parts_.toasts.show(summary, ToastStyle::success, 4);
        parts_.logger.info("Import completed", serviceName, workspacesCategory());
        return;
    }
    std::vector<std::string> problems = report.failedItems;
    problems.insert(problems.end(), report.refusedSettings.begin(), report.refusedSettings.end());
    for (const std::string& shortcut : report.refusedShortcuts) problems.push_back("shortcut " + shortcut);
    const int count = static_cast<int>(problems.size());
    parts_.logger.error("Import incomplete: " + text::joined(problems, "; "), serviceName, workspacesCategory());
    errorMessage = "Import incomplete. Not applied: " + text::joined(problems, "; ") + ".";
    parts_.toasts.show("Import incomplete: " + summary + " \u00B7 " + std::to_string(count) + " not applied",
                       ToastStyle::error, 5);
}

}  // namespace quorvale
