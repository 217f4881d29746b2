// Tests of the settings window's rules: the page list, the switch direction, window management coming and going, "openSettingsTab", the title.
#include "settings/settings_window.h"

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"

namespace quorvale::settings_window_test {
namespace {

// Drives a SettingsWindow through direct calls and posted notifications, then reads back the
// selected page, the drift, the page list and the title. The fixture's open() stores the window
// management switch before it builds the window, because the window takes its starting page list
// from the defaults. From then on selectTab(), handleAppear() and the notifications all act on
// that one window. Title changes are collected in a vector by a subscription that open() renews
// with the window. Comparisons that need only the pages' order go through ids().
std::vector<std::string> ids(const std::vector<SettingsPage>& pages) {
    std::vector<std::string> out;
    for (const SettingsPage& page : pages) out.push_back(page.id);
    return out;
}

struct SettingsWindowTest : ::testing::Test {
    UserDefaults defaults;
    NotificationCenter notifications;
    // Empty until open() runs, so a test can choose the stored switch first. Members are destroyed
    // in reverse order, so the window goes before the defaults and the notification centre it was
    // built over.
    std::optional<SettingsWindow> window;
    std::vector<std::string> titles;
    // Declared last and so destroyed first, while the vector its callback writes to still exists.
    Subscription titleWatch;

