// Tests what choosing a status-menu item does: snaps, restores, space switches, windows, drag-to-snap and logging presets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "logging/tallywick/tallywick.h"
#include "platform/notification_names.h"
#include "shell/status_menu_actions.h"
#include "shell/status_menu_rig.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale::testing {
namespace {

using tallywick::Tallywick;

// Performs status-menu actions and checks what each one reaches: the focused window, the active
// space, the stored settings, the logging module or a callback. The rig supplies the services,
// actions() builds the object under test over them, and the callbacks write their names into
// `calls` while watch() records notifications. An action comes either from a menu item or as a
// bare value with an optional payload, and a missing or mismatched payload must leave everything
// as it was. Some effects wait for the main queue, so tests call runUntilIdle() before looking at
// them.
struct StatusMenuActionsTest : ::testing::Test {
    StatusMenuRig rig;
    std::vector<std::string> calls;

    StatusMenuCallbacks recordingCallbacks() {
        StatusMenuCallbacks callbacks;
        // The returned closure keeps its own copy of the name, since the parameter is gone by the
        // time the callback runs.
        const auto record = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        // The suffix appears only for an automatic restore, so an expected "restore Office" also
        // proves that the restore was asked for as a manual one.
        callbacks.restoreWorkspace = [this](Workspace workspace, bool automatic) {
            calls.push_back("restore " + workspace.name + (automatic ? " automatic" : ""));
        };
        callbacks.saveCurrentWorkspace = record("saveCurrentWorkspace");
        callbacks.newLayout = record("newLayout");
        callbacks.addSpace = record("addSpace");
        callbacks.openWorkspaceManager = record("openWorkspaceManager");
        callbacks.toggleCommandPalette = record("toggleCommandPalette");
        callbacks.openSettings = record("openSettings");
        callbacks.openAbout = record("openAbout");
        // openSucceeds is read at the call, so a test can make opening fail after the actions were
        // built.
        callbacks.openURL = [this](std::string address) {
            calls.push_back("open " + address);
            return openSucceeds;
        };
        callbacks.checkForUpdates = record("checkForUpdates");
        callbacks.requestPermissions = record("requestPermissions");
        callbacks.setDragToSnapEnabled = [this](bool on) { calls.push_back(on ? "dragToSnap on" : "dragToSnap off"); };
        callbacks.updateStatusItem = record("updateStatusItem");
        callbacks.quit = record("quit");
        return callbacks;
    }

    // No argument means the recording callbacks, while an empty StatusMenuCallbacks means that
    // none is set. The two must stay distinct, because the second is how the "is not available"
    // messages are provoked.
    StatusMenuActions actions(std::optional<StatusMenuCallbacks> callbacks = std::nullopt) {
        return StatusMenuActions({
            .snapping = rig.base.window.snapping,
            .spaces = *rig.base.spaces,
            .notifications = rig.base.notifications,
            .defaults = rig.base.settings,
            .scheduler = rig.base.scheduler(),
            .logger = rig.base.log().service(),
            .loggingManager = [this]() -> LoggingManager& { return *rig.loggingManager; },
            .websiteBaseURL = "https://quorvale.invalid",
            .callbacks = callbacks ? std::move(*callbacks) : recordingCallbacks(),
        });
    }

    // Every posting of `name` from now on, its object as text ("" for none).
    std::vector<std::string>& watch(const std::string& name) {
        // Both the observer and the caller keep a reference to this list. A std::map does not move
        // its elements when others are added, so watching a further name leaves earlier references
        // valid.
        auto& seen = posted[name];
        tokens.push_back(rig.base.notifications.addObserver(name, [&seen](const Notification& n) {
            const auto* text = n.objectAs<std::string>();
            seen.push_back(text ? *text : "");
        }));
        return seen;
    }

