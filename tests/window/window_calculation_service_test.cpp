// Tests of fitting rectangles onto screens and of the calculation service's results and log.
#include <gtest/gtest.h>

#include "platform/user_defaults.h"

#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"
#include "window/display_scale_manager.h"
#include "window/screen_detection_service.h"
#include "window/window_calculation_service.h"

namespace quorvale {
namespace {

using testing::LogCapture;

// The visible frame is set equal to the full frame, so cases built on this helper depend on one
// rectangle per screen.
ScreenInfo screenOfFrame(const Rect& frame) {
    ScreenInfo screen;
    screen.frame = frame;
    screen.visibleFrame = frame;
    return screen;
}

// Each expected value follows from rounding down, capping the size at the screen's, then shifting
// the rectangle inside. For {1500, 0, 800, 600} the right edge is 2300, 380 past 1920, so x
// becomes 1120. For {10, -50, 100, 2000} the height is cut to 1080 and y raised to 0.
TEST(DisplayScaleManagerTest, FitsTheRectangleOntoTheScreenInWholePoints) {
    const ScreenInfo primary = screenOfFrame({0, 0, 1920, 1080});
    const ScreenInfo leftOfPrimary = screenOfFrame({-1920, 0, 1920, 1080});
    struct Case {
        Rect rect;
        // Held by reference, so the screens must be declared before the table and outlive it.
        const ScreenInfo& screen;
        Rect expected;
    };
    const Case cases[] = {
        {{100.6, 200.4, 800.9, 600.2}, primary, {100, 200, 800, 600}},
        // Sticking out on the right: moved left, width kept.
        {{1500, 0, 800, 600}, primary, {1120, 0, 800, 600}},
        // Wider than the screen: cut to its width, then moved onto it.
        {{-50, 100, 2500, 600}, primary, {0, 100, 1920, 600}},
        // Rounded down, away from zero.
        {{-960.5, 0, 100, 100}, leftOfPrimary, {-961, 0, 100, 100}},
        {{10, 1000, 100, 200}, primary, {10, 880, 100, 200}},
        {{10, -50, 100, 2000}, primary, {10, 0, 100, 1080}},
        // The full frame counts, not the visible one.
        {{0, 0, 1920, 1080}, primary, {0, 0, 1920, 1080}},
    };
    LogCapture log;
    const DisplayScaleManager manager(log.service());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect.description());
        EXPECT_EQ(manager.adjustRectForScreen(c.rect, c.screen), c.expected);
    }
    const auto lines = log.linesContaining("adjustRectForScreen: ");
    // One line is expected per call. The assertion is fatal because lines[0] below must exist.
    ASSERT_EQ(lines.size(), std::size(cases));
    // Matching only the end leaves whatever precedes the category tags unchecked.
    EXPECT_TRUE(lines[0].ends_with(
        "[DisplayScaleManager] [general] adjustRectForScreen: (100.6, 200.4, 800.9, 600.2) → (100.0, 200.0, 800.0, 600.0)"))
        << lines[0];
}

// Two screens: a wide primary with a dock strip at its top, and a smaller one
// to its right whose usable area starts above a 20-point dock.
class WindowCalculationServiceTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the detection and calculation services already
    // exist when the screens are added. The order of the two addScreen calls decides which index
    // is which screen.
    WindowCalculationServiceTest() {
        desk.addScreen({0, 0, 2560, 1440}, Rect(0, 0, 2560, 1415));
        desk.addScreen({2560, 0, 1440, 900}, Rect(2560, 20, 1440, 875));
        const auto screens = desk.screens();
        wide = screens.at(0);
        small = screens.at(1);
    }

    WindowInfo windowWithFrame(const Rect& frame) const {
        WindowInfo window;
        window.frame = frame;
        window.appBundleIdentifier = "org.example.Editor";
        return window;
    }

    // Members are initialised in declaration order: detection takes the desk and the log, and
    // service takes detection, the log and the defaults. Keep each one above those that use it.
    sim::SimDesktop desk;
    LogCapture log;
    ScreenDetectionService detection{desk, desk, desk.notifications(), log.service()};
    UserDefaults defaults;
    WindowCalculationService service{detection, log.service(), defaults};
    ScreenInfo wide;
    ScreenInfo small;
};

