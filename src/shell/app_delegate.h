// The application delegate: the one service container, its launch, the notification handlers and the status item's refresh.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/applications.h"
#include "platform/color.h"
#include "platform/desktop.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "platform/settings_keys.h"
#include "shell/permission_manager.h"
#include "shell/status_item.h"
#include "ui/cycle_hud.h"

namespace quorvale {

class ArchivedShortcutManager;
class AutoRestoreOnWakeService;
class DisplayArrangementStabilityService;
class DisplayChangeMonitorService;
class HotKeys;
class InputIdleTimes;
class LayoutLockManager;
class FootprintWindow;
class LoggingService;
class MCPBridgeService;
class ModifierMonitor;
class CustomLayoutSource;
class CustomLayoutStore;
class LayoutService;
class LearnedMinSizeStore;
class MonitorMouseUpSource;
class MouseUpSource;
class MouseEventMonitor;
class WindowBounds;
class SnappingManager;
class WindowLookup;
struct RestoreEngine;
class ShortcutCycling;
class ShortcutRegistry;
class ShortcutRegistryBridge;
class ShortcutService;
class SpaceManager;
class StatusMenuActions;
class UpdateGlue;
class UrlOpener;
class ProcessTable;
class DocumentOpener;
class ProcessSpawner;
class DeeplinkFiring;
class UrlScheme;
class UserDefaults;
class WindowLayoutManager;
class WorkspaceService;
struct WindowControl;

namespace tallywick {
class Tallywick;
}  // namespace tallywick

namespace pipbloom {
class ToastManager;
}  // namespace pipbloom

// Everything the delegate is built over: the platform, and the hooks into the
// views, which core code cannot reach itself. Every reference must outlive
// the delegate.
struct AppDelegateParts {
    Desktop& desktop;
    UserDefaults& defaults;
    LoggingService& logger;
    // The logging module behind `logger`, whose minimum level every launch
    // resets to errors.
    tallywick::Tallywick& logModule;
    HotKeys& hotKeys;
    // Watched for the release of Control that ends a cycle.
    ModifierMonitor& modifierMonitor;
    // A restore's settle passes stop once the user acts.
    InputIdleTimes& inputIdle;
    // Opens web addresses (help) and the permission alert's settings page.
    UrlOpener& urlOpener;
    StatusBar& statusBar;
    // The process environment, read once by the launch.
    std::map<std::string, std::string> environment;
    // This program's own application id; none when it has none.
    std::optional<std::string> ownBundleID;
    // None: LayoutLockManager::shared().
    LayoutLockManager* layoutLock = nullptr;
    // Tells Layout Lock of every release of the left mouse button. None:
    // the releases mouseEvents sees; without either Layout Lock cannot
    // follow resizes (it logs that it has no event tap).
    MouseUpSource* mouseUps = nullptr;
    // None: the stores' default places under the user's configuration folder.
    std::optional<std::filesystem::path> workspacesBackupFile;
    std::optional<std::filesystem::path> spacesFile;
    // The agent bridge's socket. None: mcp.sock (mcp-dev.sock for an own id
    // ending in ".debug") in the data folder the environment names.
    std::optional<std::filesystem::path> agentSocketFile;

