// The service container's getters, the launch in its fixed order, the handlers of the shell's notifications and the status item's refresh.
#include "shell/app_delegate.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "agent/mcp_bridge_service.h"
#include "bindings/shortcut_actions.h"
#include "bindings/shortcut_cycling.h"
#include "bindings/shortcut_service.h"
#include "customlayouts/custom_layout_store.h"
#include "customlayouts/layout_service.h"
#include "deeplinks/deeplink_firing.h"
#include "displays/display_arrangement_stability_service.h"
#include "displays/display_change_monitor_service.h"
#include "displays/window_layout_manager.h"
#include "layouts/layout_lock_manager.h"
#include "layouts/learned_min_size_store.h"
#include "layouts/mouse_up_source.h"
#include "logging/logging_service.h"
#include "logging/tallywick/tallywick.h"
#include "platform/notification_names.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "restore/auto_restore_service.h"
#include "restore/restore_engine.h"
#include "shell/layout_shortcut_source.h"
#include "shell/status_menu_actions.h"
#include "shell/status_menu_builder.h"
#include "shell/update_glue.h"
#include "shell/url_scheme.h"
#include "shell/website_configuration.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "spaces/space_cycle_hud.h"
#include "spaces/space_manager.h"
#include "ui/pipbloom/toast_manager.h"
#include "window/footprint_window.h"
#include "window/snapping_manager.h"
#include "window/window_control.h"
#include "window/window_lookup.h"
#include "workspaces/workspace_cycle_hud.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

const LoggingService::LogCategory& generalCategory() {
    static const LoggingService::LogCategory category("general");
    return category;
}


// An unsigned integer object as the posters send it; signed ones count when
// they are not negative.
std::optional<std::uint64_t> unsignedObject(const Notification& notification) {
    if (const auto* value = notification.objectAs<std::uint64_t>()) return *value;
    if (const auto* value = notification.objectAs<std::uint32_t>()) return *value;
    if (const auto* value = notification.objectAs<std::int64_t>(); value && *value >= 0) {
        return static_cast<std::uint64_t>(*value);
    }
    if (const auto* value = notification.objectAs<int>(); value && *value >= 0) {
        return static_cast<std::uint64_t>(*value);
    }
    return std::nullopt;
}

// An absent id and an empty one are the same: the application has none.
std::optional<std::string> presentId(const std::string& id) {
    if (id.empty()) return std::nullopt;
    return id;
}

// Whether `instance` is the shared one now; none being installed is no error.
template <class T>
bool isInstalled(const T* instance) {
    try {
        return &T::shared() == instance;
    } catch (const std::logic_error&) {
        return false;
    }
}

}  // namespace

AppDelegate::AppDelegate(AppDelegateParts parts)
    : parts_(std::move(parts)), notifications_(parts_.desktop.notifications) {}

AppDelegate::~AppDelegate() {
    parts_.logger.debug("Deinitializing", serviceName);
    *alive_ = false;
    // No request may reach a service while the services go.
    if (mcpBridgeService_) mcpBridgeService_->stop();
    workspaceSubscriptions_.clear();
    loggingObservers_.clear();
    // Deliberately every observer, not only the logging one: a handler
    // reaching a destroyed delegate would be a use after free, not a no-op.
    observers_.clear();
    updateStatusSubscription_.reset();
    if (statusItem_) statusItem_->setMenuDelegate(nullptr);
    if (layoutLock_) {
        layoutLock_->stop();
        LayoutLockManager::replaceShared(nullptr);
    }
    // The shared instances must not outlive what they were built over; the
    // next user makes (or, for the monitor, installs) its own.
    if (toastManager_ && isInstalled<pipbloom::ToastManager>(toastManager_.get())) {
        pipbloom::ToastManager::replaceShared(nullptr);
    }
    if (displayChangeMonitor_ && isInstalled<DisplayChangeMonitorService>(displayChangeMonitor_.get())) {
        DisplayChangeMonitorService::replaceShared(nullptr);
    }
    // The shortcut service takes its handlers away before the cycling and
    // the registry go.
    shortcutService_.reset();
}

// --- services ---

void AppDelegate::noteBuilt(const char* getter) { builtServices_.emplace_back(getter); }

