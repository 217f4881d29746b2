// Tests of the application delegate: one instance per service, what the launch sets up and defaults, the handlers and the status item.
#include "shell/app_delegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "agent/mcp_bridge_service.h"
#include "bindings/shortcut_cycling.h"
#include "bindings/shortcut_service.h"
#include "bindings/shortcut_service_rig.h"
#include "customlayouts/custom_layout_store.h"
#include "customlayouts/layout_service.h"
#include "displays/display_change_monitor_service.h"
#include "displays/window_layout_manager.h"
#include "logging/tallywick/tallywick.h"
#include "platform/atomic_file.h"
#include "platform/document_opener.h"
#include "platform/notification_names.h"
#include "platform/process_spawner.h"
#include "platform/settings_keys.h"
#include "platform/shown_name.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/sim/sim_input_events.h"
#include "platform/sim/sim_modifier_monitor.h"
#include "platform/sim/sim_mouse_events.h"
#include "platform/sim/sim_process_table.h"
#include "platform/sim/sim_url_opener.h"
#include "platform/user_defaults.h"
#include "restore/auto_restore_service.h"
#include "restore/restore_engine.h"
#include "settings/general/general_settings.h"
#include "shell/status_menu_actions.h"
#include "shell/status_menu_builder.h"
#include "shell/update_glue.h"
#include "shell/url_scheme.h"
#include "shell/website_configuration.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "spaces/space_manager.h"
#include "support/log_capture.h"
#include "support/recording_status_bar.h"
#include "support/window_rig.h"
#include "shell/window_manager_rig.h"
#include "ui/pipbloom/toast_manager.h"
#include "window/footprint_window.h"
#include "window/snapping_manager.h"
#include "window/window_control.h"
#include "workspaces/workspace_service.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale::testing {
namespace {

// Runs the application delegate against a simulated desktop and checks what it builds, when it
// does so and how it answers. The fixture owns the simulated services; make() builds a delegate
// over them and launch() also runs its launch. Part of that work is only queued, so tests look
// once before run() and once after it to tell immediate effects from deferred ones. Input arrives
// as posted notifications, pressed keys, menu choices or addresses. Results are read from the
// recorded calls, the log, the defaults, the status item and the simulated windows.
constexpr const char* kOwnId = "org.quorvale.Quorvale";
using Kind = StatusItemAppearance::Kind;

// What a restore's deeplinks open, as "<application> <target>" (the default
// handler's without an application).
struct RecordingDocuments final : DocumentOpener {
    std::vector<std::string> opened;
    bool openWithApplication(const std::string& bundleIdentifier, const std::string& target) override {
        opened.push_back(bundleIdentifier + " " + target);
        return true;
    }
    bool openWithDefault(const std::string& target) override {
        opened.push_back(target);
        return true;
    }
};

// Starts nothing.
struct NoPrograms final : ProcessSpawner {
    Started spawn(const std::vector<std::string>&) override { return {0, "no programs here"}; }
    Started spawnDetached(const std::vector<std::string>&) override { return {0, "no programs here"}; }
    std::optional<int> tryReap(pid_t) override { return std::nullopt; }
};

// A delegate over a simulated desktop with one screen and a frontmost editor,
// with stores of its own, a recording status bar and view hooks that record
// their calls. The launch resets the minimum level of `levelLog`'s module,
// so that `log` keeps every line for the test.
struct AppDelegateTest : ::testing::Test {
    // Declared first because the simulated inputs below are built over it or its scheduler.
    // Reverse destruction then takes it down after them.
    sim::SimDesktop desk;
    Desktop desktop = desk.desktop();
    LogCapture log;
    LogCapture levelLog;
    UserDefaults defaults;
    sim::SimHotKeys hotKeys;
    sim::SimModifierMonitor modifiers{desk.scheduler()};
    sim::SimInputEvents input{desk.scheduler()};
    sim::SimMouseEvents mouse{desk, modifiers};
    sim::SimUrlOpener opener{desk.scheduler()};
    sim::SimProcessTable processes;
    RecordingDocuments documents;
    NoPrograms programs;
    RecordingStatusBar statusBar;
    CountingLayoutLock layoutLock;
    ScratchFolder scratch;
    // HOME is what a "~" in a stored deeplink expands to: "~/plan.md" is opened as
    // /home/someone/plan.md. The map is handed over in make(), so a test changes it before that.
    std::map<std::string, std::string> environment{{"HOME", "/home/someone"}};
    std::vector<std::string> calls;
    // The answer to the no-window-manager alert: true for "Check Again".
    std::function<bool()> answerAlert = [] { return false; };
    // An optional, because a program may have no identifier at all; the test of the previous
    // frontmost application sets it to nothing for that case.
    std::optional<std::string> ownId = kOwnId;
    // The module whose level the launch resets; none: `levelLog`'s.
    tallywick::Tallywick* levelModule = nullptr;
    testing::FakeWindowFactory windows;
    std::unique_ptr<AppDelegate> delegate;
    sim::SimWindow* editorWindow = nullptr;

    AppDelegateTest() {
        // The second rectangle is the usable area measured from the bottom edge: 875 of 900 leaves
        // 25 free at the top. Window frames count from the top, so the tests below see the same
        // area as (0, 25, 1440, 875).
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        auto& editor = desk.addApplication("org.example.Editor");
        editorWindow = &editor.addWindow(Rect(100, 100, 500, 400));
        desk.setFrontmost(editor);
        // Trust stands for a running window manager here: without it the status menu shrinks to
        // the "No Window Manager Found" form.
        desk.setTrusted(true);
    }
    // The delegate's hooks capture the fixture and write to its members, so it is ended here,
    // before any member is destroyed.
    ~AppDelegateTest() override { delegate.reset(); }

    // Builds the delegate without launching it. The new one is complete before the assignment
    // destroys the one before, so a test that needs the old one gone first resets it itself.
    AppDelegate& make() {
        delegate = std::make_unique<AppDelegate>(AppDelegateParts{
            .desktop = desktop,
            .defaults = defaults,
            .logger = log.service(),
            .logModule = levelModule ? *levelModule : levelLog.module(),
            .hotKeys = hotKeys,
            .modifierMonitor = modifiers,
            .inputIdle = input,
            .urlOpener = opener,
            .statusBar = statusBar,
            .environment = environment,
            .ownBundleID = ownId,
            .layoutLock = &layoutLock,
            .workspacesBackupFile = scratch.path() / "workspaces-backup.json",
            .spacesFile = scratch.path() / "spaces.json",
            .agentSocketFile = scratch.path() / "data" / "mcp.sock",
            .agentBridgeOff = [this](const std::string& line) { calls.push_back("bridge off: " + line); },
            .makeWorkspaceCyclePanel = {},
            .makeSpaceCyclePanel = {},
            .accentHex = [] { return std::string("#3B82F6"); },
            .systemAccent = {},
            .runPermissionAlert =
                [this](const PermissionAlert& alert, Published<bool>&) {
                    calls.push_back("alert " + alert.messageText);
                    return answerAlert();
                },
            .quit = [this] { calls.push_back("quit"); },
            .toggleCommandPalette = [this] { calls.push_back("toggle palette"); },
            .windowFactory = &windows,
            .makeToastWindow = [this](pipbloom::ToastManager&) { calls.push_back("toast window"); },
            .processTable = &processes,
            .documentOpener = &documents,
            .spawner = &programs,
            .mouseEvents = &mouse,
            .makeFootprintWindow = [this](FootprintWindow&) { calls.push_back("footprint window"); },
        });
        return *delegate;
    }
    // Returns with the deferred work still queued. A test that wants a finished launch calls run()
    // next; one that checks what is put off looks before doing so.
    AppDelegate& launch() {
        make().applicationDidFinishLaunching();
        return *delegate;
    }
    // Runs what is queued on the main queue. Steps that wait for time to pass need the scheduler's
    // advance() as well.
    void run() { desk.scheduler().runUntilIdle(); }
    void post(const std::string& name, std::any object = {}) { desk.notifications().post(name, std::move(object)); }
    // Valid only after a launch that was offered an item: the pointer is dereferenced unchecked,
    // so tests without a status item must not call this.
    RecordingStatusItem& item() { return *statusBar.item; }
    // The hooks share one list of calls, so the bridge's lines are picked out by their prefix and
    // can be compared whatever else was recorded.
    std::vector<std::string> bridgeOffCalls() const {
        std::vector<std::string> off;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(off),
                     [](const std::string& call) { return call.starts_with("bridge off: "); });
        return off;
    }
};

// --- the container ---

