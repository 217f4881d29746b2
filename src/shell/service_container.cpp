// The service container's getters: what each service is built over, and the shared instances it installs and takes away.
#include "shell/service_container.h"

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
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "settings/general/general_settings.h"
#include "restore/auto_restore_service.h"
#include "restore/restore_engine.h"
#include "shell/follow_on_x_service.h"
#include "shell/layout_shortcut_source.h"
#include "shell/update_glue.h"
#include "shell/url_scheme.h"
#include "shell/website_configuration.h"
#include "shell/window_manager.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "spaces/space_cycle_hud.h"
#include "spaces/space_manager.h"
#include "ui/pipbloom/toast_manager.h"
#include "window/footprint_window.h"
#include "window/snapping_manager.h"
#include "window/window_control.h"
#include "window/window_lookup.h"
#include "workspaces/window_capture_service.h"
#include "workspaces/workspace_cycle_hud.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// What a program without windows builds: nothing, so each is not available.
class NoSecondaryWindows final : public SecondaryWindowFactory {
public:
    // A default BuiltWindow for every request, whatever the arguments, so windowManager() can give
    // WindowManager a factory reference even when the parts hold no factory.
    BuiltWindow build(const WindowRequest&, WindowManager&) override { return {}; }
};

// Whether `instance` is the shared one now; none being installed is no error.
template <class T>
bool isInstalled(const T* instance) {
    // T::shared() reports a missing instance by throwing std::logic_error. It is caught here
    // because the calls come from the container's destructor, where an exception that got out
    // would end the process. Other exception types are not caught.
    try {
        // Compares addresses, not contents: if another instance has been installed since, the
        // answer is false and the destructor leaves that one in place.
        return &T::shared() == instance;
    } catch (const std::logic_error&) {
        return false;
    }
}

}  // namespace

// parts_ is declared before notifications_, so the moved parts are in place when the reference is
// taken from them. Swapping the two members would read parts_ before it is built.
ServiceContainer::ServiceContainer(AppDelegateParts parts)
    : parts_(std::move(parts)), notifications_(parts_.desktop.notifications) {}

// The body runs while every member still exists; the members then go in reverse order of
// declaration. A new service that installs itself as a shared instance needs its removal added
// here.
ServiceContainer::~ServiceContainer() {
    stopAgentBridge();
    // layoutLock_ is set only when the container built the lock itself. With a lock given in the
    // parts it stays null, so the owner's lock is not stopped and not taken away here.
    if (layoutLock_) {
        layoutLock_->stop();
        LayoutLockManager::replaceShared(nullptr);
    }
    // The shared instances must not outlive what they were built over; the
    // next user makes (or, for the monitor, installs) its own.
    if (toastManager_ && isInstalled<pipbloom::ToastManager>(toastManager_.get())) {
        pipbloom::ToastManager::replaceShared(nullptr);
    }
    // The same test as for the toasts: if another monitor has been installed since,
    // replaceShared(nullptr) would take that one away. In that case only this container's own
    // reference is dropped, when the member goes.
    if (displayChangeMonitor_ && isInstalled<DisplayChangeMonitorService>(displayChangeMonitor_.get())) {
        DisplayChangeMonitorService::replaceShared(nullptr);
    }
    // The shortcut service takes its handlers away before the cycling and
    // the registry go.
    shortcutService_.reset();
}

// Does nothing when no bridge was made, and does not make one. The destructor calls it too, so
// after an owner's call the same bridge gets stop() a second time.
void ServiceContainer::stopAgentBridge() {
    if (mcpBridgeService_) mcpBridgeService_->stop();
}

// layoutLock() passes this same object to the lock it builds, so that lock and the callers of this
// getter share one store.
LearnedMinSizeStore& ServiceContainer::learnedSizes() {
    // A Layout Lock the owner gave keeps its own store; this one reads and
    // writes the same key.
    if (!learnedSizes_) learnedSizes_ = std::make_unique<LearnedMinSizeStore>(parts_.defaults, parts_.logger);
    return *learnedSizes_;
}

