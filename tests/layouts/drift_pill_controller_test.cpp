// Tests of the drift pill's presenter: shown once, placed at the bottom centre of the screen under the pointer, its actions.
#include "layouts/drift_pill_controller.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace quorvale {
namespace {

// Two screens side by side; the second's usable area starts 40 points up.
struct DriftPillTest : ::testing::Test {
    sim::SimDesktop desk;
    DriftPillController pill{desk};
    int resets = 0;
    int untiles = 0;

    void SetUp() override {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desk.addScreen(Rect(1440, 0, 1920, 1080), Rect(1440, 40, 1920, 1040));
    }
    void show() {
        pill.show([this] { ++resets; }, [this] { ++untiles; });
    }
};

TEST_F(DriftPillTest, IsShownOnceAtTheBottomCentrePlus32) {
    desk.setMouseLocation(Point{300, 300});
    show();
    EXPECT_TRUE(pill.state.get().shown);
    EXPECT_TRUE(pill.state.get().appeared);
    EXPECT_EQ(pill.frameFor(Size{180, 44}), Rect(630, 32, 180, 44));

    // Shown again with the pointer on the second screen: moved there, no
    // new appearance, the first actions kept.
    desk.setMouseLocation(Point{2000, 500});
    pill.show([] {}, [] {});
    EXPECT_FALSE(pill.state.get().appeared);
    EXPECT_EQ(pill.state.get().placement, 2u);
    EXPECT_EQ(pill.frameFor(Size{180, 44}), Rect(2310, 72, 180, 44));
    pill.reset();
    pill.untile();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(untiles, 1);
}

TEST_F(DriftPillTest, APointerOnNoScreenTakesTheMainScreen) {
    desk.setMainScreen(1);
    desk.setMouseLocation(Point{-500, -500});
    show();
    EXPECT_EQ(pill.frameFor(Size{100, 40}), Rect(2350, 72, 100, 40));
}

TEST_F(DriftPillTest, HidingTwiceChangesNothingAndShowingAgainAppearsAnew) {
    show();
    pill.hide();
    const auto hidden = pill.state.get();
    EXPECT_FALSE(hidden.shown);
    pill.hide();
    EXPECT_EQ(pill.state.get(), hidden);
    // A hidden pill's buttons run nothing.
    pill.reset();
    EXPECT_EQ(resets, 0);
    show();
    EXPECT_TRUE(pill.state.get().appeared);
}

}  // namespace
}  // namespace quorvale