TEST_F(AppDelegateTest, EachGetterBuildsItsServiceOnceOverTheCollaboratorsTheOthersGet) {
    AppDelegate& d = make();
    // Made on first use: a delegate that was only built installs nothing.
    EXPECT_THROW(pipbloom::ToastManager::shared(), std::logic_error);
    EXPECT_THROW(DisplayChangeMonitorService::shared(), std::logic_error);
    // The getters ending in IfMade only report and build nothing, so asking does not bring about
    // what the check denies. The plain getters would build the service.
    EXPECT_EQ(d.services().updateGlueIfMade(), nullptr);
    EXPECT_EQ(d.services().windowLayoutManagerIfMade(), nullptr);
    EXPECT_EQ(statusBar.requests, 0);

    // The shortcut service, built first of all, makes what it is built over:
    // its shortcuts land in the registry the getter hands out, and a space's
    // shortcut reaches the space manager the getter hands out.
    ShortcutService& shortcuts = d.shortcutService();
    EXPECT_EQ(&pipbloom::ToastManager::shared(), &d.toastManager());
    EXPECT_NE(d.services().windowLayoutManagerIfMade(), nullptr);
    d.shortcutRegistry().setEnabled(true);
    // The registry is switched on first, and only then are the shortcuts set up and expected to be
    // bound.
    shortcuts.setupAllShortcuts();
    EXPECT_TRUE(shortcuts.isBound(ShortcutName::leftHalf()));
    EXPECT_TRUE(d.shortcutRegistry().getShortcut(ShortcutName::leftHalf()).has_value());
    const WorkspaceSpace work = d.spaceManager().addSpace("Work");
    WorkspaceSpace withKey = work;
    withKey.shortcutKeyCode = 35;  // ⌃⌥⇧P
    withKey.shortcutModifiers = kControlOptionShift;
    d.spaceManager().updateSpace(withKey);
    // The space's shortcut is bound from the main queue after the update, not within
    // updateSpace().
    run();
    EXPECT_TRUE(shortcuts.isBound(ShortcutName::space(work.id)));

    struct Getter {
        const char* name;
        std::function<const void*()> get;
    };
    // The getters return unrelated types, so their addresses are compared as plain pointers.
    // Calling one twice and getting one address shows that the second call built nothing new.
    const Getter getters[] = {
        {"windowControl", [&] { return static_cast<const void*>(&d.windowControl()); }},
        {"shortcutRegistry", [&] { return static_cast<const void*>(&d.shortcutRegistry()); }},
        {"olderShortcutStore", [&] { return static_cast<const void*>(&d.olderShortcutStore()); }},
        {"shortcutBridge", [&] { return static_cast<const void*>(&d.shortcutBridge()); }},
        {"toastManager", [&] { return static_cast<const void*>(&d.toastManager()); }},
        {"spaceManager", [&] { return static_cast<const void*>(&d.spaceManager()); }},
        {"workspaceService", [&] { return static_cast<const void*>(&d.workspaceService()); }},
        {"shortcutCycling", [&] { return static_cast<const void*>(&d.shortcutCycling()); }},
        {"shortcutService", [&] { return static_cast<const void*>(&d.shortcutService()); }},
        {"permissionManager", [&] { return static_cast<const void*>(&d.permissionManager()); }},
        {"updateGlue", [&] { return static_cast<const void*>(&d.updateGlue()); }},
        {"urlScheme", [&] { return static_cast<const void*>(&d.urlScheme()); }},
        {"windowLayoutManager", [&] { return static_cast<const void*>(&d.windowLayoutManager()); }},
        {"displayChangeMonitor", [&] { return static_cast<const void*>(&d.displayChangeMonitor()); }},
        {"autoRestoreService", [&] { return static_cast<const void*>(&d.autoRestoreService()); }},
        {"statusMenuActions", [&] { return static_cast<const void*>(&d.statusMenuActions()); }},
    };
    for (const Getter& getter : getters) {
        SCOPED_TRACE(getter.name);
        EXPECT_EQ(getter.get(), getter.get());
    }
    // Asked again after all the others have been used: none of them replaced the shortcut service
    // that was built before them.
    EXPECT_EQ(&shortcuts, &d.shortcutService());
    // Shared collaborators are the delegate's own, and the shared instances
    // are the ones it built.
    EXPECT_EQ(d.workspaceService().snappingService(), &d.windowControl().snapping);
    EXPECT_EQ(d.workspaceService().ownBundleID(), std::optional<std::string>(kOwnId));
    EXPECT_EQ(&pipbloom::ToastManager::shared(), &d.toastManager());
    EXPECT_EQ(&DisplayChangeMonitorService::shared(), &d.displayChangeMonitor());

    // Gone with the delegate: nothing it built stays installed as shared.
    delegate.reset();
    // The delegate and the references taken from it are dead from here on, so the last checks use
    // only the static accessors. These must throw again instead of handing out a destroyed
    // instance.
    EXPECT_THROW(DisplayChangeMonitorService::shared(), std::logic_error);
    EXPECT_THROW(pipbloom::ToastManager::shared(), std::logic_error);
}

// --- the launch ---

TEST_F(AppDelegateTest, ATestHostsLaunchSetsUpNothingAtAll) {
    // Set before launch(), because make() hands the environment over. The variable being there is
    // what marks a test host; no file exists or is needed at that path.
    environment[AppDelegate::testConfigurationVariable] = "/tmp/host.xctestconfiguration";
    // Noted in advance, since a normal launch would lower the output to errors only. The
    // comparison at the end shows that this launch left the level as it was.
    const tallywick::LogLevel levelBefore = levelLog.module().minimumLevel();
    AppDelegate& d = launch();
    run();
    // Nothing built, nothing followed: a notification has no effect.
    EXPECT_THROW(pipbloom::ToastManager::shared(), std::logic_error);
    EXPECT_THROW(DisplayChangeMonitorService::shared(), std::logic_error);
    EXPECT_EQ(d.services().updateGlueIfMade(), nullptr);
    EXPECT_TRUE(hotKeys.registered().empty());
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "data" / "mcp.sock"));
    // A second application comes to the front so that an activation takes place. A launched
    // delegate would record it as the previous frontmost application; here that value has to stay
    // empty.
    auto& mail = desk.addApplication("org.example.Mail");
    mail.addWindow(Rect(200, 200, 300, 300));
    desk.setFrontmost(mail);
    post(notification_names::windowManagementEnabledChanged, false);
    post(notification_names::permissionStatusChanged, true);
    run();
    EXPECT_EQ(statusBar.requests, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(defaults.contains(AppDelegate::dragToSnapEnabledKey));
    EXPECT_FALSE(defaults.contains(AppDelegate::allowAnyShortcutKey));
    EXPECT_EQ(levelLog.module().minimumLevel(), levelBefore);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(d.previousFrontmostApp.get(), std::nullopt);
}

TEST_F(AppDelegateTest, TheLaunchSetsEverythingUpAndLeavesTheDeferredWorkForAfterwards) {
    AppDelegate& d = launch();
    EXPECT_EQ(levelLog.module().minimumLevel(), tallywick::LogLevel::error);
    // Only the toast window is made within the launch. The footprint window belongs to the
    // deferred part, so its absence shows that this part has not begun.
    EXPECT_EQ(calls, std::vector<std::string>{"toast window"});
    ASSERT_NE(statusBar.item, nullptr);
    EXPECT_EQ(item().visible, std::optional<bool>(true));
    EXPECT_EQ(item().delegate, &d.statusMenu());
    EXPECT_EQ(item().toolTip(), std::optional<std::string>("Quorvale"));
    EXPECT_TRUE(d.shortcutRegistry().isEnabled());
    EXPECT_TRUE(d.shortcutService().isBound(ShortcutName::leftHalf()));
    EXPECT_FALSE(hotKeys.registered().empty());

    const auto launchLines = log.messages(AppDelegate::serviceName);
    const std::vector<std::string> milestones = {
        "applicationDidFinishLaunching started",
        "Migrated existing shortcuts to the shortcut registry's format",
        "Set the shortcut registry's enable flag to true",
        "🔍 PERMISSION DIAGNOSTIC: About to call checkAndRequestPermissions() from applicationDidFinishLaunching",
        "🔍 PERMISSION DIAGNOSTIC: checkAndRequestPermissions() completed in applicationDidFinishLaunching",
        "Logging observer set up for notification: com.quorvale.loggingSettingsChanged",
        "Set up 1 logging observers",
        "Set default allowAnyShortcut to true for new user",
        "applicationDidFinishLaunching finished",
    };
    // Each search starts where the one before ended, so the milestones must come in this order,
    // though other lines may lie between them.
    auto at = launchLines.begin();
    for (const auto& milestone : milestones) {
        SCOPED_TRACE(milestone);
        at = std::find(at, launchLines.end(), milestone);
        // An assertion that stops the test: after a miss the position is the end of the list, and
        // the remaining milestones would fail for no reason of their own.
        ASSERT_NE(at, launchLines.end());
    }

    // The update check and the display monitor wait for the main queue, in
    // the order they were queued; each subscription refreshes once.
    EXPECT_EQ(d.services().updateGlueIfMade(), nullptr);
    EXPECT_EQ(d.services().displayChangeMonitorIfMade(), nullptr);
    EXPECT_THROW(DisplayChangeMonitorService::shared(), std::logic_error);
    // Emptied so that the next comparison can name the complete list of lines the queued work
    // writes, which also catches a refresh too many.
    log.clear();
    run();
    EXPECT_EQ(log.messages(AppDelegate::serviceName),
              (std::vector<std::string>{"Background update check skipped: this build has no updater",
                                        "Display change monitoring started",
                                        "Detected workspace change, rebuilding menu",
                                        "Detected isRestoring change, rebuilding menu",
                                        // the stored list handed over by its background load
                                        "Detected workspace change, rebuilding menu"}));
    EXPECT_NE(d.services().updateGlueIfMade(), nullptr);
    EXPECT_EQ(&DisplayChangeMonitorService::shared(), &d.displayChangeMonitor());
    // The automatic restore starts with the monitor it reads.
    EXPECT_TRUE(d.autoRestoreService().isStarted());
    // A resume reaches it through the desktop's notifications; the setting
    // is off for a new user.
    post(notification_names::systemDidWake);
    // The reaction to waking is delayed, so simulated time has to pass before the line about the
    // skipped restore is there.
    desk.scheduler().advance(0.4);
    EXPECT_TRUE(log.logged(AutoRestoreOnWakeService::serviceName,
                           "Auto-restore skipped: feature disabled (reason: wake)"));

    // Every later assignment refreshes once more, without debouncing.
    log.clear();
    d.workspaceService().addWorkspace(makeWorkspace("Mail"));
    d.workspaceService().addWorkspace(makeWorkspace("Code"));
    run();
    EXPECT_EQ(log.count("Detected workspace change, rebuilding menu"), 2);
}