LayoutLockManager& ServiceContainer::layoutLock() {
    // A given lock is returned before anything is built: it is not installed as the shared one
    // here, and makeLayoutLockWindows is not run for it.
    if (parts_.layoutLock) return *parts_.layoutLock;
    if (!layoutLock_) {
        // Chooses where the button releases come from: the parts' own source first, else one
        // wrapped around mouseEvents, else null. With both given, monitorMouseUps_ stays empty,
        // yet mouseEvents still reaches the lock through its own field below.
        MouseUpSource* mouseUps = parts_.mouseUps;
        if (!mouseUps && parts_.mouseEvents) {
            // Held in a member because the lock receives only a raw pointer. The member is
            // declared before layoutLock_, so it is destroyed after the container has let go of
            // the lock.
            monitorMouseUps_ = std::make_unique<MonitorMouseUpSource>(*parts_.mouseEvents);
            mouseUps = monitorMouseUps_.get();
        }
        layoutLock_ = std::make_shared<LayoutLockManager>(LayoutLockParts{
            .scheduler = parts_.desktop.scheduler,
            .accessibility = parts_.desktop.accessibility,
            .applications = parts_.desktop.applications,
            .screens = parts_.desktop.screens,
            .defaults = parts_.defaults,
            .learnedSizes = learnedSizes(),
            .mouseUps = mouseUps,
            .logger = parts_.logger,
            .mouseEvents = parts_.mouseEvents,
            .windowServer = &parts_.desktop.windowServer,
            .windowBounds = parts_.windowBounds,
            .windowStacking = parts_.windowStacking,
            .maximumFramesPerSecond = parts_.maximumFramesPerSecond,
        });
        // By the time the window hook runs, the lock is both the shared instance and the member,
        // so view code may reach it through LayoutLockManager::shared() or call layoutLock() again
        // without building a second one.
        LayoutLockManager::replaceShared(layoutLock_);
        if (parts_.makeLayoutLockWindows) parts_.makeLayoutLockWindows(*layoutLock_);
    }
    return *layoutLock_;
}

SnappingManager* ServiceContainer::snappingManager() {
    // Without a mouse monitor the branch is skipped on every call: the result stays null, and
    // neither the window control nor Layout Lock gets built on its account. Callers must check the
    // pointer.
    if (!snappingManager_ && parts_.mouseEvents) {
        // Drag-to-snap uses the element, calculation and mover of the window control, so drags and
        // the other ways of snapping go through the same objects. This call also brings Layout
        // Lock into being.
        WindowControl& control = windowControl();
        windowLookup_ = std::make_unique<WindowLookup>(parts_.desktop.accessibility, parts_.desktop.windowServer,
                                                       parts_.desktop.applications, parts_.desktop.screens,
                                                       parts_.logger);
        footprint_ = std::make_unique<FootprintWindow>(parts_.desktop.scheduler);
        // The footprint gets its window before the manager that drives it is built, so the first
        // drag already has something to draw the footprint with.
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
    }
    return snappingManager_.get();
}

WindowControl& ServiceContainer::windowControl() {
    if (!windowControl_) {
        // Collaborators are fetched while the member is still null, here as in the other getters.
        // A getter called at this point must not lead back to windowControl(), or the two would
        // call each other without end; layoutLock() itself calls only learnedSizes().
        LayoutLockManager& lock = layoutLock();
        windowControl_ = std::make_unique<WindowControl>(parts_.desktop, parts_.defaults, lock, parts_.logger);
    }
    return *windowControl_;
}

ShortcutRegistry& ServiceContainer::shortcutRegistry() {
    if (!shortcutRegistry_) {
        shortcutRegistry_ =
            std::make_unique<ShortcutRegistry>(parts_.hotKeys, parts_.defaults, notifications_, parts_.logger);
    }
    return *shortcutRegistry_;
}

ArchivedShortcutManager& ServiceContainer::olderShortcutStore() {
    if (!olderShortcutStore_) {
        olderShortcutStore_ = std::make_unique<ArchivedShortcutManager>(parts_.defaults, notifications_, parts_.logger);
    }
    return *olderShortcutStore_;
}

ShortcutRegistryBridge& ServiceContainer::shortcutBridge() {
    if (!shortcutBridge_) {
        // Fetched into locals rather than inside the make_unique call, whose arguments may be
        // evaluated in any order. This way the registry is built before the older store.
        ShortcutRegistry& registry = shortcutRegistry();
        ArchivedShortcutManager& older = olderShortcutStore();
        shortcutBridge_ = std::make_unique<ShortcutRegistryBridge>(registry, older, notifications_, parts_.logger);
    }
    return *shortcutBridge_;
}