    // The cycle displays' panels, and the accent they are drawn in, as
    // ShortcutCycling takes them.
    CycleHUDPanelFactory makeWorkspaceCyclePanel;
    CycleHUDPanelFactory makeSpaceCyclePanel;
    std::function<std::string()> accentHex;
    std::function<std::optional<Color>()> systemAccent;
    // Shows the no-window-manager alert modally; true when "Check Again"
    // was chosen. None: the request only logs that it cannot ask.
    std::function<bool(const PermissionAlert&)> runPermissionAlert;
    // Ends the application's event loop.
    std::function<void()> quit;
    // Shows the command palette, or closes it when it is open. None: the
    // palette's shortcut and address only log that it is not available.
    std::function<void()> toggleCommandPalette = {};
    // Makes the toast window exist (without showing it) over the manager.
    std::function<void(pipbloom::ToastManager&)> makeToastWindow;
    // What firing a restored workspace's deeplinks reads and starts: the
    // processes (a terminal command still running), the opener of addresses
    // and files, and the starter of a terminal's own tool. Without all three
    // a restore's deeplinks are not started.
    ProcessTable* processTable = nullptr;
    DocumentOpener* documentOpener = nullptr;
    ProcessSpawner* spawner = nullptr;
    // The left mouse button, which drag-to-snap follows. None: no drag-to-snap.
    MouseEventMonitor* mouseEvents = nullptr;
    // Makes the footprint overlay's window over its presenter. None: the
    // footprint keeps its state but nothing draws it.
    std::function<void(FootprintWindow&)> makeFootprintWindow;
    // Makes the windows of Layout Lock's strips, cards and drift pill over
    // the manager, once it is built. None: nothing draws them.
    std::function<void(LayoutLockManager&)> makeLayoutLockWindows = {};
    // The main screen's highest refresh rate, for the ghost overlay's pace.
    std::function<double()> maximumFramesPerSecond = {};
    // A resized window's live bounds for the ghost overlay. None: read from
    // the window server's list.
    WindowBounds* windowBounds = nullptr;
};

// The application delegate: the program's one service container, built once
// by the entry point and kept until the process ends. Every service is made
// on the first call of its getter, after the collaborators it needs (made
// through their own getters), and then handed out as the same instance for
// the life of the delegate; nothing replaces one.
//
// The launch wires the program in one pass (applicationDidFinishLaunching);
// afterwards the observers it registered, the status menu, the shortcuts and
// the addresses drive everything. The delegate is also the status item's
// menu delegate and keeps the item's appearance up to date.
//
// Main thread only.
class AppDelegate final : public StatusMenuDelegate {
public:
    static constexpr const char* serviceName = "AppDelegate";
    // Set in the environment of a test host: the launch then does nothing.
    static constexpr const char* testConfigurationVariable = "XCTestConfigurationFilePath";
    static constexpr const char* dragToSnapEnabledKey = settings_keys::dragToSnapEnabled;
    static constexpr const char* allowAnyShortcutKey = settings_keys::allowAnyShortcut;
    static constexpr const char* hasCompletedOnboardingKey = "hasCompletedOnboarding";
    static constexpr const char* showSpaceLabelKey = settings_keys::showSpaceLabelInStatusBar;
    static constexpr const char* legacyToastKey = settings_keys::showToastNotifications;

    enum class TerminateReply { terminateNow };

    // Builds no service.
    explicit AppDelegate(AppDelegateParts parts);
    // Cancels the subscriptions and removes every observer the delegate
    // registered, then lets the services go, the later ones first.
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // --- services, each made on first use ---

    // Screen detection, calculation, the shared mover and the snapping
    // service of keyboard, menu, palette and address snapping.
    // parts.layoutLock, else one over the desktop, put in place as
    // LayoutLockManager::shared().
    LayoutLockManager& layoutLock();
    WindowControl& windowControl();
    // Drag-to-snap over the window control's mover; none without a mouse
    // monitor in the parts.
    SnappingManager* snappingManager();
    ShortcutRegistry& shortcutRegistry();
    ArchivedShortcutManager& olderShortcutStore();
    ShortcutRegistryBridge& shortcutBridge();
    // Put in place as ToastManager::shared().
    pipbloom::ToastManager& toastManager();
    SpaceManager& spaceManager();
    // Made with its restore engine, so that a restore asked of it is carried out.
    WorkspaceService& workspaceService();
    RestoreEngine& restoreEngine();
    ShortcutCycling& shortcutCycling();
    CustomLayoutStore& customLayoutStore();
    LayoutService& layoutService();
    ShortcutService& shortcutService();
    PermissionManager& permissionManager();
    UpdateGlue& updateGlue();
    UrlScheme& urlScheme();
    WindowLayoutManager& windowLayoutManager();
    // Put in place as DisplayChangeMonitorService::shared(); it watches the
    // screens from its creation on.
    DisplayChangeMonitorService& displayChangeMonitor();
    // Over the display change monitor and the workspace service; the launch
    // starts it once the monitor exists.
    AutoRestoreOnWakeService& autoRestoreService();
    StatusMenuActions& statusMenuActions();
    // The agent bridge over the shared services; the launch starts it.
    MCPBridgeService& mcpBridgeService();

    // The services made so far, by getter name, in the order they were made.
    const std::vector<std::string>& builtServices() const { return builtServices_; }

    // --- application ---

    void applicationDidFinishLaunching();
    // Logs the request and answers terminate-now, whatever runs: every store
    // saves at the moment it changes, so there is nothing to write at quit.
    TerminateReply applicationShouldTerminate();
    // Addresses of the "quorvale" scheme, in order.
    void openURLs(std::vector<std::string> urls);

    // The notifications and published values the delegate follows, in the
    // order it started following them.
    const std::vector<std::string>& observedNames() const { return observedNames_; }

    // Mirror of the permission monitor's flag; decides which menu opens.
    Published<bool> isAccessibilityPermissionGranted{false};
    // The last frontmost application other than this program; never reset.
    Published<std::optional<RunningApplication>> previousFrontmostApp;

    // --- status item ---

