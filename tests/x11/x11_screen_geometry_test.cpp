// Tests of X11 coordinate conversions and of struts reserving space on monitors.
#include <gtest/gtest.h>

#include "platform/notification_center.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_screen_geometry.h"

namespace quorvale {
namespace {

// Both spaces have their origin on the primary monitor: accessibility space at its top-left with y
// down, screen space at its bottom-left with y up. The window at root (2020, 400), 800 × 600, lies
// 100 right of and 100 below the primary's corner (1920, 300), so its screen y is 1080 - (100 +
// 600) = 380.
TEST(X11CoordinateSpace, ConvertsRootRectanglesToBothSpaces) {
    // Primary monitor at root (1920, 300), 1080 high; another monitor left of
    // it at root (0, 0) and one above it.
    const X11CoordinateSpace space(RootRect{1920, 300, 1920, 1080});
    const struct {
        const char* name;
        RootRect root;
        Rect accessibility;
        Rect screen;
    } cases[] = {
        {"the primary monitor itself", {1920, 300, 1920, 1080}, Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1080)},
        {"a window on the primary", {2020, 400, 800, 600}, Rect(100, 100, 800, 600), Rect(100, 380, 800, 600)},
        {"a monitor to the left, higher up", {0, 0, 1920, 1200}, Rect(-1920, -300, 1920, 1200),
         Rect(-1920, 180, 1920, 1200)},
        {"a window above the primary", {2000, 0, 400, 200}, Rect(80, -300, 400, 200), Rect(80, 1180, 400, 200)},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(space.toAccessibility(tc.root), tc.accessibility);
        EXPECT_EQ(space.toScreen(tc.root), tc.screen);
        // The way back must undo the shift by the primary's root origin, also for negative
        // coordinates: accessibility x -1920 is root x 0.
        EXPECT_EQ(space.rootX(tc.accessibility.x()), tc.root.x);
        EXPECT_EQ(space.rootY(tc.accessibility.y()), tc.root.y);
    }
}

TEST(X11CoordinateSpace, RoundsWritesToWholePixels) {
    const X11CoordinateSpace space(RootRect{0, 0, 1920, 1080});
    // Cutting off the fraction would give 99 here and 0 below, so both values tell rounding to the
    // nearest pixel from truncation.
    EXPECT_EQ(space.rootX(99.6), 100);
    EXPECT_EQ(space.rootY(-0.6), -1);
}

TEST(X11Struts, ComeFromEitherProperty) {
    // Twelve values: the widths at left, right, top and bottom, then a start and an end for each
    // edge in the same order. The top edge's pair is therefore at indexes 8 and 9.
    const auto partial = Strut::fromCardinals({0, 0, 40, 0, 0, 0, 0, 0, 1920, 3839, 0, 0}, 3840, 1080);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->top, 40u);
    EXPECT_EQ(partial->topStartX, 1920u);
    EXPECT_EQ(partial->topEndX, 3839u);

    // The old property reserves along the whole edge.
    const auto whole = Strut::fromCardinals({0, 0, 0, 30}, 3840, 1080);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->bottom, 30u);
    EXPECT_EQ(whole->bottomStartX, 0u);
    // Ends are inclusive: the last column of a 3840 wide root is 3839.
    EXPECT_EQ(whole->bottomEndX, 3839u);

    // A list too short for either property gives no strut instead of one partly filled.
    EXPECT_FALSE(Strut::fromCardinals({1, 2}, 3840, 1080));
}

TEST(X11Struts, ReserveSpaceOnlyOnTheMonitorsTheyTouch) {
    // Two 1920 × 1080 monitors side by side in a 3840 × 1080 root.
    const RootRect left{0, 0, 1920, 1080};
    const RootRect right{1920, 0, 1920, 1080};
    // The result is dereferenced unchecked, so each list below must have a length that
    // fromCardinals accepts.
    auto strut = [](std::vector<std::uint32_t> v) { return *Strut::fromCardinals(v, 3840, 1080); };
    // A strut takes a full strip off a monitor even where its range covers part of the edge: the
    // right dock spans only y 100 to 800, yet the width drops to 1920 - 48 = 1872 over the full
    // height. Struts on different edges add up: 1080 - 40 - 30 = 1010.
    const struct {
        const char* name;
        std::vector<Strut> struts;
        RootRect left;
        RootRect right;
    } cases[] = {
        {"no dock", {}, left, right},
        {"a top panel over the right monitor only", {strut({0, 0, 40, 0, 0, 0, 0, 0, 1920, 3839, 0, 0})}, left,
         {1920, 40, 1920, 1040}},
        {"a bottom panel along the whole root", {strut({0, 0, 0, 30})}, {0, 0, 1920, 1050}, {1920, 0, 1920, 1050}},
        {"a dock at the left edge", {strut({64, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})}, {64, 0, 1856, 1080}, right},
        {"a dock at the right edge", {strut({0, 48, 0, 0, 0, 0, 100, 800, 0, 0, 0, 0})}, left, {1920, 0, 1872, 1080}},
        {"two panels on one monitor",
         {strut({0, 0, 40, 0, 0, 0, 0, 0, 0, 1919, 0, 0}), strut({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1919})},
         {0, 40, 1920, 1010}, right},
        {"a top panel ending one pixel before the right monitor",
         {strut({0, 0, 40, 0, 0, 0, 0, 0, 0, 1919, 0, 0})}, {0, 40, 1920, 1040}, right},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(visibleArea(left, tc.struts, 3840, 1080), tc.left);
        // Both monitors are checked in every case, so a strut that leaks onto the neighbour fails
        // too.
        EXPECT_EQ(visibleArea(right, tc.struts, 3840, 1080), tc.right);
    }
}

TEST(X11Struts, LeaveAnEmptyAreaRatherThanANegativeOne) {
    const RootRect monitor{0, 0, 1920, 1080};
    // Plain subtraction would leave a height of 1080 - 2000 = -920.
    const Strut huge = *Strut::fromCardinals({0, 0, 2000, 0}, 1920, 1080);
    const RootRect visible = visibleArea(monitor, {huge}, 1920, 1080);
    EXPECT_EQ(visible.height, 0);
    EXPECT_GE(visible.width, 0);
}

TEST(X11DesktopOpen, WithoutAServerGivesNothingAndTheReason) {
    NotificationCenter notifications;
    std::string error;
    // This relies on no X server listening on display 4711.
    EXPECT_EQ(X11Desktop::open(notifications, ":4711", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace quorvale
