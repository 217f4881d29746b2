// The launch's steps, in their fixed order, and the work they leave for the main queue.
#include "shell/launch_sequence.h"

#include <filesystem>
#include <optional>
#include <string>

#include "agent/mcp_bridge_service.h"
#include "backup/backup_import_journal.h"
#include "bindings/shortcut_service.h"
#include "customlayouts/custom_layout_store.h"
#include "logging/logging_service.h"
#include "logging/tallywick/tallywick.h"
#include "platform/paths.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "restore/auto_restore_service.h"
#include "shell/notification_handlers.h"
#include "shell/status_menu_controller.h"
#include "shell/window_manager.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "ui/pipbloom/toast_manager.h"
#include "window/snapping_manager.h"
#include "window/window_control.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

LaunchSequence::LaunchSequence(ServiceContainer& services, StatusMenuController& statusMenu,
                               NotificationHandlers& handlers)
    : services_(services),
      statusMenu_(statusMenu),
      handlers_(handlers),
      parts_(services.parts()),
      mainQueue_(parts_.desktop.scheduler) {}

void LaunchSequence::run() {
    startHotKeys();
    finish();
}

void LaunchSequence::startHotKeys() {
    // A test host gets no status item, no observers and no services.
    if (isTestHost()) return;
    hotKeysStarted_ = true;
    announceStart();
    // The workspaces, layouts and spaces load on tasks of their own: the
    // keys go live with the predefined shortcuts, and each list's own are
    // bound once it has loaded. The seeding and the check of the active
    // space wait for their lists.
    seedDefaultLayouts();
    connectSpacesToWorkspaces();
    startShortcuts();
    // Naming the active application reads every installed application's
    // entry: the keys go live first. A press meanwhile waits in the
    // server, and is read only after this.
    notePreviousFrontmostApplication();
}

const std::vector<LaunchSequence::Step>& LaunchSequence::finishingSteps() {
    static const std::vector<Step> steps{
        &LaunchSequence::setupStatusBar,
        &LaunchSequence::setupToasts,
        &LaunchSequence::settleCutBackupImport,
        &LaunchSequence::scheduleUpdateCheck,
        &LaunchSequence::checkPermissions,
        &LaunchSequence::observeLoggingSettings,
        &LaunchSequence::observePermissionRefreshAndWindowManagement,
        &LaunchSequence::scheduleDisplayMonitoring,
        &LaunchSequence::startDragToSnap,
        &LaunchSequence::allowAnyShortcutForNewUsers,
        &LaunchSequence::observeDragToSnapSettings,
        &LaunchSequence::followWorkspaces,
        &LaunchSequence::observeDesktopChanges,
        &LaunchSequence::scheduleAgentBridge,
        &LaunchSequence::checkOnboarding,
        &LaunchSequence::announceFinish,
    };
    return steps;
}

void LaunchSequence::finish() {
    if (!hotKeysStarted_) return;
    hotKeysStarted_ = false;
    for (const Step step : finishingSteps()) (this->*step)();
}

void LaunchSequence::finishInTurns(std::function<void()> done) {
    if (!hotKeysStarted_) {
        if (done) done();
        return;
    }
    hotKeysStarted_ = false;
    takeTurn(0, std::move(done));
}

void LaunchSequence::takeTurn(std::size_t step, std::function<void()> done) {
    mainQueue_.post([this, step, done = std::move(done)]() mutable {
        const std::vector<Step>& steps = finishingSteps();
        (this->*steps[step])();
        if (step + 1 < steps.size()) {
            takeTurn(step + 1, std::move(done));
        } else if (done) {
            done();
        }
    });
}

bool LaunchSequence::isTestHost() const {
    return !parts_.environment.empty() && parts_.environment.contains(testConfigurationVariable);
}

// --- the steps ---

void LaunchSequence::announceStart() {
    // Every launch starts with errors only: a level chosen in an earlier run
    // does not survive a restart.
    parts_.logModule.setMinimumLevel(tallywick::LogLevel::error);
    // Usage analytics stand-in: nothing is configured and nothing is sent.
    parts_.logger.debug("Analytics signal appLaunched (not sent: this build has no analytics)", serviceName);
    parts_.logger.info("applicationDidFinishLaunching started", serviceName);
}

void LaunchSequence::notePreviousFrontmostApplication() {
    services_.windowControl().snapping.noteActiveApplication();
    if (const auto frontmost = parts_.desktop.applications.frontmostApplication()) {
        handlers_.notePossiblyPreviousFrontmost(*frontmost);
    }
}

void LaunchSequence::seedDefaultLayouts() {
    // A tray program on X11 has no Dock icon and no menu bar of its own, so
    // there is no activation policy to switch before this.
    services_.customLayoutStore().seedDefaultLayoutsIfNeeded();
}

void LaunchSequence::setupStatusBar() { statusMenu_.setupStatusBar(); }

void LaunchSequence::setupToasts() {
    pipbloom::ToastManager::migrateLegacyEnabledKey(legacyToastKey, parts_.defaults);
    pipbloom::ToastManager& toasts = services_.toastManager();
    if (parts_.makeToastWindow) parts_.makeToastWindow(toasts);
    handlers_.observeWelcomeToast();
    handlers_.observeSaveFailures();
    handlers_.observeFollowBanner();
}

