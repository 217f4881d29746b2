// Tests of the X11 screens on a real server: order, hardware, docks, change events, the main screen.
#include <xcb/randr.h>

#include <atomic>
#include <thread>

#include "platform/notification_names.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

using X11Screens = X11DesktopTest;

TEST_F(X11Screens, TheHarnessMonitorsPrimaryFirst) {
    const auto screens = desk_->screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].localizedName, "left");
    EXPECT_EQ(screens[1].localizedName, "right");
    // Screen space: origin at the bottom-left of the primary monitor, y up;
    // both monitors share their bottom edge.
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(screens[1].frame, Rect(1920, 0, 1920, 1080));
    // No dock: nothing is reserved.
    EXPECT_EQ(screens[0].visibleFrame, screens[0].frame);
    EXPECT_EQ(screens[1].visibleFrame, screens[1].frame);
    EXPECT_EQ(screens[0].backingScaleFactor, 1.0);
    ASSERT_TRUE(screens[0].number && screens[1].number);
    EXPECT_NE(*screens[0].number, *screens[1].number);

    EXPECT_EQ(desk_->screens().activeDisplays(), (std::vector<std::uint32_t>{*screens[0].number, *screens[1].number}));
    EXPECT_EQ(desk_->screens().mainDisplayId(), *screens[0].number);
    EXPECT_EQ(desk_->screens().displayBounds(*screens[1].number), Rect(1920, 0, 1920, 1080));
    EXPECT_EQ(desk_->screens().displayBounds(*screens[0].number + *screens[1].number), Rect::zero());
}

TEST_F(X11Screens, HardwareIsWhatTheServerKnows) {
    const auto screens = desk_->screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    // The harness defines its monitors as 508 × 286 mm and has no EDID.
    const DisplayHardware left = desk_->screens().displayHardware(*screens[0].number);
    EXPECT_EQ(left.physicalSize, (Size{508, 286}));
    EXPECT_FALSE(left.uuid);
    EXPECT_FALSE(left.isBuiltIn);
    ASSERT_TRUE(left.edidProperties);
    EXPECT_TRUE(left.edidProperties->empty());
    EXPECT_EQ(desk_->screens().displayHardware(*screens[0].number + *screens[1].number), DisplayHardware{});
}

TEST_F(X11Screens, DockReservesSpaceOnItsOwnMonitorOnly) {
    const auto right = desk_->screens().screens().at(1);
    int changes = 0;
    auto token = notifications_.addObserver(notification_names::screenParametersChanged,
                                            [&](const Notification&) { ++changes; });

    launch({"--geometry", "1920x40+1920+0", "--strut-top", "40", "--class", "QuorvalePanel"});

    // A strut at the top takes 40 pixels off the top of the right monitor:
    // in screen space (y up) that is its height, not its origin.
    EXPECT_TRUE(eventually([&] { return desk_->screens().screens().at(1).visibleFrame == Rect(1920, 0, 1920, 1040); }))
        << desk_->screens().screens().at(1).visibleFrame;
    EXPECT_EQ(desk_->screens().screens().at(0).visibleFrame, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(desk_->screens().screens().at(1).frame, right.frame);
    EXPECT_TRUE(eventually([&] { return changes > 0; })) << "no screen-parameter notification for the new work area";
}

TEST_F(X11Screens, ScreenChangeIsPosted) {
    X11Connection& c = desk_->connection();
    int changes = 0;
    auto token = notifications_.addObserver(notification_names::screenParametersChanged,
                                            [&](const Notification&) { ++changes; });

    // A change of the physical size is a screen change that leaves every
    // pixel where it was; it is undone at once.
    X11Reply<xcb_randr_get_screen_info_reply_t> info(
        xcb_randr_get_screen_info_reply(c.xcb(), xcb_randr_get_screen_info(c.xcb(), c.root()), nullptr));
    X11Reply<xcb_get_geometry_reply_t> root(
        xcb_get_geometry_reply(c.xcb(), xcb_get_geometry(c.xcb(), c.root()), nullptr));
    ASSERT_TRUE(info && root);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.xcb())).data;
    const std::uint32_t mmWidth = screen->width_in_millimeters;
    const std::uint32_t mmHeight = screen->height_in_millimeters;
    xcb_randr_set_screen_size(c.xcb(), c.root(), root->width, root->height, mmWidth + 10, mmHeight);
    xcb_randr_set_screen_size(c.xcb(), c.root(), root->width, root->height, mmWidth, mmHeight);
    c.flush();

    EXPECT_TRUE(eventually([&] { return changes > 0; }));
    EXPECT_EQ(desk_->screens().screens().size(), 2u);
}

TEST_F(X11Screens, EventsReadOffTheLoopWakeItUp) {
    X11Connection& c = desk_->connection();
    std::atomic<int> wakeUps{0};
    desk_->setWakeUp([&] { ++wakeUps; });
    int changes = 0;
    auto token = notifications_.addObserver(notification_names::screenParametersChanged,
                                            [&](const Notification&) { ++changes; });

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.xcb())).data;
    X11Reply<xcb_get_geometry_reply_t> root(
        xcb_get_geometry_reply(c.xcb(), xcb_get_geometry(c.xcb(), c.root()), nullptr));
    ASSERT_TRUE(root);
    xcb_randr_set_screen_size(c.xcb(), c.root(), root->width, root->height, screen->width_in_millimeters + 10,
                              screen->height_in_millimeters);
    xcb_randr_set_screen_size(c.xcb(), c.root(), root->width, root->height, screen->width_in_millimeters,
                              screen->height_in_millimeters);
    c.flush();

    // Another thread (a write waiting for the window manager) reads the
    // event: the loop is told, and the notification waits for it.
    std::thread([&] {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (wakeUps == 0 && std::chrono::steady_clock::now() < deadline) c.waitForEvents(10ms);
    }).join();
    EXPECT_GT(wakeUps, 0);
    EXPECT_EQ(changes, 0);
    desk_->processPendingEvents();
    EXPECT_EQ(changes, 1);
}

TEST_F(X11Screens, MainScreenHoldsTheActiveWindow) {
    const auto screens = desk_->screens().screens();
    launch({"--geometry", "400x300+2300+200"});
    EXPECT_TRUE(eventually([&] {
        const auto main = desk_->screens().mainScreen();
        return main && main->number == screens[1].number;
    }));
    launch({"--geometry", "400x300+300+200"});
    EXPECT_TRUE(eventually([&] {
        const auto main = desk_->screens().mainScreen();
        return main && main->number == screens[0].number;
    }));
}

}  // namespace
}  // namespace quorvale::testing