LayoutLockManager& AppDelegate::layoutLock() {
    if (parts_.layoutLock) return *parts_.layoutLock;
    if (!layoutLock_) {
        learnedSizes_ = std::make_unique<LearnedMinSizeStore>(parts_.defaults, parts_.logger);
        MouseUpSource* mouseUps = parts_.mouseUps;
        if (!mouseUps && parts_.mouseEvents) {
            monitorMouseUps_ = std::make_unique<MonitorMouseUpSource>(*parts_.mouseEvents);
            mouseUps = monitorMouseUps_.get();
        }
        layoutLock_ = std::make_shared<LayoutLockManager>(LayoutLockParts{
            .scheduler = parts_.desktop.scheduler,
            .accessibility = parts_.desktop.accessibility,
            .applications = parts_.desktop.applications,
            .screens = parts_.desktop.screens,
            .defaults = parts_.defaults,
            .learnedSizes = *learnedSizes_,
            .mouseUps = mouseUps,
            .logger = parts_.logger,
            .mouseEvents = parts_.mouseEvents,
            .windowServer = &parts_.desktop.windowServer,
            .windowBounds = parts_.windowBounds,
            .maximumFramesPerSecond = parts_.maximumFramesPerSecond,
        });
        LayoutLockManager::replaceShared(layoutLock_);
        if (parts_.makeLayoutLockWindows) parts_.makeLayoutLockWindows(*layoutLock_);
        noteBuilt("layoutLock");
    }
    return *layoutLock_;
}

SnappingManager* AppDelegate::snappingManager() {
    if (!snappingManager_ && parts_.mouseEvents) {
        WindowControl& control = windowControl();
        windowLookup_ = std::make_unique<WindowLookup>(parts_.desktop.accessibility, parts_.desktop.windowServer,
                                                       parts_.desktop.applications, parts_.desktop.screens,
                                                       parts_.logger);
        footprint_ = std::make_unique<FootprintWindow>(parts_.desktop.scheduler);
        if (parts_.makeFootprintWindow) parts_.makeFootprintWindow(*footprint_);
        snappingManager_ = std::make_unique<SnappingManager>(SnappingManagerParts{
            .scheduler = parts_.desktop.scheduler,
            .screens = parts_.desktop.screens,
            .mouse = *parts_.mouseEvents,
            .modifiers = parts_.modifierMonitor,
            .lookup = *windowLookup_,
            .element = control.element,
            .calculationService = control.calculation,
            .windowMover = control.mover,
            .footprint = *footprint_,
            .defaults = parts_.defaults,
            .logger = parts_.logger,
        });
        noteBuilt("snappingManager");
    }
    return snappingManager_.get();
}

WindowControl& AppDelegate::windowControl() {
    if (!windowControl_) {
        LayoutLockManager& lock = layoutLock();
        windowControl_ = std::make_unique<WindowControl>(parts_.desktop, parts_.defaults, lock, parts_.logger);
        noteBuilt("windowControl");
    }
    return *windowControl_;
}

ShortcutRegistry& AppDelegate::shortcutRegistry() {
    if (!shortcutRegistry_) {
        shortcutRegistry_ =
            std::make_unique<ShortcutRegistry>(parts_.hotKeys, parts_.defaults, notifications_, parts_.logger);
        noteBuilt("shortcutRegistry");
    }
    return *shortcutRegistry_;
}

ArchivedShortcutManager& AppDelegate::olderShortcutStore() {
    if (!olderShortcutStore_) {
        olderShortcutStore_ = std::make_unique<ArchivedShortcutManager>(parts_.defaults, notifications_, parts_.logger);
        noteBuilt("olderShortcutStore");
    }
    return *olderShortcutStore_;
}

ShortcutRegistryBridge& AppDelegate::shortcutBridge() {
    if (!shortcutBridge_) {
        ShortcutRegistry& registry = shortcutRegistry();
        ArchivedShortcutManager& older = olderShortcutStore();
        shortcutBridge_ = std::make_unique<ShortcutRegistryBridge>(registry, older, notifications_, parts_.logger);
        noteBuilt("shortcutBridge");
    }
    return *shortcutBridge_;
}

pipbloom::ToastManager& AppDelegate::toastManager() {
    if (!toastManager_) {
        toastManager_ =
            std::make_shared<pipbloom::ToastManager>(parts_.desktop.scheduler, parts_.defaults, parts_.logger);
        pipbloom::ToastManager::replaceShared(toastManager_);
        noteBuilt("toastManager");
    }
    return *toastManager_;
}

SpaceManager& AppDelegate::spaceManager() {
    if (!spaceManager_) {
        ShortcutRegistry& registry = shortcutRegistry();
        pipbloom::ToastManager& toasts = toastManager();
        SpaceManagerOptions options;
        options.spacesFileURLOverride = parts_.spacesFile;
        options.clearLayoutsOfSpace = [this](const Uuid& id) { customLayoutStore().clearSpace(id); };
        spaceManager_ = std::make_unique<SpaceManager>(parts_.defaults, notifications_, registry,
                                                       parts_.desktop.scheduler, toasts, parts_.logger, options);
        noteBuilt("spaceManager");
    }
    return *spaceManager_;
}