void LaunchSequence::settleCutBackupImport() {
    const BackupImportStores stores{parts_.defaults, services_.shortcutRegistry(), services_.workspaceService(),
                                    services_.spaceManager(), services_.customLayoutStore()};
    BackupImportJournal::settle(stores, [&logger = parts_.logger, &toasts = services_.toastManager()](
                                            const std::string& line) {
        logger.error(line, serviceName);
        const bool settled = line != BackupImportJournal::notUndoneLine;
        toasts.show(line, settled ? pipbloom::ToastStyle::info : pipbloom::ToastStyle::error, cutImportNoticeSeconds);
    });
}

void LaunchSequence::scheduleUpdateCheck() {
    mainQueue_.post([this] { checkForUpdatesInBackground(); });
}

void LaunchSequence::checkPermissions() {
    parts_.logger.info(
        "🔍 PERMISSION DIAGNOSTIC: About to call checkAndRequestPermissions() from applicationDidFinishLaunching",
        serviceName);
    statusMenu_.checkAndRequestPermissions();
    parts_.logger.info(
        "🔍 PERMISSION DIAGNOSTIC: checkAndRequestPermissions() completed in applicationDidFinishLaunching",
        serviceName);
}

void LaunchSequence::observeLoggingSettings() { handlers_.observeLoggingSettings(); }

void LaunchSequence::observePermissionRefreshAndWindowManagement() {
    handlers_.observePermissionRefreshAndWindowManagement();
}

void LaunchSequence::connectSpacesToWorkspaces() {
    SpaceManager& spaces = services_.spaceManager();
    spaces.setWorkspaceService(&services_.workspaceService());
    spaces.validateActiveSpace();
}

void LaunchSequence::startShortcuts() {
    // A recorder's temporary names hold a combination only while its window
    // is open; one a crash left behind would be given to the next new
    // workspace, layout or space saved, so none survives into this run.
    services_.shortcutRegistry().reset({ShortcutName::tempWorkspaceShortcut(), ShortcutName::tempLayoutShortcut(),
                                        ShortcutName::tempSpaceShortcut()});
    services_.shortcutService().runShortcutMigrations();
    parts_.logger.info("Migrated existing shortcuts to the shortcut registry's format", serviceName);
    services_.shortcutRegistry().setEnabled(true);
    parts_.logger.info("Set the shortcut registry's enable flag to true", serviceName);
    services_.shortcutService().setupAllShortcuts();
}

void LaunchSequence::scheduleDisplayMonitoring() {
    mainQueue_.post([this] { startDisplayMonitoring(); });
}

void LaunchSequence::startDragToSnap() {
    boolDefaultingToTrue(dragToSnapEnabledKey);
    mainQueue_.post([this] {
        if (SnappingManager* dragToSnap = services_.snappingManager()) {
            dragToSnap->setEnabled(parts_.defaults.boolValue(dragToSnapEnabledKey));
        }
    });
}

void LaunchSequence::allowAnyShortcutForNewUsers() {
    if (!parts_.defaults.contains(allowAnyShortcutKey)) {
        parts_.defaults.setBool(allowAnyShortcutKey, true);
        parts_.logger.info("Set default allowAnyShortcut to true for new user", serviceName);
    }
}

void LaunchSequence::observeDragToSnapSettings() { handlers_.observeDragToSnapSettings(); }

void LaunchSequence::followWorkspaces() { handlers_.followWorkspaces(); }

void LaunchSequence::observeDesktopChanges() { handlers_.observeDesktopChanges(); }

void LaunchSequence::scheduleAgentBridge() {
    mainQueue_.post([this] { startAgentBridge(); });
}

void LaunchSequence::checkOnboarding() {
    if (parts_.defaults.boolValue(settings_keys::hasCompletedOnboarding)) return;
    // On a later turn, so that the keys, the tray and the socket are live
    // before the window shows; it never holds them back while it shows.
    mainQueue_.post([this] { services_.windowManager().showOnboarding(); });
}

void LaunchSequence::announceFinish() {
    parts_.logger.info("applicationDidFinishLaunching finished", serviceName);
}

// --- what the scheduled steps run on the main queue ---

void LaunchSequence::checkForUpdatesInBackground() {
    services_.updateGlue();
    parts_.logger.info("Background update check skipped: this build has no updater", serviceName);
}

void LaunchSequence::startDisplayMonitoring() {
    services_.displayChangeMonitor();
    services_.autoRestoreService().start(services_.workspaceService());
    parts_.logger.debug("Display change monitoring started", serviceName);
}

void LaunchSequence::startAgentBridge() {
    std::filesystem::path socket;
    if (parts_.agentSocketFile) {
        socket = *parts_.agentSocketFile;
    } else {
        const AppPaths paths([this](const std::string& name) -> std::optional<std::string> {
            const auto found = parts_.environment.find(name);
            if (found == parts_.environment.end()) return std::nullopt;
            return found->second;
        });
        socket = MCPBridgeService::socketPath(paths.applicationSupport(), parts_.ownBundleID);
    }
    MCPBridgeService& bridge = services_.mcpBridgeService();
    if (!bridge.start(socket) && parts_.agentBridgeOff) parts_.agentBridgeOff(bridge.offNotice());
}

bool LaunchSequence::boolDefaultingToTrue(const char* key) {
    if (!parts_.defaults.contains(key)) {
        parts_.defaults.setBool(key, true);
        return true;
    }
    return parts_.defaults.boolValue(key);
}

}  // namespace quorvale
