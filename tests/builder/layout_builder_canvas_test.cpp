// Tests of the builder canvas's snapping, moves, resizes, duplicates and the hit test that chooses between them.
#include "builder/layout_builder_canvas.h"

#include <gtest/gtest.h>

#include "builder/canvas_rig.h"

namespace quorvale {
namespace {

using testing::CanvasRig;
using Canvas = LayoutBuilderCanvas;

constexpr double canvasTolerance = 1e-9;

// The actual value is evaluated again for the message when the check fails, so pass expressions
// without side effects.
#define EXPECT_CANVAS_FRAME(actual, expected) \
    EXPECT_TRUE((actual).isClose((expected), canvasTolerance)) << "got " << (actual) << ", expected " << (expected)

// A candidate replaces the best one so far only when it is strictly nearer, and the fixed values
// come before the pane edges. For 0.515625 both 0.5 and the pane edge 0.53125 are 0.015625 away,
// so 0.5 wins. For 0.27 the pane edge 0.26 wins, 0.01 away against 0.02 for a quarter.
TEST(LayoutBuilderCanvasSnap, SnapsStrictlyInsideTheThresholdAndTiesGoToTheEarlierCandidate) {
    // Dyadic fractions, so that the distances compared are exact.
    const struct {
        double value;
        std::vector<double> edges;
        double expected;
        const char* why;
    } cases[] = {
        {0.04, {}, 0.04, "exactly 0.04 from 0 does not snap"},
        {-0.04, {}, -0.04, "nor 0.04 below it"},
        {0.0390625, {}, 0.0, "just inside snaps"},
        {0.4, {}, 0.4, "nothing near"},
        {0.3, {}, 1.0 / 3.0, "one third"},
        {0.27, {0.26}, 0.26, "the nearest candidate, a pane edge"},
        {0.625, {0.6484375, 0.6015625}, 0.6484375, "equal pane edges: the earlier"},
        {0.625, {0.6015625, 0.6484375}, 0.6015625, "equal pane edges, other order"},
        {0.515625, {0.53125}, 0.5, "equal fixed value and pane edge: the fixed value"},
    };
    for (const auto& c : cases) {
        // Compared exactly, because the result is either the candidate itself or the value passed
        // in, with no arithmetic done on it.
        EXPECT_EQ(Canvas::snapValue(c.value, c.edges), c.expected) << c.why;
    }
}

TEST(LayoutBuilderCanvasSnap, OtherPaneEdgesSkipTheEditedPaneLowEdgeFirst) {
    CanvasRig rig({Rect(0, 0, 0.5, 0.25), Rect(0.5, 0.25, 0.5, 0.75), Rect(0.1, 0.2, 0.3, 0.4)});
    // The edges come in list order, low then high for each pane, and are not sorted. This order
    // decides ties in snapValue(). The sum 0.1 + 0.3 is written out to give the same double as the
    // code's own addition.
    EXPECT_EQ(rig.canvas.otherPaneEdges(rig.id(1), Canvas::Axis::horizontal), (std::vector<double>{0, 0.5, 0.1, 0.1 + 0.3}));
    EXPECT_EQ(rig.canvas.otherPaneEdges(rig.id(0), Canvas::Axis::vertical),
              (std::vector<double>{0.25, 1.0, 0.2, 0.2 + 0.4}));
}

TEST(LayoutBuilderCanvasGeometry, MapsFramesToCanvasPointsWithYDown) {
    // The inner area is 200 x 100 points behind a padding of 16. So x is 16 + 0.25 * 200 = 66, and
    // the frame's top edge at 0.75 gives y = 16 + 0.25 * 100 = 41.
    EXPECT_EQ(Canvas::pointRect(Rect(0.25, 0.5, 0.5, 0.25), CanvasRig::size), Rect(66, 41, 100, 25));
    // The way back turns the y axis again: 41 is 25 points below the inner top, which is 0.75, the
    // top edge of the frame above and not its origin.
    const Point normalised = Canvas::normalisedPoint(Point(66, 41), CanvasRig::size);
    EXPECT_DOUBLE_EQ(normalised.x, 0.25);
    EXPECT_DOUBLE_EQ(normalised.y, 0.75);
    // An offset has no padding to subtract, just the scale and the change of sign: 10 points down
    // is -0.1.
    EXPECT_EQ(Canvas::normalisedOffset(Size{20, 10}, CanvasRig::size), (Size{0.1, -0.1}));
    // A pane too small to see is drawn at least 20 x 20 about its centre.
    EXPECT_EQ(Canvas::tileRect(Rect(50, 50, 4, 30)), Rect(42, 50, 20, 30));
}

// Moves of the last pane, by translations in points (200 x 100 inner area:
// 2 points across is 0.01, 1 point down is -0.01).
struct CanvasMoveCase {
    const char* why;
    // The last pane is the one moved; those before it are there to be snapped to.
    std::vector<Rect> frames;
    Size translation;
    // What is shown during the drag, before a write. In the first row 2 points move x from 0.2 to
    // 0.21 and no snap is applied yet.
    Rect live;
    // What is stored on release. In the first row the right edge at 0.49 now snaps to a half,
    // giving x = 0.22. The other rows have snapped or stopped during the drag already, so both
    // frames agree.
    Rect released;
};

TEST(LayoutBuilderCanvasMove, SnapsTheLeadingEdgesAndStaysInsideTheCanvas) {
    // The edge in the direction of travel is the one tested. In the vertical row y goes from 0.1
    // to 0.3, and although the bottom edge is then within 0.04 of a third it stays, because the
    // top edge at 0.6 leads. Without horizontal travel the right edge is tested: 0.48 becomes 0.5
    // and x becomes 0.12.
    const CanvasMoveCase cases[] = {
        {"short moves follow the pointer and snap on release",
         {Rect(0.2, 0.1, 0.28, 0.3)}, {2, 0}, Rect(0.21, 0.1, 0.28, 0.3), Rect(0.22, 0.1, 0.28, 0.3)},
        {"a purely vertical move tests the right edge",
         {Rect(0.1, 0.1, 0.38, 0.3)}, {0, -20}, Rect(0.12, 0.3, 0.38, 0.3), Rect(0.12, 0.3, 0.38, 0.3)},
        {"moving left, the left edge snaps to another pane's edge",
         {Rect(0.6, 0, 0.4, 1), Rect(0.7, 0.1, 0.2, 0.3)}, {-16, 0}, Rect(0.6, 0.1, 0.2, 0.3), Rect(0.6, 0.1, 0.2, 0.3)},
        {"moving down, the bottom edge snaps",
         {Rect(0.05, 0.3, 0.2, 0.2)}, {0, 28}, Rect(0.05, 0.0, 0.2, 0.2), Rect(0.05, 0.0, 0.2, 0.2)},
        {"dragged past the right edge it stops there",
         {Rect(0.5, 0, 0.5, 1)}, {100, 0}, Rect(0.5, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)},
        {"a full-width pane moves only vertically, and stops at the top",
         {Rect(0, 0, 1, 0.5)}, {-50, -60}, Rect(0, 0.5, 1, 0.5), Rect(0, 0.5, 1, 0.5)},
    };
    for (const CanvasMoveCase& c : cases) {
        SCOPED_TRACE(c.why);
        CanvasRig rig(c.frames);
        const std::size_t last = c.frames.size() - 1;
        const Rect start = rig.frame(last);
        rig.canvas.handleDragChanged(CanvasRig::bodyPoint(start), c.translation, CanvasRig::size, false);
        ASSERT_EQ(rig.canvas.movingID.get(), rig.id(last));
        // The live frame is read through the canvas, since the stored list keeps the start frame
        // until the release.
        EXPECT_CANVAS_FRAME(rig.displayed(last), c.live);
        EXPECT_EQ(rig.writes, 0);
        rig.canvas.handleDragEnded(CanvasRig::size);
        EXPECT_CANVAS_FRAME(rig.frame(last), c.released);
        // A release writes even when the pane ends where it began, as in the row dragged past the
        // right edge. A key press that changes nothing does not write.
        EXPECT_EQ(rig.writes, 1);
        EXPECT_FALSE(rig.canvas.movingID->has_value());
        EXPECT_EQ(rig.canvas.moveOffset.get(), Size{});
    }
}

TEST(LayoutBuilderCanvasMove, ReleaseUsesTheLastChangesOffset) {
    CanvasRig rig({Rect(0.1, 0.05, 0.2, 0.2)});
    // Translations are totals from the start of the drag, not increments. The last one, 20 points,
    // is 0.1, so x ends at 0.2; adding the three up or keeping the largest would put the pane
    // further right.
    rig.drag(CanvasRig::bodyPoint(rig.frame(0)), {{10, 0}, {80, 0}, {20, 0}});
    EXPECT_CANVAS_FRAME(rig.frame(0), Rect(0.2, 0.05, 0.2, 0.2));
}

// The edge is snapped first and the minimum size applied after that. In the 0.08 row the right
// edge goes from 0.6 to 0.305 and snaps to the pane edge at 0.28, which is nearer than a third.
// That would leave a width of 0.08, so the edge moves on to 0.3. The top-right row does the same
// with the height.
TEST(LayoutBuilderCanvasResize, KeepsTheMinimumAndStopsShortOfCloseTargets) {
    const struct {
        const char* why;
        ResizeCorner corner;
        Rect start;
        Size offset;  // normalised
        std::vector<Rect> others;
        // The edges opposite the dragged corner must stay put. For bottom-right pulled across, the
        // left edge stays at 0.15 and the top edge at 0.55, so the smallest pane sits at y = 0.45.
        Rect expected;
    } cases[] = {
        {"the right edge snaps to a half", ResizeCorner::bottomRight, Rect(0, 0, 0.4, 0.4), {0.08, 0}, {},
         Rect(0, 0, 0.5, 0.4)},
        {"bottom-right across the opposite edges stops 0.1 from them", ResizeCorner::bottomRight,
         Rect(0.15, 0.15, 0.4, 0.4), {-0.6, 0.6}, {}, Rect(0.15, 0.45, 0.1, 0.1)},
        {"top-left across the opposite edges stops 0.1 from them", ResizeCorner::topLeft, Rect(0.3, 0.3, 0.4, 0.4),
         {0.7, -0.7}, {}, Rect(0.6, 0.3, 0.1, 0.1)},
        {"a corner dragged out of the canvas stops at its edges", ResizeCorner::topLeft, Rect(0.3, 0.3, 0.4, 0.4),
         {-0.5, 0.5}, {}, Rect(0, 0.3, 0.7, 0.7)},
        {"a pane edge 0.08 from the left edge: the right edge stops at 0.1", ResizeCorner::bottomRight,
         Rect(0.2, 0.5, 0.4, 0.4), {-0.295, 0}, {Rect(0, 0, 0.28, 0.5)}, Rect(0.2, 0.5, 0.1, 0.4)},
        {"a pane edge 0.08 above the bottom edge: the top stops at 0.1", ResizeCorner::topRight,
         Rect(0.1, 0.2, 0.3, 0.4), {0, -0.295}, {Rect(0.5, 0, 0.5, 0.28)}, Rect(0.1, 0.2, 0.3, 0.1)},
        {"the left edge snaps to another pane's right edge", ResizeCorner::bottomLeft, Rect(0.5, 0, 0.4, 0.5),
         {-0.08, 0}, {Rect(0, 0, 0.43, 1)}, Rect(0.43, 0, 0.47, 0.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<Rect> frames = c.others;
        // The edited pane goes last so that its id can be found below. Its own edges are left out
        // of the snap targets by that id.
        frames.push_back(c.start);
        CanvasRig rig(frames);
        const Rect result = rig.canvas.resizedFrame(c.corner, c.start, c.offset, rig.id(frames.size() - 1));
        EXPECT_CANVAS_FRAME(result, c.expected);
        // The tolerance is needed because a size is the difference of two edges, which can fall
        // just short of 0.1 in floating point.
        EXPECT_GE(result.width(), Canvas::minPaneSize - canvasTolerance);
        EXPECT_GE(result.height(), Canvas::minPaneSize - canvasTolerance);
    }
}

TEST(LayoutBuilderCanvasResize, ACornerDragResizesLiveAndWritesOnceAtTheEnd) {
    CanvasRig rig({Rect(0, 0, 0.4, 0.8)});
    const Rect r = Canvas::pointRect(rig.frame(0), CanvasRig::size);
    const Point corner = Canvas::cornerCentre(r, ResizeCorner::bottomRight);
    // 16 points are 0.08, so the right edge comes to 0.48 and is shown snapped to 0.5 before the
    // button is released.
    rig.canvas.handleDragChanged(corner, {16, 0}, CanvasRig::size, false);
    EXPECT_EQ(rig.canvas.resizingID.get(), rig.id(0));
    EXPECT_EQ(rig.canvas.resizeCorner.get(), ResizeCorner::bottomRight);
    EXPECT_CANVAS_FRAME(rig.displayed(0), Rect(0, 0, 0.5, 0.8));
    EXPECT_EQ(rig.writes, 0);
    rig.canvas.handleDragEnded(CanvasRig::size);
    EXPECT_CANVAS_FRAME(rig.frame(0), Rect(0, 0, 0.5, 0.8));
    EXPECT_EQ(rig.writes, 1);
    EXPECT_FALSE(rig.canvas.resizingID->has_value());
    EXPECT_FALSE(rig.canvas.resizeCorner->has_value());
}

// The corners of both panes are tried before a body is considered. Otherwise the handle of a pane
// partly covered by another could not be reached.
TEST(LayoutBuilderCanvasDrag, ACornerOfAnyPaneWinsOverBodies) {
    // A: left half, point rectangle (16, 16, 100, 100); B over its right part
    // from x 96. A's top-right handle sits at (98, 34), inside B's body.
    CanvasRig rig({Rect(0, 0, 0.5, 1), Rect(0.4, 0, 0.6, 1)});
    const struct {
        const char* why;
        Point start;
        // Indices into the pane list, turned into ids for the comparison. A row with neither a
        // resized nor a moved pane expects the press to start nothing.
        std::optional<std::size_t> resized;
        std::optional<ResizeCorner> corner;
        std::optional<std::size_t> moved;
    } cases[] = {
        {"lower pane's corner under the upper pane's body", {98, 34}, 0, ResizeCorner::topRight, std::nullopt},
        {"upper pane's body", {150, 60}, std::nullopt, std::nullopt, 1},
        {"lower pane's body", {40, 60}, std::nullopt, std::nullopt, 0},
        {"upper pane's bottom-right corner", {198, 98}, 1, ResizeCorner::bottomRight, std::nullopt},
        {"the padding outside every pane", {5, 5}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new canvas for each row, over the shared list, because these gestures are not ended
        // and their state would carry over to the next row.
        LayoutBuilderCanvas canvas(rig.panes);
        canvas.handleDragChanged(c.start, {10, 0}, CanvasRig::size, false);
        EXPECT_EQ(canvas.resizingID.get(), c.resized ? std::optional(rig.id(*c.resized)) : std::nullopt);
        EXPECT_EQ(canvas.resizeCorner.get(), c.corner);
        EXPECT_EQ(canvas.movingID.get(), c.moved ? std::optional(rig.id(*c.moved)) : std::nullopt);
    }
    EXPECT_EQ(rig.writes, 0);
}

TEST(LayoutBuilderCanvasDrag, ADragFromEmptyCanvasChangesNothing) {
    CanvasRig rig({Rect(0.5, 0.5, 0.5, 0.5)});
    // The press lies left of and below the pane, whose body starts at (0.5, 0.5). The later
    // changes do not pick the pane up, and the release has nothing to write.
    rig.drag(CanvasRig::at(0.1, 0.1), {{20, -20}, {60, -40}});
    EXPECT_EQ(rig.writes, 0);
    EXPECT_CANVAS_FRAME(rig.frame(0), Rect(0.5, 0.5, 0.5, 0.5));
}

TEST(LayoutBuilderCanvasDrag, DuplicatingAppendsACopyLastAndMovesItEvenWithSixPanes) {
    CanvasRig rig({Rect(0, 0, 0.5, 0.5), Rect(0.5, 0, 0.5, 0.5), Rect(0, 0.5, 0.5, 0.5), Rect(0.5, 0.5, 0.5, 0.5),
                   Rect(0.2, 0.2, 0.2, 0.2), Rect(0.6, 0.6, 0.2, 0.2)});
    // Kept as a copy, because the append below changes the list that the comparisons need.
    const BuilderPanes before = rig.panes.get();
    rig.canvas.handleDragChanged(CanvasRig::bodyPoint(before[4].frame), {10, 0}, CanvasRig::size, true);
    // The limit of six belongs to the form's add button; duplicating on the canvas goes past it.
    ASSERT_EQ(rig.panes->size(), 7u);
    EXPECT_EQ(rig.writes, 1);
    const BuilderPane copy = rig.panes->back();
    EXPECT_EQ(rig.canvas.movingID.get(), copy.id);
    // The append stores the copy exactly over its source, and the 10 points travelled so far are
    // in the live offset. So there are two writes in a full gesture: one for the append, one for
    // the release.
    EXPECT_EQ(copy.frame, before[4].frame);
    EXPECT_NE(copy.id, before[4].id);
    // The modifier counts only at the first change.
    rig.canvas.handleDragChanged(CanvasRig::bodyPoint(before[4].frame), {40, 0}, CanvasRig::size, true);
    rig.canvas.handleDragEnded(CanvasRig::size);
    ASSERT_EQ(rig.panes->size(), 7u);
    EXPECT_EQ(rig.writes, 2);
    // The six originals keep their order, ids and frames. The copy alone takes the travel: 40
    // points are 0.2, so x goes from 0.2 to 0.4.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), rig.panes->begin()));
    EXPECT_CANVAS_FRAME(rig.frame(6), Rect(0.4, 0.2, 0.2, 0.2));
}

TEST(LayoutBuilderCanvasDrag, TheDuplicateModifierOnACornerResizes) {
    CanvasRig rig({Rect(0, 0, 1, 1)});
    // A press on a corner is settled as a resize before the modifier counts, so no pane is added.
    // 100 points are 0.5, which brings the left edge to the middle.
    rig.drag(Canvas::cornerCentre(Canvas::pointRect(rig.frame(0), CanvasRig::size), ResizeCorner::topLeft),
             {{100, 0}}, true);
    ASSERT_EQ(rig.panes->size(), 1u);
    EXPECT_CANVAS_FRAME(rig.frame(0), Rect(0.5, 0, 0.5, 1));
}

TEST(LayoutBuilderCanvasDrag, ACanvasWithoutInnerAreaTakesNoGestureAndGivesNoNonFiniteFrame) {
    // The padding takes 32 points from each dimension, so these sizes leave an inner width or
    // height of zero or less, and dividing by it would give infinities or NaN.
    for (const Size size : {Size{32, 200}, Size{200, 32}, Size{10, 10}, Size{0, 0}}) {
        SCOPED_TRACE(size.description());
        CanvasRig rig({Rect(0, 0, 1, 1), Rect(0.25, 0.25, 0.5, 0.5)});
        // The modifier is on, so this also shows that no copy is appended when the gesture is
        // refused.
        rig.canvas.handleDragChanged({16, 16}, {5, 5}, size, true);
        EXPECT_FALSE(rig.canvas.movingID->has_value());
        EXPECT_FALSE(rig.canvas.resizingID->has_value());
        rig.canvas.handleDragEnded(size);
        rig.canvas.updateHover(Point{16, 16}, size);
        EXPECT_FALSE(rig.canvas.hoveredPaneID->has_value());
        EXPECT_FALSE(rig.canvas.paneAt({16, 16}, size).has_value());
        EXPECT_FALSE(rig.canvas.buttonAt({16, 16}, size).has_value());
        for (const BuilderPane& pane : rig.panes.get()) EXPECT_TRUE(testing::isFinite(rig.canvas.displayedFrame(pane, size)));
        EXPECT_EQ(rig.writes, 0);
    }
}

TEST(LayoutBuilderCanvasDrag, AGestureEndingOnACanvasThatShrankToNothingWritesNothing) {
    CanvasRig rig({Rect(0, 0, 0.5, 0.5)});
    rig.canvas.handleDragChanged(CanvasRig::bodyPoint(rig.frame(0)), {40, 0}, CanvasRig::size, false);
    // The move is still in progress when the canvas shrinks, and the frame has to stay finite for
    // drawing between that moment and the release.
    EXPECT_TRUE(testing::isFinite(rig.canvas.displayedFrame(rig.panes->front(), Size{30, 30})));
    // The offset can no longer be converted to a fraction of the canvas, so the move is dropped.
    // The state must still be cleared, or the next gesture would find a move in progress.
    rig.canvas.handleDragEnded(Size{30, 30});
    EXPECT_EQ(rig.writes, 0);
    EXPECT_FALSE(rig.canvas.movingID->has_value());
    EXPECT_EQ(rig.frame(0), Rect(0, 0, 0.5, 0.5));
}

}  // namespace
}  // namespace quorvale