TEST_F(AppDelegateTest, TheHotKeysComeFirstAndTheRestOneStepPerTurnOfTheMainQueue) {
    // Built without the usual launch call, because this test walks through the two halves of the
    // launch itself: the hot keys first, then the rest in turns.
    AppDelegate& d = make();
    d.startHotKeys();
    EXPECT_TRUE(d.shortcutRegistry().isEnabled());
    EXPECT_TRUE(d.shortcutService().isBound(ShortcutName::leftHalf()));
    EXPECT_FALSE(hotKeys.registered().empty());
    EXPECT_EQ(statusBar.item, nullptr);
    EXPECT_TRUE(calls.empty());

    // Only queues its first step, so there is still no status item when it returns. The callback
    // given here runs after the last step, which the order of the recorded calls shows.
    d.finishLaunchingInTurns([this] { calls.push_back("done"); });
    EXPECT_EQ(statusBar.item, nullptr);
    // Queued while the first step waits, as a key's action is: it runs
    // before the second step (the toast window).
    desk.scheduler().post([this] { calls.push_back("key"); });
    run();
    EXPECT_EQ(calls, (std::vector<std::string>{"key", "toast window", "footprint window", "done"}));
    ASSERT_NE(statusBar.item, nullptr);
    EXPECT_EQ(item().visible, std::optional<bool>(true));
    EXPECT_TRUE(log.logged(AppDelegate::serviceName, "applicationDidFinishLaunching finished"));
    EXPECT_NE(d.services().displayChangeMonitorIfMade(), nullptr);
}

// A large store must not hold the keys back: they go live with the
// predefined shortcuts before any list is read, and each list's own
// shortcuts are bound once it has loaded on its task; the report of
// combinations held elsewhere waits for them.
TEST_F(AppDelegateTest, TheKeysGoLiveBeforeTheStoredListsAreReadAndTheirShortcutsFollow) {
    // One combination for each stored list, with the same modifiers and different key codes, so
    // that a missing key points to the list whose shortcut was not bound.
    const KeyCombination workspaceKey{18, 0x1C0000}, layoutKey{19, 0x1C0000}, spaceKey{20, 0x1C0000};
    Workspace mail = makeWorkspace("Mail");
    mail.shortcutKeyCode = workspaceKey.keyCode;
    mail.shortcutModifiers = workspaceKey.modifiers;
    const std::string workspaces = Json(std::vector<Workspace>{mail}).dump();
    // Written as the bytes of a JSON array under the service's own key, so the list is read back
    // from storage as after an earlier run. This has to happen before make().
    defaults.setData(WorkspaceService::userDefaultsKey, UserDefaults::Data(workspaces.begin(), workspaces.end()));
    CustomLayoutTemplate wide;
    wide.id = Uuid::random();
    wide.name = "Wide";
    wide.panes = {Rect(0, 0, 1, 1)};
    setLayoutShortcut(wide, Shortcut(layoutKey.keyCode, layoutKey.modifiers));
    const std::string layouts = Json(std::vector<CustomLayoutTemplate>{wide}).dump();
    defaults.setData(CustomLayoutStore::key, UserDefaults::Data(layouts.begin(), layouts.end()));
    defaults.setBool(CustomLayoutStore::seededKey, true);
    WorkspaceSpace work;
    work.id = Uuid::random();
    work.name = "Work";
    work.shortcutKeyCode = spaceKey.keyCode;
    work.shortcutModifiers = spaceKey.modifiers;
    // The spaces are kept in a file and not in the defaults. The path is the one make() passes as
    // the spaces file, so the manager finds this list when it loads.
    atomicfile::write(scratch.path() / "spaces.json", Json(SpaceManager::SpacesPayload{{work}}).dump(2));

    AppDelegate& d = make();
    d.startHotKeys();
    EXPECT_TRUE(d.shortcutService().isBound(ShortcutName::leftHalf()));
    // The three lists load on tasks that cannot finish before the queue runs. Still loading while
    // a predefined shortcut is already bound is the order this test is about.
    EXPECT_TRUE(d.workspaceService().isLoading.get());
    EXPECT_TRUE(d.customLayoutStore().isLoading());
    EXPECT_TRUE(d.spaceManager().isLoading());
    // Asks the simulated hot keys which combinations are held, not the shortcut service what it
    // believes. The list is fetched anew on each call, so the helper works both before and after
    // loading.
    const auto grabbed = [this](const KeyCombination& key) {
        const std::vector<KeyCombination> held = hotKeys.registered();
        return std::find(held.begin(), held.end(), key) != held.end();
    };
    for (const KeyCombination& key : {workspaceKey, layoutKey, spaceKey}) EXPECT_FALSE(grabbed(key)) << key.keyCode;

    run();
    // A bound name and a held combination are checked separately: the first shows that the service
    // knows the shortcut, the second that the key itself was taken.
    EXPECT_TRUE(d.shortcutService().isBound(ShortcutName::workspace(*mail.id)));
    EXPECT_TRUE(d.shortcutService().isBound(ShortcutName::layout(wide.id)));
    EXPECT_TRUE(d.shortcutService().isBound(ShortcutName::space(work.id)));
    for (const KeyCombination& key : {workspaceKey, layoutKey, spaceKey}) EXPECT_TRUE(grabbed(key)) << key.keyCode;
}

