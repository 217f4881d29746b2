// Tests of the fixed positions on two screens, and that neighbouring positions meet exactly.
#include <gtest/gtest.h>

#include <vector>

#include "window/standard_position_calculation.h"

namespace quorvale {
namespace {

RectCalculationParameters onArea(const Rect& area, const WindowDirection& action, const Rect& windowFrame = {}) {
    RectCalculationParameters parameters;
    parameters.window.frame = windowFrame;
    parameters.visibleFrameOfScreen = area;
    parameters.action = action;
    parameters.frameOfScreen = area;
    return parameters;
}

Rect calculateOn(const Rect& area, const WindowDirection& action, const Rect& windowFrame = {}) {
    const RectResult result = StandardPositionCalculation().calculateRect(onArea(area, action, windowFrame));
    EXPECT_FALSE(result.subAction.has_value());
    return result.rect;
}

// A wide screen at the origin and a smaller one to its right whose usable
// area starts above a 20-point dock, so that a missing origin shows.
const Rect kWide(0, 0, 2560, 1415);
const Rect kSmall(2560, 20, 1440, 875);

TEST(StandardPositionCalculationTest, EveryPositionOnTwoScreens) {
    struct Case {
        WindowDirection::Case action;
        Rect onWide;
        Rect onSmall;
    };
    const Case cases[] = {
        {WindowDirection::leftHalf, {0, 0, 1280, 1415}, {2560, 20, 720, 875}},
        {WindowDirection::rightHalf, {1280, 0, 1280, 1415}, {3280, 20, 720, 875}},
        {WindowDirection::topHalf, {0, 707, 2560, 708}, {2560, 457, 1440, 438}},
        {WindowDirection::bottomHalf, {0, 0, 2560, 707}, {2560, 20, 1440, 437}},
        {WindowDirection::topLeft, {0, 707, 1280, 708}, {2560, 457, 720, 438}},
        {WindowDirection::topRight, {1280, 707, 1280, 708}, {3280, 457, 720, 438}},
        {WindowDirection::bottomLeft, {0, 0, 1280, 707}, {2560, 20, 720, 437}},
        {WindowDirection::bottomRight, {1280, 0, 1280, 707}, {3280, 20, 720, 437}},
        {WindowDirection::maximize, {0, 0, 2560, 1415}, {2560, 20, 1440, 875}},
        {WindowDirection::leftThird, {0, 0, 853, 1415}, {2560, 20, 480, 875}},
        {WindowDirection::centerThird, {853, 0, 853, 1415}, {3040, 20, 480, 875}},
        {WindowDirection::rightThird, {1706, 0, 854, 1415}, {3520, 20, 480, 875}},
        {WindowDirection::leftTwoThirds, {0, 0, 1706, 1415}, {2560, 20, 960, 875}},
        {WindowDirection::centerTwoThirds, {426, 0, 1706, 1415}, {2800, 20, 960, 875}},
        {WindowDirection::rightTwoThirds, {853, 0, 1707, 1415}, {3040, 20, 960, 875}},
        {WindowDirection::topThird, {0, 943, 2560, 472}, {2560, 603, 1440, 292}},
        // 1415 and 875 are 2 more than a multiple of 3: the middle piece is
        // the one point taller, so that it ends where the top third starts.
        {WindowDirection::centerVerticalThird, {0, 471, 2560, 472}, {2560, 311, 1440, 292}},
        {WindowDirection::bottomThird, {0, 0, 2560, 471}, {2560, 20, 1440, 291}},
        {WindowDirection::topLeftQuarter, {0, 707, 1280, 708}, {2560, 457, 720, 438}},
        {WindowDirection::topRightQuarter, {1280, 707, 1280, 708}, {3280, 457, 720, 438}},
        {WindowDirection::bottomLeftQuarter, {0, 0, 1280, 707}, {2560, 20, 720, 437}},
        {WindowDirection::bottomRightQuarter, {1280, 0, 1280, 707}, {3280, 20, 720, 437}},
    };
    for (const auto& c : cases) {
        const WindowDirection action(c.action);
        SCOPED_TRACE(action.typeText());
        EXPECT_EQ(calculateOn(kWide, action), c.onWide);
        EXPECT_EQ(calculateOn(kSmall, action), c.onSmall);
    }
}

// Whatever the size, the pieces of one row or column cover the area exactly:
// each starts where the previous one ends and the last one ends on the edge.
TEST(StandardPositionCalculationTest, NeighbouringPiecesMeetWithoutGapOrOverlap) {
    const Rect areas[] = {{0, 0, 2560, 1415}, {0, 0, 1001, 777}, {-1919, 37, 1919, 1043}, {100.5, 30.25, 1367, 769}};
    using D = WindowDirection;
    const std::vector<std::vector<D::Case>> rows{
        {D::leftThird, D::centerThird, D::rightThird},
        {D::leftHalf, D::rightHalf},
        {D::bottomLeft, D::bottomRight},
        {D::topLeftQuarter, D::topRightQuarter},
    };
    const std::vector<std::vector<D::Case>> columns{
        {D::bottomThird, D::centerVerticalThird, D::topThird},
        {D::bottomHalf, D::topHalf},
        {D::bottomLeft, D::topLeft},
        {D::bottomRightQuarter, D::topRightQuarter},
    };
    for (const auto& area : areas) {
        SCOPED_TRACE(area.description());
        for (const auto& row : rows) {
            double edge = area.minX();
            for (const auto action : row) {
                const Rect piece = calculateOn(area, action);
                EXPECT_EQ(piece.minX(), edge) << WindowDirection(action).typeText();
                edge = piece.maxX();
            }
            EXPECT_EQ(edge, area.maxX());
        }
        for (const auto& column : columns) {
            double edge = area.minY();
            for (const auto action : column) {
                const Rect piece = calculateOn(area, action);
                EXPECT_EQ(piece.minY(), edge) << WindowDirection(action).typeText();
                edge = piece.maxY();
            }
            EXPECT_EQ(edge, area.maxY());
        }
        // Two-thirds share their inner edge with the neighbouring third.
        EXPECT_EQ(calculateOn(area, D::leftTwoThirds).maxX(), calculateOn(area, D::rightThird).minX());
        EXPECT_EQ(calculateOn(area, D::rightTwoThirds).minX(), calculateOn(area, D::centerThird).minX());
        EXPECT_EQ(calculateOn(area, D::rightTwoThirds).maxX(), area.maxX());
    }
}

TEST(StandardPositionCalculationTest, CenterTwoThirdsOfAFullHdArea) {
    EXPECT_EQ(calculateOn({0, 0, 1920, 1080}, WindowDirection::centerTwoThirds), Rect(320, 0, 1280, 1080));
}

// The centre two-thirds meets no other piece, so its offset and its width
// are each rounded down on their own: floor(W / 6) and floor(W * 2 / 3).
// Rounding its right edge instead makes it one point wider whenever the two
// fractions together carry past a whole point (2560, 1366, 1000).
TEST(StandardPositionCalculationTest, CenterTwoThirdsRoundsOffsetAndWidthDownSeparately) {
    struct Case {
        Rect area;
        double x;
        double width;
    };
    const Case cases[] = {
        {{0, 0, 2560, 1415}, 426, 1706},
        {{0, 0, 1366, 768}, 227, 910},
        {{0, 0, 1000, 700}, 166, 666},
        {{0, 0, 3440, 1440}, 573, 2293},
        {{-1366, 25, 1366, 743}, -1366 + 227, 910},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.description());
        EXPECT_EQ(calculateOn(c.area, WindowDirection::centerTwoThirds),
                  Rect(c.x, c.area.minY(), c.width, c.area.height()));
    }
}

// Only offsets and sizes are rounded; the screen fit rounds the rest later.
TEST(StandardPositionCalculationTest, FractionalAreaOriginIsKept) {
    const Rect area(0.5, 0, 1920, 1080);
    EXPECT_EQ(calculateOn(area, WindowDirection::leftHalf), Rect(0.5, 0, 960, 1080));
    EXPECT_EQ(calculateOn(area, WindowDirection::rightThird), Rect(1280.5, 0, 640, 1080));
}

TEST(StandardPositionCalculationTest, CenterKeepsTheWindowSize) {
    struct Case {
        Rect area;
        Rect window;
        Rect expected;
    };
    const Case cases[] = {
        {{0, 0, 1440, 875}, {5, 6, 800, 600}, {320, 137, 800, 600}},
        {kSmall, {0, 0, 800, 600}, {2880, 157, 800, 600}},
        // Larger than the area: the offset goes negative and is rounded down,
        // away from zero; the size stays.
        {kWide, {10, 10, 3000, 1000}, {-220, 207, 3000, 1000}},
        {kWide, {10, 10, 2561, 1416}, {-1, -1, 2561, 1416}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.description());
        EXPECT_EQ(calculateOn(c.area, WindowDirection::center, c.window), c.expected);
    }
}

TEST(StandardPositionCalculationTest, CustomIsReturnedUnchangedEvenOffTheArea) {
    const Rect own(5000.7, -300.2, 700, 500.5);
    EXPECT_EQ(calculateOn(kWide, WindowDirection::makeCustom(own)), own);
}

TEST(StandardPositionCalculationTest, SizeActionsHaveNoRectangleHere) {
    const WindowDirection::Case actions[] = {WindowDirection::larger,       WindowDirection::smaller,
                                             WindowDirection::largerWidth,  WindowDirection::smallerWidth,
                                             WindowDirection::almostMaximize, WindowDirection::specified};
    ScreenInfo screen;
    screen.frame = {0, 0, 1440, 900};
    screen.visibleFrame = {0, 0, 1440, 875};
    for (const auto action : actions) {
        SCOPED_TRACE(WindowDirection(action).typeText());
        EXPECT_TRUE(calculateOn(kWide, action, {0, 0, 800, 600}).isNull());
        const WindowCalculationParameters parameters{{}, {screen}, screen, action};
        EXPECT_FALSE(StandardPositionCalculation().calculate(parameters).has_value());
    }
}

// The default calculate places the window in the visible frame of the
// current screen and reports that screen and the requested action.
TEST(StandardPositionCalculationTest, CalculateUsesTheVisibleFrameOfTheCurrentScreen) {
    ScreenInfo left;
    left.number = 1;
    left.frame = {0, 0, 2560, 1440};
    left.visibleFrame = kWide;
    ScreenInfo right;
    right.number = 2;
    right.frame = {2560, 0, 1440, 900};
    right.visibleFrame = kSmall;

    WindowCalculationParameters parameters;
    parameters.window.frame = {100, 100, 800, 600};
    parameters.screens = {left, right};
    parameters.currentScreen = right;
    parameters.action = WindowDirection::topHalf;

    const auto result = StandardPositionCalculation().calculate(parameters);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->rect, Rect(2560, 457, 1440, 438));
    EXPECT_EQ(result->screen, right);
    EXPECT_EQ(result->resultingAction, WindowDirection(WindowDirection::topHalf));
    EXPECT_FALSE(result->resultingSubAction.has_value());
}

TEST(WindowCalculationTest, BaseClassHasNoRectangle) {
    ScreenInfo screen;
    screen.frame = screen.visibleFrame = {0, 0, 1440, 900};
    const WindowCalculation base;
    EXPECT_TRUE(base.calculateRect(onArea(screen.visibleFrame, WindowDirection::maximize)).rect.isNull());
    EXPECT_FALSE(base.calculate({{}, {screen}, screen, WindowDirection::maximize}).has_value());
}

}  // namespace
}  // namespace quorvale