// Positions are computed in the visible frame but fitted to the full one. The first custom
// rectangle ends at x 4400 and y 1100, past 4000 and 900, so it moves to (3500, 600) with its size
// kept.
TEST_F(WindowCalculationServiceTest, PositionsComeOutFittedToTheGivenScreen) {
    const WindowInfo window = windowWithFrame({100, 100, 800, 600});
    struct Case {
        WindowDirection action;
        const ScreenInfo& screen;
        Rect expected;
    };
    const Case cases[] = {
        {WindowDirection::rightThird, small, {3520, 20, 480, 875}},
        {WindowDirection::topHalf, small, {2560, 457, 1440, 438}},
        {WindowDirection::leftHalf, wide, {0, 0, 1280, 1415}},
        {WindowDirection::bottomRight, wide, {1280, 0, 1280, 707}},
        {WindowDirection::center, small, {2880, 157, 800, 600}},
        // Larger than the screen: the centred rectangle (1780, -43, 3000,
        // 1000) is cut to the full frame of the screen and moved onto it.
        {WindowDirection::center, small, {2560, 0, 1440, 900}},
        // Partly off its screen, then lying on another screen altogether.
        {WindowDirection::makeCustom({3900, 800, 500, 300}), small, {3500, 600, 500, 300}},
        {WindowDirection::makeCustom({100.7, 100.2, 400, 300}), small, {2560, 100, 400, 300}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The index tells apart rows that share an action, such as the two for center.
        SCOPED_TRACE(c.action.typeText() + " #" + std::to_string(i));
        // Row 5 is the oversized center case and needs its own window. Adjust this index if rows
        // are inserted before it or reordered.
        const WindowInfo subject = i == 5 ? windowWithFrame({0, 0, 3000, 1000}) : window;
        EXPECT_EQ(service.calculate(c.action, subject, c.screen), c.expected);
    }
}

TEST_F(WindowCalculationServiceTest, SizeActionsGoToTheirOwnCalculationsWithTheSettingsStoredNow) {
    UserDefaults sizes;
    sizes.setFloat("specifiedWidth", 800);
    sizes.setFloat("specifiedHeight", 600);
    const WindowCalculationService sized{detection, log.service(), sizes};
    // Changed after the service exists: the expected width of 400 in the specified row holds only
    // if settings are read on each call.
    sizes.setFloat("specifiedWidth", 400);  // after creation: an import, say
    const WindowInfo window = windowWithFrame({100, 100, 800, 600});
    struct Case {
        WindowDirection action;
        Rect expected;
    };
    // The larger row grows by 30 points in each dimension and shifts by 15, which keeps the centre
    // in place. In the specified row y is (1415 - 600) / 2 = 407.5 and comes out as 408, unlike
    // the center position, which rounds down.
    for (const Case& c : {Case{WindowDirection::larger, {85, 85, 830, 630}},
                          Case{WindowDirection::smallerWidth, {115, 100, 770, 600}},
                          Case{WindowDirection::almostMaximize, {128, 71, 2304, 1273}},
                          Case{WindowDirection::specified, {1080, 408, 400, 600}}}) {
        SCOPED_TRACE(c.action.typeText());
        EXPECT_EQ(sized.calculate(c.action, window, wide), c.expected);
    }
}

TEST_F(WindowCalculationServiceTest, LogsEveryRectangleThatCameOut) {
    const WindowInfo window = windowWithFrame({100, 100, 800, 600});
    service.calculate(WindowDirection::rightThird, window, small);
    // The window lies on the wide screen but is fitted to the small one, so x 85 becomes 2560. The
    // log must show this fitted value.
    service.calculate(WindowDirection::larger, window, small);
    service.calculate(WindowDirection::makeCustom({3900, 800, 500, 300}), window, small);

    // The filter matters because the detection service writes to the same log.
    const auto lines = log.linesContaining("Calculated ");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ends_with(
        "[WindowCalculationService] [windowCalculation] Calculated rightThird → (3520.0, 20.0, 480.0, 875.0)"))
        << lines[0];
    EXPECT_TRUE(lines[1].ends_with("Calculated larger → (2560.0, 85.0, 830.0, 630.0)")) << lines[1];
    // Checked in two parts, leaving the text between the action name and the arrow open.
    EXPECT_NE(lines[2].find("Calculated custom"), std::string::npos) << lines[2];
    EXPECT_TRUE(lines[2].ends_with(" → (3500.0, 600.0, 500.0, 300.0)")) << lines[2];
}

}  // namespace
}  // namespace quorvale