TEST_F(AppDelegateTest, DefaultsThatMatterWhenAbsentAreWrittenOnlyThen) {
    struct Case {
        const char* name;
        std::optional<bool> dragToSnap;
        std::optional<bool> allowAnyShortcut;
        bool dragToSnapAfter;
        bool allowAnyShortcutAfter;
    };
    // The two settings are independent: with only drag-to-snap stored as false it stays false,
    // while the absent one becomes true. A stored false must survive, since it is the user's
    // choice and not a gap.
    const Case cases[] = {
        {"new user", std::nullopt, std::nullopt, true, true},
        {"both stored false", false, false, false, false},
        {"both stored true", true, true, true, true},
        {"only drag-to-snap stored", false, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delegate of the round before goes first, so that it cannot react while the defaults
        // are prepared for this one.
        delegate.reset();
        log.clear();
        defaults.removeObject(AppDelegate::dragToSnapEnabledKey);
        defaults.removeObject(AppDelegate::allowAnyShortcutKey);
        if (c.dragToSnap) defaults.setBool(AppDelegate::dragToSnapEnabledKey, *c.dragToSnap);
        if (c.allowAnyShortcut) defaults.setBool(AppDelegate::allowAnyShortcutKey, *c.allowAnyShortcut);
        launch();
        // Presence is checked apart from the value, because the point is that the launch wrote the
        // setting and does not merely assume it when reading.
        EXPECT_TRUE(defaults.contains(AppDelegate::dragToSnapEnabledKey));
        EXPECT_EQ(defaults.boolValue(AppDelegate::dragToSnapEnabledKey), c.dragToSnapAfter);
        EXPECT_EQ(defaults.boolValue(AppDelegate::allowAnyShortcutKey), c.allowAnyShortcutAfter);
        EXPECT_EQ(log.logged(AppDelegate::serviceName, "Set default allowAnyShortcut to true for new user"),
                  !c.allowAnyShortcut.has_value());
    }
}

TEST_F(AppDelegateTest, TheLaunchsOwnInfoLinesAreFilteredByTheErrorLevelItSets) {
    // The module whose level the launch resets is now the one this test reads from. In the other
    // tests the two are separate, so that information lines stay visible.
    levelModule = &log.module();
    environment.clear();
    make();
    // Refusing the status item provokes one error line. Without it the expected log would be
    // empty, which a log that had stopped working would also give.
    statusBar.offersItem = false;
    delegate->applicationDidFinishLaunching();
    run();
    // An empty environment does not stop the launch; of its lines only the
    // error about the missing status item passes.
    EXPECT_TRUE(defaults.contains(AppDelegate::dragToSnapEnabledKey));
    EXPECT_EQ(log.messages(AppDelegate::serviceName),
              std::vector<std::string>{"FATAL: Failed to create status bar item"});
}

TEST_F(AppDelegateTest, TheDeferredWorkOfADelegateThatIsGoneDoesNothing) {
    launch();
    // Destroyed while its deferred steps are still queued and after it began to follow
    // notifications. Neither may lead back to it, or the run() and post() calls below would reach
    // a destroyed object.
    delegate.reset();
    log.clear();
    run();
    post(notification_names::refreshStatusMenu);
    post(notification_names::windowManagementEnabledChanged, false);
    run();
    EXPECT_FALSE(log.contains("Background update check"));
    EXPECT_FALSE(log.contains("Window management features"));
}

// --- previous frontmost application ---

TEST_F(AppDelegateTest, APreviousFrontmostApplicationIsAnyOtherThanThisProgram) {
    struct Case {
        const char* name;
        std::optional<std::string> ownId;
        std::string candidateId;
        bool replaces;
        // The candidate is this very process.
        bool self = false;
    };
    // A missing own identifier counts as equal to an empty one, so with neither known the
    // application is not taken as another. An own identifier against an empty one differs and
    // replaces. The last case matches by process, although the identifiers differ.
    const Case cases[] = {
        {"this program", kOwnId, kOwnId, false},
        {"another application", kOwnId, "org.example.Mail", true},
        {"an application without an id", kOwnId, "", true},
        {"neither has an id", std::nullopt, "", false},
        {"only the other has an id", std::nullopt, "org.example.Mail", true},
        // As X11 names the program's own windows: by their window class.
        {"this process under another id", kOwnId, "Quorvale", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value can be set in two ways, by the launch looking at the frontmost application and
        // by a later activation. Both must judge a candidate alike.
        for (const bool atLaunch : {true, false}) {
            SCOPED_TRACE(atLaunch ? "at launch" : "on activation");
            delegate.reset();
            ownId = c.ownId;
            auto& app = desk.addApplication(c.candidateId);
            app.addWindow(Rect(200, 200, 300, 300));
            if (c.self) desk.setSelf(app);
            if (atLaunch) desk.setFrontmost(app);
            make();
            delegate->applicationDidFinishLaunching();
            // The launch itself is not under test in the activation round.
            if (!atLaunch) {
                // The launch may have recorded whatever was in front at that time. Clearing it
                // leaves the activation on the next line as the only source of a value.
                delegate->previousFrontmostApp.set(std::nullopt);
                desk.setFrontmost(app);
            }
            const auto& previous = delegate->previousFrontmostApp.get();
            EXPECT_EQ(previous.has_value(), c.replaces);
            if (previous) {
                // Compared by process number, since the identifier is empty in one of the cases
                // and would not tell which application was recorded.
                EXPECT_EQ(previous->pid, app.pid());
            }
            // The next round's application is one of its own, not one more
            // process of this one.
            app.terminate();
        }
    }
}

TEST_F(AppDelegateTest, AnActivationOfThisProgramKeepsTheLastOtherApplication) {
    AppDelegate& d = launch();
    ASSERT_TRUE(d.previousFrontmostApp.get().has_value());
    EXPECT_EQ(d.previousFrontmostApp.get()->bundleIdentifier, "org.example.Editor");
    // This is a separate simulated process, but sharing the program's identifier is enough for it
    // to count as the program itself. The editor must therefore stay recorded.
    auto& self = desk.addApplication(kOwnId);
    desk.setFrontmost(self);
    // Something else than an application, or nothing, changes nothing either.
    post(notification_names::applicationActivated, std::string("org.example.Mail"));
    post(notification_names::applicationActivated);
    EXPECT_EQ(d.previousFrontmostApp.get()->bundleIdentifier, "org.example.Editor");
}

// --- notification handlers ---

TEST_F(AppDelegateTest, PermissionChangesReachTheFlagOnTheMainQueueAndABadObjectIsOnlyLogged) {
    // Starts without trust so that the flag is false after the launch and the first case, which
    // grants it, is a real change.
    desk.setTrusted(false);
    AppDelegate& d = launch();
    run();
    EXPECT_FALSE(*d.isAccessibilityPermissionGranted);
    struct Case {
        std::any object;
        bool expected;
        bool warns;
    };
    // The cases build on each other: the flag goes to true, then to false, and the text "yes"
    // leaves it at that false while a warning is logged.
    const Case cases[] = {{true, true, false}, {false, false, false}, {std::string("yes"), false, true}};
    for (const Case& c : cases) {
        log.clear();
        const bool before = *d.isAccessibilityPermissionGranted;
        post(notification_names::permissionStatusChanged, c.object);
        // Still the old value right after the post: the handler passes the change to the main
        // queue, and only run() brings it into the flag.
        EXPECT_EQ(*d.isAccessibilityPermissionGranted, before);
        run();
        EXPECT_EQ(*d.isAccessibilityPermissionGranted, c.expected);
        EXPECT_EQ(log.logged(AppDelegate::serviceName,
                             "handlePermissionStatusChanged: failed to extract Bool from notification object"),
                  c.warns);
    }
}

TEST_F(AppDelegateTest, SwitchingWindowManagementOffKeepsEveryShortcutButTheWindowActions) {
    AppDelegate& d = launch();
    const WorkspaceSpace work = d.spaceManager().addSpace("Work");
    WorkspaceSpace withKey = work;
    withKey.shortcutKeyCode = 35;  // ⌃⌥⇧P
    withKey.shortcutModifiers = kControlOptionShift;
    d.spaceManager().updateSpace(withKey);
    const Workspace mail = workspaceWithShortcut("Mail", KeyCombination{31, kControlOptionShift});  // ⌃⌥⇧O
    d.workspaceService().addWorkspace(mail);
    run();
    ShortcutService& shortcuts = d.shortcutService();
    const auto bound = [&] {
        // Given as one vector so that a comparison shows the whole picture. The first two are
        // window actions, the other three save a workspace, restore one and switch a space, and
        // these must outlive the switch.
        return std::vector<bool>{shortcuts.isBound(ShortcutName::leftHalf()),
                                 shortcuts.isBound(ShortcutName::moveToNextDisplay()),
                                 shortcuts.isBound(ShortcutName::saveWorkspace()),
                                 shortcuts.isBound(ShortcutName::workspace(*mail.id)),
                                 shortcuts.isBound(ShortcutName::space(work.id))};
    };
    EXPECT_EQ(bound(), (std::vector<bool>{true, true, true, true, true}));

    // As the settings page does it: stored first, then announced. The
    // handler acts at once, before the service's own refresh.
    defaults.setBool(ShortcutService::windowManagementEnabledKey, false);
    post(notification_names::windowManagementEnabledChanged, false);
    EXPECT_EQ(bound(), (std::vector<bool>{false, false, true, true, true}));
    EXPECT_TRUE(log.loggedEntry(AppDelegate::serviceName,
                                "[general] Window management features disabled, updating shortcuts"));
    EXPECT_TRUE(log.logged(ShortcutService::serviceName, "Window management shortcuts unregistered"));
    run();
    // The same result once more after the service's own refresh has run: it must not bring the
    // window actions back, nor drop the others.
    EXPECT_EQ(bound(), (std::vector<bool>{false, false, true, true, true}));

    // Without an object it counts as switched on.
    defaults.setBool(ShortcutService::windowManagementEnabledKey, true);
    post(notification_names::windowManagementEnabledChanged);
    EXPECT_EQ(bound(), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_TRUE(log.loggedEntry(AppDelegate::serviceName,
                                "[general] Window management features enabled, updating shortcuts"));
}

// The README tells users to write shortcuts into the settings file; one
// written before the very first start is theirs, not a stale value to reset.
TEST_F(AppDelegateTest, ShortcutsWrittenIntoTheSettingsBeforeTheFirstStartAreKeptByIt) {
    const std::string prefix = ShortcutRegistry::userDefaultsKeyPrefix;
    const Shortcut leftHalf(4, kControlOption);        // Ctrl+Alt+H
    const Shortcut saveWorkspace(1, modifier::command);  // Super+S
    const Shortcut palette(49, kControlOption);          // Ctrl+Alt+Space
    // Stored under the registry's prefix and the shortcut's name before the delegate exists, so
    // the launch finds them as it would find entries a user had written.
    defaults.setObject(prefix + "leftHalf", Json(leftHalf));
    defaults.setObject(prefix + "saveWorkspace", Json(saveWorkspace));
    defaults.setObject(prefix + "commandPalette", Json(palette));
    // A stored false means that the shortcut was removed on purpose. It must stay without a
    // combination, whereas a name with nothing stored receives its default.
    defaults.setObject(prefix + "rightHalf", Json(false));
    AppDelegate& d = launch();
    run();

    ShortcutRegistry& registry = d.shortcutRegistry();
    EXPECT_EQ(registry.getShortcut(ShortcutName::leftHalf()), leftHalf);
    EXPECT_EQ(registry.getShortcut(ShortcutName::saveWorkspace()), saveWorkspace);
    EXPECT_EQ(registry.getShortcut(ShortcutName::commandPalette()), palette);
    EXPECT_EQ(registry.getShortcut(ShortcutName::rightHalf()), std::nullopt);
    // What the settings leave unset gets its default.
    EXPECT_EQ(registry.getShortcut(ShortcutName::topHalf()), Shortcut(126, kControlOption));
    // Reads the raw entries too: the registry could return the right shortcut although the launch
    // had rewritten what is stored, and the false could have been turned into a default.
    EXPECT_EQ(defaults.object(prefix + "leftHalf"), Json(leftHalf));
    EXPECT_EQ(defaults.object(prefix + "rightHalf"), Json(false));

    // And they work.
    EXPECT_TRUE(hotKeys.press(ShortcutConverter::toRegistryShortcut(palette)));
    // The key press is accepted at once, but its action waits on the main queue, so the call is
    // counted after the queue has run.
    run();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "toggle palette"), 1);
    // The answer is false when nothing holds the combination. With rightHalf stored as false, its
    // shortcut has not been registered in spite of the setting.
    EXPECT_FALSE(hotKeys.press(KeyCombination{124, kControlOption}));
}

// A crash leaves a recording in a temporary name; the next new workspace
// saved would take it.
TEST_F(AppDelegateTest, TheLaunchEmptiesTheTemporaryNamesARunBeforeLeftBehind) {
    const std::string prefix = ShortcutRegistry::userDefaultsKeyPrefix;
    const Shortcut left(38, kControlOption | modifier::shift);  // Ctrl+Alt+Shift+J
    const std::vector<ShortcutName> temporary{ShortcutName::tempWorkspaceShortcut(), ShortcutName::tempLayoutShortcut(),
                                              ShortcutName::tempSpaceShortcut()};
    for (const ShortcutName& name : temporary) defaults.setObject(prefix + name.rawValue(), Json(left));
    AppDelegate& d = launch();
    // Checked without running the queue, so the names must have been emptied within the launch
    // itself. Both the stored entry and the registry's answer count, since either alone could keep
    // the old recording alive.
    for (const ShortcutName& name : temporary) {
        EXPECT_FALSE(defaults.contains(prefix + name.rawValue())) << name.rawValue();
        EXPECT_FALSE(d.shortcutRegistry().getShortcut(name)) << name.rawValue();
    }
}

TEST_F(AppDelegateTest, DragToSnapSettingsAreLoggedOnlyWithAnObjectOfTheirKind) {
    launch();
    // Lets the launch finish first, so that its own log lines are written before the loop empties
    // the log for its exact comparisons.
    run();
    struct Case {
        const char* name;
        std::any object;
        std::vector<std::string> lines;
    };
    // 0x140000 is 20 times 65536, hence 1310720 in the log. The object's exact type decides: the
    // same number as a text, "true" as a text or an integer 1 in place of a bool is ignored
    // without a line.
    const Case cases[] = {
        {notification_names::snapModifiersChanged, std::uint64_t{0x140000}, {"Snap modifiers changed to: 1310720"}},
        {notification_names::snapModifiersChanged, std::string("0x140000"), {}},
        {notification_names::dragToSnapEnabledChanged, false, {"Drag-to-snap enabled changed to: false"}},
        {notification_names::dragToSnapEnabledChanged, std::string("true"), {}},
        {notification_names::dragToSnapEnabledChanged, {}, {}},
        {notification_names::avoidSystemConflictsChanged, true, {"Avoid system conflicts changed to: true"}},
        {notification_names::avoidSystemConflictsChanged, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        post(c.name, c.object);
        run();
        EXPECT_EQ(log.messages(AppDelegate::serviceName), c.lines);
    }
}

TEST_F(AppDelegateTest, DragToSnapStartsWithTheLaunchAndFollowsTheMenuSwitchAndTheSettings) {
    // Stored as off before the launch, because an absent setting would be written as on and the
    // test could not watch the switch being turned on.
    defaults.setBool(AppDelegate::dragToSnapEnabledKey, false);
    AppDelegate& d = launch();
    run();
    SnappingManager* dragToSnap = d.snappingManager();
    ASSERT_NE(dragToSnap, nullptr);
    // The footprint window is created even though the feature is off; what depends on the switch
    // is the watching of the mouse, checked just below.
    EXPECT_EQ(calls, (std::vector<std::string>{"toast window", "footprint window"}));
    EXPECT_FALSE(dragToSnap->enabled());
    EXPECT_EQ(mouse.installedCount(), 0u);

    d.statusMenuActions().perform(StatusMenuAction::toggleDragToSnap);
    run();
    EXPECT_TRUE(dragToSnap->enabled());
    // Switching on installs two mouse monitors. The count is the evidence that the feature
    // listens, where enabled() alone would only repeat the setting.
    EXPECT_EQ(mouse.installedCount(), 2u);
    EXPECT_TRUE(defaults.boolValue(AppDelegate::dragToSnapEnabledKey));

    // The three changes are posted together and handled before the checks. The modifiers and the
    // conflict setting must be kept although the last notification switches the feature off.
    post(notification_names::snapModifiersChanged, std::uint64_t{0x140000});
    post(notification_names::avoidSystemConflictsChanged, false);
    post(notification_names::dragToSnapEnabledChanged, false);
    run();
    EXPECT_EQ(dragToSnap->snapModifiers(), std::optional<std::uint64_t>(0x140000));
    EXPECT_EQ(defaults.integer(SnappingManager::snapModifiersKey), 0x140000);
    EXPECT_FALSE(dragToSnap->avoidSystemConflicts());
    EXPECT_FALSE(dragToSnap->enabled());
    // Off again means nothing is left listening, neither for the mouse nor for modifier keys.
    EXPECT_EQ(mouse.installedCount(), 0u);
    EXPECT_EQ(modifiers.installedCount(), 0u);
}

TEST_F(AppDelegateTest, EachRestoreRunAndEachAppliedLayoutCountsOnceTowardTheFollowBanner) {
    // Only built, not launched: the counting has to be in place as soon as the services exist.
    AppDelegate& d = make();
    const auto counted = [&] { return defaults.integer(settings_keys::followOnXActionCount); };
    d.services().layoutService().applyTemplate(LayoutTemplate::halves);
    // The layout is applied outside the main queue as well, so the service is waited for first and
    // the queue run afterwards. Only then is the count final.
    d.services().layoutService().waitForIdle();
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(counted(), 1);

    // Called for its effect alone: the getter builds the restore engine, which has to exist before
    // the workspace service is asked to restore.
    d.services().restoreEngine();
    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = "Desk";
    WindowInfo window;
    window.frame = Rect(100, 100, 500, 400);
    window.appBundleIdentifier = "org.example.Editor";
    workspace.windowInfos.push_back(window);
    d.services().workspaceService().restoreWorkspace(workspace, false);
    // The run is let finish: its settle passes are still queued otherwise.
    desk.scheduler().runUntilIdle();
    // Moves time on in tenths of a second, for at most 1200 rounds or two simulated minutes. The
    // limit turns a restore that does not end into a failed check below instead of an endless
    // loop.
    for (int i = 0; i < 1200 && d.services().workspaceService().isRestoring.get(); ++i) {
        desk.scheduler().advance(0.1);
        desk.scheduler().runUntilIdle();
    }
    EXPECT_FALSE(d.services().workspaceService().isRestoring.get());
    // Half a minute more lets late passes of the same restore run. The count must then be 2, one
    // for the layout and one for the restore, however many passes there were.
    desk.scheduler().advance(30);
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(counted(), 2);
}

TEST_F(AppDelegateTest, ADisplayChangeMakesTheNextReaderAskForTheDisplaysAfresh) {
    // Before the main queue runs, so that no display monitor reads the
    // screens anew on its own.
    AppDelegate& d = launch();
    EXPECT_EQ(d.windowLayoutManager().getAllDisplays().size(), 1u);
    desk.addScreen(Rect(1440, 0, 1440, 900));
    // A screen was added, but the answer is still 1 because the first call's result is kept. This
    // shows that the notification, and not the mere passing of a call, makes the next reader ask
    // again.
    EXPECT_EQ(d.windowLayoutManager().getAllDisplays().size(), 1u);
    post(notification_names::displayConfigurationChanged);
    EXPECT_EQ(d.windowLayoutManager().getAllDisplays().size(), 2u);
}

// Each notification and published value the launch follows brings the status
// item up to date: the item shows a stale space label until one of them is
// delivered.
TEST_F(AppDelegateTest, EveryChangeTheLaunchFollowsBringsTheStatusItemUpToDate) {
    AppDelegate& d = launch();
    run();
    const WorkspaceSpace work = d.spaceManager().addSpace("Work");
    d.workspaceService().setActiveSpaceId(work.id);
    run();
    // What the item shows at the start of each case. It goes away once the label setting is read
    // again, which makes any refresh visible.
    const StatusItemAppearance label{Kind::spaceLabel, "Work"};
    ASSERT_EQ(item().appearance(), label);
    struct Case {
        const char* name;
        std::function<void()> deliver;
        // Refreshed at once, not on the main queue.
        bool immediate;
        bool refreshes;
    };
    // The drag-to-snap switch refreshes inside the notification itself, the others on the main
    // queue. The last case and the logging notification without its text must not refresh, so that
    // the test does not pass just because something refreshes all the time.
    const Case cases[] = {
        {"refresh request", [&] { post(notification_names::refreshStatusMenu); }, false, true},
        {"space switch", [&] { post(notification_names::spaceDidChange); }, false, true},
        {"changed shortcut", [&] { post(notification_names::shortcutByNameDidChange); }, false, true},
        {"display change", [&] { post(notification_names::displayConfigurationChanged); }, false, true},
        {"logging setting", [&] { post(notification_names::loggingSettingsChanged, std::string("level")); }, false,
         true},
        {"logging setting without its text", [&] { post(notification_names::loggingSettingsChanged); }, false,
         false},
        {"permission", [&] { post(notification_names::permissionStatusChanged, true); }, false, true},
        {"drag-to-snap switch", [&] { post(notification_names::dragToSnapEnabledChanged, true); }, true, true},
        {"workspace list", [&] { d.workspaceService().addWorkspace(makeWorkspace("Mail")); }, false, true},
        {"a notification nobody follows", [&] { post("SomethingElseChanged"); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setBool(AppDelegate::showSpaceLabelKey, true);
        // Puts the label back, since a case that refreshed has removed it. Without this the next
        // case would start from the plain appearance and could not show a change.
        post(notification_names::refreshStatusMenu);
        run();
        ASSERT_EQ(item().appearance(), label);
        // Written without an announcement: the item does not know yet.
        defaults.setBool(AppDelegate::showSpaceLabelKey, false);
        c.deliver();
        // The setting was changed in silence, so an empty appearance can only come from a refresh
        // that read it again. Before the queue runs, just the immediate case may show it.
        EXPECT_EQ(item().appearance(), c.immediate ? StatusItemAppearance{} : label);
        run();
        // After the queue has run, the cases that refresh show the plain item, and the ones that
        // do not still show the outdated label.
        EXPECT_EQ(item().appearance(), c.refreshes ? StatusItemAppearance{} : label);
    }
}

// --- status item ---

// The tray host draws the icon too small for the name beside it, so the
// tooltip names the space as well.
TEST_F(AppDelegateTest, TheStatusItemShowsTheActiveSpacesNameOnlyWhenItCan) {
    AppDelegate& d = launch();
    run();
    const WorkspaceSpace work = d.spaceManager().addSpace("Work");
    struct Case {
        const char* name;
        std::optional<bool> labelOption;
        std::optional<Uuid> activeSpace;
        StatusItemAppearance expected;
        std::string toolTip;
    };
    // An option that was never written counts as on. A space identifier that belongs to no space
    // gives no name, so neither label nor tooltip mentions one. The last case comes back from
    // there to a known space.
    const Case cases[] = {
        {"global space, label on", true, std::nullopt, {}, "Quorvale"},
        {"option never written", std::nullopt, work.id, {Kind::spaceLabel, "Work"}, "Quorvale \u2014 Work"},
        {"option off", false, work.id, {}, "Quorvale"},
        {"unknown space", true, Uuid::random(), {}, "Quorvale"},
        {"option on again", true, work.id, {Kind::spaceLabel, "Work"}, "Quorvale \u2014 Work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.labelOption) {
            defaults.setBool(AppDelegate::showSpaceLabelKey, *c.labelOption);
        } else {
            defaults.removeObject(AppDelegate::showSpaceLabelKey);
        }
        d.workspaceService().setActiveSpaceId(c.activeSpace);
        run();
        // Changing the active space refreshes the item by itself, but writing the option announces
        // nothing. The explicit request makes sure that both inputs have been read.
        post(notification_names::refreshStatusMenu);
        run();
        EXPECT_EQ(item().appearance(), c.expected);
        EXPECT_EQ(item().toolTip(), c.toolTip);
    }
}

TEST_F(AppDelegateTest, APendingUpdateShowsTheBadgeUntilItIsDealtWith) {
    AppDelegate& d = launch();
    run();
    const WorkspaceSpace work = d.spaceManager().addSpace("Work");
    d.workspaceService().setActiveSpaceId(work.id);
    run();
    ASSERT_EQ(item().appearance(), (StatusItemAppearance{Kind::spaceLabel, "Work"}));

    d.updateGlue().willShowUpdate(false, {"2.4.1"});
    // The badge appears without the queue being run. It takes the place of the space's label, so
    // the tooltip is left to name both the version and the space.
    EXPECT_EQ(item().appearance(), (StatusItemAppearance{Kind::updateBadge, {}}));
    EXPECT_EQ(item().toolTip(), std::optional<std::string>("Quorvale Update v2.4.1 ready to install \u2014 Work"));
    // Any refresh keeps the badge.
    post(notification_names::refreshStatusMenu);
    run();
    EXPECT_EQ(item().appearance(), (StatusItemAppearance{Kind::updateBadge, {}}));

    // Once the update is over the label returns at once and with the same space: the badge only
    // covered it.
    d.updateGlue().didFinishUpdate();
    EXPECT_EQ(item().appearance(), (StatusItemAppearance{Kind::spaceLabel, "Work"}));
    EXPECT_EQ(item().toolTip(), std::optional<std::string>("Quorvale \u2014 Work"));
}

TEST_F(AppDelegateTest, NothingChangesUnderAnOpenMenuAndTheItemCatchesUpOnceAfterItCloses) {
    AppDelegate& d = launch();
    run();
    // The space is created before the menu opens, so what happens while it is open is limited to
    // the changes under test.
    const WorkspaceSpace work = d.spaceManager().addSpace("Work");
    run();
    item().open();
    EXPECT_TRUE(d.statusMenu().menuIsOpen());
    // Counts the appearances set so far. A comparison of the current look alone would miss an item
    // that was changed and changed back.
    const std::size_t shownBefore = item().appearances.size();

    d.workspaceService().setActiveSpaceId(work.id);
    d.updateGlue().willShowUpdate(false, {"3.0"});
    // Takes the update back while the menu is still open. The badge must therefore not show up
    // later, and the item has to end with the label.
    d.updateGlue().didAttendToUpdate();
    post(notification_names::refreshStatusMenu);
    run();
    EXPECT_EQ(item().appearances.size(), shownBefore);

    item().close();
    EXPECT_FALSE(d.statusMenu().menuIsOpen());
    // Closing does not refresh on the spot; the item waits for the next turn of the main queue.
    EXPECT_EQ(item().appearances.size(), shownBefore);
    run();
    // Exactly one more, although several changes were made under the open menu: they are gathered
    // into a single refresh that shows the final state.
    ASSERT_EQ(item().appearances.size(), shownBefore + 1);
    EXPECT_EQ(item().appearance(), (StatusItemAppearance{Kind::spaceLabel, "Work"}));
}

TEST_F(AppDelegateTest, TheMenuSaysNoWindowManagerRunsUntilCheckAgainFindsOne) {
    desk.setTrusted(false);
    launch();
    run();
    // Collects the titles with "---" for a separator, so that the order and the grouping of the
    // menu can be compared as plain text.
    const std::vector<std::string> missing = [&] {
        std::vector<std::string> titles;
        for (const MenuItem& menuItem : item().open()) titles.push_back(menuItem.separator ? "---" : menuItem.title);
        return titles;
    }();
    EXPECT_EQ(missing, (std::vector<std::string>{"No Window Manager Found...", "---", "About Quorvale", "Help",
                                                 "---", "Quit Quorvale"}));
    // Its first item opens the alert; a window manager starts meanwhile and
    // "Check Again" finds it without waiting for the next poll.
    answerAlert = [this] {
        // The window manager has to be there before the answer is given, because the check made
        // after "Check Again" is what finds it.
        desk.setTrusted(true);
        return true;
    };
    // A copy kept in the test, because close() takes a pointer to the chosen item and that item
    // must still exist during the call.
    const Menu menu = delegate->statusMenu().menuNeedsUpdate();
    item().close(&menu.front());
    EXPECT_EQ(calls.back(), "alert No Window Manager Found");
    // Once only: after "Check Again" has found a window manager the alert must not be put up a
    // second time.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "alert No Window Manager Found"), 1);

    run();
    const Menu full = item().open();
    item().close();
    // The longer menu with a window action in it shows that the new state reached the menu, not
    // only the permission flag.
    EXPECT_GT(full.size(), missing.size());
    EXPECT_TRUE(std::any_of(full.begin(), full.end(), [](const MenuItem& i) { return i.title == "Left Half"; }));
}

TEST_F(AppDelegateTest, AQuitChosenInTheMenuEndsTheApplication) {
    launch();
    run();
    const Menu menu = item().open();
    const auto quit = std::find_if(menu.begin(), menu.end(), [](const MenuItem& i) {
        return i.action == StatusMenuAction::quit;
    });
    ASSERT_NE(quit, menu.end());
    // Closing with an item means that it was chosen, and its action runs within this call, so the
    // result can be read without running the queue.
    item().close(&*quit);
    EXPECT_EQ(calls.back(), "quit");
}

TEST_F(AppDelegateTest, TheCommandPaletteItemTogglesThePaletteAsItsShortcutDoes) {
    launch();
    run();
    // Opens the menu anew for each choice and looks the item up by its action. The assertions
    // inside leave only this helper, which returns nothing as they require; the count after each
    // call would then fail.
    const auto choose = [this] {
        const Menu menu = item().open();
        const auto palette = std::find_if(menu.begin(), menu.end(), [](const MenuItem& i) {
            return i.action == StatusMenuAction::openCommandPalette;
        });
        ASSERT_NE(palette, menu.end());
        EXPECT_EQ(palette->title, "Command Palette...");
        item().close(&*palette);
    };
    choose();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "toggle palette"), 1);
    // Chosen again it goes through the same toggle, which closes an open palette.
    choose();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "toggle palette"), 2);
}