WorkspaceService& AppDelegate::workspaceService() {
    if (!workspaceService_) {
        WindowSnappingService& snapping = windowControl().snapping;
        ShortcutRegistry& registry = shortcutRegistry();
        WorkspaceServiceOptions options;
        options.backupFile = parts_.workspacesBackupFile;
        options.ownBundleID = parts_.ownBundleID;
        // The program's own list: the registry's per-workspace entries are
        // its shortcuts.
        options.registerShortcutsAtLoad = true;
        workspaceService_ = std::make_unique<WorkspaceService>(&snapping, parts_.defaults, notifications_, registry,
                                                               parts_.logger, options);
        noteBuilt("workspaceService");
        // The service never exists without the engine that carries out the
        // restores asked of it; the engine installs itself as its handler.
        WindowLayoutManager& layout = windowLayoutManager();
        pipbloom::ToastManager& toasts = toastManager();
        restoreEngine_ = std::make_unique<RestoreEngine>(*workspaceService_, parts_.desktop, parts_.inputIdle, layout,
                                                         toasts, layoutLock(), parts_.logger);
        if (displayChangeMonitor_) {
            restoreEngine_->steps.useDisplayServices(displayChangeMonitor_.get(), displayStability_.get());
        }
        noteBuilt("restoreEngine");
        if (parts_.processTable && parts_.documentOpener && parts_.spawner) {
            const auto home = parts_.environment.find("HOME");
            deeplinkFiring_ = DeeplinkFiring::make(DeeplinkFiringParts{
                .applications = parts_.desktop.applications,
                .accessibility = parts_.desktop.accessibility,
                .windowServer = parts_.desktop.windowServer,
                .notifications = parts_.desktop.notifications,
                .scheduler = parts_.desktop.scheduler,
                .input = parts_.inputIdle,
                .processes = *parts_.processTable,
                .opener = *parts_.documentOpener,
                .spawner = *parts_.spawner,
                .finishToast = [&toasts](std::string message,
                                         double duration) { toasts.finishLoadingSuccess(std::move(message), duration); },
                .logger = parts_.logger,
                .homeFolder = home == parts_.environment.end() ? std::string() : home->second,
            });
            restoreEngine_->entry->setDeeplinkDispatcher(deeplinkFiring_);
        }
    }
    return *workspaceService_;
}

RestoreEngine& AppDelegate::restoreEngine() {
    workspaceService();
    return *restoreEngine_;
}

ShortcutCycling& AppDelegate::shortcutCycling() {
    if (!shortcutCycling_) {
        WorkspaceService& workspaces = workspaceService();
        SpaceManager& spaces = spaceManager();
        shortcutCycling_ = std::make_unique<ShortcutCycling>(ShortcutCyclingServices{
            .workspaceService = workspaces,
            .spaceManager = spaces,
            .modifierMonitor = parts_.modifierMonitor,
            .screens = parts_.desktop.screens,
            .logger = parts_.logger,
            .workspaceHUD = WorkspaceCycleHUDManager::shared(),
            .spaceHUD = SpaceCycleHUDManager::shared(),
            .makeWorkspacePanel = parts_.makeWorkspaceCyclePanel,
            .makeSpacePanel = parts_.makeSpaceCyclePanel,
            .accentHex = parts_.accentHex,
            .systemAccent = parts_.systemAccent,
            .restoreWorkspace = [this](Workspace workspace,
                                       bool automatic) { workspaceService().restoreWorkspace(std::move(workspace), automatic); },
        });
        noteBuilt("shortcutCycling");
    }
    return *shortcutCycling_;
}

ShortcutService& AppDelegate::shortcutService() {
    if (!shortcutService_) {
        WindowSnappingService& snapping = windowControl().snapping;
        WorkspaceService& workspaces = workspaceService();
        SpaceManager& spaces = spaceManager();
        ShortcutRegistry& registry = shortcutRegistry();
        ShortcutRegistryBridge& bridge = shortcutBridge();
        ShortcutCycling& cycling = shortcutCycling();
        // The windows that save workspaces and spaces come later; until then
        // their shortcuts only log that they are not available.
        customLayouts_ = std::make_unique<LayoutShortcutSource>(customLayoutStore());
        ShortcutActions actions;
        actions.quit = parts_.quit;
        actions.toggleCommandPalette = parts_.toggleCommandPalette;
        actions.applyLayout = [this](BuiltInLayout layout) {
            layoutService().applyTemplate(LayoutShortcutSource::templateFor(layout));
        };
        actions.applyCustomLayout = [this](LayoutShortcutItem item) {
            for (const CustomLayoutTemplate& layout : customLayoutStore().layouts.get()) {
                if (layout.id == item.id) {
                    layoutService().applyCustomTemplate(layout);
                    return;
                }
            }
            parts_.logger.info("Custom layout " + item.name + " no longer exists", serviceName);
        };
        actions.restoreWorkspace = [this](Workspace workspace, bool automatic) {
            workspaceService().restoreWorkspace(std::move(workspace), automatic);
        };
        shortcutService_ = std::make_unique<ShortcutService>(ShortcutServiceParts{
            .registry = registry,
            .bridge = bridge,
            .snapping = snapping,
            .workspaces = workspaces,
            .spaces = spaces,
            .layouts = *customLayouts_,
            .cycling = &cycling,
            .actions = std::move(actions),
            .notifications = notifications_,
            .defaults = parts_.defaults,
            .scheduler = parts_.desktop.scheduler,
            .logger = parts_.logger,
        });
        noteBuilt("shortcutService");
    }
    return *shortcutService_;
}