pipbloom::ToastManager& ServiceContainer::toastManager() {
    if (!toastManager_) {
        // Shared ownership is needed twice: replaceShared() takes the pointer, and openWebPage()
        // derives a weak one from it for answers that come late.
        toastManager_ =
            std::make_shared<pipbloom::ToastManager>(parts_.desktop.scheduler, parts_.defaults, parts_.logger);
        pipbloom::ToastManager::replaceShared(toastManager_);
    }
    return *toastManager_;
}

// The result tells whether the address was handed over, not whether a page opened: true can still
// be followed by an error toast once the browser has answered.
bool ServiceContainer::openWebPage(std::string address) {
    // Called for its effect: toastManager_ must be set before the weak pointer below is taken from
    // it. A weak pointer made from an empty member would never lock, and failures would go
    // unshown.
    toastManager();
    // The browser answers later, maybe after the container is gone.
    const auto sayWhere = [toasts = std::weak_ptr<pipbloom::ToastManager>(toastManager_), address] {
        // An empty result means the toast manager is gone, and the notice is dropped.
        if (const auto shown = toasts.lock()) {
            shown->error(WebsiteConfiguration::unopenedPageNotice(address), pageNoticeSeconds);
        }
    };
    // Both ways of failing end in the same notice: a false return shows it at once, and an
    // accepted address whose callback later reports false shows it then. The callback holds copies
    // of the address and the weak pointer, so it refers neither to this call's locals nor to the
    // container.
    const bool handedOver =
        FeatureFlags::website().openURL(address, parts_.urlOpener, parts_.logger, [sayWhere](bool opened) {
            if (!opened) sayWhere();
        });
    if (!handedOver) sayWhere();
    return handedOver;
}

// Does not go through updateGlue(), so asking for a check neither makes the glue nor runs its
// hook. The answer is one log line and one toast.
void ServiceContainer::checkForUpdates() {
    parts_.logger.info("Checking for updates: this build has no updater", serviceName);
    toastManager().info(GeneralSettings::noUpdaterLine, pageNoticeSeconds);
}

SpaceManager& ServiceContainer::spaceManager() {
    if (!spaceManager_) {
        ShortcutRegistry& registry = shortcutRegistry();
        pipbloom::ToastManager& toasts = toastManager();
        SpaceManagerOptions options;
        options.spacesFileURLOverride = parts_.spacesFile;
        // The store is looked up when a space's layouts are to be cleared, not now, so making the
        // space manager does not build the layout store as well.
        options.clearLayoutsOfSpace = [this](const Uuid& id) { customLayoutStore().clearSpace(id); };
        // Read in the background: thousands of spaces take longer to read
        // and rewrite than the hot keys may wait at the start.
        options.background = &parts_.desktop.scheduler;
        spaceManager_ = std::make_unique<SpaceManager>(parts_.defaults, notifications_, registry,
                                                       parts_.desktop.scheduler, toasts, parts_.logger, options);
    }
    return *spaceManager_;
}

WorkspaceService& ServiceContainer::workspaceService() {
    // The service and its restore engine are made in this one branch. Splitting them would break
    // restoreEngine(), which dereferences restoreEngine_ right after calling this getter.
    if (!workspaceService_) {
        WindowSnappingService& snapping = windowControl().snapping;
        ShortcutRegistry& registry = shortcutRegistry();
        WorkspaceServiceOptions options;
        options.backupFile = parts_.workspacesBackupFile;
        options.ownBundleID = parts_.ownBundleID;
        // The program's own list: the registry's per-workspace entries are
        // its shortcuts.
        options.registerShortcutsAtLoad = true;
        options.background = &parts_.desktop.scheduler;
        // Stored in the member before the engine is built, since the engine takes a reference to
        // it. The getters called further down do not lead back to this one.
        workspaceService_ = std::make_unique<WorkspaceService>(&snapping, parts_.defaults, notifications_, registry,
                                                               parts_.logger, options);
        // The service never exists without the engine that carries out the
        // restores asked of it; the engine installs itself as its handler.
        WindowLayoutManager& layout = windowLayoutManager();
        pipbloom::ToastManager& toasts = toastManager();
        restoreEngine_ = std::make_unique<RestoreEngine>(*workspaceService_, parts_.desktop, parts_.inputIdle, layout,
                                                         toasts, layoutLock(), parts_.logger);
        // Made here, on the main thread: the driver records from its worker.
        FollowOnXService& follow = followOnX();
        restoreEngine_->driver.setActionRecorder([&follow] { follow.recordAction(); });
        // The monitor and this service may be made in either order. If the monitor is already
        // there, the engine receives it here; if not, displayChangeMonitor() hands it over once
        // made. For example, autoRestoreService() on a fresh container makes the monitor first and
        // so ends up in this branch.
        if (displayChangeMonitor_) {
            restoreEngine_->steps.useDisplayServices(displayChangeMonitor_.get(), displayStability_.get());
        }
        // All three pointers are dereferenced below, so a single missing one, say documentOpener,
        // skips the whole block: deeplinkFiring_ stays null and the engine gets no dispatcher.
        if (parts_.processTable && parts_.documentOpener && parts_.spawner) {
            // HOME may be absent from the environment; the end iterator is then checked for below
            // and an empty folder is passed on.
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
                .failureNotice = [&toasts](std::string message,
                                           double duration) { toasts.error(std::move(message), duration); },
                .logger = parts_.logger,
                .homeFolder = home == parts_.environment.end() ? std::string() : home->second,
            });
            restoreEngine_->entry->setDeeplinkDispatcher(deeplinkFiring_);
        }
    }
    return *workspaceService_;
}