    // Makes the status item with its tooltip and menu delegate; without one,
    // logs the fatal line and every later refresh does nothing.
    void setupStatusBar();
    // The plain icon or the space label; nothing while the menu is open.
    void refreshStatusItemAppearance();
    // The update badge while an update waits, else as
    // refreshStatusItemAppearance; nothing while the menu is open.
    void updateStatusItem();
    // What the item shows when refreshed now, the pending update aside.
    StatusItemAppearance labelOrPlainAppearance();
    StatusItem* statusItem() const { return statusItem_.get(); }
    bool menuIsOpen() const { return menuIsOpen_; }

    void checkAndRequestPermissions();
    // Shows the permission alert through the monitor.
    void requestPermissions();
    void showWelcomeToast();

    // --- StatusMenuDelegate ---
    void menuWillOpen() override;
    Menu menuNeedsUpdate() override;
    void menuDidClose() override;
    void menuItemChosen(const MenuItem& item) override;

private:
    void setupToasts();
    void setupLoggingObservers();
    void checkForUpdatesInBackground();
    void startDisplayMonitoring();
    // The previous-frontmost rule: `candidate` replaces previousFrontmostApp
    // unless it carries this program's own id (two absent ids count as the
    // same).
    void notePossiblyPreviousFrontmost(const RunningApplication& candidate);

    void handleExternalAppActivated(const Notification& notification);
    void handlePermissionStatusChanged(const Notification& notification);
    void handleRefreshStatusMenu();
    void handleDisplayConfigurationChanged();
    void handleWindowManagementEnabledChanged(const Notification& notification);
    void handleDragToSnapEnabledChanged(const Notification& notification);
    void handleSnapModifiersChanged(const Notification& notification);
    void handleAvoidSystemConflictsChanged(const Notification& notification);

    void observe(const std::string& name, NotificationCenter::Handler handler);
    // Runs `fn` on the main queue unless the delegate is gone by then.
    void onMain(std::function<void()> fn);
    void noteBuilt(const char* getter);
    // "true" when absent: written as true; otherwise the stored value.
    bool boolDefaultingToTrue(const char* key);

    AppDelegateParts parts_;
    NotificationCenter& notifications_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::unique_ptr<StatusItem> statusItem_;
    bool menuIsOpen_ = false;

    std::vector<std::string> builtServices_;
    std::vector<std::string> observedNames_;
    // Later members go first, so each service is destroyed before what it
    // was built over.
    std::unique_ptr<LearnedMinSizeStore> learnedSizes_;
    // Layout Lock's releases from mouseEvents, when the parts give no source of their own.
    std::unique_ptr<MonitorMouseUpSource> monitorMouseUps_;
    std::shared_ptr<LayoutLockManager> layoutLock_;
    std::unique_ptr<WindowControl> windowControl_;
    std::unique_ptr<ShortcutRegistry> shortcutRegistry_;
    std::unique_ptr<ArchivedShortcutManager> olderShortcutStore_;
    std::unique_ptr<ShortcutRegistryBridge> shortcutBridge_;
    std::shared_ptr<pipbloom::ToastManager> toastManager_;
    std::unique_ptr<SpaceManager> spaceManager_;
    std::unique_ptr<WorkspaceService> workspaceService_;
    std::unique_ptr<ShortcutCycling> shortcutCycling_;
    std::unique_ptr<CustomLayoutStore> customLayoutStore_;
    std::unique_ptr<CustomLayoutSource> customLayouts_;
    std::unique_ptr<LayoutService> layoutService_;
    std::unique_ptr<ShortcutService> shortcutService_;
    std::unique_ptr<PermissionManager> permissionManager_;
    std::unique_ptr<UpdateGlue> updateGlue_;
    std::unique_ptr<UrlScheme> urlScheme_;
    std::shared_ptr<WindowLayoutManager> windowLayoutManager_;
    std::shared_ptr<DisplayArrangementStabilityService> displayStability_;
    std::shared_ptr<DisplayChangeMonitorService> displayChangeMonitor_;
    // Uses the workspace service, the toasts and the display model: it goes
    // before them.
    std::unique_ptr<RestoreEngine> restoreEngine_;
    // Asks the workspace service for restores and reads the monitor: it
    // goes before both.
    std::unique_ptr<AutoRestoreOnWakeService> autoRestoreService_;
    std::shared_ptr<DeeplinkFiring> deeplinkFiring_;
    std::unique_ptr<StatusMenuActions> statusMenuActions_;
    // Drag-to-snap goes before the window control it snaps through.
    std::unique_ptr<WindowLookup> windowLookup_;
    std::unique_ptr<FootprintWindow> footprint_;
    std::unique_ptr<SnappingManager> snappingManager_;
    // Answers on the main thread through every service above: it goes first.
    std::unique_ptr<MCPBridgeService> mcpBridgeService_;

    Subscription updateStatusSubscription_;
    std::vector<Subscription> workspaceSubscriptions_;
    std::vector<ObserverToken> loggingObservers_;
    std::vector<ObserverToken> observers_;
};

}  // namespace quorvale
