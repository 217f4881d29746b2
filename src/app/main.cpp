// The program's entry: the display and the one copy per display settled, the hot keys live and answered before Qt starts, then the views and the rest wired up.
#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/own_window_hot_keys.h"
#include "app/program_views.h"
#include "app/qt_input_order.h"
#include "app/single_instance.h"
#include "app/url_handover.h"
#include "app/views_on_first_use.h"
#include "bindings/shortcut_owners.h"
#include "bindings/shortcut_service.h"
#include "customlayouts/custom_layout_store.h"
#include "customlayouts/layout_service.h"
#include "displays/display_change_monitor_service.h"
#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "logging/tallywick/tallywick.h"
#include "palette/views/command_palette_host.h"
#include "platform/clock_jumps.h"
#include "platform/notification_center.h"
#include "platform/paths.h"
#include "platform/process_spawner.h"
#include "platform/process_table.h"
#include "platform/qt/qt_login_manager_sleep.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/sleep_wake.h"
#include "platform/user_defaults.h"
#include "platform/x11/desktop_document_opener.h"
#include "platform/x11/window_manager_keys.h"
#include "platform/x11/x11_window_bounds.h"
#include "platform/x11/desktop_entry_follower.h"
#include "platform/x11/x11_window_stacking.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_hot_keys.h"
#include "platform/x11/x11_input_idle.h"
#include "platform/x11/x11_instance_selection.h"
#include "platform/x11/x11_modifier_monitor.h"
#include "platform/x11/x11_mouse_events.h"
#include "platform/xdg_url_opener.h"
#include "settings/about_text.h"
#include "settings/settings_services.h"
#include "shell/app_delegate.h"
#include "shell/layout_shortcut_source.h"
#include "shell/login_item_manager.h"
#include "shell/window_manager.h"
#include "shell/tray_absence_notice.h"
#include "shell/url_scheme.h"
#include "shell/website_configuration.h"
#include "shell/views/escape_key_monitor.h"
#include "shell/views/permission_alert.h"
#include "shell/views/qt_status_item.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/unavailable_shortcuts.h"
#include "spaces/space_manager.h"
#include "ui/cycle_hud.h"
#include "window/snapping_manager.h"
#include "window/window_control.h"
#include "workspaces/workspace_service.h"

extern char** environ;