TEST_F(AppDelegateTest, TheWelcomeToastGreetsOnlyAGrantedPermission) {
    AppDelegate& d = launch();
    run();
    post(notification_names::permissionStatusChanged, false);
    // A refused permission brings no greeting. Checked before the granted one, so that a toast
    // found later can only come from that.
    EXPECT_EQ(d.toastManager().current().get(), std::nullopt);
    post(notification_names::permissionStatusChanged, true);
    const auto& toast = d.toastManager().current().get();
    // Stops the test here, because the lines below read through the optional and need a toast to
    // be present. It is shown within the notification, without the queue being run.
    ASSERT_TRUE(toast.has_value());
    EXPECT_EQ(toast->message, "Quorvale is ready");
    EXPECT_EQ(toast->style, pipbloom::ToastStyle::success);
    EXPECT_EQ(toast->duration, 3.0);
}

// The menu's items that would otherwise do nothing anyone sees: each one
// tells the user in a notice, the address included where no browser opened it.
TEST_F(AppDelegateTest, CheckForUpdatesAndAPageNoBrowserOpensSaySoInANotice) {
    struct Case {
        const char* what;
        StatusMenuAction action;
        std::function<void()> desktop;
        std::optional<std::string> notice;
    };
    // Taken from the same configuration the menu action uses, so the test checks that the notice
    // names the address without fixing the address itself.
    const std::string help = FeatureFlags::website().helpURL();
    const Case cases[] = {
        {"no updater", StatusMenuAction::checkForUpdates, [] {}, std::string(GeneralSettings::noUpdaterLine)},
        {"xdg-open answers that no browser took it", StatusMenuAction::openHelp, [&] { opener.setHandlerAnswer(false); },
         "No web browser opened the page. It is at " + help},
        {"xdg-open cannot be started", StatusMenuAction::openHelp, [&] { opener.setCannotStart(true); },
         "No web browser opened the page. It is at " + help},
        {"a browser opened it", StatusMenuAction::openHelp, [] {}, std::nullopt},
    };
    AppDelegate& d = launch();
    run();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the notice of the case before; the last case expects none and would otherwise
        // find an old one.
        d.toastManager().reset();
        opener.setHandlerAnswer(true);
        opener.setCannotStart(false);
        // Runs after the opener has been set back to working, so only this case's obstacle is in
        // force when the action is performed.
        c.desktop();
        d.statusMenuActions().perform(c.action);
        run();
        const auto& toast = d.toastManager().current().get();
        // Turns a missing toast into an empty optional, so one comparison covers both the wrong
        // text and a notice where there should be none.
        EXPECT_EQ(toast ? std::optional(toast->message) : std::nullopt, c.notice);
        if (toast) {
            EXPECT_GE(toast->duration, 5.0) << "gone before an address can be read";
        }
    }
}