RestoreEngine& ServiceContainer::restoreEngine() {
    // Called for its effect: restoreEngine_ has no construction of its own and is filled in
    // together with the workspace service.
    workspaceService();
    return *restoreEngine_;
}

ShortcutCycling& ServiceContainer::shortcutCycling() {
    if (!shortcutCycling_) {
        WorkspaceService& workspaces = workspaceService();
        SpaceManager& spaces = spaceManager();
        // The two HUD managers are shared instances rather than members, so the destructor does
        // not withdraw them as it does the toasts and the monitor.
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
    }
    return *shortcutCycling_;
}

ShortcutService& ServiceContainer::shortcutService() {
    if (!shortcutService_) {
        // This getter draws in much of the program: window control with Layout Lock, workspaces
        // with the restore engine, spaces, the registry, the older store, cycling and the custom
        // layouts. The window manager and the layout service are not needed yet; the first action
        // that uses them makes them.
        WindowSnappingService& snapping = windowControl().snapping;
        WorkspaceService& workspaces = workspaceService();
        SpaceManager& spaces = spaceManager();
        ShortcutRegistry& registry = shortcutRegistry();
        ShortcutRegistryBridge& bridge = shortcutBridge();
        ShortcutCycling& cycling = shortcutCycling();
        // Kept in a member declared before shortcutService_, so the source is still there while
        // the shortcut service goes.
        customLayouts_ = std::make_unique<LayoutShortcutSource>(customLayoutStore());
        // Apart from quit, which is copied from the parts, the actions capture the container and
        // call its getters when a shortcut fires. They are therefore valid only while the
        // container lives.
        ShortcutActions actions;
        actions.quit = parts_.quit;
        actions.saveCurrentWorkspace = [this] { saveCurrentWorkspace(); };
        actions.newLayout = [this] { windowManager().showAddLayoutPopup(); };
        actions.addSpace = [this] { windowManager().showAddSpacePopup(); };
        actions.toggleCommandPalette = [this] { windowManager().showCommandPalette(); };
        actions.applyLayout = [this](BuiltInLayout layout) {
            layoutService().applyTemplate(LayoutShortcutSource::templateFor(layout));
        };
        actions.applyCustomLayout = [this](LayoutShortcutItem item) {
            // Looked up by id on each use, because the item may be older than the store's present
            // list. A layout edited since is applied as it is now; one deleted since matches
            // nothing and falls through to the log line.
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
    }
    return *shortcutService_;
}

CustomLayoutStore& ServiceContainer::customLayoutStore() {
    if (!customLayoutStore_) {
        // The store exists before its layouts have been read, so code that needs the full list
        // waits with whenLoaded(), as the agent bridge does.
        ShortcutRegistry& registry = shortcutRegistry();
        // Read and written in the background: thousands of layouts take
        // longer to decode or encode than the main thread may be held, and
        // the hot keys go live before they are read.
        customLayoutStore_ = std::make_unique<CustomLayoutStore>(parts_.defaults, registry, parts_.logger,
                                                                 AppPaths().homeConfigFolder(),
                                                                 &parts_.desktop.scheduler);
    }
    return *customLayoutStore_;
}

FollowOnXService& ServiceContainer::followOnX() {
    if (!followOnX_) {
        // The page's open callback ignores the result of openWebPage(), which has by then arranged
        // the toast for a page that does not open.
        const WebsiteConfiguration& website = FeatureFlags::website();
        FollowOnXService::FollowPage page{.address = website.followURL,
                                          .open = [this](const std::string& address) { openWebPage(address); }};
        followOnX_ = std::make_unique<FollowOnXService>(parts_.defaults, notifications_, parts_.desktop.scheduler,
                                                        std::move(page));
    }
    return *followOnX_;
}

LayoutService& ServiceContainer::layoutService() {
    if (!layoutService_) {
        LayoutLockManager& lock = layoutLock();
        // Made here, on the main thread: layouts record from their tasks.
        FollowOnXService& follow = followOnX();
        layoutService_ = std::make_unique<LayoutService>(parts_.desktop, parts_.defaults, lock, parts_.logger,
                                                         LayoutService::Options{.ownBundleID = parts_.ownBundleID,
                                                                                .onApplied = [&follow] {
                                                                                    follow.recordAction();
                                                                                }});
    }
    return *layoutService_;
}

PermissionManager& ServiceContainer::permissionManager() {
    if (!permissionManager_) {
        permissionManager_ = std::make_unique<PermissionManager>(parts_.desktop.scheduler, parts_.desktop.accessibility,
                                                                 parts_.defaults, notifications_, parts_.logger);
    }
    return *permissionManager_;
}

UpdateGlue& ServiceContainer::updateGlue() {
    if (!updateGlue_) {
        // No updater is built in, so there is no updater window to bring
        // forward either.
        updateGlue_ = std::make_unique<UpdateGlue>(parts_.desktop.scheduler, nullptr, nullptr);
        // Runs after the member is set, so the hook may call updateGlue() without making a second
        // one. It runs only at this moment: a hook registered after the glue was made is stored
        // but not called.
        if (updateGlueMade_) updateGlueMade_(*updateGlue_);
    }
    return *updateGlue_;
}

UrlScheme& ServiceContainer::urlScheme() {
    if (!urlScheme_) {
        // The services that addresses act on are made now, in a fixed order; the window manager is
        // made only when an address asks for a window, the palette or a save.
        WindowSnappingService& snapping = windowControl().snapping;
        WorkspaceService& workspaces = workspaceService();
        SpaceManager& spaces = spaceManager();
        urlScheme_ = std::make_unique<UrlScheme>(UrlSchemeParts{
            .snapping = snapping,
            .workspaces = workspaces,
            .spaces = spaces,
            .restoreWorkspace = [this](Workspace workspace,
                                       bool automatic) { workspaceService().restoreWorkspace(std::move(workspace), automatic); },
            .saveCurrentWorkspace = [this] { saveCurrentWorkspace(); },
            .showCommandPalette = [this] { windowManager().showCommandPalette(); },
            .showSettings = [this] { windowManager().showSettings(); },
            .logger = parts_.logger,
        });
    }
    return *urlScheme_;
}

MCPBridgeService& ServiceContainer::mcpBridgeService() {
    if (!mcpBridgeService_) {
        // Braced initializers are evaluated in the order written, unlike call arguments, so the
        // getters below run from window control to the layout manager. The custom layout store is
        // not among them: the callbacks make it on demand.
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
                    // Case is ignored and the first match in the store's order wins. Asking for
                    // "two columns" applies a layout stored as "Two Columns" and returns that
                    // stored spelling. When nothing matches, nothing is applied and the caller
                    // gets nullopt.
                    if (!text::equalsIgnoringCase(layout.name, name)) continue;
                    layoutService().applyCustomTemplate(layout);
                    return layout.name;
                }
                return std::nullopt;
            },
            .whenSettled =
                [this](std::function<void()> settled) {
                    // Waits one step after another: spaces, custom layouts, workspaces, and last
                    // the shortcuts' refresh, so settled runs after all four. The lambdas are
                    // mutable because each moves settled on to the next; a const capture would be
                    // copied instead. Having moved it, a step can pass it on only once.
                    spaceManager().whenLoaded([this, settled = std::move(settled)]() mutable {
                        customLayoutStore().whenLoaded([this, settled = std::move(settled)]() mutable {
                            workspaceService().whenLoaded([this, settled = std::move(settled)]() mutable {
                                shortcutService().whenRefreshed(std::move(settled));
                            });
                        });
                    });
                },
        };
        mcpBridgeService_ = std::make_unique<MCPBridgeService>(std::move(bridgeParts));
    }
    return *mcpBridgeService_;
}