namespace {

using namespace quorvale;

// The id of the desktop entry that setup installs, which is how the
// desktop names this program.
constexpr const char* kOwnApplicationId = "quorvale";
// What a copy started again without addresses asks of the running one.
constexpr const char* kSettingsAddress = "quorvale://settings";

int signalPipe[2] = {-1, -1};

// Ends the event loop at once. QApplication::quit() would first ask every
// window to close and give up the quit when one does not: a secondary
// window hides itself rather than close (it is kept for its next showing),
// so a quit could stop there and leave the rest open. Nothing waits to be
// saved at quit: every store writes when it changes.
void quitProgram() { QCoreApplication::exit(0); }

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop from inside it, so that everything
// shuts down on the main thread as after a normal quit. They are caught from
// the moment the hot keys are live, before Qt's application exists: a signal
// that comes meanwhile waits in the pair until the loop runs, instead of
// killing a program that already acts on its keys.
void catchTerminationSignals() {
    if (signalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void quitOnTerminationSignals(QApplication& app) {
    catchTerminationSignals();
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
        quitProgram();
    });
}

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

// A later copy, once it has reached the running one: hands its addresses
// (`urls`) over, or with none asks for the settings window. Prints what
// the user should know and returns the exit status.
int handOverToRunningCopy(const SingleInstance& instance, const std::string& displayKey,
                          const std::vector<std::string>& urls) {
    // Started again with nothing to hand over, as the desktop's menu starts
    // it: what the user is after is the running copy's window.
    const std::vector<std::string> handed = urls.empty() ? std::vector<std::string>{kSettingsAddress} : urls;
    if (urls.empty()) {
        std::fprintf(stderr, "quorvale: Quorvale is already running (display %s); it shows its settings\n",
                     displayKey.c_str());
    }
    std::vector<RefusedUrl> refused;
    if (const auto problem = handOverUrls(instance.connectionToRunningCopy(),
                                          [&instance] { return instance.connectAgain(); }, handed, {}, &refused)) {
        std::fprintf(stderr, "quorvale: %s\n", problem->c_str());
        return 1;
    }
    // The running copy has no terminal of the user's to say it on.
    for (const RefusedUrl& refusal : refused) {
        std::fprintf(stderr, "quorvale: %s: %s\n", shownAddress(handed[refusal.index]).c_str(),
                     refusal.reason.c_str());
    }
    return refused.empty() ? 0 : 1;
}

// Without a usable display Qt's platform plugin would abort the process, so
// the display is opened before Qt. The one copy per display is settled
// first by the folder: a later copy that shares it hands its addresses
// (`urls`) to the running one and ends without opening the display, which it
// has no use for; its atoms and extensions cost round trips that the user
// waited on for the window asked for. A copy started with another runtime
// folder, or none (after su or sudo, over ssh, from cron), holds a folder's
// lock of its own all the same: the display settles it, before anything is
// done on it, and such a copy hands over as if it had shared the folder.
// Prints why it cannot go on and returns the exit status, or nothing.
std::optional<int> prepare(std::unique_ptr<X11Desktop>& x11, std::optional<SingleInstance>& instance,
                           const std::vector<std::string>& urls) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "quorvale: DISPLAY is not set; it needs an X11 session\n");
        return 1;
    }
    const std::string key = SingleInstance::displayKey(display);
    try {
        // A copy started at the same moment may hold the lock without
        // listening yet; it is worth a short wait to reach it.
        instance.emplace(SingleInstance::claim(SingleInstance::folder(), key, std::chrono::seconds(2)));
    } catch (const SingleInstanceError& error) {
        std::fprintf(stderr, "quorvale: %s\n", error.what());
        return 1;
    }
    if (!instance->isRunningCopy()) return handOverToRunningCopy(*instance, key, urls);
    // The start names the active application before the keys go live, and
    // a snap names it again: the entries that name it are read meanwhile,
    // from before the display's round trips on.
    auto entriesAhead = std::make_unique<DesktopEntryIndexAhead>();
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) {
        std::fprintf(stderr, "quorvale: cannot open the X display \"%s\"; it needs an X11 session\n", display);
        return 1;
    }
    const X11InstanceClaim claim = claimInstanceSelection(*connection, instance->socketPath().string());
    if (claim.outcome == X11InstanceClaim::Outcome::failed) {
        std::fprintf(stderr, "quorvale: cannot tell whether Quorvale runs on display %s: %s\n", key.c_str(),
                     claim.problem.c_str());
        return 1;
    }
    if (claim.outcome == X11InstanceClaim::Outcome::heldByAnother) {
        // This copy's folder leads to no running copy: it is let go of first,
        // so that a copy started in it meanwhile finds the lock free and the
        // running copy through the display too, rather than a socket no one
        // will serve.
        instance.reset();
        const std::string unreachable = "quorvale: cannot reach the copy of Quorvale that runs on display " + key;
        if (!claim.runningSocket) {
            std::fprintf(stderr, "%s: the client that holds its selection %s names no socket\n", unreachable.c_str(),
                         instanceSelectionName(::geteuid()).c_str());
            return 1;
        }
        try {
            instance.emplace(SingleInstance::reach(*claim.runningSocket));
        } catch (const SingleInstanceError& error) {
            std::fprintf(stderr, "%s: %s\n", unreachable.c_str(), error.what());
            return 1;
        }
        return handOverToRunningCopy(*instance, key, urls);
    }
    x11 = std::make_unique<X11Desktop>(std::move(connection), NotificationCenter::defaultCenter());
    x11->readInstalledApplicationsAhead(std::move(entriesAhead));
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Help, the version and a mistyped option are answered before anything
    // starts; every other argument is an address of the "quorvale" scheme,
    // as the desktop's URL handling passes it.
    const CommandLine commandLine = readCommandLine(std::vector<std::string>(argv + 1, argv + argc), QUORVALE_VERSION);
    if (const auto& answer = commandLine.answer) {
        std::fputs(answer->standardOutput.c_str(), stdout);
        std::fputs(answer->standardError.c_str(), stderr);
        return answer->exitStatus;
    }
    const std::vector<std::string>& urls = commandLine.addresses;
    std::unique_ptr<X11Desktop> x11;
    std::optional<SingleInstance> instance;
    if (const auto status = prepare(x11, instance, urls)) return *status;

    // Under Mutter its own keys come from gsettings, one process per schema:
    // they are read on a thread while the services are built, and are in
    // place before the first key is registered. Any other window manager
    // needs no thread: the start would only wait for one to be scheduled,
    // which on a busy machine took longer than everything else before the
    // grab.
    const std::optional<std::string> windowManager = windowManagerName(x11->connection());
    std::future<std::vector<WindowManagerKey>> windowManagerKeysRead;
    if (keepsKeysOutsideCoreGrabs(windowManager)) {
        windowManagerKeysRead = std::async(std::launch::async, [windowManager] {
            return windowManagerKeys(windowManager, [](const std::vector<std::string>& query) {
                return PosixProcessSpawner::readOutput(query, std::chrono::seconds(2));
            });
        });
    }

    // Qt's application comes once the hot keys are live and a key pressed
    // meanwhile has been acted on: the keys, the services behind them and
    // the X connection need none (see the scheduler's own main queue
    // below). Whatever needs it before then (the views) starts it at once.
    std::optional<InputOrderedApplication> app;
    // Start at login is an autostart entry that runs this very executable; the settings
    // window, which the delegate's window manager keeps, works on it.
    std::optional<LoginItemManager> loginItems;
    // Qt's views belong to this thread; an early window key is acted on by
    // a stand-in while Qt starts (below), and nothing it does needs a view.
    const std::thread::id mainThread = std::this_thread::get_id();
    bool qtStarted = false;
    const auto startQt = [&app, &argc, argv, &loginItems, &qtStarted, mainThread] {
        if (std::this_thread::get_id() != mainThread) {
            std::fputs("quorvale: Qt was asked for off the main thread\n", stderr);
            std::abort();
        }
        if (qtStarted) return;
        qtStarted = true;
        if (!app) app.emplace(argc, argv);
        QApplication::setApplicationName("Quorvale");
        QApplication::setQuitOnLastWindowClosed(false);
        quitOnTerminationSignals(*app);
        loginItems.emplace(LoginItemManager::entryPath(AppPaths()),
                           QCoreApplication::applicationFilePath().toStdString(), LoggingService::shared());
    };

    // Until Qt's application exists the main queue is the scheduler's own,
    // run by the start below.
    qt::QtScheduler scheduler(qt::QtScheduler::MainQueue::ownUntilEventLoop);
    NotificationCenter& notifications = NotificationCenter::defaultCenter();
    // The one store of the program's settings; every service is handed it.
    UserDefaults& defaults = UserDefaults::standard();
    // One write per turn of the event loop, however many keys a change
    // touches; the start-up's many first values are one write too.
    defaults.coalesceWritesOn(&scheduler);
    LoggingService::installShared(defaults, notifications);
    LoggingService& logger = LoggingService::shared();

    // The log is off unless turned on, so standard error is a user's one
    // sign that nothing they change will be kept.
    defaults.setWriteFailureHandler([&logger](const std::filesystem::path& file, const std::string& reason) {
        const std::string notice = UserDefaults::writeFailureNotice(file, reason);
        logger.error([&] { return notice; }, "AppDelegate");
        std::fprintf(stderr, "quorvale: %s\n", notice.c_str());
    });
    // A settings file set aside at load, and large values read at their
    // first use, some on a background task.
    defaults.setLoadProblemHandler([&logger](const std::string& problem) {
        logger.error([&] { return "Settings: " + problem; }, "AppDelegate");
        std::fprintf(stderr, "quorvale: settings: %s\n", problem.c_str());
    });

    // Until the event loop runs, the start reads the X events itself; a
    // background task that read them asks for a pass through the main queue.
    x11->setWakeUp([&scheduler, &x11] { scheduler.post([&x11] { x11->processPendingEvents(); }); });

    Desktop desktop = x11->desktop(scheduler);
    X11WindowBounds windowBounds(x11->connection(), x11->screens(), x11->windowServer(), scheduler);
    X11WindowStacking windowStacking(x11->connection(), scheduler);
    X11HotKeys hotKeys(x11->connection());
    // Before any is registered: the start-up line, the menu and the palette
    // then treat the window manager's own keys as held by another program.
    if (windowManagerKeysRead.valid()) hotKeys.setWindowManagerKeys(windowManagerKeysRead.get());
    // Control's release ends a cycle whoever has the keyboard, so it is
    // read from the server's key state rather than from our own windows.
    X11ModifierMonitor modifierMonitor(x11->connection(), scheduler);
    X11InputIdleTimes inputIdle(x11->connection());
    // Drag-to-snap follows the left button whichever window has the pointer.
    X11MouseEvents mouseEvents(x11->connection(), desktop.screens, scheduler);
    PosixProcessSpawner spawner;
    // A mail address goes to xdg-open only where a mail program takes it;
    // why none does is logged, from the check's own thread.
    XdgUrlOpener urlOpener(scheduler, spawner,
                           [&logger, check = desktopMailProgramCheck(DesktopEntryIndex::standardDirectories())] {
                               std::optional<std::string> problem = check();
                               if (problem) logger.warning("No mail program takes mail addresses: " + *problem,
                                                           "XdgUrlOpener");
                               return problem;
                           });
    DesktopDocumentOpener documentOpener(desktop.applications, spawner, scheduler);
    ProcProcessTable processTable;

    // The views come after the hot keys, one step per turn of the main queue
    // once the keys are live (see the end of the start). Until then the
    // delegate reaches them through stand-ins; one that is used early (a
    // palette or cycle key pressed during the start) builds them at once.
    std::optional<ProgramViews> views;
    std::optional<QtStatusBar> qtStatusBar;
    std::optional<CycleHUDPanelFactory> workspaceCyclePanels, spaceCyclePanels;
    std::vector<std::function<void()>> viewSteps;
    std::size_t viewStepsRun = 0;
    bool viewsReady = false;
    const auto buildViews = [&viewSteps, &viewStepsRun, &startQt] {
        startQt();
        while (viewStepsRun < viewSteps.size()) viewSteps[viewStepsRun++]();
    };
    const auto programViews = [&views, &buildViews]() -> ProgramViews& {
        buildViews();
        return *views;
    };
    // Windows made over a service that came before the views wait for them.
    std::vector<std::function<void(ProgramViews&)>> awaitingViews;
    const auto withViews = [&views, &viewsReady, &awaitingViews](std::function<void(ProgramViews&)> use) {
        if (viewsReady) {
            use(*views);
        } else {
            awaitingViews.push_back(std::move(use));
        }
    };
    StatusBarOnFirstUse statusBar([&qtStatusBar, &buildViews]() -> StatusBar& {
        buildViews();
        return *qtStatusBar;
    });
    WindowFactoryOnFirstUse windowFactory(
        [&programViews]() -> SecondaryWindowFactory& { return programViews().windowFactory(); });
    // Set once the palette's window is made.
    std::function<void()> togglePalette;

    AppDelegate delegate(AppDelegateParts{
        .desktop = desktop,
        .defaults = defaults,
        .logger = logger,
        .logModule = tallywick::Tallywick::shared(),
        .hotKeys = hotKeys,
        .modifierMonitor = modifierMonitor,
        .inputIdle = inputIdle,
        .urlOpener = urlOpener,
        .statusBar = statusBar,
        .environment = processEnvironment(),
        .ownBundleID = std::string(kOwnApplicationId),
        .layoutLock = nullptr,
        .workspacesBackupFile = std::nullopt,
        .spacesFile = std::nullopt,
        .agentSocketFile = std::nullopt,
        // The log is off unless turned on: standard error is where a user
        // learns that clients of the bridge will find nobody.
        .agentBridgeOff = [](const std::string& line) { std::fprintf(stderr, "quorvale: %s\n", line.c_str()); },
        .makeWorkspaceCyclePanel = [&workspaceCyclePanels, &buildViews](Size size) {
            buildViews();
            return (*workspaceCyclePanels)(size);
        },
        .makeSpaceCyclePanel = [&spaceCyclePanels, &buildViews](Size size) {
            buildViews();
            return (*spaceCyclePanels)(size);
        },
        .accentHex = [&programViews] { return programViews().themes().accentHex(); },
        .systemAccent = [&programViews]() -> std::optional<Color> {
            return programViews().appearance().accentColor();
        },
        .runPermissionAlert = runPermissionAlert,
        .quit = quitProgram,
        .toggleCommandPalette = [&togglePalette, &buildViews] {
            buildViews();
            if (togglePalette) togglePalette();
        },
        .windowFactory = &windowFactory,
        .makeToastWindow = [&withViews](pipbloom::ToastManager& toasts) {
            withViews([&toasts](ProgramViews& made) { made.makeToastWindow(toasts); });
        },
        .processTable = &processTable,
        .documentOpener = &documentOpener,
        .spawner = &spawner,
        .mouseEvents = &mouseEvents,
        .makeFootprintWindow = [&withViews](FootprintWindow& footprint) {
            withViews([&footprint](ProgramViews& made) { made.makeFootprintWindow(footprint); });
        },
        .makeLayoutLockWindows = [&withViews, &desktop](LayoutLockManager& manager) {
            withViews([&manager, &desktop](ProgramViews& made) {
                made.makeLayoutLockWindows(manager, desktop.accessibility);
            });
        },
        .maximumFramesPerSecond = [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? screen->refreshRate() : 0.0;
        },
        .windowBounds = &windowBounds,
        .windowStacking = &windowStacking,
    });
    std::optional<CommandPaletteHost> paletteHost;
    // The look first: the tray icon's badge and menu take the styler's
    // colours when the launch makes it, before the toast window exists.
    viewSteps.push_back([&] {
        views.emplace(ProgramViewsParts{
            .x11 = *x11,
            .screens = desktop.screens,
            .applications = desktop.applications,
            .defaults = defaults,
            .notifications = notifications,
            .scheduler = scheduler,
            .logger = logger,
        });
        qtStatusBar.emplace(views->styler(), scheduler);
        workspaceCyclePanels = views->workspaceCyclePanels();
        spaceCyclePanels = views->spaceCyclePanels();
    });
    // The palette's window, made once the services it lists exist.
    viewSteps.push_back([&] {
        paletteHost.emplace(CommandPaletteHostParts{
            .services =
                [&delegate, &desktop, &notifications, &scheduler, &logger] {
                    return CommandPaletteServices{delegate.spaceManager(),       delegate.workspaceService(),
                                                  delegate.customLayoutStore(),  delegate.shortcutRegistry(),
                                                  desktop.applications,          notifications,
                                                  scheduler,                     logger,
                                                  &delegate.windowControl().snapping, &delegate.layoutService()};
                },
            .styler = views->styler(),
            .colors = views->themeColors(),
            .logger = logger,
            .showSettings = [&delegate] { delegate.services().windowManager().showSettings(); },
            .openEditor =
                [&delegate](PaletteExternalAction request) { delegate.services().windowManager().openFromPalette(request); },
            .checkForUpdates = [&delegate] { delegate.services().checkForUpdates(); },
            .quit = quitProgram,
            .attention = &views->attention(),
        });
        togglePalette = [&paletteHost] { paletteHost->showCommandPalette(); };
    });
    // The secondary windows' entries, and the windows that waited for the views.
    viewSteps.push_back([&] {
        views->addAboutWindow(aboutVersionLine(QUORVALE_VERSION, std::nullopt), [&delegate](std::string path) {
            delegate.services().openWebPage(FeatureFlags::website().baseURL + path);
        });
        views->addSettingsWindow(
            [&] {
                return SettingsServices{
                    .defaults = defaults,
                    .notifications = notifications,
                    .scheduler = scheduler,
                    .logger = logger,
                    .logModule = tallywick::Tallywick::shared(),
                    .shortcuts = delegate.shortcutRegistry(),
                    .shortcutBridge = delegate.shortcutBridge(),
                    .refreshShortcuts = [&delegate] { delegate.shortcutService().refreshShortcuts(); },
                    .runShortcutMigrations = [&delegate] { delegate.shortcutService().runShortcutMigrations(); },
                    .snapping = delegate.windowControl().snapping,
                    .previousFrontmostApp = [&delegate] { return delegate.previousFrontmostApp.get(); },
                    .toasts = delegate.toastManager(),
                    .workspaces = delegate.workspaceService(),
                    .spaces = delegate.spaceManager(),
                    .layouts = delegate.customLayoutStore(),
                    .layoutLock = delegate.layoutLock(),
                    .learnedSizes = delegate.learnedSizes(),
                    .themes = views->themes(),
                    .loginItems = *loginItems,
                    .screens = desktop.screens,
                    .applications = desktop.applications,
                    .urlOpener = urlOpener,
                    .refreshStatusItemAppearance = [&delegate] { delegate.statusMenu().refreshStatusItemAppearance(); },
                    .ownBundleID = std::string(kOwnApplicationId),
                    .version = std::string(QUORVALE_VERSION),
                    .build = std::nullopt,
                };
            },
            {{"general", views->generalSettingsPage(FeatureFlags::website().supportEmail)},
             {"hotkeys", views->snapsSettingsPage()},
             {"layouts", views->layoutsSettingsPage({
                             .addLayout = [&delegate] { delegate.services().windowManager().showAddLayoutPopup(); },
                             .editLayout = [&delegate](const CustomLayoutTemplate& layout) {
                                 delegate.services().windowManager().showEditLayoutPopup(layout);
                             },
                             .applyLayout = [&delegate](const CustomLayoutTemplate& layout) {
                                 delegate.layoutService().applyCustomTemplate(layout);
                             },
                             // Through the lists a slice per turn: thousands of layouts take
                             // longer to bind than the main thread may be held.
                             .setupAllShortcuts = [&delegate] { delegate.shortcutService().refreshShortcuts(); },
                         })},
             // One import window for the program, made here and shared by the Themes page.
             {"themes", views->themesSettingsPage(views->importThemeWindowHook(defaults))},
             {"spaces", views->spacesSettingsPage({
                            .addSpace = [&delegate] { delegate.services().windowManager().showAddSpacePopup(); },
                            .editSpace = [&delegate](const WorkspaceSpace& space) {
                                delegate.services().windowManager().showEditSpacePopup(space);
                            },
                        })},
             {"workspaces", views->workspacesSettingsPage({
                                .beginAddWorkspace = [&delegate] { delegate.services().saveCurrentWorkspace(); },
                                .editWorkspace = [&delegate](const Workspace& workspace) {
                                    delegate.services().windowManager().showEditWorkspacePopup(workspace);
                                },
                                .displayMonitor = [&delegate]() -> DisplayChangeMonitorService& {
                                    return delegate.displayChangeMonitor();
                                },
                                .layoutManager = [&delegate]() -> WindowLayoutManager& {
                                    return delegate.windowLayoutManager();
                                },
                            })}});
        // Who else uses a combination a form records: every form asks the same.
        const auto findShortcutConflict = [&delegate] {
            return shortcutConflictLookup(delegate.shortcutRegistry(), delegate.spaceManager(),
                                          delegate.customLayoutStore());
        };
        views->addLayoutBuilderWindows([&delegate, &scheduler, &defaults, &logger, findShortcutConflict] {
            return LayoutBuilderFormParts{
                .store = delegate.customLayoutStore(),
                .registry = delegate.shortcutRegistry(),
                .registerLayoutShortcutImmediately =
                    [&delegate](const CustomLayoutTemplate& layout) {
                        delegate.shortcutService().registerLayoutShortcutImmediately(
                            LayoutShortcutSource::itemFor(layout));
                    },
                .spaces = delegate.spaceManager(),
                .scheduler = scheduler,
                .defaults = defaults,
                .logger = logger,
                .findConflict = findShortcutConflict(),
            };
        });
        views->addSpaceFormWindows([&delegate, &scheduler, &logger, findShortcutConflict] {
            return SpaceFormParts{
                .spaces = delegate.spaceManager(),
                .registry = delegate.shortcutRegistry(),
                .scheduler = scheduler,
                .logger = logger,
                .findConflict = findShortcutConflict(),
            };
        });
        views->addWorkspaceManagerWindow([&delegate, &desktop, &scheduler, &logger, &notifications, findShortcutConflict] {
            return WorkspaceManagerParts{
                .workspaces = delegate.workspaceService(),
                .spaces = delegate.spaceManager(),
                .applications = desktop.applications,
                .registry = delegate.shortcutRegistry(),
                .findConflict = findShortcutConflict(),
                .notifications = notifications,
                .scheduler = scheduler,
                .logger = logger,
                .displayChangeReason = WorkspaceVisualStyle::reasonOf(delegate.displayChangeMonitor()),
                .editWorkspace =
                    [&delegate](const Workspace& workspace) {
                        delegate.services().windowManager().showEditWorkspacePopup(workspace);
                    },
            };
        });
        views->addWorkspaceEditorWindows([&delegate, &desktop, &views, &notifications, &defaults, &scheduler, &logger,
                                         findShortcutConflict] {
            return WorkspaceEditorParts{
                .workspaces = delegate.workspaceService(),
                .spaces = delegate.spaceManager(),
                .registry = delegate.shortcutRegistry(),
                .findConflict = findShortcutConflict(),
                .registerShortcutImmediately =
                    [&delegate](const Workspace& workspace) {
                        delegate.shortcutService().registerWorkspaceShortcutImmediately(workspace);
                    },
                .captureWindows = [&delegate] { return delegate.services().captureCurrentWindows(); },
                .captureDisplayArrangement =
                    [&delegate] { return delegate.windowLayoutManager().captureCurrentDisplayArrangement(); },
                .hasCriticalDisplayChanges =
                    [&delegate](const Workspace& workspace) {
                        return delegate.displayChangeMonitor().hasCriticalChanges(workspace.displayArrangement);
                    },
                .screens = desktop.screens,
                .layoutManager = delegate.windowLayoutManager(),
                .catalogue = views->applicationCatalogue(),
                .classes = views->applicationClasses(),
                .toasts = delegate.toastManager(),
                .notifications = notifications,
                .defaults = defaults,
                .scheduler = scheduler,
                .logger = logger,
                .ownBundleID = std::string(kOwnApplicationId),
            };
        });
        views->addOnboardingWindow([&delegate, &scheduler, &defaults, &logger, &x11] {
            const SnappingManager* snapping = delegate.snappingManager();
            return OnboardingServices{
                .scheduler = scheduler,
                .defaults = defaults,
                .permissions = delegate.permissionManager(),
                .logger = logger,
                .dragSnapModifiers = snapping ? snapping->snapModifiers() : std::nullopt,
                .windowManagerName = [&x11] { return windowManagerName(x11->connection()); },
            };
        });
        viewsReady = true;
        for (auto& use : std::exchange(awaitingViews, {})) use(*views);
    });
    // The hot keys first: Qt's application, the views, the status item, the
    // toasts and the observers come after, behind whatever a key pressed
    // during the start asks for.
    catchTerminationSignals();
    delegate.startHotKeys();
    // A key pressed since the grab is acted on now; the snap it asks for
    // runs on a background task while Qt starts.
    x11->processPendingEvents();
    scheduler.runEarlyWork();
    // Making Qt's application holds this thread for tens of milliseconds (its
    // platform plugin, the display, the session bus); a window key pressed
    // meanwhile is read and acted on by a thread standing in for this one.
    if (!app) {
        scheduler.standInDuring([&app, &argc, argv] { app.emplace(argc, argv); }, x11->fileDescriptor(),
                                [&x11] { return x11->processPendingEvents(); });
    }
    startQt();
    // From now on the program's windows take keys on Qt's connection: a hot
    // key typed right after one of them is acted on after it (Return that
    // starts a recorder, then the combination to record).
    const std::unique_ptr<QtInputOrder> inputOrder = QtInputOrder::create(x11->connection().xcb());
    if (inputOrder) {
        app->setInputOrder(inputOrder.get());
        hotKeys.setPressOrder([&inputOrder](std::uint32_t serverTime, std::function<void()> call) {
            inputOrder->after(serverTime, std::move(call));
        });
    }
    // A hot key typed while a menu or completion list of the program holds
    // the keyboard reaches Qt's connection instead of the grab: it is taken
    // from there.
    const std::unique_ptr<OwnWindowHotKeys> ownWindowHotKeys = OwnWindowHotKeys::create(hotKeys);
    // The start ends here: the workspaces, layouts and spaces begin to load
    // now, rather than take processors from the grab and from a key pressed
    // during it.
    scheduler.handToEventLoop();

    // The X connection's events are read on the main thread; a background
    // task that waited on the connection may have read them already, and
    // then asks for a pass through the event loop. While a task waits for a
    // reply, xcb leaves the socket to it: the socket shows readable, yet the
    // main thread reads nothing, and listening on would spin against the
    // task's read. The task's pass, or a millisecond, ends the pause.
    QSocketNotifier xEvents(x11->fileDescriptor(), QSocketNotifier::Read);
    QTimer xEventsPause;
    xEventsPause.setSingleShot(true);
    xEventsPause.setInterval(1);
    QObject::connect(&xEventsPause, &QTimer::timeout, [&xEvents] { xEvents.setEnabled(true); });
    QObject::connect(&xEvents, &QSocketNotifier::activated, [&x11, &xEvents, &xEventsPause] {
        if (x11->processPendingEvents() > 0) return;
        xEvents.setEnabled(false);
        xEventsPause.start();
    });
    x11->setWakeUp([&scheduler, &x11, &xEvents, &xEventsPause] {
        scheduler.post([&x11, &xEvents, &xEventsPause] {
            xEventsPause.stop();
            xEvents.setEnabled(true);
            x11->processPendingEvents();
        });
    });

    // Applications installed while the program runs are known by name and
    // can be launched without a restart.
    const auto installedApplications = x11->followInstalledApplications(scheduler);
    QObject::connect(&*app, &QApplication::aboutToQuit, [&delegate] { delegate.applicationShouldTerminate(); });
    // Resume from suspend drives the automatic restore: the login manager
    // says so on the system bus; where there is none (a container, a CI
    // machine) the wall clock's jump past the monotonic one stands in.
    std::unique_ptr<SleepWakeNotifier> sleepWake = qt::QtLoginManagerSleepWatcher::connectToSystemBus(notifications);
    if (!sleepWake) sleepWake = std::make_unique<ClockJumpWakeDetector>(
            scheduler, notifications,
            [&scheduler](std::function<void()> jumped) { return watchWallClockJumps(scheduler, std::move(jumped)); });
    logger.info([&] { return "Resume from suspend is noticed by: " + sleepWake->mechanism(); }, "AppDelegate");
    // Escape in the settings window closes it, unless something in it takes
    // the key first.
    EscapeKeyMonitor escapeKeys(delegate.services().windowManager());
    // The registry logs a refused combination as a warning, which the log
    // drops (it is off unless turned on, and every launch sets it to errors
    // only): this line is a user's one sign of it, for every shortcut the
    // program binds, as it binds it.
    UnavailableShortcutReport unavailableShortcuts(
        delegate.shortcutRegistry(), scheduler,
        [&delegate] { return collectShortcutOwners(delegate.spaceManager(), delegate.customLayoutStore()); },
        [](const std::string& line) { std::fprintf(stderr, "quorvale: %s\n", line.c_str()); });
    // Without a tray the program shows nothing at all; the log is off, so
    // standard error is where a user learns why, and what still works.
    TrayAbsenceNotice trayAbsence(scheduler, notifications, statusBar, [&delegate] {
        for (const std::string& line : trayAbsenceLines(delegate.shortcutRegistry())) {
            std::fprintf(stderr, "quorvale: %s\n", line.c_str());
        }
    });

    // Addresses: this copy's own once the launch is done, and those later
    // copies hand over.
    UrlHandOverReceiver handOver(
        scheduler, logger, [&delegate](std::vector<std::string> handed) { delegate.openURLs(std::move(handed)); },
        [&delegate](const std::string& url) { return delegate.urlScheme().refusal(url); });
    QSocketNotifier peers(instance->listeningSocket(), QSocketNotifier::Read);
    QObject::connect(&peers, &QSocketNotifier::activated, [&instance, &handOver] {
        while (auto connection = instance->acceptConnection()) handOver.accept(std::move(*connection));
    });

    // The views, then the rest of the launch, one step per turn of the main
    // queue: a key pressed meanwhile is read between two steps, and its
    // action queued ahead of the next. A key pressed since the grab is read
    // now, its action ahead of them all.
    std::function<void()> nextStartStep = [&] {
        if (viewStepsRun < viewSteps.size()) {
            // A list that has come in has its shortcuts bound before the next
            // view is made: a user presses them as soon as the snap keys
            // answer. The tray icon and the rest of the launch wait for no
            // refresh.
            if (delegate.shortcutService().refreshUnderWay()) {
                scheduler.post(nextStartStep);
                return;
            }
            viewSteps[viewStepsRun++]();
            scheduler.post(nextStartStep);
            return;
        }
        delegate.finishLaunchingInTurns([&scheduler, &delegate, &trayAbsence, &urls] {
            trayAbsence.start();
            if (!urls.empty()) scheduler.post([&delegate, &urls] {
                // Said where this copy was started, as a later copy says it.
                for (const std::string& url : urls) {
                    if (const auto reason = delegate.urlScheme().refusal(url)) {
                        std::fprintf(stderr, "quorvale: %s: %s\n", shownAddress(url).c_str(), reason->c_str());
                    }
                }
                delegate.openURLs(urls);
            });
        });
    };
    x11->processPendingEvents();
    scheduler.post(nextStartStep);
    const int status = QApplication::exec();
    hotKeys.setPressOrder({});
    app->setInputOrder(nullptr);
    delegate.shortcutRegistry().setEnabled(false);
    // A cycle still running ends while the application exists: the shared
    // displays' managers outlive main and must not be left holding a window.
    delegate.shortcutService().unregisterAllShortcuts();
    // A load of a large list still under way must not hold the way out;
    // the stored lists stay as they are on disk.
    delegate.workspaceService().cancelLoading();
    delegate.customLayoutStore().cancelLoading();
    delegate.spaceManager().cancelLoading();
    scheduler.waitForBackgroundWork();
    // The store outlives the scheduler: what the last turns changed is
    // written now, and later changes at once.
    defaults.coalesceWritesOn(nullptr);
    // The toast window follows the delegate's toast manager, and the
    // footprint window drag-to-snap's footprint, so they go first.
    if (views) {
        views->closeLayoutLockWindows();
        views->closeFootprintWindow();
        views->closeToastWindow();
    }
    return status;
}