TEST_F(AppDelegateTest, WithoutAStatusItemTheLaunchGoesOnAndRefreshesDoNothing) {
    statusBar.offersItem = false;
    AppDelegate& d = launch();
    run();
    EXPECT_TRUE(log.loggedEntry(AppDelegate::serviceName, "[userInterface] FATAL: Failed to create status bar item"));
    // The menu exists without an item. The two requests that follow would both change its
    // appearance, so getting through them shows that a missing item is checked for.
    EXPECT_EQ(d.statusMenu().statusItem(), nullptr);
    d.updateGlue().willShowUpdate(false, {"2.0"});
    post(notification_names::refreshStatusMenu);
    run();
    EXPECT_TRUE(log.logged(AppDelegate::serviceName, "applicationDidFinishLaunching finished"));
}

TEST_F(AppDelegateTest, OnboardingIsShownAfterTheLaunchUntilItHasBeenCompleted) {
    for (const bool completed : {false, true}) {
        SCOPED_TRACE(completed ? "completed" : "first start");
        // The factory outlives the rounds, so windows recorded in the first one are dropped before
        // the second is judged.
        windows.built.clear();
        if (completed) defaults.setBool(AppDelegate::hasCompletedOnboardingKey, true);
        AppDelegate& d = launch();
        // Not within the launch itself: a turn later, once it has finished.
        EXPECT_TRUE(windows.built.empty());
        run();
        EXPECT_TRUE(log.logged(AppDelegate::serviceName, "applicationDidFinishLaunching finished"));
        std::vector<SecondaryWindowKind> built;
        for (const auto& window : windows.built) built.push_back(window->request.kind);
        // The first round has nothing stored and must build just the onboarding window. In the
        // second the flag is stored before the launch and no window at all may be built.
        EXPECT_EQ(built, completed ? std::vector<SecondaryWindowKind>{}
                                   : std::vector<SecondaryWindowKind>{SecondaryWindowKind::onboarding});
        (void)d;
    }
}