CustomLayoutStore& AppDelegate::customLayoutStore() {
    if (!customLayoutStore_) {
        ShortcutRegistry& registry = shortcutRegistry();
        customLayoutStore_ = std::make_unique<CustomLayoutStore>(parts_.defaults, registry, parts_.logger,
                                                                 AppPaths().homeConfigFolder());
        noteBuilt("customLayoutStore");
    }
    return *customLayoutStore_;
}

LayoutService& AppDelegate::layoutService() {
    if (!layoutService_) {
        LayoutLockManager& lock = layoutLock();
        layoutService_ = std::make_unique<LayoutService>(parts_.desktop, parts_.defaults, lock, parts_.logger,
                                                         LayoutService::Options{.ownBundleID = parts_.ownBundleID,
                                                                                .onApplied = nullptr});
        noteBuilt("layoutService");
    }
    return *layoutService_;
}

PermissionManager& AppDelegate::permissionManager() {
    if (!permissionManager_) {
        permissionManager_ = std::make_unique<PermissionManager>(parts_.desktop.scheduler, parts_.desktop.accessibility,
                                                                 parts_.defaults, notifications_, parts_.logger);
        noteBuilt("permissionManager");
    }
    return *permissionManager_;
}

UpdateGlue& AppDelegate::updateGlue() {
    if (!updateGlue_) {
        // No updater is built in, so there is no updater window to bring
        // forward either.
        updateGlue_ = std::make_unique<UpdateGlue>(parts_.desktop.scheduler, nullptr, nullptr);
        // The tooltip follows at once, the icon only once the menu is closed.
        updateStatusSubscription_ = updateGlue_->status.subscribe([this](const UpdateStatus& status) {
            if (statusItem_) statusItem_->setToolTip(status.tooltip());
            updateStatusItem();
        });
        noteBuilt("updateGlue");
    }
    return *updateGlue_;
}

UrlScheme& AppDelegate::urlScheme() {
    if (!urlScheme_) {
        WindowSnappingService& snapping = windowControl().snapping;
        WorkspaceService& workspaces = workspaceService();
        SpaceManager& spaces = spaceManager();
        // The windows come later; until then their addresses only log that
        // they are not available.
        urlScheme_ = std::make_unique<UrlScheme>(UrlSchemeParts{
            .snapping = snapping,
            .workspaces = workspaces,
            .spaces = spaces,
            .restoreWorkspace = [this](Workspace workspace,
                                       bool automatic) { workspaceService().restoreWorkspace(std::move(workspace), automatic); },
            .saveCurrentWorkspace = {},
            .showCommandPalette = parts_.toggleCommandPalette,
            .showSettings = {},
            .logger = parts_.logger,
        });
        noteBuilt("urlScheme");
    }
    return *urlScheme_;
}

MCPBridgeService& AppDelegate::mcpBridgeService() {
    if (!mcpBridgeService_) {
        MCPBridgeParts bridgeParts{
            .desktop = parts_.desktop,
            .defaults = parts_.defaults,
            .logger = parts_.logger,
            .logModule = parts_.logModule,
            .snapping = windowControl().snapping,
            .workspaces = workspaceService(),
            .spaces = spaceManager(),
            .layoutManager = windowLayoutManager(),
            .applyLayoutNamed = [this](const std::string& name) -> std::optional<std::string> {
                for (const CustomLayoutTemplate& layout : customLayoutStore().layouts.get()) {
                    if (!text::equalsIgnoringCase(layout.name, name)) continue;
                    layoutService().applyCustomTemplate(layout);
                    return layout.name;
                }
                return std::nullopt;
            },
        };
        mcpBridgeService_ = std::make_unique<MCPBridgeService>(std::move(bridgeParts));
        noteBuilt("mcpBridgeService");
    }
    return *mcpBridgeService_;
}

WindowLayoutManager& AppDelegate::windowLayoutManager() {
    if (!windowLayoutManager_) {
        windowLayoutManager_ =
            std::make_shared<WindowLayoutManager>(parts_.desktop.screens, parts_.logger, &parts_.desktop.scheduler);
        noteBuilt("windowLayoutManager");
    }
    return *windowLayoutManager_;
}