    bool openSucceeds = true;
    std::map<std::string, std::vector<std::string>> posted;
    // Declared after `posted` and the rig, so the tokens are destroyed before the lists their
    // observers write to and the notifications they are registered with.
    std::vector<ObserverToken> tokens;
};

TEST_F(StatusMenuActionsTest, ChosenWindowItemsSnapAndMoveTheFocusedWindow) {
    auto act = actions();
    const Menu menu = rig.build();
    struct Case {
        const char* title;
        Rect expected;
    };
    // The cases run in order on one window, each starting where the last left it. "Next Display"
    // takes the full-screen window to the second screen, where it fills 1440 by 900, and "Previous
    // Display" brings it back to 1440 by 875.
    const Case cases[] = {
        {"Left Half", Rect(0, 0, 720, 875)},
        {"Right Third", Rect(960, 0, 480, 875)},
        {"Fullscreen", Rect(0, 0, 1440, 875)},
        {"Next Display", Rect(1440, 0, 1440, 900)},
        {"Previous Display", Rect(0, 0, 1440, 875)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto it = std::find_if(menu.begin(), menu.end(), [&](const MenuItem& i) { return i.title == c.title; });
        // Stops the test here, because the iterator is dereferenced next and a missing title would
        // leave it at the end.
        ASSERT_NE(it, menu.end());
        act.perform(*it);
        rig.base.scheduler().runUntilIdle();
        EXPECT_EQ(rig.base.focused->screenFrame(), c.expected);
    }
    // Not in the menu, but sent the same way: from the left half to the middle.
    act.perform(StatusMenuAction::snapLeft);
    act.perform(StatusMenuAction::snapCenter);
    rig.base.scheduler().runUntilIdle();
    // Half of the 1440-wide screen is 720. The window was full screen after the cases, with its
    // middle already at 720, so it is first sent to the left half, whose middle is 360; otherwise
    // a centre snap that did nothing would pass.
    EXPECT_NEAR(rig.base.focused->screenFrame().midX(), 720, 1);
    // Snaps and display moves go to the snapping service, not through a callback.
    EXPECT_TRUE(calls.empty());
}

TEST_F(StatusMenuActionsTest, AWorkspaceItemRestoresItsWorkspaceAsAskedFor) {
    rig.base.workspaces->addWorkspace(makeWorkspace("Office"));
    Menu section;
    rig.builder().addWorkspacesSection(section);
    auto act = actions();
    // The workspace's item is the second in the section. It carries what the restore needs, so
    // performing the item is enough to name the workspace.
    act.perform(section[1]);
    EXPECT_EQ(calls, std::vector<std::string>{"restore Office"});

    // Without a workspace to carry, or with something else, nothing happens.
    calls.clear();
    act.perform(StatusMenuAction::restoreSavedWorkspace);
    act.perform(StatusMenuAction::restoreSavedWorkspace, Uuid::random());
    EXPECT_TRUE(calls.empty());
}

TEST_F(StatusMenuActionsTest, ASpaceItemSwitchesTheSpaceAndRefreshesTheMenu) {
    const WorkspaceSpace work = rig.base.spaces->addSpace("Work");
    // Both observers write to one list, because the test is about their relative order; two lists
    // from watch() could not show which came first.
    auto& order = posted["order"];
    tokens.push_back(rig.base.notifications.addObserver(notification_names::spaceDidChange,
                                                        [&order](const Notification&) { order.push_back("space"); }));
    tokens.push_back(rig.base.notifications.addObserver(
        notification_names::refreshStatusMenu, [&order](const Notification&) { order.push_back("refresh"); }));
    auto act = actions();
    act.perform(StatusMenuAction::switchSpace, work.id);
    EXPECT_EQ(rig.base.workspaces->activeSpaceId.get(), std::optional<Uuid>(work.id));
    // The menu is refreshed once, after the switch was announced.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "space");
    EXPECT_EQ(order.back(), "refresh");
    // The space change may be announced more than once, but the refresh must come a single time
    // and last, so a menu rebuilt on it already sees the new space.
    EXPECT_EQ(std::count(order.begin(), order.end(), "refresh"), 1);

    // The global space is stored as none.
    act.perform(StatusMenuAction::switchSpace, rig.base.spaces->defaultFallbackSpace().id);
    // The fallback space has an id of its own, yet choosing it leaves the active space empty
    // rather than set to that id.
    EXPECT_EQ(rig.base.workspaces->activeSpaceId.get(), std::nullopt);

    order.clear();
    act.perform(StatusMenuAction::switchSpace);
    // A payload of the wrong type, here a log level, counts as no space at all: no switch is
    // announced and no refresh is sent.
    act.perform(StatusMenuAction::switchSpace, LogLevel(LogLevel::info));
    EXPECT_TRUE(order.empty());
}

TEST_F(StatusMenuActionsTest, WindowAndApplicationItemsReachTheirCallbacksOrSayTheyAreMissing) {
    struct Case {
        StatusMenuAction action;
        const char* call;
    };
    // Checking for updates and installing a pending one end in the same callback, so those two
    // rows expect the same name.
    const Case cases[] = {
        {StatusMenuAction::saveCurrentWorkspace, "saveCurrentWorkspace"},
        {StatusMenuAction::newLayout, "newLayout"},
        {StatusMenuAction::addSpace, "addSpace"},
        {StatusMenuAction::openCommandPalette, "toggleCommandPalette"},
        {StatusMenuAction::openSettings, "openSettings"},
        {StatusMenuAction::openAbout, "openAbout"},
        {StatusMenuAction::checkForUpdates, "checkForUpdates"},
        {StatusMenuAction::installPendingUpdate, "checkForUpdates"},
        {StatusMenuAction::requestPermissions, "requestPermissions"},
        {StatusMenuAction::quit, "quit"},
    };
    auto act = actions();
    // Built with no callback set, so each action must report its absence in the log instead of
    // calling into nothing.
    auto bare = actions(StatusMenuCallbacks{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        calls.clear();
        act.perform(c.action);
        EXPECT_EQ(calls, std::vector<std::string>{c.call});

        // Both objects write to the rig's one log, so whatever the first perform left there is
        // dropped before the messages are compared whole.
        rig.base.log().clear();
        bare.perform(c.action);
        // messages() gives the text alone, while entries(), used in other tests here, puts the
        // category in brackets before it. The message names the action by its selector, not by its
        // menu title.
        EXPECT_EQ(rig.base.log().messages(StatusMenuActions::serviceName),
                  std::vector<std::string>{std::string(actionSelector(c.action)) + " is not available"});
    }
}

TEST_F(StatusMenuActionsTest, HelpOpensTheHelpPageAndLogsWhenItCannot) {
    auto act = actions();
    act.perform(StatusMenuAction::openHelp);
    // The page's address is the base address given in actions() with "/help" added.
    EXPECT_EQ(calls, std::vector<std::string>{"open https://quorvale.invalid/help"});
    EXPECT_TRUE(rig.base.log().entries(StatusMenuActions::serviceName).empty());

    // Takes effect on the object already built, since the callback reads the flag when called.
    openSucceeds = false;
    act.perform(StatusMenuAction::openHelp);
    EXPECT_EQ(rig.base.log().entries(StatusMenuActions::serviceName),
              std::vector<std::string>{"[userInterface] Failed to open help website"});
}

TEST_F(StatusMenuActionsTest, TheWorkspaceManagerIsAnnouncedByTheWindowManagersLine) {
    actions().perform(StatusMenuAction::openWorkspaceManager);
    // The recording callback writes no log, so this line comes from performing the action itself.
    // It is filed under "WindowManager", not under the service name of the menu actions.
    EXPECT_EQ(rig.base.log().entries("WindowManager"),
              std::vector<std::string>{"[general] Opening Workspace Manager window"});
    EXPECT_EQ(calls, std::vector<std::string>{"openWorkspaceManager"});
}

TEST_F(StatusMenuActionsTest, DragToSnapTogglesTheSettingAndAppliesItAfterTheAction) {
    auto act = actions();
    act.perform(StatusMenuAction::toggleDragToSnap);
    // The setting and the status item change at once; the drag machinery
    // only once the main queue runs.
    EXPECT_TRUE(rig.base.settings.boolValue(StatusMenuActions::dragToSnapEnabledKey));
    // "dragToSnap on" is still missing here: that call waits on the main queue, while the status
    // item was updated inside perform().
    EXPECT_EQ(calls, std::vector<std::string>{"updateStatusItem"});
    // Runs the first deferred call before the second toggle. Without it both status item updates
    // would stand ahead of the drag calls, and the order checked below would not hold.
    rig.base.scheduler().runUntilIdle();
    act.perform(StatusMenuAction::toggleDragToSnap);
    rig.base.scheduler().runUntilIdle();
    EXPECT_FALSE(rig.base.settings.boolValue(StatusMenuActions::dragToSnapEnabledKey));
    EXPECT_EQ(calls, (std::vector<std::string>{"updateStatusItem", "dragToSnap on", "updateStatusItem",
                                               "dragToSnap off"}));
}

TEST_F(StatusMenuActionsTest, LoggingItemsApplyTheirPresets) {
    // `object` is the text carried by the last notification of the preset. `enabled` and
    // `disabled` are samples of categories, not full lists, and an empty `disabled` means that
    // none is checked for that preset.
    struct Case {
        StatusMenuAction action;
        const char* object;
        std::vector<const char*> enabled;
        std::vector<const char*> disabled;
        tallywick::LogLevel level;
        const char* detected;
    };
    // The presets for all logging, deeplinks and MCP are expected to read back as "Custom
    // Configuration", since detection does not name them. General usage and warnings only are
    // checked with the same categories and differ in their level, info against warning.
    const Case cases[] = {
        {StatusMenuAction::enableWindowSnappingLogging, "preset.windowManagement",
         {"windowSnapping", "windowPositioning", "windowCalculation"}, {"general", "screenDetection"},
         tallywick::LogLevel::debug, "Current preset: Window Management Debugging"},
        {StatusMenuAction::enableScreenDetectionLogging, "preset.screenDetection", {"screenDetection", "screenDebug"},
         {"windowSnapping"}, tallywick::LogLevel::debug, "Current preset: Screen Detection Debugging"},
        {StatusMenuAction::enableWorkspacesLogging, "preset.workspaces", {"workspaces"}, {"system"},
         tallywick::LogLevel::debug, "Current preset: Workspaces Debugging"},
        {StatusMenuAction::enableUserInterfaceLogging, "preset.userInterface", {"userInterface", "menuBar", "toast"},
         {"workspaces"}, tallywick::LogLevel::debug, "Current preset: User Interface Debugging"},
        {StatusMenuAction::enableShortcutsLogging, "preset.shortcuts", {"shortcuts", "dragToSnap"}, {"toast"},
         tallywick::LogLevel::debug, "Current preset: Shortcuts Debugging"},
        {StatusMenuAction::enableSystemLogging, "preset.system", {"system", "startup", "permissions", "accessibility"},
         {"general"}, tallywick::LogLevel::debug, "Current preset: System Debugging"},
        {StatusMenuAction::enableGeneralLogging, "preset.generalUsage", {"general", "mcp"}, {},
         tallywick::LogLevel::info, "Current preset: General Usage (Less Verbose)"},
        {StatusMenuAction::enableWarningsAndErrorsOnly, "preset.warningsOnly", {"general", "mcp"}, {},
         tallywick::LogLevel::warning, "Current preset: Warnings & Errors Only"},
        {StatusMenuAction::enableAllLogging, "preset.allLogging", {"general", "mcp"}, {}, tallywick::LogLevel::debug,
         "Current preset: Custom Configuration"},
        {StatusMenuAction::enableDeeplinksLogging, "preset.deeplinks", {"deeplinks"}, {"general"},
         tallywick::LogLevel::debug, "Current preset: Custom Configuration"},
        {StatusMenuAction::enableMCPLogging, "preset.mcp", {"mcp"}, {"deeplinks"}, tallywick::LogLevel::debug,
         "Current preset: Custom Configuration"},
    };
    auto& changes = watch(notification_names::loggingSettingsChanged);
    auto act = actions();
    Tallywick& module = rig.logModule();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        // Drops the notifications of the previous case, along with any caused by the reset at the
        // end of the loop.
        changes.clear();
        act.perform(c.action);
        // This preset narrows what is logged without touching the main switch, so it posts one
        // notification fewer.
        const bool keepsSwitch = c.action == StatusMenuAction::enableWarningsAndErrorsOnly;
        std::vector<std::string> expected;
        if (!keepsSwitch) expected.push_back("LoggingService.loggingEnabled");
        // The order is part of the check: the switch if it is set, then the categories, then the
        // level, and the preset's own name last. That makes four notifications for most presets
        // and three for warnings only.
        expected.insert(expected.end(), {"LoggingService.enabledCategories", "LoggingService.minimumLogLevel", c.object});
        EXPECT_EQ(changes, expected);
        for (const char* name : c.enabled) EXPECT_TRUE(module.isCategoryEnabled(LoggingService::LogCategory(name))) << name;
        for (const char* name : c.disabled) {
            EXPECT_FALSE(module.isCategoryEnabled(LoggingService::LogCategory(name))) << name;
        }
        EXPECT_EQ(module.minimumLevel(), c.level);
        EXPECT_EQ(rig.loggingManager->detectCurrentPreset(), c.detected);
        // Back to everything, so the next case starts from the same place.
        module.enableAllCategories();
        module.setMinimumLevel(tallywick::LogLevel::debug);
    }
}

TEST_F(StatusMenuActionsTest, TheWarningsPresetLeavesTheSwitchOffAndThePreviewItemChangesNothing) {
    Tallywick& module = rig.logModule();
    auto& changes = watch(notification_names::loggingSettingsChanged);
    auto act = actions();
    // Switched off before the preset runs, so that a preset which turned logging on would be
    // caught.
    module.setEnabled(false);
    act.perform(StatusMenuAction::enableWarningsAndErrorsOnly);
    EXPECT_FALSE(module.isEnabled());
    EXPECT_EQ(module.minimumLevel(), tallywick::LogLevel::warning);

    // Differs from the warning level the last preset set, so a level applied by the preview item
    // would show. The list is cleared afterwards, because the calls so far may have posted to it.
    module.setMinimumLevel(tallywick::LogLevel::error);
    changes.clear();
    act.perform(StatusMenuAction::enableWorkspacePreviewLogging);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(module.minimumLevel(), tallywick::LogLevel::error);
}

TEST_F(StatusMenuActionsTest, ALevelItemSetsItsLevel) {
    auto& changes = watch(notification_names::loggingSettingsChanged);
    auto act = actions();
    // The payload is the menu's LogLevel, while the module is read back with tallywick's own type,
    // so this also covers the translation between the two.
    act.perform(StatusMenuAction::setLogLevel, LogLevel(LogLevel::info));
    EXPECT_EQ(rig.logModule().minimumLevel(), tallywick::LogLevel::info);
    // One notification and no preset name: a level item changes the level alone and leaves switch
    // and categories as they are.
    EXPECT_EQ(changes, std::vector<std::string>{"LoggingService.minimumLogLevel"});

    changes.clear();
    // An id instead of a level, and then no payload at all, must both be ignored, so the level
    // stays at the info set above.
    act.perform(StatusMenuAction::setLogLevel, Uuid::random());
    act.perform(StatusMenuAction::setLogLevel);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(rig.logModule().minimumLevel(), tallywick::LogLevel::info);
}

}  // namespace
}  // namespace quorvale::testing
