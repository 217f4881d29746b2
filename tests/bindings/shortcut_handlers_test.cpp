// Tests what the predefined shortcuts do, the window-management switch, and the immediate binding of a saved item.
#include <gtest/gtest.h>

#include "bindings/shortcut_service.h"
#include "bindings/shortcut_service_rig.h"
#include "platform/notification_names.h"

namespace quorvale::testing {
namespace {

// Drives the shortcut service with simulated key presses and checks what comes out: the focused
// window's frame, the calls recorded by the rig's fakes, and the log. A test usually fills the
// registry and the stores first, then calls start(), which binds what it finds, and then presses.
// Time is simulated as well, so a delay is stepped through on the scheduler instead of waited for.
// Log counts add up over a whole test, while the recorded calls are cleared wherever a later
// comparison must see only its own presses.
struct ShortcutHandlersTest : ::testing::Test {
    ShortcutServiceRig rig;

    // Gives a name without a default a combination of its own.
    void record(const ShortcutName& name, std::uint16_t keyCode, std::uint64_t modifiers = kControlOptionShift) {
        // The tests call this before start(), so the first binding pass already finds the
        // combination in the registry.
        rig.registry.setShortcut(Shortcut(keyCode, modifiers), name);
    }

    void switchWindowManagement(bool on) {
        // The setting is written before the notification goes out, so a handler that reads the
        // setting instead of the posted value sees the same state. Draining the queue afterwards
        // lets the rebinding finish before the caller presses a key.
        rig.settings.setBool(ShortcutService::windowManagementEnabledKey, on);
        rig.notifications.post(notification_names::windowManagementEnabledChanged, on);
        rig.scheduler().runUntilIdle();
    }
};

TEST_F(ShortcutHandlersTest, SnapsAndDisplayMovesReachTheSnappingService) {
    rig.start();
    struct Case {
        const char* what;
        std::uint16_t keyCode;
        std::uint64_t modifiers;
        Rect expected;
    };
    // The cases share one window and depend on their order. Half of 1440 is 720; a third is 480,
    // and the right one starts at 1440 - 480 = 960. The fullscreen frame is what the next case
    // carries to the second screen, which starts at x 1440 and is usable over its full height of
    // 900. Coming back, the window fills the 875 usable on the first screen again.
    const Case cases[] = {
        {"left half", 123, kControlOption, Rect(0, 0, 720, 875)},
        {"right third", 5, kControlOption, Rect(960, 0, 480, 875)},
        {"fullscreen", 36, kControlOption, Rect(0, 0, 1440, 875)},
        {"next display", 124, kControlOption | modifier::command, Rect(1440, 0, 1440, 900)},
        {"previous display", 123, kControlOption | modifier::command, Rect(0, 0, 1440, 875)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(rig.press(c.keyCode, c.modifiers));
        EXPECT_EQ(rig.focused->screenFrame(), c.expected);
    }
    // The snap's only line is the snapping service's own.
    EXPECT_EQ(rig.count("Snapping frontmost window to "), 3);
}

TEST_F(ShortcutHandlersTest, ApplicationAndLayoutActionsReachTheirCallbacks) {
    // Each name gets a key code of its own, so a press can only mean one action. The keys 1, 37,
    // 45 and 12 pressed below are not recorded here: they rely on the defaults.
    record(ShortcutName::cycleWorkspaces(), 18);
    record(ShortcutName::cycleSpaces(), 19);
    record(ShortcutName::commandPalette(), 20);
    record(ShortcutName::applyLayoutHalves(), 21);
    record(ShortcutName::applyLayoutFull(), 23);
    rig.start();
    // Drops anything recorded during start-up, so that the last comparison holds just the two
    // cycling presses.
    rig.cycling.calls.clear();
    struct Case {
        std::uint16_t keyCode;
        std::uint64_t modifiers;
        std::string call;
        std::string line;
    };
    // The expected text for a built-in layout is put together the same way as in the rig's
    // recorder, from the enum's number, so the test does not depend on what that number is.
    const Case cases[] = {
        {1, kControlOption, "saveCurrentWorkspace", "Save Workspace shortcut triggered"},
        {37, kControlOption, "newLayout", "New Layout shortcut triggered"},
        {45, kControlOption, "addSpace", "Add Space shortcut triggered"},
        {12, kControlOptionShift, "quit", "Quit App shortcut triggered"},
        {20, kControlOptionShift, "toggleCommandPalette", "Command palette shortcut triggered"},
        {21, kControlOptionShift, "applyLayout " + std::to_string(static_cast<int>(BuiltInLayout::halves)), ""},
        {23, kControlOptionShift, "applyLayout " + std::to_string(static_cast<int>(BuiltInLayout::full)), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        rig.calls.clear();
        EXPECT_TRUE(rig.press(c.keyCode, c.modifiers));
        EXPECT_EQ(rig.calls, std::vector<std::string>{c.call});
        // The two built-in layout cases carry no log text; for them the recorded call is the whole
        // check.
        if (!c.line.empty()) {
            EXPECT_EQ(rig.count(c.line), 1);
        }
    }
    EXPECT_TRUE(rig.press(18, kControlOptionShift));
    EXPECT_TRUE(rig.press(19, kControlOptionShift));
    // Cycling goes to an object with its own list and not to a callback, so it is checked apart
    // from the loop. One comparison covers both calls and their order.
    EXPECT_EQ(rig.cycling.calls, (std::vector<std::string>{"cycleWorkspaces", "cycleSpaces"}));
}

// Building a window holds the main thread and reading every window fills the
// window system's queue: a snap typed together with the key that opens one
// starts and ends first, and the window opens on a turn after the press's.
TEST_F(ShortcutHandlersTest, AKeyThatOpensAWindowLetsASnapPressedWithItEndFirst) {
    record(ShortcutName::commandPalette(), 20);
    // Each opening says how many snaps had started and ended by then.
    ShortcutActions actions = rig.recordingActions();
    // The counts are read in the inner lambda, at the moment the window would open, not here where
    // the callback is made. The name is captured by value because the parameter is gone by then.
    const auto opening = [this](const std::string& call) {
        return [this, call] {
            rig.calls.push_back(call + " after " + std::to_string(rig.count("Snapping frontmost window to ")) + "/" +
                                std::to_string(rig.count("Snapped to ")));
        };
    };
    actions.saveCurrentWorkspace = opening("saveCurrentWorkspace");
    actions.newLayout = opening("newLayout");
    actions.addSpace = opening("addSpace");
    actions.toggleCommandPalette = opening("toggleCommandPalette");
    rig.start(std::move(actions));
    // A move the window takes a while to apply: the snap is still under way
    // on the turn after its press.
    rig.focused->faults().applyDelay = std::chrono::milliseconds(30);
    struct Case {
        std::uint16_t keyCode;
        std::uint64_t modifiers;
        std::string call;
    };
    const Case cases[] = {
        {1, kControlOption, "saveCurrentWorkspace"},
        {37, kControlOption, "newLayout"},
        {45, kControlOption, "addSpace"},
        {20, kControlOptionShift, "toggleCommandPalette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        rig.calls.clear();
        // The log is never cleared, so each case measures from its own baseline. The first starts
        // at 0/0 and expects "saveCurrentWorkspace after 1/1"; the second starts at 1/1 and
        // expects "newLayout after 2/2".
        const int snaps = rig.count("Snapping frontmost window to ");
        const int ended = rig.count("Snapped to ");
        // Both keys go straight to the simulated hot keys. The rig's press() would drain the queue
        // after the first one, and the window would open before the snap was even typed.
        ASSERT_TRUE(rig.hotKeys.keys.press(KeyCombination{c.keyCode, c.modifiers}));
        ASSERT_TRUE(rig.hotKeys.keys.press(KeyCombination{123, kControlOption}));
        bool openedInPressesTurn = false;
        // Posted after both presses, this probe looks at the calls in the turn that handles them.
        // An opening that ran directly from the press would already be in the list.
        rig.scheduler().post([&] { openedInPressesTurn = !rig.calls.empty(); });
        rig.scheduler().runUntilIdle();
        EXPECT_FALSE(openedInPressesTurn);
        // Equal counts of started and ended snaps show that the opening waited for the snap's end
        // and not just for its start. The exact list also rules out a second opening.
        EXPECT_EQ(rig.calls, std::vector<std::string>{c.call + " after " + std::to_string(snaps + 1) + "/" +
                                                      std::to_string(ended + 1)});
    }
}

// A window manager that does not answer a move keeps the window from opening
// only for a moment.
TEST_F(ShortcutHandlersTest, AKeyThatOpensAWindowWaitsForAHangingSnapOnlySoLong) {
    ShortcutActions actions = rig.recordingActions();
    actions.saveCurrentWorkspace = [this] { rig.calls.push_back("saved at " + std::to_string(rig.count("Snapped to "))); };
    rig.start(std::move(actions));
    // Far longer than the wait limit, so the snap cannot end by itself within the time stepped
    // through below.
    rig.focused->faults().applyDelay = std::chrono::seconds(10);
    ASSERT_TRUE(rig.hotKeys.keys.press(KeyCombination{1, kControlOption}));
    ASSERT_TRUE(rig.hotKeys.keys.press(KeyCombination{123, kControlOption}));
    // The two steps enclose the limit: the first stops 20 ms short of it, the second ends 20 ms
    // past it. The opening has to fall between them, without the test fixing the exact moment.
    rig.scheduler().advance(ShortcutService::opensWindowWaitLimit - std::chrono::milliseconds(20));
    EXPECT_TRUE(rig.calls.empty());
    rig.scheduler().advance(std::chrono::milliseconds(40));
    // The zero says that no snap had ended when the window opened, so it was the limit that
    // released it.
    EXPECT_EQ(rig.calls, std::vector<std::string>{"saved at 0"});
    // Lets the slow move run to its end: a snap that finishes late must not open the window a
    // second time.
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(rig.calls, std::vector<std::string>{"saved at 0"});
}

TEST_F(ShortcutHandlersTest, ActionsThatDoNotExistYetOnlySaySo) {
    record(ShortcutName::cycleSpaces(), 19);
    // All callbacks are empty and the cycling pointer is null. The keys are still held, so the
    // presses return true, but the service has to check before it calls: an empty std::function
    // throws when invoked.
    rig.start(ShortcutActions{}, false);
    EXPECT_TRUE(rig.press(1, kControlOption));
    EXPECT_TRUE(rig.press(19, kControlOptionShift));
    EXPECT_EQ(rig.count("Save Workspace is not available"), 1);
    EXPECT_EQ(rig.count("Cycling is not available"), 1);
}

TEST_F(ShortcutHandlersTest, WindowManagementOffKeepsEverythingButTheWindowActions) {
    const WorkspaceSpace work = rig.spaces->addSpace("Work");
    // The space returned by addSpace gets its combination through a changed copy, which
    // updateSpace stores. The untouched original is kept for its id, compared further down.
    WorkspaceSpace withKey = work;
    withKey.shortcutKeyCode = 20;
    withKey.shortcutModifiers = kControlOptionShift;
    rig.spaces->updateSpace(withKey);
    rig.workspaces->addWorkspace(workspaceWithShortcut("Mail", KeyCombination{18, kControlOptionShift}));
    rig.layouts.layouts = {layoutWithShortcut("Wide", KeyCombination{23, kControlOptionShift})};
    record(ShortcutName::applyLayoutHalves(), 21);
    rig.start();
    // Kept to show that the presses made while the switch is off leave the window where it was.
    const Rect untouched = rig.focused->screenFrame();

    switchWindowManagement(false);
    EXPECT_EQ(rig.count("Window management features disabled, skipping window management shortcuts"), 1);
    // False means that the combination is no longer held at all, not that a handler ignores the
    // press.
    EXPECT_FALSE(rig.press(123, kControlOption));
    EXPECT_FALSE(rig.press(21, kControlOptionShift));
    EXPECT_EQ(rig.focused->screenFrame(), untouched);
    EXPECT_TRUE(rig.press(1, kControlOption));
    EXPECT_TRUE(rig.press(37, kControlOption));
    EXPECT_TRUE(rig.press(18, kControlOptionShift));
    // A custom layout counts as a saved item: its key still works while the built-in layout on key
    // 21 has been let go.
    EXPECT_TRUE(rig.press(23, kControlOptionShift));
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"saveCurrentWorkspace", "newLayout", "restoreWorkspace Mail",
                                                   "applyCustomLayout Wide"}));
    EXPECT_TRUE(rig.press(20, kControlOptionShift));
    // Activating a space has no callback among the recorded actions, so its effect is read from
    // the workspace service.
    EXPECT_EQ(rig.workspaces->activeSpaceId.get(), work.id);

    // Back on, everything has exactly one handler again: one press, one action.
    rig.workspaces->setActiveSpaceId(std::nullopt);
    switchWindowManagement(true);
    rig.calls.clear();
    EXPECT_TRUE(rig.press(21, kControlOptionShift));
    EXPECT_TRUE(rig.press(1, kControlOption));
    EXPECT_TRUE(rig.press(18, kControlOptionShift));
    EXPECT_TRUE(rig.press(23, kControlOptionShift));
    const std::string halves = "applyLayout " + std::to_string(static_cast<int>(BuiltInLayout::halves));
    EXPECT_EQ(rig.calls, (std::vector<std::string>{halves, "saveCurrentWorkspace", "restoreWorkspace Mail",
                                                   "applyCustomLayout Wide"}));
    EXPECT_TRUE(rig.press(123, kControlOption));
    EXPECT_EQ(rig.focused->screenFrame(), Rect(0, 0, 720, 875));
    // One for the whole test: the press on this key while the switch was off started no snap, and
    // a doubled handler would make it two.
    EXPECT_EQ(rig.count("Snapping frontmost window to "), 1);
}

TEST_F(ShortcutHandlersTest, ASavedWorkspaceIsBoundATenthOfASecondLaterWithOneHandler) {
    rig.start();
    // Both ways in: the editor's call, and the notification.
    for (const bool throughNotification : {false, true}) {
        SCOPED_TRACE(throughNotification ? "notification" : "call");
        // Each pass has its own key and name. The first pass's binding is still in place during
        // the second and must not be able to answer for it.
        const std::uint16_t keyCode = throughNotification ? 19 : 18;
        // Saved with its combination in the record, and recorded under the
        // temporary name as the editor leaves it.
        Workspace saved = workspaceWithShortcut(throughNotification ? "Notes" : "Mail",
                                                KeyCombination{keyCode, kControlOptionShift});
        rig.registry.setShortcut(Shortcut(keyCode, kControlOptionShift), ShortcutName::tempWorkspaceShortcut());
        rig.workspaces->addWorkspace(saved);
        if (throughNotification) {
            rig.notifications.post(notification_names::registerWorkspaceShortcutImmediately, {},
                                   {{"workspace", saved}});
        } else {
            rig.service->registerWorkspaceShortcutImmediately(saved);
        }
        rig.scheduler().runUntilIdle();
        // The save's own refresh has bound it already; the immediate
        // binding, 0.1 s later, takes that name's place.
        rig.scheduler().advance(0.1);
        rig.calls.clear();
        EXPECT_TRUE(rig.press(keyCode, kControlOptionShift));
        // If the handler from the save's refresh stayed beside the immediate one, the same press
        // would record the restore twice.
        EXPECT_EQ(rig.calls, std::vector<std::string>{"restoreWorkspace " + saved.name});
    }
}

TEST_F(ShortcutHandlersTest, AnImmediateBindingActsOnlyAfterItsDelay) {
    rig.start();
    // This workspace is never added to the workspace service, so no refresh can bind it. The
    // combination can only come from the temporary name.
    Workspace saved = makeWorkspace("Mail");
    rig.registry.setShortcut(Shortcut(18, kControlOptionShift), ShortcutName::tempWorkspaceShortcut());
    rig.service->registerWorkspaceShortcutImmediately(saved);
    // 0.09 s and then 0.01 s add up to the 0.1 s delay: nothing is held just before it, and the
    // binding is there once it is reached.
    rig.scheduler().advance(0.09);
    EXPECT_FALSE(rig.press(18, kControlOptionShift));
    rig.scheduler().advance(0.01);
    EXPECT_TRUE(rig.press(18, kControlOptionShift));
    EXPECT_EQ(rig.calls, std::vector<std::string>{"restoreWorkspace Mail"});
    // The recorded combination is the workspace's now.
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::workspace(*saved.id)), Shortcut(18, kControlOptionShift));
}