DisplayChangeMonitorService& AppDelegate::displayChangeMonitor() {
    if (!displayChangeMonitor_) {
        windowLayoutManager();
        auto layout = windowLayoutManager_;
        auto stability = std::make_shared<DisplayArrangementStabilityService>(parts_.desktop.scheduler, parts_.logger);
        displayStability_ = stability;
        // A replaced shared instance is kept alive for the rest of the
        // process, so the monitor keeps alive what it reads.
        auto* monitor =
            new DisplayChangeMonitorService(*layout, *stability, notifications_, parts_.desktop.scheduler, parts_.logger);
        displayChangeMonitor_ = std::shared_ptr<DisplayChangeMonitorService>(
            monitor, [layout, stability](DisplayChangeMonitorService* held) { delete held; });
        DisplayChangeMonitorService::replaceShared(displayChangeMonitor_);
        // A restore compares the saved arrangement through the same monitor.
        if (restoreEngine_) restoreEngine_->steps.useDisplayServices(monitor, stability.get());
        noteBuilt("displayChangeMonitor");
    }
    return *displayChangeMonitor_;
}

AutoRestoreOnWakeService& AppDelegate::autoRestoreService() {
    if (!autoRestoreService_) {
        DisplayChangeMonitorService& monitor = displayChangeMonitor();
        workspaceService();
        autoRestoreService_ = std::make_unique<AutoRestoreOnWakeService>(AutoRestoreServiceParts{
            .scheduler = parts_.desktop.scheduler,
            .notifications = notifications_,
            .defaults = parts_.defaults,
            .applications = parts_.desktop.applications,
            .accessibility = parts_.desktop.accessibility,
            .displayMonitor = monitor,
            .logger = parts_.logger,
        });
        noteBuilt("autoRestoreService");
    }
    return *autoRestoreService_;
}

StatusMenuActions& AppDelegate::statusMenuActions() {
    if (!statusMenuActions_) {
        WindowSnappingService& snapping = windowControl().snapping;
        SpaceManager& spaces = spaceManager();
        StatusMenuCallbacks callbacks;
        callbacks.restoreWorkspace = [this](Workspace workspace, bool automatic) {
            workspaceService().restoreWorkspace(std::move(workspace), automatic);
        };
        callbacks.openURL = [this](std::string address) {
            return FeatureFlags::website().openURL(std::move(address), parts_.urlOpener, parts_.logger);
        };
        callbacks.checkForUpdates = [this] {
            parts_.logger.info("Checking for updates: this build has no updater", serviceName);
        };
        callbacks.requestPermissions = [this] { requestPermissions(); };
        callbacks.toggleCommandPalette = parts_.toggleCommandPalette;
        callbacks.updateStatusItem = [this] { updateStatusItem(); };
        callbacks.setDragToSnapEnabled = [this](bool enabled) {
            if (SnappingManager* dragToSnap = snappingManager()) dragToSnap->setEnabled(enabled);
        };
        callbacks.quit = parts_.quit;
        // The windows (save, layouts, spaces, manager, settings, About) and
        // drag-to-snap come later; their items log that they are not
        // available.
        statusMenuActions_ = std::make_unique<StatusMenuActions>(StatusMenuActionParts{
            .snapping = snapping,
            .spaces = spaces,
            .notifications = notifications_,
            .defaults = parts_.defaults,
            .scheduler = parts_.desktop.scheduler,
            .logger = parts_.logger,
            .loggingManager = {},
            .websiteBaseURL = FeatureFlags::website().baseURL,
            .callbacks = std::move(callbacks),
        });
        noteBuilt("statusMenuActions");
    }
    return *statusMenuActions_;
}

// --- launch ---

