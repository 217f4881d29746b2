// Tests of where the window manager puts its windows, when a form appears, and the follow banner's coming and going.
#include "shell/window_manager.h"

#include <gtest/gtest.h>

#include "platform/settings_keys.h"
#include "shell/window_manager_rig.h"

namespace quorvale {
namespace {

using testing::WindowManagerRig;
using Kind = SecondaryWindowKind;

// Two screens side by side: the primary with a panel along its bottom, the
// second a little taller.
struct TwoScreens : WindowManagerRig {
    TwoScreens() {
        desk.addScreen(Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1050));
        factory.sizes = Size{920, 640};
    }
};

TEST(SecondaryWindowPlacementTest, AWindowIsCentredInTheUsableAreaOfTheScreenUnderThePointer) {
    struct Case {
        const char* what;
        Point mouse;
        std::optional<std::size_t> mainScreen;
        Rect expected;
    };
    const Case cases[] = {
        {"pointer on the second screen", {2000, 500}, 0, Rect(1940, 205, 920, 640)},
        {"pointer on the primary screen", {100, 100}, 1, Rect(260, 117.5, 920, 640)},
        {"pointer on neither: the main screen", {-50, 2000}, 1, Rect(1940, 205, 920, 640)},
        {"pointer on neither, no main screen: the primary", {-50, 2000}, std::nullopt, Rect(260, 117.5, 920, 640)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoScreens rig;
        rig.desk.setMouseLocation(c.mouse);
        rig.desk.setMainScreen(c.mainScreen);
        rig.manager.showSettings();
        // Built in the request's turn, shown on the next.
        EXPECT_FALSE(rig.last()->visible);
        rig.scheduler().advance(0);
        EXPECT_EQ(rig.last()->frame, c.expected);
        rig.manager.showAddSpacePopup();
        rig.scheduler().advance(0.1);
        EXPECT_EQ(rig.last()->frame, c.expected);
    }
}

TEST(SecondaryWindowPlacementTest, AWindowLargerThanASmallScreensUsableAreaIsKeptInsideIt) {
    WindowManagerRig rig;
    // A small screen to the left, a dock taking its bottom 60 points.
    rig.desk.addScreen(Rect(-800, 0, 800, 600), Rect(-800, 60, 800, 540));
    rig.desk.setMouseLocation({-400, 300});
    rig.factory.sizes = Size{920, 640};
    rig.manager.showEditLayoutPopup(CustomLayoutTemplate{});
    rig.scheduler().advance(0.1);
    EXPECT_EQ(rig.last()->frame, Rect(-800, 60, 800, 540));

    rig.factory.sizes = Size{500, 500};
    rig.manager.showAbout();
    rig.scheduler().advance(0);
    EXPECT_EQ(rig.last()->frame, Rect(-650, 80, 500, 500));
}

TEST(SecondaryWindowPlacementTest, AFormIsTransparentFor50msThenPoppedInOnTheScreenOfTheRequest) {
    TwoScreens rig;
    rig.desk.setMouseLocation({2000, 500});
    rig.manager.showSaveWorkspacePopup({}, false);
    const auto form = rig.last();
    // On screen and with the focus, but not yet seen; placed before it
    // showed, on the screen of the request, so that the desktop never shows
    // it anywhere else.
    EXPECT_TRUE(form->visible);
    EXPECT_TRUE(form->key);
    EXPECT_FALSE(form->opaque);
    EXPECT_EQ(form->frame, Rect(1940, 205, 920, 640));

    rig.desk.setMouseLocation({100, 100});
    rig.scheduler().advance(0.049);
    EXPECT_FALSE(form->opaque);
    rig.scheduler().advance(0.002);
    EXPECT_TRUE(form->opaque);
    EXPECT_EQ(form->entrance, WindowEntrance::popIn);
    EXPECT_EQ(form->frame, Rect(1940, 205, 920, 640));
}

TEST(SecondaryWindowPlacementTest, AFormClosedBeforeItsPlacementStaysClosed) {
    WindowManagerRig rig;
    rig.manager.showAddLayoutPopup();
    const auto form = rig.last();
    form->userCloses();
    rig.scheduler().advance(0.1);
    EXPECT_FALSE(form->visible);
    EXPECT_EQ(form->presentations, 0);
}

TEST(SecondaryWindowPlacementTest, TheSettingsAreCentredAnewOnThePointersScreenAtEachRequest) {
    TwoScreens rig;
    rig.desk.setMouseLocation({100, 100});
    rig.manager.showSettings();
    // A second request before it showed is answered by that showing.
    rig.manager.showSettings();
    rig.scheduler().advance(0);
    const auto settings = rig.last();
    EXPECT_EQ(settings->presentations, 1);
    settings->frame = Rect(10, 10, 920, 640);  // the user moved it
    rig.desk.setMouseLocation({2000, 500});
    rig.manager.showSettings();
    EXPECT_EQ(rig.factory.built.size(), 1u);
    EXPECT_EQ(settings->frame, Rect(1940, 205, 920, 640));
    EXPECT_EQ(settings->entrance, WindowEntrance::popInAsKey);
}

TEST(SecondaryWindowPlacementTest, TheBannerRestsAtTheBottomRightOfTheUsableAreaWithoutTakingTheFocus) {
    struct Case {
        const char* what;
        Point mouse;
        Rect expected;
    };
    const Case cases[] = {
        {"pointer on the second screen", {2000, 500}, Rect(3000, 20, 340, 170)},
        // The main screen is the second one, yet the banner goes to the primary.
        {"pointer on neither: the primary", {-50, 2000}, Rect(1080, 20, 340, 170)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoScreens rig;
        rig.factory.sizes = Size{340, 170};
        rig.desk.setMainScreen(1);
        rig.desk.setMouseLocation(c.mouse);
        rig.manager.showFollowOnXBanner();
        const auto banner = rig.last();
        EXPECT_TRUE(banner->visible);
        EXPECT_FALSE(banner->opaque);
        EXPECT_EQ(banner->frame, c.expected) << "shown before it was placed";
        rig.scheduler().advance(0.06);
        EXPECT_EQ(banner->frame, c.expected);
        EXPECT_EQ(banner->entrance, WindowEntrance::slideIn);
        EXPECT_FALSE(banner->key);
    }
}

TEST(SecondaryWindowPlacementTest, TheBannersButtonsEndTheInvitationAndItsDismissalForgetsIt) {
    for (const bool follow : {false, true}) {
        SCOPED_TRACE(follow ? "follow" : "not now");
        WindowManagerRig rig;
        rig.manager.showFollowOnXBanner();
        rig.scheduler().advance(0.1);
        const auto banner = rig.last();
        if (follow) {
            rig.manager.followChosenOnBanner();
        } else {
            rig.manager.notNowChosenOnBanner();
        }
        EXPECT_TRUE(rig.defaults.boolValue(settings_keys::followOnXBannerDismissed));
        EXPECT_TRUE(banner->slidingOut);
        // Still on screen while it slides out: a request now is ignored.
        rig.manager.showFollowOnXBanner();
        EXPECT_EQ(rig.factory.built.size(), 1u);

        banner->finishSlide();
        rig.scheduler().runUntilIdle();
        EXPECT_FALSE(banner->visible);
        EXPECT_EQ(rig.manager.window(Kind::followBanner), nullptr);
        rig.manager.showFollowOnXBanner();
        EXPECT_EQ(rig.factory.built.size(), 2u);
    }
}

}  // namespace
}  // namespace quorvale
