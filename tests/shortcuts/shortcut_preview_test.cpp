// Tests of the shortcut preview's drawings: the region each snap position shows, and the display-move picture.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shortcuts/shortcut_preview.h"

namespace quorvale {
namespace {

// Checks the shapes a shortcut preview computes, as plain data and without a screen. regionsFor
// gives a snap position's region as fractions of a unit screen, and drawing scales it to a card
// size in points over a tinted background. For a display move, drawing builds two displays, a
// window and an arrow instead. forAction picks one of these from an action's name, or neither, and
// then the drawing is empty.
constexpr double third = 1.0 / 3.0;
constexpr double twoThirds = 2.0 / 3.0;
constexpr double sixth = 1.0 / 6.0;
// Regions come out of arithmetic on the thirds; a last-bit difference is
// no difference on screen.
constexpr double tolerance = 1e-12;

// Width and height differ, so swapped axes would show up in the expected numbers.
const Size cardSize{236, 140};

TEST(ShortcutPreview, EachSnapPositionShowsTheRegionItTakesMeasuredFromTheTopLeft) {
    struct Case {
        const char* action;
        Rect region;
    };
    // Here y grows downwards, so bottomHalf starts at 0.5. Centred regions split what is left
    // over: centerTwoThirds starts at (1 − 2/3) / 2 = 1/6, and center at (1 − 0.7) / 2 = 0.15.
    const Case cases[] = {
        {"leftHalf", Rect(0, 0, 0.5, 1)},
        {"topHalf", Rect(0, 0, 1, 0.5)},
        {"bottomHalf", Rect(0, 0.5, 1, 0.5)},
        {"fullscreen", Rect(0, 0, 1, 1)},
        {"center", Rect(0.15, 0.15, 0.7, 0.7)},
        {"rightThird", Rect(twoThirds, 0, third, 1)},
        {"topRightQuarter", Rect(0.5, 0, 0.5, 0.5)},
        {"bottomLeftQuarter", Rect(0, 0.5, 0.5, 0.5)},
        {"centerTwoThirds", Rect(sixth, 0, twoThirds, 1)},
        {"topThird", Rect(0, 0, 1, third)},
        {"centerVerticalThird", Rect(0, third, 1, third)},
        {"bottomThird", Rect(0, twoThirds, 1, third)},
    };
    for (const Case& c : cases) {
        const std::vector<Rect> regions = ShortcutPreview::regionsFor(SnapPosition::fromTypeText(c.action));
        // Asserted rather than expected, because reading regions[0] from an empty vector would be
        // undefined.
        ASSERT_EQ(regions.size(), 1u) << c.action;
        EXPECT_TRUE(regions[0].isClose(c.region, tolerance))
            << c.action << ": " << regions[0].description() << ", expected " << c.region.description();
    }
}

TEST(ShortcutPreview, EveryNamedPositionHasOneRegionWithinTheScreen) {
    // Also reaches the positions that the table above leaves out, so a named position without a
    // region fails here.
    for (const SnapPosition& position : SnapPosition::allNamedCases()) {
        const std::vector<Rect> regions = ShortcutPreview::regionsFor(position);
        ASSERT_EQ(regions.size(), 1u) << position;
        // A negative inset grows the unit screen by the tolerance, since a sum such as 2/3 + 1/3
        // may come out slightly above 1.
        EXPECT_TRUE(Rect(0, 0, 1, 1).insetBy(-tolerance, -tolerance).contains(regions[0])) << position;
        EXPECT_GT(regions[0].area(), 0) << position;
    }
}

TEST(ShortcutPreview, NoPositionOrACustomRectangleHasNoRegion) {
    // Both cases give an empty list and not a full-screen fallback, so a caller has to check the
    // size before reading a region.
    EXPECT_TRUE(ShortcutPreview::regionsFor(std::nullopt).empty());
    EXPECT_TRUE(ShortcutPreview::regionsFor(SnapPosition::makeCustom(Rect(0, 0, 10, 10))).empty());
}

TEST(ShortcutPreview, RegionDrawingIsTheTintedScreenThenTheSolidRegionInPoints) {
    // The background is first in the list and the region second. The region is scaled on each axis
    // by itself: center starts at 0.15 × 236 = 35.4 and 0.15 × 140 = 21, and measures 165.2 by 98.
    const PreviewDrawing drawing = ShortcutPreview(SnapPosition::center).drawing(cardSize);
    const std::vector<PreviewShape> expected{
        {Rect(0, 0, 236, 140), 4, 0.2, std::nullopt, 0},
        {Rect(0.15 * 236, 0.15 * 140, 0.7 * 236, 0.7 * 140), 3, 1.0, std::nullopt, 0},
    };
    EXPECT_EQ(drawing.shapes, expected);
    EXPECT_FALSE(drawing.arrow);

    const PreviewDrawing full = ShortcutPreview(SnapPosition::fullscreen).drawing(cardSize);
    ASSERT_EQ(full.shapes.size(), 2u);
    // The region is not inset from the background, so a full-screen one has the same frame as the
    // card.
    EXPECT_EQ(full.shapes[1].frame, full.shapes[0].frame);
}

TEST(ShortcutPreview, NextDisplayPutsTheWindowOnTheLeftDisplayAndPointsRight) {
    // Margins of 10 and a gap of 16 leave 236 − 20 − 16 = 200 points, half for each display, and a
    // height of 140 − 20 = 120. The right display comes before the left one in the list, and the
    // window comes last.
    const PreviewDrawing drawing = ShortcutPreview(DisplayMove::next).drawing(cardSize);
    // Each display 100 x 120, centred at x = 60 and x = 176; the window
    // 58 x 57.6 on the one it leaves.
    const std::vector<PreviewShape> expected{
        {Rect(0, 0, 236, 140), 4, 0.06, std::nullopt, 0},
        {Rect(126, 10, 100, 120), 3, 0.08, 0.18, 1},
        {Rect(10, 10, 100, 120), 3, 0.14, 0.4, 1},
        {Rect(60 - 29, 70 - 28.8, 58, 57.6), 2, 0.65, std::nullopt, 0},
    };
    ASSERT_EQ(drawing.shapes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The fields are compared one by one so that the tolerance applies to the frame alone;
        // radius, opacities and line width must match exactly.
        EXPECT_TRUE(drawing.shapes[i].frame.isClose(expected[i].frame, tolerance))
            << i << ": " << drawing.shapes[i].frame.description();
        EXPECT_EQ(drawing.shapes[i].cornerRadius, expected[i].cornerRadius) << i;
        EXPECT_EQ(drawing.shapes[i].fillOpacity, expected[i].fillOpacity) << i;
        EXPECT_EQ(drawing.shapes[i].strokeOpacity, expected[i].strokeOpacity) << i;
        EXPECT_EQ(drawing.shapes[i].lineWidth, expected[i].lineWidth) << i;
    }
    // The middle of the card, 236 / 2 and 140 / 2, is also the middle of the gap between the
    // displays, which runs from 110 to 126.
    EXPECT_EQ(drawing.arrow, (PreviewArrow{true, Point{118, 70}, 11, 0.8}));
}

TEST(ShortcutPreview, PreviousDisplayIsTheMirrorImage) {
    const PreviewDrawing next = ShortcutPreview(DisplayMove::next).drawing(cardSize);
    const PreviewDrawing previous = ShortcutPreview(DisplayMove::previous).drawing(cardSize);
    ASSERT_EQ(previous.shapes.size(), next.shapes.size());
    for (std::size_t i = 0; i < next.shapes.size(); ++i) {
        const Rect& frame = next.shapes[i].frame;
        // The right edge becomes the new left edge: the window spans 31 to 89 for the next
        // display, so it starts at 236 − 89 = 147 for the previous one. List positions stay the
        // same, so the fainter display moves from right to left.
        const Rect mirrored(cardSize.width - frame.maxX(), frame.y(), frame.width(), frame.height());
        EXPECT_TRUE(previous.shapes[i].frame.isClose(mirrored, tolerance)) << i;
        EXPECT_EQ(previous.shapes[i].fillOpacity, next.shapes[i].fillOpacity) << i;
    }
    ASSERT_TRUE(previous.arrow);
    EXPECT_FALSE(previous.arrow->pointsRight);
    EXPECT_EQ(previous.arrow->centre, next.arrow->centre);
}

TEST(ShortcutPreview, DisplayMoveTooSmallForItsDisplaysKeepsBackgroundAndArrow) {
    // Margins and gap take 36 points of width and 20 of height. The first size leaves no width for
    // the displays, the second no height, and the third would make both negative. The one shape
    // left is the background.
    for (const Size size : {Size{36, 140}, Size{236, 20}, Size{30, 10}}) {
        const PreviewDrawing drawing = ShortcutPreview(DisplayMove::next).drawing(size);
        ASSERT_EQ(drawing.shapes.size(), 1u) << size.description();
        EXPECT_EQ(drawing.shapes[0].frame, Rect(0, 0, size.width, size.height));
        ASSERT_TRUE(drawing.arrow);
        EXPECT_EQ(drawing.arrow->centre, (Point{size.width / 2, size.height / 2}));
    }
    // One point more each way is enough: the displays are then 0.5 wide and 1 high, and the four
    // shapes are back.
    EXPECT_EQ(ShortcutPreview(DisplayMove::next).drawing(Size{37, 21}).shapes.size(), 4u);
}

TEST(ShortcutPreview, NothingIsDrawnWithoutAreaOrForAnActionWithoutAPicture) {
    // A zero or negative side counts as no area, and then even the background is left out, unlike
    // on a card that is merely too small for the displays.
    EXPECT_TRUE(ShortcutPreview(DisplayMove::previous).drawing(Size{0, 140}).isEmpty());
    EXPECT_TRUE(ShortcutPreview(SnapPosition::leftHalf).drawing(Size{236, -1}).isEmpty());
    EXPECT_TRUE(ShortcutPreview(std::nullopt).drawing(cardSize).isEmpty());
}

TEST(ShortcutPreview, ActionNamesChooseTheDrawing) {
    struct Case {
        const char* action;
        std::optional<SnapPosition> position;
        std::optional<DisplayMove> move;
    };
    // Names match exactly, including case, so "LeftHalf" finds nothing. A real action such as
    // saveWorkspace may have no picture, and "custom" gives no position because a name carries no
    // rectangle.
    const Case cases[] = {
        {"leftHalf", SnapPosition::leftHalf, std::nullopt},
        {"centerVerticalThird", SnapPosition::centerVerticalThird, std::nullopt},
        {"moveToNextDisplay", std::nullopt, DisplayMove::next},
        {"moveToPreviousDisplay", std::nullopt, DisplayMove::previous},
        {"saveWorkspace", std::nullopt, std::nullopt},
        {"LeftHalf", std::nullopt, std::nullopt},
        {"custom", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const ShortcutPreview preview = ShortcutPreview::forAction(c.action);
        EXPECT_EQ(preview.position(), c.position) << c.action;
        EXPECT_EQ(preview.displayMove(), c.move) << c.action;
        EXPECT_EQ(preview.drawing(cardSize).isEmpty(), !c.position && !c.move) << c.action;
    }
}

}  // namespace
}  // namespace quorvale