void AppDelegate::applicationDidFinishLaunching() {
    // A test host gets no status item, no observers and no services.
    if (!parts_.environment.empty() && parts_.environment.contains(testConfigurationVariable)) return;

    // Every launch starts with errors only: a level chosen in an earlier run
    // does not survive a restart.
    parts_.logModule.setMinimumLevel(tallywick::LogLevel::error);
    // Usage analytics stand-in: nothing is configured and nothing is sent.
    parts_.logger.debug("Analytics signal appLaunched (not sent: this build has no analytics)", serviceName);
    parts_.logger.info("applicationDidFinishLaunching started", serviceName);

    if (const auto frontmost = parts_.desktop.applications.frontmostApplication()) {
        notePossiblyPreviousFrontmost(*frontmost);
    }
    // A tray program on X11 has no Dock icon and no menu bar of its own, so
    // there is no activation policy to switch.
    customLayoutStore().seedDefaultLayoutsIfNeeded();

    setupStatusBar();
    setupToasts();
    // The follow banner is observed here once the window manager exists.

    {
        std::weak_ptr<bool> alive = alive_;
        parts_.desktop.scheduler.post([this, alive] {
            if (const auto live = alive.lock(); live && *live) checkForUpdatesInBackground();
        });
    }

    parts_.logger.info(
        "🔍 PERMISSION DIAGNOSTIC: About to call checkAndRequestPermissions() from applicationDidFinishLaunching",
        serviceName);
    checkAndRequestPermissions();
    parts_.logger.info(
        "🔍 PERMISSION DIAGNOSTIC: checkAndRequestPermissions() completed in applicationDidFinishLaunching",
        serviceName);

    setupLoggingObservers();
    observe(notification_names::permissionStatusChanged,
            [this](const Notification& notification) { handlePermissionStatusChanged(notification); });
    observe(notification_names::refreshStatusMenu, [this](const Notification&) { handleRefreshStatusMenu(); });
    observe(notification_names::windowManagementEnabledChanged,
            [this](const Notification& notification) { handleWindowManagementEnabledChanged(notification); });

    spaceManager().setWorkspaceService(&workspaceService());
    spaceManager().validateActiveSpace();

    shortcutService().runShortcutMigrations();
    parts_.logger.info("Migrated existing shortcuts to the shortcut registry's format", serviceName);
    shortcutRegistry().setEnabled(true);
    parts_.logger.info("Set the shortcut registry's enable flag to true", serviceName);
    shortcutService().setupAllShortcuts();

    {
        std::weak_ptr<bool> alive = alive_;
        parts_.desktop.scheduler.post([this, alive] {
            if (const auto live = alive.lock(); live && *live) startDisplayMonitoring();
        });
    }

    boolDefaultingToTrue(dragToSnapEnabledKey);
    onMain([this] {
        if (SnappingManager* dragToSnap = snappingManager()) {
            dragToSnap->setEnabled(parts_.defaults.boolValue(dragToSnapEnabledKey));
        }
    });
    if (!parts_.defaults.contains(allowAnyShortcutKey)) {
        parts_.defaults.setBool(allowAnyShortcutKey, true);
        parts_.logger.info("Set default allowAnyShortcut to true for new user", serviceName);
    }

    observe(notification_names::dragToSnapEnabledChanged,
            [this](const Notification& notification) { handleDragToSnapEnabledChanged(notification); });
    observe(notification_names::snapModifiersChanged,
            [this](const Notification& notification) { handleSnapModifiersChanged(notification); });
    observe(notification_names::avoidSystemConflictsChanged,
            [this](const Notification& notification) { handleAvoidSystemConflictsChanged(notification); });

    // Every assignment refreshes once, on the main queue, without debouncing;
    // like a published property's first delivery, each also refreshes once
    // right after the launch.
    const auto followOnMain = [this](const char* name, const char* line) {
        auto refresh = [this, line] {
            onMain([this, line] {
                parts_.logger.debug(line, serviceName);
                updateStatusItem();
            });
        };
        observedNames_.emplace_back(name);
        refresh();
        return refresh;
    };
    {
        auto refresh = followOnMain("workspaces", "Detected workspace change, rebuilding menu");
        workspaceSubscriptions_.push_back(
            workspaceService().workspaces.subscribe([refresh](const std::vector<Workspace>&) { refresh(); }));
    }
    {
        auto refresh = followOnMain("isRestoring", "Detected isRestoring change, rebuilding menu");
        workspaceSubscriptions_.push_back(workspaceService().isRestoring.subscribe([refresh](bool) { refresh(); }));
    }

    observe(notification_names::spaceDidChange, [this](const Notification&) { handleRefreshStatusMenu(); });
    observe(notification_names::displayConfigurationChanged,
            [this](const Notification&) { handleDisplayConfigurationChanged(); });
    observe(notification_names::shortcutByNameDidChange, [this](const Notification&) { handleRefreshStatusMenu(); });
    observe(notification_names::applicationActivated,
            [this](const Notification& notification) { handleExternalAppActivated(notification); });

    {
        std::weak_ptr<bool> alive = alive_;
        parts_.desktop.scheduler.post([this, alive] {
            const auto live = alive.lock();
            if (!live || !*live) return;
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
            mcpBridgeService().start(socket);
        });
    }
    // Onboarding is offered here, while hasCompletedOnboardingKey is false,
    // once its window exists.
    parts_.logger.info("applicationDidFinishLaunching finished", serviceName);
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    parts_.logger.info("applicationShouldTerminate called. Returning .terminateNow", serviceName);
    return TerminateReply::terminateNow;
}

void AppDelegate::openURLs(std::vector<std::string> urls) { urlScheme().handleUrls(std::move(urls)); }

void AppDelegate::observe(const std::string& name, NotificationCenter::Handler handler) {
    observers_.push_back(notifications_.addObserver(name, std::move(handler)));
    observedNames_.push_back(name);
}

