// The application delegate: the front the entry point holds, over the service container, the launch, the status menu and the notification handlers.
#pragma once

#include <optional>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/applications.h"
#include "platform/published.h"
#include "shell/launch_sequence.h"
#include "shell/notification_handlers.h"
#include "shell/service_container.h"
#include "shell/status_menu_controller.h"

namespace quorvale {

// The application delegate, built once by the entry point and kept until the
// process ends. It owns the program's parts, each with one job: the service
// container (every service, made on first use), the launch sequence, the
// status menu controller (the status item and its menu) and the notification
// handlers. It hands the services out as the container does and passes the
// application's events on.
//
// Main thread only.
class AppDelegate final {
public:
    static constexpr const char* serviceName = ServiceContainer::serviceName;
    static constexpr const char* testConfigurationVariable = LaunchSequence::testConfigurationVariable;
    static constexpr const char* dragToSnapEnabledKey = LaunchSequence::dragToSnapEnabledKey;
    static constexpr const char* allowAnyShortcutKey = LaunchSequence::allowAnyShortcutKey;
    static constexpr const char* hasCompletedOnboardingKey = StatusMenuController::hasCompletedOnboardingKey;
    static constexpr const char* showSpaceLabelKey = StatusMenuController::showSpaceLabelKey;
    static constexpr const char* legacyToastKey = LaunchSequence::legacyToastKey;

    enum class TerminateReply { terminateNow };

    // Builds no service.
    explicit AppDelegate(AppDelegateParts parts);
    // Stops the agent bridge, then lets the parts go: the handlers' observers
    // and the status item before the services they reach.
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // --- services, each made on first use (see ServiceContainer) ---

    ServiceContainer& services() { return services_; }
    LayoutLockManager& layoutLock() { return services_.layoutLock(); }
    LearnedMinSizeStore& learnedSizes() { return services_.learnedSizes(); }
    WindowControl& windowControl() { return services_.windowControl(); }
    SnappingManager* snappingManager() { return services_.snappingManager(); }
    ShortcutRegistry& shortcutRegistry() { return services_.shortcutRegistry(); }
    ArchivedShortcutManager& olderShortcutStore() { return services_.olderShortcutStore(); }
    ShortcutRegistryBridge& shortcutBridge() { return services_.shortcutBridge(); }
    pipbloom::ToastManager& toastManager() { return services_.toastManager(); }
    SpaceManager& spaceManager() { return services_.spaceManager(); }
    WorkspaceService& workspaceService() { return services_.workspaceService(); }
    RestoreEngine& restoreEngine() { return services_.restoreEngine(); }
    ShortcutCycling& shortcutCycling() { return services_.shortcutCycling(); }
    CustomLayoutStore& customLayoutStore() { return services_.customLayoutStore(); }
    LayoutService& layoutService() { return services_.layoutService(); }
    ShortcutService& shortcutService() { return services_.shortcutService(); }
    PermissionManager& permissionManager() { return services_.permissionManager(); }
    UpdateGlue& updateGlue() { return services_.updateGlue(); }
    UrlScheme& urlScheme() { return services_.urlScheme(); }
    WindowLayoutManager& windowLayoutManager() { return services_.windowLayoutManager(); }
    DisplayChangeMonitorService& displayChangeMonitor() { return services_.displayChangeMonitor(); }
    AutoRestoreOnWakeService& autoRestoreService() { return services_.autoRestoreService(); }
    MCPBridgeService& mcpBridgeService() { return services_.mcpBridgeService(); }
    StatusMenuActions& statusMenuActions() { return statusMenu_.statusMenuActions(); }

    // --- application ---

    // The whole launch in one pass.
    void applicationDidFinishLaunching() { launch_.run(); }
    // The same in two parts: the hot keys, then everything else one step
    // per turn of the main queue, and then `done`.
    void startHotKeys() { launch_.startHotKeys(); }
    void finishLaunchingInTurns(std::function<void()> done) { launch_.finishInTurns(std::move(done)); }
    // Logs the request, closes the secondary windows so that each open
    // form's clean-up runs, and answers terminate-now, whatever runs: every
    // store saves at the moment it changes, so there is nothing else to
    // write at quit.
    TerminateReply applicationShouldTerminate();
    // Addresses of the "quorvale" scheme, in order.
    void openURLs(std::vector<std::string> urls);

    // The status item, its menu and the permission that decides which menu opens.
    StatusMenuController& statusMenu() { return statusMenu_; }

private:
    // Later members go first: the launch, then the handlers and the status
    // menu, then the services they reach.
    ServiceContainer services_;
    StatusMenuController statusMenu_;
    NotificationHandlers handlers_;
    LaunchSequence launch_;

public:
    // Declared after the parts they refer to.
    // Mirror of the permission monitor's flag; decides which menu opens.
    Published<bool>& isAccessibilityPermissionGranted;
    // The last frontmost application other than this program; never reset.
    Published<std::optional<RunningApplication>>& previousFrontmostApp;
};

}  // namespace quorvale