TEST_F(AppDelegateTest, TheMenuTheAddressesAndTheBannerRequestOpenWindowsThroughTheWindowManager) {
    // Marks onboarding as done, since its window would otherwise be built first and shift the
    // positions used below.
    defaults.setBool(AppDelegate::hasCompletedOnboardingKey, true);
    AppDelegate& d = launch();
    run();
    for (const StatusMenuAction action : {StatusMenuAction::openSettings, StatusMenuAction::openAbout,
                                          StatusMenuAction::openWorkspaceManager, StatusMenuAction::addSpace,
                                          StatusMenuAction::newLayout, StatusMenuAction::saveCurrentWorkspace}) {
        d.statusMenuActions().perform(action);
    }
    run();
    // The same windows again, by address: the settings come to the front.
    d.openURLs({"quorvale://settings"});
    // The addresses are handled from the queue. It is emptied before the banner is asked for, so
    // the order in which windows are built stays fixed.
    run();
    post(notification_names::showFollowOnXBanner);
    run();
    using WindowKind = SecondaryWindowKind;
    std::vector<WindowKind> built;
    for (const auto& window : windows.built) built.push_back(window->request.kind);
    // Seven windows in the order of the requests. The settings were asked for twice, by menu and
    // by address, but appear once because the existing window is brought forward.
    EXPECT_EQ(built, (std::vector<WindowKind>{WindowKind::settings, WindowKind::about, WindowKind::workspaceManager,
                                              WindowKind::addSpace, WindowKind::newLayout, WindowKind::saveWorkspace,
                                              WindowKind::followBanner}));
    // The save form opens with the windows on screen.
    EXPECT_EQ(windows.built[5]->request.windowInfos.size(), 1u);
    // The second request counts as a presentation of the same window, which tells bringing it to
    // the front apart from ignoring the request.
    EXPECT_EQ(windows.built[0]->presentations, 2);
}

TEST_F(AppDelegateTest, AddressesReachTheUrlScheme) {
    AppDelegate& d = launch();
    run();
    // Two addresses in one call: the second must still be handled after the first turned out to
    // have an unknown host.
    d.openURLs({"quorvale://nowhere", "quorvale://elsewhere"});
    run();
    EXPECT_TRUE(log.logged(UrlScheme::serviceName, "URL handler: unknown host 'nowhere'"));
    EXPECT_TRUE(log.logged(UrlScheme::serviceName, "URL handler: unknown host 'elsewhere'"));
}

TEST_F(AppDelegateTest, TheTerminateRequestIsAnsweredAtOnce) {
    AppDelegate& d = launch();
    // The answer is the return value and nothing is run first, so quitting does not wait for
    // queued work.
    EXPECT_EQ(d.applicationShouldTerminate(), AppDelegate::TerminateReply::terminateNow);
    EXPECT_TRUE(log.logged(AppDelegate::serviceName, "applicationShouldTerminate called. Returning .terminateNow"));
}

TEST_F(AppDelegateTest, TheQuitClosesTheOpenFormsSoThatAnUnsavedRecordingDoesNotOutlastTheRun) {
    AppDelegate& d = launch();
    d.services().windowManager().showAddSpacePopup();
    d.services().windowManager().showEditLayoutPopup(CustomLayoutTemplate{});
    // Stands for a combination recorded in an open form and not saved. It sits under a temporary
    // name that a later new space would take over if it were left.
    d.shortcutRegistry().setShortcut(Shortcut(18, 0x140000), ShortcutName::tempSpaceShortcut());

    d.applicationShouldTerminate();
    EXPECT_FALSE(d.shortcutRegistry().getShortcut(ShortcutName::tempSpaceShortcut()));
    ASSERT_EQ(windows.built.size(), 2u);
    for (const auto& window : windows.built) {
        // The window factory belongs to the fixture, so the recorded windows can still be examined
        // after they were closed, and even after the delegate is gone.
        EXPECT_FALSE(window->visible);
        EXPECT_EQ(window->cleanUps, 1);
    }
    // Destroying the delegate is a second occasion on which the windows could be taken down. The
    // count must stay at 1, or what a form does on closing would happen twice.
    delegate.reset();
    for (const auto& window : windows.built) EXPECT_EQ(window->cleanUps, 1) << "the clean-up runs once";
}

TEST_F(AppDelegateTest, ARestoreAskedOfTheProgramPutsTheWorkspacesWindowsBack) {
    AppDelegate& d = launch();
    run();
    Workspace workspace = makeWorkspace("Desk");
    WindowInfo window;
    // Half the usable width and height, from a quarter in: (360, 200, 720,
    // 350) on the usable area (0, 25, 1440, 875).
    window.frame = Rect(0.25, 0.2, 0.5, 0.4);
    window.appBundleIdentifier = "org.example.Editor";
    window.windowIndex = 0;
    workspace.windowInfos = {window};
    d.workspaceService().addWorkspace(workspace);

    // The address says "desk" while the workspace is called "Desk", so the lookup has to ignore
    // case.
    d.openURLs({"quorvale://workspace/restore?name=desk"});
    run();
    // Past the settle passes and the outcome toast, which look again later.
    desk.scheduler().advance(10.0);
    run();
    // From the fractions: 0.25 of 1440 is 360, 0.2 of 875 is 175 plus the 25 at the top gives 200,
    // 0.5 of 1440 is 720 and 0.4 of 875 is 350.
    EXPECT_EQ(editorWindow->frame(), Rect(360, 200, 720, 350));
    EXPECT_FALSE(d.workspaceService().isRestoring.get());
    EXPECT_FALSE(log.logged("WorkspaceService", "Restore of 'Desk' is not available yet"));
}

