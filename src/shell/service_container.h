// The service container: every service of the program, each made on first use over the platform and the view hooks.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/desktop.h"
#include "platform/notification_center.h"
#include "shell/permission_manager.h"
#include "shell/status_item.h"
#include "ui/cycle_hud.h"
#include "window/window_info.h"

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
class WindowStacking;
class SnappingManager;
class WindowLookup;
struct RestoreEngine;
class ShortcutCycling;
class ShortcutRegistry;
class ShortcutRegistryBridge;
class ShortcutService;
class SpaceManager;
class UpdateGlue;
class FollowOnXService;
class UrlOpener;
class ProcessTable;
class DocumentOpener;
class ProcessSpawner;
class DeeplinkFiring;
class UrlScheme;
class UserDefaults;
class WindowLayoutManager;
class WindowManager;
class SecondaryWindowFactory;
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
    // Told the one line that says why the agent bridge does not serve, for
    // a user who has no other way to learn it: the log is off unless turned
    // on. None: only the log says.
    std::function<void(const std::string&)> agentBridgeOff = {};

    // The cycle displays' panels, and the accent they are drawn in, as
    // ShortcutCycling takes them.
    CycleHUDPanelFactory makeWorkspaceCyclePanel;
    CycleHUDPanelFactory makeSpaceCyclePanel;
    std::function<std::string()> accentHex;
    std::function<std::optional<Color>()> systemAccent;
    // Shows the no-window-manager alert modally; true when "Check Again"
    // was chosen. None: the request only logs that it cannot ask.
    PermissionAlertRunner runPermissionAlert;
    // Ends the application's event loop.
    std::function<void()> quit;
    // Shows the command palette, or closes it when it is open. None: the
    // palette's shortcut and address only log that it is not available.
    std::function<void()> toggleCommandPalette = {};
    // Builds the secondary windows (settings, forms, About, the follow
    // banner). None: no window is available.
    SecondaryWindowFactory* windowFactory = nullptr;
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
    // Stacks Layout Lock's divider strips among the windows they divide.
    // None: they stay where their windows were shown.
    WindowStacking* windowStacking = nullptr;
};

// The program's one service container, built once by the delegate and kept
// until the process ends. Every service is made on the first call of its
// getter, after the collaborators it needs (made through their own getters),
// and then handed out as the same instance for the life of the container;
// nothing replaces one.
//
// Main thread only.
class ServiceContainer {
public:
    // The shell's parts all log under the delegate's name.
    static constexpr const char* serviceName = "AppDelegate";

    // Builds no service.
    explicit ServiceContainer(AppDelegateParts parts);
    // Takes the shared instances it installed away again, then lets the
    // services go, the later ones first.
    ~ServiceContainer();
    ServiceContainer(const ServiceContainer&) = delete;
    ServiceContainer& operator=(const ServiceContainer&) = delete;

    const AppDelegateParts& parts() const { return parts_; }
    NotificationCenter& notifications() const { return notifications_; }

    // Screen detection, calculation, the shared mover and the snapping
    // service of keyboard, menu, palette and address snapping.
    // parts.layoutLock, else one over the desktop, put in place as
    // LayoutLockManager::shared().
    LayoutLockManager& layoutLock();
    // The minimum sizes applications were seen to refuse, as Layout Lock
    // learns and reads them.
    LearnedMinSizeStore& learnedSizes();
    WindowControl& windowControl();
    // Drag-to-snap over the window control's mover; none without a mouse
    // monitor in the parts.
    SnappingManager* snappingManager();
    ShortcutRegistry& shortcutRegistry();
    ArchivedShortcutManager& olderShortcutStore();
    ShortcutRegistryBridge& shortcutBridge();
    // Put in place as ToastManager::shared().
    pipbloom::ToastManager& toastManager();
    // Counts restores and applied layouts toward the follow banner.
    FollowOnXService& followOnX();
    SpaceManager& spaceManager();
    // Made with its restore engine, so that a restore asked of it is carried out.
    WorkspaceService& workspaceService();
    RestoreEngine& restoreEngine();
    ShortcutCycling& shortcutCycling();
    CustomLayoutStore& customLayoutStore();
    LayoutService& layoutService();
    ShortcutService& shortcutService();
    PermissionManager& permissionManager();
    // Hands itself to the whenUpdateGlueIsMade hook once made.
    UpdateGlue& updateGlue();
    UrlScheme& urlScheme();
    WindowLayoutManager& windowLayoutManager();
    // Put in place as DisplayChangeMonitorService::shared(); it watches the
    // screens from its creation on.
    DisplayChangeMonitorService& displayChangeMonitor();
    // Over the display change monitor and the workspace service; the launch
    // starts it once the monitor exists.
    AutoRestoreOnWakeService& autoRestoreService();
    // The agent bridge over the shared services; the launch starts it.
    MCPBridgeService& mcpBridgeService();
    // The one owner of the secondary windows, over parts.windowFactory; the
    // palette's requests reach its host through it.
    WindowManager& windowManager();
    // The windows on screen now, front to back, as a workspace saves them
    // (the program's own and the excluded applications' left out). Every
    // "save the windows now" starts here.
    std::vector<WindowInfo> captureCurrentWindows();
    // Captures the windows on screen and opens the save form with them.
    void saveCurrentWorkspace();

    // The services whose absence means there is nothing to follow yet: none
    // until their getters have made them.
    UpdateGlue* updateGlueIfMade() const { return updateGlue_.get(); }
    WindowLayoutManager* windowLayoutManagerIfMade() const { return windowLayoutManager_.get(); }
    DisplayChangeMonitorService* displayChangeMonitorIfMade() const { return displayChangeMonitor_.get(); }
    WindowManager* windowManagerIfMade() const { return windowManager_.get(); }

    // Called with the update glue the moment it is made; the status item
    // follows its state from then on. None: nobody follows it.
    void whenUpdateGlueIsMade(std::function<void(UpdateGlue&)> hook) { updateGlueMade_ = std::move(hook); }
    // No request may reach a service while the services go: the owner calls
    // this before it takes anything down.
    void stopAgentBridge();

private:
    AppDelegateParts parts_;
    NotificationCenter& notifications_;
    std::function<void(UpdateGlue&)> updateGlueMade_;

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
    // Before the services that count with it, so that it outlives them.
    std::unique_ptr<FollowOnXService> followOnX_;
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
    // Drag-to-snap goes before the window control it snaps through.
    std::unique_ptr<WindowLookup> windowLookup_;
    std::unique_ptr<FootprintWindow> footprint_;
    std::unique_ptr<SnappingManager> snappingManager_;
    // Its windows' forms reach the services above: it goes before them.
    std::unique_ptr<SecondaryWindowFactory> noWindows_;
    std::unique_ptr<WindowManager> windowManager_;
    // Answers on the main thread through every service above: it goes first.
    std::unique_ptr<MCPBridgeService> mcpBridgeService_;
};

}  // namespace quorvale
