// Tests of the pieces drag-to-snap stands on: the event monitor pair, the window lookup, the footprint's states, the shared settings.
#include <gtest/gtest.h>

#include "platform/sim/sim_mouse_events.h"
#include "platform/user_defaults.h"
#include "support/window_rig.h"
#include "window/defaults_manager.h"
#include "window/event_monitor.h"
#include "window/folder_group_sheet.h"
#include "window/footprint_window.h"
#include "window/window_lookup.h"

namespace quorvale {
namespace {

using testing::WindowRig;

// Start and stop may each be called twice in a row: the repeat adds no log line and no monitor.
// The mask is passed as 0x46 and logged in decimal, 4 * 16 + 6 = 70.
TEST(EventMonitors, StartOnceStopBothAndSeeEventsOfEitherKind) {
    WindowRig rig;
    sim::SimModifierMonitor modifiers{rig.desk.scheduler()};
    sim::SimMouseEvents mouse{rig.desk, modifiers};
    std::vector<MouseEvent::Type> seen;
    {
        // The block bounds the monitor's life, so that the checks after it see what the destructor
        // did.
        EventMonitor monitor(mouse, 0x46, [&](const MouseEvent& e) { seen.push_back(e.type); }, rig.log.service());
        monitor.start();
        monitor.start();
        EXPECT_EQ(rig.log.linesContaining("Started monitoring events with mask: 70").size(), 1u);
        // One start installs two monitors, a global and a local one. A count of 4 would mean that
        // the second start had installed another pair.
        EXPECT_EQ(mouse.installedCount(), 2u);
        mouse.down({1, 1});
        mouse.drag({2, 2}, true);
        mouse.up({3, 3});
        // Each event arrives once and in order, although two monitors are installed.
        EXPECT_EQ(seen, (std::vector{MouseEvent::Type::leftMouseDown, MouseEvent::Type::leftMouseDragged,
                                     MouseEvent::Type::leftMouseUp}));
        monitor.stop();
        monitor.stop();
        // The whole list is compared, which fixes the order too: global stopped before local, and
        // nothing added by the second stop.
        EXPECT_EQ(rig.log.messages(EventMonitor::serviceName),
                  (std::vector<std::string>{"Started monitoring events with mask: 70", "Stopped global monitor",
                                            "Stopped local monitor"}));
        // Started again so that the destructor has running monitors to stop; the second "Stopped
        // local monitor" line counted below comes from there.
        monitor.start();
    }
    EXPECT_EQ(mouse.installedCount(), 0u) << "a monitor that goes stops itself";
    EXPECT_EQ(rig.log.linesContaining("Stopped local monitor").size(), 2u);
}

// The initializer of lookup uses rig, so rig must stay declared before it. The one simulated
// desktop fills four of the lookup's parameters.
struct WindowLookupTest : ::testing::Test {
    WindowRig rig;
    WindowLookup lookup{rig.desk, rig.desk, rig.desk, rig.desk, rig.log.service()};
    // The height of 900 turns a screen y into an accessibility y: 900 - 650 = 250.
    void SetUp() override { rig.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)); }
};

TEST_F(WindowLookupTest, TheWindowUnderTheMouseIsTheFrontmostOrdinaryOneThere) {
    auto& editor = rig.desk.addApplication("org.example.Editor", "Editor");
    auto& back = editor.addWindow(Rect(100, 100, 600, 400));
    auto& mail = rig.desk.addApplication("org.example.Mail", "Mail");
    auto& front = mail.addWindow(Rect(300, 200, 600, 400));
    // The panel spans accessibility y 0 to 300 and is raised above the rest, so it covers both of
    // the first two points asked for. It would be the answer each time if its layer did not rule
    // it out.
    auto& panel = mail.addWindow(Rect(0, 0, 1440, 300));
    panel.setLayer(25);
    rig.desk.raise(panel);
    // Screen (400, 650) is accessibility (400, 250): inside both, front is in front.
    EXPECT_EQ(lookup.windowUnderMouse({400, 650}), front.element());
    // Screen (150, 750) is accessibility (150, 150): only the editor's; the panel's layer is skipped.
    EXPECT_EQ(lookup.windowUnderMouse({150, 750}), back.element());
    EXPECT_EQ(lookup.getWindowNumber(front.element()), front.number());
    // This is accessibility (1400, 890), which lies in no window, the panel included.
    EXPECT_EQ(lookup.windowUnderMouse({1400, 10}), std::nullopt);
}

TEST_F(WindowLookupTest, WithoutAWindowUnderTheMouseTheFrontmostThenAVisibleApplicationIsAsked) {
    // The hidden and the accessory application are added before the editor, so simply taking the
    // first application with a window would fail here.
    auto& hidden = rig.desk.addApplication("org.example.Hidden", "Hidden");
    hidden.addWindow(Rect(0, 0, 10, 10));
    hidden.setHidden(true);
    auto& helper = rig.desk.addApplication("org.example.Helper", "Helper", ActivationPolicy::accessory);
    helper.addWindow(Rect(0, 0, 10, 10));
    auto& editor = rig.desk.addApplication("org.example.Editor", "Editor");
    editor.addWindow(Rect(1000, 600, 100, 100));
    auto& second = editor.addWindow(Rect(1000, 700, 100, 100));
    // Screen (5, 5) is accessibility (5, 895), outside all the windows above, so findWindow cannot
    // answer from the mouse.
    rig.desk.setMouseLocation({5, 5});
    const auto visible = lookup.firstWindowOfVisibleApps();
    ASSERT_TRUE(visible);
    EXPECT_EQ(visible->pid, editor.pid()) << "neither the hidden nor the accessory application";
    EXPECT_TRUE(rig.log.contains("Found windows for app: Editor"));
    rig.desk.setFrontmost(editor);
    // Focus goes to the second window added, so that the result can be told from the editor's
    // first window.
    editor.setFocusedWindow(&second);
    EXPECT_EQ(lookup.findWindow(), second.element());
    EXPECT_TRUE(rig.log.contains("Found window using frontmost application approach"));
}