    // Can be called again within a test: emplace() destroys the window before and builds a new
    // one, and the title subscription moves over to it. The collected titles are kept, so a test
    // that reads them clears them itself.
    void open(bool windowManagement = true) {
        defaults.setBool(settings_keys::windowManagementEnabled, windowManagement);
        window.emplace(SettingsWindowParts{defaults, notifications});
        titleWatch = window->title.subscribe([this](const std::string& title) { titles.push_back(title); });
    }
    // Takes std::any so that a test can also post the wrong kind of object or none. The stored
    // switch is left alone, so what the window learns here comes from the notification.
    void windowManagementChanged(std::any object) {
        notifications.post(notification_names::windowManagementEnabledChanged, std::move(object));
    }
    void openTab(std::any object) { notifications.post(notification_names::openSettingsTab, std::move(object)); }
};

TEST_F(SettingsWindowTest, ListsSnapsSecondOnlyWhileWindowManagementIsOnAndIconsByName) {
    open(true);
    EXPECT_EQ(window->tabs(), (std::vector<SettingsPage>{{"general", "General", "Settings"},
                                                          {"hotkeys", "Snaps", "Command"},
                                                          {"workspaces", "Workspaces", "MacWindow"},
                                                          {"layouts", "Layouts", "Layout"},
                                                          {"themes", "Themes", "paintpalette"},
                                                          {"spaces", "Spaces", "MacWindowStack"}}));
    open(false);
    EXPECT_EQ(ids(window->tabs()), (std::vector<std::string>{"general", "workspaces", "layouts", "themes", "spaces"}));
    // This is a new window, so the page, the drift of 10 and the title are its starting values and
    // owe nothing to the one opened above.
    EXPECT_EQ(*window->selectedTab, "general");
    EXPECT_EQ(window->tabDrift(), 10);
    EXPECT_EQ(*window->title, "Quorvale \u2014 General");
}

TEST_F(SettingsWindowTest, TheDriftFollowsTheDirectionOfEachSwitch) {
    struct Case {
        std::string from;
        std::string to;
        double drift;
    };
    // Positions come from the full list: spaces is 5 and general 0, so that switch goes down and
    // gives -10. From layouts (3) to an unlisted page counted as 0 is down as well. From the
    // unlisted page to general is 0 to 0, which is not down and gives 10.
    const Case cases[] = {
        {"spaces", "general", -10},
        {"general", "layouts", 10},
        {"themes", "hotkeys", -10},
        {"hotkeys", "workspaces", 10},
        // A page not listed counts as the first position.
        {"layouts", "nowhere", -10},
        {"nowhere", "general", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        open(true);
        window->selectTab(c.from);
        window->selectTab(c.to);
        EXPECT_EQ(*window->selectedTab, c.to);
        EXPECT_EQ(window->tabDrift(), c.drift);
        EXPECT_TRUE(window->lastChangeAnimated());
    }
}

TEST_F(SettingsWindowTest, SelectingThePageShownChangesNothing) {
    open(true);
    window->selectTab("spaces");
    window->selectTab("general");
    // A new window starts at 10, so the test goes to spaces and back to get -10. Working the drift
    // out again for general to general, 0 to 0, would give 10 and show up below.
    ASSERT_EQ(window->tabDrift(), -10);
    int selections = 0;
    const Subscription watch = window->selectedTab.subscribe([&](const std::string&) { ++selections; });
    titles.clear();
    window->selectTab("general");
    EXPECT_EQ(selections, 0);
    EXPECT_EQ(window->tabDrift(), -10);
    EXPECT_TRUE(titles.empty()) << "no title update for the page already shown";
}

TEST_F(SettingsWindowTest, WindowManagementOffWhileSnapsShowsMovesToGeneralFromBelow) {
    open(true);
    window->selectTab("layouts");
    window->selectTab("hotkeys");
    ASSERT_EQ(window->tabDrift(), -10);
    // Snaps leaves the list before the move, so it counts as position 0, and 0 to 0 gives 10. Had
    // it still been listed at 1, the step down to general would have kept the -10 asserted above.
    windowManagementChanged(false);
    EXPECT_FALSE(*window->windowManagementEnabled);
    EXPECT_EQ(*window->selectedTab, "general");
    EXPECT_EQ(window->tabDrift(), 10);
    EXPECT_EQ(*window->title, "Quorvale \u2014 General");
}

TEST_F(SettingsWindowTest, WindowManagementOnListsSnapsAgainAndKeepsTheSelection) {
    open(false);
    window->selectTab("workspaces");
    windowManagementChanged(true);
    EXPECT_EQ(ids(window->tabs())[1], "hotkeys");
    EXPECT_EQ(*window->selectedTab, "workspaces");
    EXPECT_EQ(*window->title, "Quorvale \u2014 Workspaces");
    // Off again while another page shows: only the list changes.
    windowManagementChanged(false);
    EXPECT_EQ(*window->selectedTab, "workspaces");
}

TEST_F(SettingsWindowTest, OpenSettingsTabSelectsThePageAndRetitles) {
    open(true);
    window->selectTab("themes");
    openTab(std::string("general"));
    EXPECT_EQ(*window->selectedTab, "general");
    EXPECT_EQ(window->tabDrift(), -10);
    EXPECT_EQ(*window->title, "Quorvale \u2014 General");
}

TEST_F(SettingsWindowTest, AnUnknownPageIsSelectedUntitledAndLeftForTheFirstAtTheNextShowing) {
    open(true);
    window->selectTab("layouts");
    openTab(std::string("advanced"));
    EXPECT_EQ(*window->selectedTab, "advanced");
    EXPECT_FALSE(window->page("advanced"));
    EXPECT_EQ(*window->title, "Quorvale \u2014 Settings");
    EXPECT_EQ(window->currentTabTitle(), "Settings");

    // Layouts (3) to the unlisted page (0) left -10. A normal switch to general, 0 to 0, would
    // turn it into 10, so an equal value afterwards shows that handleAppear() replaced the page
    // without touching the drift.
    const double drift = window->tabDrift();
    window->handleAppear();
    EXPECT_EQ(*window->selectedTab, "general");
    EXPECT_FALSE(window->lastChangeAnimated()) << "a correction, not a switch";
    EXPECT_EQ(window->tabDrift(), drift);
    EXPECT_EQ(*window->title, "Quorvale \u2014 General");
}

TEST_F(SettingsWindowTest, ShowingAgainReadsWindowManagementAndLeavesSnapsWhenItWentOff) {
    open(true);
    window->selectTab("hotkeys");
    // Written elsewhere without the notification (a backup import, say).
    defaults.setBool(settings_keys::windowManagementEnabled, false);
    titles.clear();
    window->handleAppear();
    EXPECT_FALSE(*window->windowManagementEnabled);
    EXPECT_EQ(*window->selectedTab, "general");
    EXPECT_EQ(titles.back(), "Quorvale \u2014 General");
}

TEST_F(SettingsWindowTest, NotificationsWithObjectsOfAnotherKindAreIgnored) {
    open(true);
    // Snaps is the telling page to start from: a tab request taken by mistake would leave it, and
    // so would a mistaken switch-off.
    window->selectTab("hotkeys");
    openTab(std::any{});
    openTab(42);
    openTab("general");  // a character pointer, not a text
    windowManagementChanged(std::any{});
    windowManagementChanged(0);
    windowManagementChanged(std::string("false"));
    EXPECT_EQ(*window->selectedTab, "hotkeys");
    EXPECT_TRUE(*window->windowManagementEnabled);
}

TEST_F(SettingsWindowTest, EachShowingReactsOnceToANotification) {
    open(true);
    int selections = 0;
    const Subscription watch = window->selectedTab.subscribe([&](const std::string&) { ++selections; });
    for (int i = 0; i < 3; ++i) window->handleAppear();
    openTab(std::string("layouts"));
    EXPECT_EQ(selections, 1);
    // The window must have given up its notifications when it was destroyed; otherwise the next
    // post would call into an object that no longer exists. Getting past that post is the whole
    // check.
    window.reset();
    openTab(std::string("themes"));
    SUCCEED() << "a window gone hears nothing";
}

}  // namespace
}  // namespace quorvale::settings_window_test