WindowManager& ServiceContainer::windowManager() {
    if (!windowManager_) {
        SecondaryWindowFactory* factory = parts_.windowFactory;
        if (!factory) {
            // The manager gets the factory by reference, so the factory must outlive it:
            // noWindows_ is declared before windowManager_ and is destroyed after it.
            noWindows_ = std::make_unique<NoSecondaryWindows>();
            factory = noWindows_.get();
        }
        // Made now: the capture below runs on a task of its own.
        windowLayoutManager();
        // Palette requests from shortcuts and from addresses both come through this manager, which
        // passes them to the toggle hook of the parts; that hook may be empty.
        windowManager_ = std::make_unique<WindowManager>(WindowManagerParts{
            .factory = *factory,
            .screens = parts_.desktop.screens,
            .scheduler = parts_.desktop.scheduler,
            .shortcuts = shortcutRegistry(),
            .followOnX = followOnX(),
            .logger = parts_.logger,
            .showCommandPalette = parts_.toggleCommandPalette,
            .captureWindows = [this] { return captureCurrentWindows(); },
        });
    }
    return *windowManager_;
}

// As the window manager's capture hook this can run away from the main thread. It relies on
// windowLayoutManager_ being set by then, so that the getter below only reads the member instead
// of building one.
std::vector<WindowInfo> ServiceContainer::captureCurrentWindows() {
    // The capture keeps nothing between calls: one for this request.
    const WindowCaptureService capture(parts_.desktop.windowServer, parts_.desktop.accessibility,
                                       parts_.desktop.applications, parts_.desktop.screens, parts_.defaults,
                                       windowLayoutManager(), parts_.logger);
    return capture.captureCurrentWindows();
}