TEST(Footprint, FadesInGlidesFadesOutAndIsOrderedOutAfterTheFade) {
    sim::SimDesktop desk;
    FootprintWindow footprint(desk.scheduler());
    using Motion = FootprintWindow::Motion;
    footprint.hide(true);
    EXPECT_FALSE(footprint.state->onScreen);
    EXPECT_EQ(footprint.state->motion, Motion::none) << "a hide while hidden does nothing";

    footprint.show(true, Rect(0, 0, 960, 1055));
    // The state holds where a motion is heading, not the momentary value: the opacity is 1 as soon
    // as the fade-in starts, and 0 as soon as the fade-out does.
    EXPECT_EQ(*footprint.state, (FootprintWindow::State{true, Rect(0, 0, 960, 1055), 1, Motion::fadeIn}));
    footprint.show(true, Rect(960, 0, 960, 1055));
    EXPECT_EQ(footprint.state->motion, Motion::glide);
    footprint.hide(true);
    EXPECT_EQ(*footprint.state, (FootprintWindow::State{true, Rect(960, 0, 960, 1055), 0, Motion::fadeOut}));
    // The window leaves the screen between 0.19 and 0.21 after the hide. The two steps go round
    // that moment, so the test does not hang on an exact time.
    desk.scheduler().advance(0.19);
    EXPECT_TRUE(footprint.state->onScreen);
    desk.scheduler().advance(0.02);
    EXPECT_FALSE(footprint.state->onScreen);

    // A show during a fade-out keeps the window on screen.
    footprint.show(false, Rect(0, 0, 100, 100));
    footprint.hide(true);
    desk.scheduler().advance(0.1);
    // Only 0.1 of the fade-out has run, so its end is still to come. The motion is fadeIn and not
    // glide, because the window was on its way out.
    footprint.show(true, Rect(0, 0, 200, 200));
    EXPECT_EQ(footprint.state->motion, Motion::fadeIn);
    // This goes well past the time at which the earlier hide would have taken the window off the
    // screen.
    desk.scheduler().advance(0.5);
    EXPECT_TRUE(footprint.state->onScreen);
    // Without animation the window goes at once, with no step of the scheduler.
    footprint.hide(false);
    EXPECT_FALSE(footprint.state->onScreen);
}

TEST(SharedSettings, ReadTheirFallbacksAndSeeWritesAtOnce) {
    UserDefaults defaults;
    DefaultsManager settings(defaults);
    EXPECT_TRUE(settings.windowManagementEnabled());
    EXPECT_TRUE(settings.showSpaceLabelInStatusBar());
    EXPECT_TRUE(settings.layoutLockEnabled());
    EXPECT_EQ(settings.vibrancyTranslucency(), 0.7);
    EXPECT_EQ(settings.lastRestoredWorkspaceID(), std::nullopt);

    // Written straight into the store and not through settings, so a value that settings had kept
    // for itself would show up as stale.
    defaults.setBool(DefaultsManager::windowManagementEnabledKey, false);
    EXPECT_FALSE(settings.windowManagementEnabled());
    defaults.removeObject(DefaultsManager::windowManagementEnabledKey);
    EXPECT_TRUE(settings.windowManagementEnabled());
    // A string is not converted to a number, so the fallback stands until a double is stored.
    defaults.setString(DefaultsManager::vibrancyTranslucencyKey, "0.5");
    EXPECT_EQ(settings.vibrancyTranslucency(), 0.7);
    defaults.setDouble(DefaultsManager::vibrancyTranslucencyKey, 0.5);
    EXPECT_EQ(settings.vibrancyTranslucency(), 0.5);

    defaults.setString(DefaultsManager::lastRestoredWorkspaceIDKey, "not-a-uuid");
    EXPECT_EQ(settings.lastRestoredWorkspaceID(), std::nullopt);
    // Parsed from lower case and stored in upper case, so the stored text need not equal the text
    // that was read.
    const Uuid id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    settings.setLastRestoredWorkspaceID(id);
    EXPECT_EQ(defaults.string(DefaultsManager::lastRestoredWorkspaceIDKey),
              std::optional<std::string>("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(settings.lastRestoredWorkspaceID(), id);
    // Setting no identity removes the key; it does not store an empty value.
    settings.setLastRestoredWorkspaceID(std::nullopt);
    EXPECT_FALSE(defaults.contains(DefaultsManager::lastRestoredWorkspaceIDKey));
}

TEST(GroupSheetRequests, AreToldApartByTheirIdentity) {
    EXPECT_EQ(FolderGroupSheet::create().identity(), "create");
    EXPECT_EQ(FolderGroupSheet::rename("Work").identity(), "rename:Work");
    EXPECT_EQ(FolderGroupSheet::rename("").identity(), "rename:");
    // The prefix keeps a group that is named like another request apart from it: "rename:create"
    // against "create".
    EXPECT_NE(FolderGroupSheet::rename("create").identity(), FolderGroupSheet::create().identity());
}

}  // namespace
}  // namespace quorvale
