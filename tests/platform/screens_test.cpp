// Which screen is under the pointer.
#include <gtest/gtest.h>

#include "platform/screens.h"
#include "platform/sim/sim_desktop.h"

namespace quorvale {
namespace {

using sim::SimDesktop;

// Checks which screen screenUnderMouse() picks on a simulated desktop with two screens side by
// side. A frame includes its minimum edges and excludes its maximum ones: x 1920 belongs to the
// second screen, and (10, 1080) to neither. A pointer outside both gives the main screen, or none
// if no main screen is set.
TEST(ScreenUnderMouseTest, TakesTheFirstScreenWhoseHalfOpenFrameHoldsThePointerElseTheMainScreen) {
    struct Case {
        const char* what;
        Point mouse;
        std::optional<std::size_t> mainScreen;
        std::optional<double> expectedX;  // origin x of the expected screen
    };
    const Case cases[] = {
        {"inside the secondary screen", {2000, 500}, 0, 1920},
        {"on the secondary screen's min x edge", {1920, 0}, 0, 1920},
        {"on the primary's top row", {10, 1079}, 1, 0},
        {"on the primary's max y edge: outside, so the main screen", {10, 1080}, 1, 1920},
        {"outside every screen: the main screen", {-50, -50}, 1, 1920},
        {"outside every screen without a main screen", {-50, -50}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SimDesktop desk;
        desk.addScreen(Rect(0, 0, 1920, 1080));
        desk.addScreen(Rect(1920, 0, 2560, 1440));
        // The index follows the order of addition, so 1 is the screen at x 1920.
        desk.setMainScreen(c.mainScreen);
        desk.setMouseLocation(c.mouse);
        const auto screen = screenUnderMouse(desk);
        // Stops the test on a mismatch, so expectedX holds a value wherever it is dereferenced
        // below.
        ASSERT_EQ(screen.has_value(), c.expectedX.has_value()) << c.what;
        if (screen) {
            EXPECT_EQ(screen->frame.origin.x, *c.expectedX) << c.what;
        }
    }
}

TEST(ScreenUnderMouseTest, NoScreenAtAllGivesNone) {
    SimDesktop desk;
    EXPECT_FALSE(screenUnderMouse(desk));
}

}  // namespace
}  // namespace quorvale