TEST_F(ShortcutHandlersTest, AnItemOfAnInactiveSpaceIsNotBoundImmediately) {
    rig.start();
    const WorkspaceSpace other = rig.spaces->addSpace("Other");
    rig.scheduler().runUntilIdle();
    // The same combination stands under both temporary names, so a press would expose either item
    // if it were bound by mistake.
    rig.registry.setShortcut(Shortcut(18, kControlOptionShift), ShortcutName::tempWorkspaceShortcut());
    rig.registry.setShortcut(Shortcut(18, kControlOptionShift), ShortcutName::tempLayoutShortcut());
    rig.service->registerWorkspaceShortcutImmediately(makeWorkspace("Elsewhere", Uuid::random(), other.id));
    rig.service->registerLayoutShortcutImmediately(layoutWithShortcut("Far", std::nullopt, other.id));
    // Twice the delay, so a binding that was merely late would show up as well.
    rig.scheduler().advance(0.2);
    EXPECT_FALSE(rig.press(18, kControlOptionShift));
    EXPECT_EQ(rig.count("Skipping immediate shortcut registration for workspace 'Elsewhere' because it belongs to "
                        "inactive space"),
              1);
    EXPECT_EQ(rig.count("Skipping immediate shortcut registration for layout 'Far'"), 1);

    // A layout of the active space is bound.
    const LayoutShortcutItem near = layoutWithShortcut("Near", std::nullopt);
    rig.service->registerLayoutShortcutImmediately(near);
    rig.scheduler().advance(0.1);
    EXPECT_TRUE(rig.press(18, kControlOptionShift));
    EXPECT_EQ(rig.calls, std::vector<std::string>{"applyCustomLayout Near"});
}

}  // namespace
}  // namespace quorvale::testing