// Makes the window manager if need be. The captureWindows hook given to it there leads back to
// captureCurrentWindows().
void ServiceContainer::saveCurrentWorkspace() { windowManager().saveCurrentWorkspace(); }

WindowLayoutManager& ServiceContainer::windowLayoutManager() {
    if (!windowLayoutManager_) {
        // A shared pointer, because the display change monitor's deleter holds a copy and may keep
        // this object alive longer than the container does.
        windowLayoutManager_ =
            std::make_shared<WindowLayoutManager>(parts_.desktop.screens, parts_.logger, &parts_.desktop.scheduler);
    }
    return *windowLayoutManager_;
}

DisplayChangeMonitorService& ServiceContainer::displayChangeMonitor() {
    if (!displayChangeMonitor_) {
        // Called for its effect: the member must be set before it is copied into the local below.
        windowLayoutManager();
        auto layout = windowLayoutManager_;
        auto stability = std::make_shared<DisplayArrangementStabilityService>(parts_.desktop.scheduler, parts_.logger);
        displayStability_ = stability;
        // A replaced shared instance is kept alive for the rest of the
        // process, so the monitor keeps alive what it reads.
        auto* monitor =
            new DisplayChangeMonitorService(*layout, *stability, notifications_, parts_.desktop.scheduler, parts_.logger);
        // The monitor is built over plain references, so its deleter owns a copy of both shared
        // pointers. They are released only after delete has returned, however long the last holder
        // of the monitor keeps it and whatever the container has destroyed by then.
        displayChangeMonitor_ = std::shared_ptr<DisplayChangeMonitorService>(
            monitor, [layout, stability](DisplayChangeMonitorService* held) { delete held; });
        DisplayChangeMonitorService::replaceShared(displayChangeMonitor_);
        // A restore compares the saved arrangement through the same monitor.
        if (restoreEngine_) restoreEngine_->steps.useDisplayServices(monitor, stability.get());
    }
    return *displayChangeMonitor_;
}

AutoRestoreOnWakeService& ServiceContainer::autoRestoreService() {
    if (!autoRestoreService_) {
        DisplayChangeMonitorService& monitor = displayChangeMonitor();
        // The result is not passed on below. The call makes sure that the workspace service and
        // its restore engine exist before this service can ask for a restore, and that the engine
        // knows the monitor made just above.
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
    }
    return *autoRestoreService_;
}

}  // namespace quorvale