TEST_F(AppDelegateTest, ARestoresDeeplinksAreOpenedAfterItsWindowsAreBack) {
    AppDelegate& d = launch();
    run();
    Workspace workspace = makeWorkspace("Desk");
    WindowInfo window;
    window.frame = Rect(0.25, 0.2, 0.5, 0.4);
    window.appBundleIdentifier = "org.example.Editor";
    window.windowIndex = 0;
    workspace.windowInfos = {window};
    // The key is the application's identifier and the window's index joined by a bar, matching the
    // window described above. The "~" is expanded from HOME in the fixture's environment.
    workspace.appDeeplinks = std::map<std::string, std::string>{{"org.example.Editor|0", "~/plan.md"}};
    d.workspaceService().addWorkspace(workspace);

    d.openURLs({"quorvale://workspace/restore?name=desk"});
    run();
    // The deeplinks come after the windows and their settle passes, so time has to pass before the
    // opened documents are compared.
    desk.scheduler().advance(10.0);
    run();
    EXPECT_EQ(documents.opened, std::vector<std::string>{"org.example.Editor /home/someone/plan.md"});
}

// The restore's outcome toast says it is done with a tick; a command it
// could not type, as a program holds the terminal, ends it with an error
// notice that names the command instead.
TEST_F(AppDelegateTest, ATerminalCommandThatIsNotTypedIsSaidInAnErrorNoticeNotASuccess) {
    sim::SimApplication& xterm = desk.addApplication("xterm", "XTerm");
    xterm.addWindow(Rect(600, 100, 500, 400), "me@host: ~");
    // A shell is added under the terminal's process and vim is put in its foreground. Typed text
    // would go to vim and not to the shell, which is why the command must be held back.
    processes.startInForeground(processes.addShell(xterm.pid()), "vim");
    AppDelegate& d = launch();
    run();
    Workspace workspace = makeWorkspace("Desk");
    WindowInfo window;
    window.frame = Rect(0.25, 0.2, 0.5, 0.4);
    window.appBundleIdentifier = "xterm";
    window.windowIndex = 0;
    workspace.windowInfos = {window};
    // The entry has the same form as a deeplink, but for a terminal the text is a command to be
    // typed into the window.
    workspace.appDeeplinks = std::map<std::string, std::string>{{"xterm|0", "npm run dev"}};
    d.workspaceService().addWorkspace(workspace);

    d.openURLs({"quorvale://workspace/restore?name=desk"});
    run();
    desk.scheduler().advance(10.0);
    run();
    // The main point of the test: nothing at all was typed. The notice is checked after that.
    EXPECT_TRUE(desk.typedTexts().empty());
    const auto& toast = d.toastManager().current().get();
    ASSERT_TRUE(toast.has_value());
    EXPECT_EQ(toast->style, pipbloom::ToastStyle::error);
    EXPECT_EQ(toast->message,
              "\"" + shownCommand("npm run dev") + "\" not typed into XTerm: 'vim' is running in it");
    EXPECT_GE(toast->duration, 5.0) << "gone before the command can be read";
}

TEST_F(AppDelegateTest, LayoutShortcutsAndTheApplyLayoutNamesArrangeTheWindows) {
    auto& viewer = desk.addApplication("org.example.Viewer");
    sim::SimWindow& front = viewer.addWindow(Rect(300, 200, 500, 400));
    // Raised so that it is the front window. Layouts hand out their panes from the front
    // backwards, and the expected frames below depend on that order.
    desk.raise(front);
    AppDelegate& d = launch();
    run();
    CustomLayoutStore& store = d.customLayoutStore();
    // With empty defaults the store fills itself with six layouts. The test stops if that differs,
    // because the next step takes one of them by its position.
    ASSERT_EQ(store.layouts.get().size(), 6u);

    // The seeded Halves copy, given a shortcut as the Layouts page records one.
    CustomLayoutTemplate halves = store.layouts.get()[1];
    halves.shortcutKeyCode = 4;
    halves.shortcutModifiers = 0x180000;
    store.update(halves);
    // The changed layout's shortcut is bound on the main queue, so the key can be pressed only
    // after this has run.
    run();
    ASSERT_TRUE(hotKeys.press(KeyCombination{4, 0x180000}));
    run();
    // Half of 1440 is 720: the front window takes the left half, the editor behind it the right
    // half, both over the full usable height from 25 down.
    EXPECT_EQ(front.frame(), Rect(0, 25, 720, 875));
    EXPECT_EQ(editorWindow->frame(), Rect(720, 25, 720, 875));

    // A predefined name applies its built-in directly.
    d.shortcutRegistry().setShortcut(Shortcut(5, 0x180000), ShortcutName::applyLayoutFull());
    run();
    ASSERT_TRUE(hotKeys.press(KeyCombination{5, 0x180000}));
    run();
    EXPECT_EQ(front.frame(), Rect(0, 25, 1440, 875));

    // The agent bridge finds a layout by name in any case and applies it.
    std::string reply;
    d.mcpBridgeService().handleRequest(R"({"id":"1","method":"apply_workspace_layout","params":{"name":"HALVES"}})",
                                       [&](std::string line) { reply = std::move(line); });
    // The reply comes through the callback once the request has been worked off, so the string is
    // read only after the queue has run. It must outlive the request, as the callback refers to
    // it.
    run();
    EXPECT_NE(reply.find(R"("layout":"Halves")"), std::string::npos) << reply;
    // The window had just been given the full width, so being back at 720 shows that the bridge
    // applied the layout and did not merely report its name.
    EXPECT_EQ(front.frame(), Rect(0, 25, 720, 875));
    d.mcpBridgeService().handleRequest(R"({"id":"2","method":"apply_workspace_layout","params":{"name":"Nope"}})",
                                       [&](std::string line) { reply = std::move(line); });
    run();
    EXPECT_NE(reply.find("Not found: layout 'Nope'"), std::string::npos) << reply;

    // A deleted space's layouts go to the global space.
    const Uuid work = d.spaceManager().addSpace("Work").id;
    // Puts the layout into the new space first. Without this its space would be empty from the
    // start and the check after the deletion would prove nothing.
    store.moveToSpace(work, {halves.id});
    ASSERT_TRUE(d.spaceManager().deleteSpace(work));
    EXPECT_FALSE(store.layouts.get()[1].spaceId);
}

TEST_F(AppDelegateTest, TheLaunchStartsTheAgentBridgeFromTheMainQueueAndTheDelegateStopsIt) {
    const std::filesystem::path socket = scratch.path() / "data" / "mcp.sock";
    AppDelegate& d = launch();
    // The launch call itself leaves no socket behind; the bridge starts with the queued work.
    EXPECT_FALSE(std::filesystem::exists(socket));
    run();
    ASSERT_TRUE(d.mcpBridgeService().isServing());
    struct stat info {};
    // lstat() does not follow a symbolic link, so the type and the mode read here belong to the
    // entry at this path itself.
    ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask keeps only the permission bits. 0600 lets the owner read and write and gives group
    // and others nothing, so other ordinary users cannot connect to the bridge.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    delegate.reset();
    EXPECT_FALSE(std::filesystem::exists(socket));
    // A normal start and stop reports nothing, since this hook is for a bridge that could not be
    // started.
    EXPECT_EQ(bridgeOffCalls(), std::vector<std::string>{});
}

TEST_F(AppDelegateTest, ASocketPathTakenByAnotherFileIsToldOnceAndTheLaunchGoesOn) {
    const std::filesystem::path socket = scratch.path() / "data" / "mcp.sock";
    // The folder does not exist before the launch, so it has to be made here for the file that
    // will occupy the socket's path.
    std::filesystem::create_directories(socket.parent_path());
    { std::ofstream(socket) << "someone else's"; }
    AppDelegate& d = launch();
    run();
    EXPECT_FALSE(d.mcpBridgeService().isServing());
    // Exactly one line, naming the path and the kind of file that is in the way, so that a user
    // can tell what to remove.
    EXPECT_EQ(bridgeOffCalls(), std::vector<std::string>{"bridge off: the agent bridge is off: " + socket.string() +
                                                         " is taken by a regular file"});
    // The shortcuts are there all the same: a bridge that cannot start costs only the bridge.
    EXPECT_TRUE(d.shortcutRegistry().getShortcut(ShortcutName::leftHalf()).has_value());
}

// --- idle ---

TEST_F(AppDelegateTest, AnIdleMinuteAfterTheLaunchSchedulesNoWork) {
    // As on X11, which tells of a window manager starting or ending.
    desk.setTellsTrustChanges(true);
    launch();
    // The launch's own delayed steps.
    desk.scheduler().advance(10.0);
    // The desktop reports trust changes itself in this test, so no polling is called for. A
    // repeating timer would still be pending at this moment and be counted.
    EXPECT_EQ(desk.scheduler().pendingTimerCount(), 0u) << "nothing is left to wake the program";
    // Looks again after a simulated minute, so that a timer armed by something in the meantime is
    // noticed as well.
    desk.scheduler().advance(60.0);
    EXPECT_EQ(desk.scheduler().pendingTimerCount(), 0u);
    EXPECT_EQ(modifiers.installedCount(), 0u) << "no modifier monitor waits while nothing is dragged";
}

}  // namespace
}  // namespace quorvale::testing
