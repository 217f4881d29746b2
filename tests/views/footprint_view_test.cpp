// Tests of the footprint window: it follows its presenter's state, glides and fades, and never takes the mouse or focus.
#include "window/views/footprint_view.h"

#include <gtest/gtest.h>

#include <QPropertyAnimation>

#include "platform/sim/sim_desktop.h"
#include "views/fixtures/view_rig.h"

namespace quorvale::testing {
namespace {

struct FootprintViewTest : ::testing::Test {
    // Compositing is switched on so that the view takes its animated path; the test with it off
    // expects no fade or glide at all.
    ViewRig rig{StylerOptions{.compositing = true}};
    sim::SimDesktop desk;
    FootprintWindow footprint{desk.scheduler()};
    // Declared last, so it is destroyed first, while the window state, desktop and styler it was
    // made from still exist.
    std::unique_ptr<FootprintView> view;

    void SetUp() override {
        desk.addScreen(Rect(0, 0, 1920, 1080));
        view = std::make_unique<FootprintView>(footprint, desk, *rig.styler);
    }
};

TEST_F(FootprintViewTest, ComesInFadingGlidesToANewFrameAndGoesAfterItsFadeOut) {
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(view->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(view->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(view->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    footprint.show(true, Rect(0, 0, 960, 1055));
    EXPECT_TRUE(view->isVisible());
    // The y values differ because the footprint's frame counts up from the bottom of the screen
    // and Qt's down from the top: 1080 - (0 + 1055) = 25.
    EXPECT_EQ(view->geometry(), QRect(0, 25, 960, 1055));
    ASSERT_NE(view->fade(), nullptr);
    EXPECT_EQ(view->fade()->duration(), 200);
    EXPECT_EQ(view->fade()->endValue().toDouble(), 1.0);
    // Jumps the animation to its end, so the test does not wait 200 ms of real time and the glide
    // starts from a finished fade.
    view->fade()->setCurrentTime(200);

    footprint.show(true, Rect(960, 0, 960, 1055));
    ASSERT_NE(view->glide(), nullptr);
    EXPECT_EQ(view->glide()->duration(), 200);
    EXPECT_EQ(view->glide()->endValue().toRect(), QRect(960, 25, 960, 1055));
    view->glide()->setCurrentTime(200);
    EXPECT_EQ(view->geometry(), QRect(960, 25, 960, 1055));

    footprint.hide(true);
    ASSERT_NE(view->fade(), nullptr);
    EXPECT_EQ(view->fade()->endValue().toDouble(), 0.0);
    // Hiding only begins the fade out; the window has to stay up while it runs.
    EXPECT_TRUE(view->isVisible());
    // The window goes away by the simulated desktop's scheduler, not by the fade animation's own
    // clock. Its 0.2 seconds match the 200 ms fade, so changing one length means changing the
    // other.
    desk.scheduler().advance(0.2);
    EXPECT_FALSE(view->isVisible());
}

TEST(FootprintViewOpaque, WithoutACompositorItComesAndGoesAtOnce) {
    ViewRig rig{StylerOptions{.compositing = false}};
    sim::SimDesktop desk;
    desk.addScreen(Rect(0, 0, 1920, 1080));
    FootprintWindow footprint{desk.scheduler()};
    FootprintView view(footprint, desk, *rig.styler);
    EXPECT_FALSE(view.translucent());
    // Animation is asked for here too, yet there is no fade and the opacity is full from the
    // start. The second show likewise moves the window straight to its new frame.
    footprint.show(true, Rect(0, 0, 960, 1055));
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.fade(), nullptr);
    EXPECT_EQ(view.windowOpacity(), 1.0);
    footprint.show(true, Rect(960, 0, 960, 1055));
    EXPECT_EQ(view.glide(), nullptr);
    EXPECT_EQ(view.geometry(), QRect(960, 25, 960, 1055));
}

}  // namespace
}  // namespace quorvale::testing