void AppDelegate::onMain(std::function<void()> fn) {
    std::weak_ptr<bool> alive = alive_;
    parts_.desktop.scheduler.post([alive, fn = std::move(fn)] {
        if (const auto live = alive.lock(); live && *live) fn();
    });
}

bool AppDelegate::boolDefaultingToTrue(const char* key) {
    if (!parts_.defaults.contains(key)) {
        parts_.defaults.setBool(key, true);
        return true;
    }
    return parts_.defaults.boolValue(key);
}

void AppDelegate::setupToasts() {
    pipbloom::ToastManager::migrateLegacyEnabledKey(legacyToastKey, parts_.defaults);
    pipbloom::ToastManager& toasts = toastManager();
    if (parts_.makeToastWindow) parts_.makeToastWindow(toasts);
    observers_.push_back(
        notifications_.addObserver(notification_names::permissionStatusChanged, [this](const Notification& n) {
            const bool* granted = n.objectAs<bool>();
            if (granted && *granted) showWelcomeToast();
        }));
    observedNames_.push_back(std::string(notification_names::permissionStatusChanged) + " (true)");
}

void AppDelegate::showWelcomeToast() { toastManager().show("Quorvale is ready", pipbloom::ToastStyle::success, 3.0); }

void AppDelegate::setupLoggingObservers() {
    std::weak_ptr<bool> alive = alive_;
    loggingObservers_.push_back(
        notifications_.addObserver(notification_names::loggingSettingsChanged, [this, alive](const Notification& n) {
            // Delivered on the main queue, as a block observer on the main
            // operation queue would be.
            const auto* text = n.objectAs<std::string>();
            if (!text) return;
            std::string change = *text;
            parts_.desktop.scheduler.post([this, alive, change] {
                const auto live = alive.lock();
                if (!live || !*live) return;
                parts_.logger.debug("Logging setting changed: " + change, serviceName);
                updateStatusItem();
            });
        }));
    observedNames_.emplace_back(notification_names::loggingSettingsChanged);
    parts_.logger.debug(
        std::string("Logging observer set up for notification: ") + notification_names::loggingSettingsChanged,
        serviceName);
    parts_.logger.debug(
        [&] { return "Set up " + std::to_string(loggingObservers_.size()) + " logging observers"; },
        serviceName);
}

void AppDelegate::checkForUpdatesInBackground() {
    updateGlue();
    parts_.logger.info("Background update check skipped: this build has no updater", serviceName);
}

void AppDelegate::startDisplayMonitoring() {
    displayChangeMonitor();
    autoRestoreService().start(workspaceService());
    parts_.logger.debug("Display change monitoring started", serviceName);
}

// --- previous frontmost application ---

void AppDelegate::notePossiblyPreviousFrontmost(const RunningApplication& candidate) {
    if (presentId(candidate.bundleIdentifier) == parts_.ownBundleID) return;
    previousFrontmostApp.set(candidate);
}

void AppDelegate::handleExternalAppActivated(const Notification& notification) {
    if (const auto* application = notification.objectAs<RunningApplication>()) notePossiblyPreviousFrontmost(*application);
}

// --- notification handlers ---

void AppDelegate::handlePermissionStatusChanged(const Notification& notification) {
    const bool* granted = notification.objectAs<bool>();
    if (!granted) {
        parts_.logger.warning("handlePermissionStatusChanged: failed to extract Bool from notification object",
                              serviceName);
        return;
    }
    const bool value = *granted;
    onMain([this, value] {
        isAccessibilityPermissionGranted.set(value);
        updateStatusItem();
    });
}

void AppDelegate::handleRefreshStatusMenu() {
    // The menu itself needs nothing: it is built afresh whenever it opens.
    onMain([this] {
        refreshStatusItemAppearance();
        updateStatusItem();
    });
}

void AppDelegate::handleDisplayConfigurationChanged() {
    // The next caller reads the displays afresh.
    if (windowLayoutManager_) windowLayoutManager_->dropCache();
    onMain([this] { updateStatusItem(); });
}

void AppDelegate::handleWindowManagementEnabledChanged(const Notification& notification) {
    const bool* object = notification.objectAs<bool>();
    const bool enabled = object ? *object : true;
    parts_.logger.info(std::string("Window management features ") + (enabled ? "enabled" : "disabled") +
                           ", updating shortcuts",
                       serviceName, generalCategory());
    ShortcutService& shortcuts = shortcutService();
    if (enabled) {
        shortcuts.registerWindowActionShortcuts();
        return;
    }
    parts_.logger.debug("Unregistering window management shortcuts...", ShortcutService::serviceName);
    shortcuts.removeAllHandlers();
    shortcuts.registerAppActionShortcuts();
    shortcuts.registerAllSpaceShortcuts();
    shortcuts.registerAllLayoutShortcuts();
    parts_.logger.debug("Window management shortcuts unregistered", ShortcutService::serviceName);
}

void AppDelegate::handleDragToSnapEnabledChanged(const Notification& notification) {
    const bool* enabled = notification.objectAs<bool>();
    if (!enabled) return;
    parts_.logger.info(std::string("Drag-to-snap enabled changed to: ") + boolText(*enabled), serviceName);
    if (SnappingManager* dragToSnap = snappingManager()) dragToSnap->setEnabled(*enabled);
    updateStatusItem();
}

void AppDelegate::handleSnapModifiersChanged(const Notification& notification) {
    const auto flags = unsignedObject(notification);
    if (!flags) return;
    parts_.logger.info("Snap modifiers changed to: " + std::to_string(*flags),
                       serviceName);
    if (SnappingManager* dragToSnap = snappingManager()) dragToSnap->setSnapModifiers(*flags);
}

void AppDelegate::handleAvoidSystemConflictsChanged(const Notification& notification) {
    const bool* avoid = notification.objectAs<bool>();
    if (!avoid) return;
    parts_.logger.info(std::string("Avoid system conflicts changed to: ") + boolText(*avoid), serviceName);
    if (SnappingManager* dragToSnap = snappingManager()) dragToSnap->setAvoidSystemConflicts(*avoid);
}

// --- permission ---

void AppDelegate::checkAndRequestPermissions() {
    isAccessibilityPermissionGranted.set(*permissionManager().isAccessibilityPermissionGranted);
    updateStatusItem();
    // Until onboarding is done it asks on its own page, not with the alert.
    if (!*isAccessibilityPermissionGranted && parts_.defaults.boolValue(hasCompletedOnboardingKey)) {
        requestPermissions();
    }
}

void AppDelegate::requestPermissions() {
    if (!parts_.runPermissionAlert) {
        parts_.logger.warning("requestPermissions: no permission alert is available", serviceName);
        return;
    }
    permissionManager().requestAccessibilityPermission(parts_.runPermissionAlert);
}

// --- status item ---

void AppDelegate::setupStatusBar() {
    statusItem_ = parts_.statusBar.makeStatusItem();
    if (!statusItem_) {
        parts_.logger.error("FATAL: Failed to create status bar item", serviceName);
        return;
    }
    statusItem_->setAppearance(StatusItemAppearance{});
    statusItem_->setToolTip(UpdateStatus::plainTooltip);
    statusItem_->setVisible(true);
    statusItem_->setMenuDelegate(this);
    refreshStatusItemAppearance();
}

StatusItemAppearance AppDelegate::labelOrPlainAppearance() {
    const std::optional<Uuid>& activeId = *workspaceService().activeSpaceId;
    if (!activeId) return {};
    const bool showLabel =
        !parts_.defaults.contains(showSpaceLabelKey) || parts_.defaults.boolValue(showSpaceLabelKey);
    if (!showLabel) return {};
    for (const WorkspaceSpace& space : spaceManager().spaces()) {
        if (space.id == *activeId) return {StatusItemAppearance::Kind::spaceLabel, space.name};
    }
    return {};
}

void AppDelegate::refreshStatusItemAppearance() {
    if (menuIsOpen_ || !statusItem_) return;
    statusItem_->setAppearance(labelOrPlainAppearance());
}

void AppDelegate::updateStatusItem() {
    if (menuIsOpen_ || !statusItem_) return;
    if (!updateGlue_ || !updateGlue_->status->pendingUpdate) {
        refreshStatusItemAppearance();
        return;
    }
    statusItem_->setAppearance(StatusItemAppearance{StatusItemAppearance::Kind::updateBadge, {}});
}

void AppDelegate::menuWillOpen() { menuIsOpen_ = true; }

Menu AppDelegate::menuNeedsUpdate() {
    StatusMenuBuilder builder({
        .defaults = parts_.defaults,
        .registry = shortcutRegistry(),
        .workspaces = workspaceService(),
        .displayChangeReason =
            [this](const Workspace& workspace) -> std::optional<std::string> {
            if (!displayChangeMonitor_) return std::nullopt;
            return workspaceDisplayChangeReason(workspace, *displayChangeMonitor_);
        },
    });
    if (!*isAccessibilityPermissionGranted) return builder.buildPermissionMissingMenu();
    StatusMenuBuilder::UpdateState update;
    if (updateGlue_) update.pendingUpdate = updateGlue_->status->pendingUpdate;
    return builder.buildStatusMenu(update);
}

void AppDelegate::menuDidClose() {
    menuIsOpen_ = false;
    onMain([this] { updateStatusItem(); });
}

void AppDelegate::menuItemChosen(const MenuItem& item) { statusMenuActions().perform(item); }

}  // namespace quorvale
