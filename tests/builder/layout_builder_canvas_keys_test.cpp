// Tests of the builder canvas's keyboard: which pane is focused, and the move, resize, duplicate, remove and reorder the keys do to it, snapped as the mouse's are.
#include "builder/layout_builder_canvas.h"

#include <gtest/gtest.h>

#include "builder/canvas_rig.h"

namespace quorvale {
namespace {

using testing::CanvasRig;
using Canvas = LayoutBuilderCanvas;
using Steps = Canvas::KeySteps;

// The two ends differ from a wrap-around: focusNextPane() returns false there and leaves the focus
// where it was, so the caller can pass the key on. With three panes the indices go 0, 1, 2 and a
// fourth forward step stays at 2.
TEST(LayoutBuilderCanvasKeys, TabOrderGoesThroughThePanesAndStopsAtEitherEnd) {
    CanvasRig rig({Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1), Rect(0.2, 0.2, 0.4, 0.6)});
    EXPECT_FALSE(rig.canvas.focusedIndex().has_value());
    EXPECT_TRUE(rig.canvas.focusNextPane(true)) << "nothing focused: forward starts at the first";
    EXPECT_EQ(rig.canvas.focusedIndex(), 0u);
    EXPECT_TRUE(rig.canvas.focusNextPane(true));
    EXPECT_TRUE(rig.canvas.focusNextPane(true));
    EXPECT_EQ(rig.canvas.focusedIndex(), 2u);
    EXPECT_FALSE(rig.canvas.focusNextPane(true)) << "past the last, the focus leaves the canvas";
    EXPECT_EQ(rig.canvas.focusedIndex(), 2u);
    rig.canvas.focusFirstPane();
    EXPECT_FALSE(rig.canvas.focusNextPane(false));
    EXPECT_EQ(rig.canvas.focusedIndex(), 0u);
    rig.canvas.focusLastPane();
    EXPECT_EQ(rig.canvas.focusedIndex(), 2u);
    EXPECT_EQ(rig.writes, 0) << "focusing writes nothing";

    // With no panes both ways of focusing have to leave the index empty instead of naming a pane 0
    // that does not exist.
    CanvasRig empty;
    EXPECT_FALSE(empty.canvas.focusNextPane(true));
    empty.canvas.focusFirstPane();
    EXPECT_FALSE(empty.canvas.focusedIndex().has_value());
}

TEST(LayoutBuilderCanvasKeys, ArrowsMoveAndResizeByOneStepSnappingAsADragDoes) {
    const struct {
        const char* why;
        Rect start;
        bool resize;
        // Counted in key steps, x to the right and y downwards. One step is 0.05 of the canvas,
        // and because frames have y upwards, {0, 1} lowers y from 0.2 to 0.15.
        Steps steps;
        // In the two-thirds row the step takes x from 0.2 to 0.25 and the right edge to 0.65. That
        // edge leads, so it decides: 0.65 is within 0.04 of 2/3, and x becomes 2/3 - 0.4, although
        // the left edge already stood on a quarter.
        Rect expected;
    } cases[] = {
        {"right by a step", Rect(0.1, 0.2, 0.3, 0.4), false, {1, 0}, Rect(0.15, 0.2, 0.3, 0.4)},
        {"down is down on screen: y falls", Rect(0.1, 0.2, 0.3, 0.4), false, {0, 1}, Rect(0.1, 0.15, 0.3, 0.4)},
        {"the leading edge snaps to two thirds", Rect(0.2, 0.2, 0.4, 0.4), false, {1, 0}, Rect(2.0 / 3 - 0.4, 0.2, 0.4, 0.4)},
        {"kept inside the canvas", Rect(0.6, 0, 0.4, 0.5), false, {1, 1}, Rect(0.6, 0, 0.4, 0.5)},
        {"a resize moves the right edge", Rect(0.1, 0.2, 0.3, 0.4), true, {1, 0}, Rect(0.1, 0.2, 0.35, 0.4)},
        {"and the bottom edge", Rect(0.1, 0.2, 0.3, 0.4), true, {0, 1}, Rect(0.1, 0.15, 0.3, 0.45)},
        {"the moved edge snaps to a quarter", Rect(0, 0, 0.8, 1), true, {-1, 0}, Rect(0, 0, 0.75, 1)},
        {"never narrower than the minimum", Rect(0, 0, 0.12, 1), true, {-1, 0}, Rect(0, 0, 0.1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The first pane's edges lie at 0 and 1, so it gives the rows no snap target inside the
        // canvas. It also shows that the keys act on the focused pane, here index 1.
        CanvasRig rig({Rect(0, 0, 1, 1), c.start});
        rig.canvas.focusLastPane();
        if (c.resize) {
            rig.canvas.resizeFocusedPane(c.steps);
        } else {
            rig.canvas.moveFocusedPane(c.steps);
        }
        EXPECT_TRUE(rig.frame(1).isClose(c.expected, 1e-9)) << rig.frame(1);
        EXPECT_EQ(rig.frame(0), Rect(0, 0, 1, 1)) << "the other pane stays";
        // The exact comparison works because a row that stays repeats the same literals. That is
        // the row already touching the right and bottom edges.
        EXPECT_EQ(rig.writes, c.expected == c.start ? 0 : 1) << "one write, none for a pane that stays";
    }
}

TEST(LayoutBuilderCanvasKeys, ADuplicateIsAppendedOneStepAwayAndTakesTheFocusInOneWrite) {
    CanvasRig rig({Rect(0, 0, 0.5, 1), Rect(0.1, 0.1, 0.3, 0.3)});
    rig.canvas.focusFirstPane();
    rig.canvas.duplicateFocusedPane({0, 1});
    ASSERT_EQ(rig.panes->size(), 3u);
    // The append and the step belong to one write. Two writes would show the copy on top of the
    // original in between.
    EXPECT_EQ(rig.writes, 1);
    EXPECT_EQ(rig.frame(0), Rect(0, 0, 0.5, 1)) << "the original stays";
    // Already at the bottom: the copy is kept inside the canvas.
    EXPECT_EQ(rig.frame(2), Rect(0, 0, 0.5, 1));
    EXPECT_NE(rig.id(2), rig.id(0));
    EXPECT_EQ(rig.canvas.focusedPaneID.get(), rig.id(2));
    // The focus has moved, so this duplicates the copy. Its x goes from 0 to 0.05 and its right
    // edge to 0.55, both 0.05 from the nearest snap target and therefore outside the 0.04
    // threshold.
    rig.canvas.duplicateFocusedPane({1, 0});
    ASSERT_EQ(rig.panes->size(), 4u);
    EXPECT_TRUE(rig.frame(3).isClose(Rect(0.05, 0, 0.5, 1), 1e-9)) << rig.frame(3);
    EXPECT_EQ(rig.canvas.focusedIndex(), 3u);
}

TEST(LayoutBuilderCanvasKeys, RemovingHandsTheFocusOnAndLeavesTheLastPane) {
    CanvasRig rig({Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1), Rect(0.2, 0.2, 0.4, 0.6)});
    const Uuid second = rig.id(1);
    const Uuid third = rig.id(2);
    rig.canvas.focusNextPane(true);
    rig.canvas.focusNextPane(true);
    // The list is first, second, third with the second focused. Removing it moves the third down
    // to index 1, which keeps the focus; removing that one leaves index 1 past the end, so the
    // focus falls back to 0.
    rig.canvas.removeFocusedPane();
    ASSERT_EQ(rig.panes->size(), 2u);
    EXPECT_EQ(rig.canvas.focusedPaneID.get(), third) << "the pane that took its place";
    rig.canvas.removeFocusedPane();
    ASSERT_EQ(rig.panes->size(), 1u);
    EXPECT_EQ(rig.canvas.focusedIndex(), 0u) << "past the end: the one before";
    EXPECT_NE(rig.canvas.focusedPaneID.get(), second);
    const int writes = rig.writes;
    // A layout keeps at least one pane, so this call must change neither the list nor the write
    // count.
    rig.canvas.removeFocusedPane();
    EXPECT_EQ(rig.panes->size(), 1u) << "as the remove button, which the last pane lacks";
    EXPECT_EQ(rig.writes, writes);
}

TEST(LayoutBuilderCanvasKeys, ReorderingMovesTheFocusedPaneAndTheFocusFollowsIt) {
    CanvasRig rig({Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1), Rect(0.2, 0.2, 0.4, 0.6)});
    const Uuid last = rig.id(2);
    rig.canvas.focusLastPane();
    rig.canvas.reorderFocusedPane(true);
    EXPECT_EQ(rig.id(1), last);
    EXPECT_EQ(rig.canvas.focusedIndex(), 1u);
    rig.canvas.reorderFocusedPane(true);
    // True moves the pane towards the front. It goes from index 2 to 1 to 0, and this third call
    // finds it at the front, which is why two writes are expected after three calls.
    rig.canvas.reorderFocusedPane(true);
    EXPECT_EQ(rig.id(0), last) << "no further than the first place";
    EXPECT_EQ(rig.writes, 2);
    rig.canvas.reorderFocusedPane(false);
    EXPECT_EQ(rig.id(1), last);
}

TEST(LayoutBuilderCanvasKeys, NoKeyActsWhileTheMouseDragsOrWithoutAFocusedPane) {
    CanvasRig rig({Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)});
    rig.canvas.moveFocusedPane({1, 0});
    rig.canvas.removeFocusedPane();
    EXPECT_EQ(rig.writes, 0) << "nothing focused yet";

    rig.canvas.focusFirstPane();
    rig.canvas.handleDragChanged(CanvasRig::bodyPoint(rig.frame(0)), Size{20, 0}, CanvasRig::size, false);
    // The refusals below mean something only while a move is in progress, so the test stops here
    // if the drag did not start. The drag is not ended either, so a write counted below could come
    // only from a key.
    ASSERT_TRUE(rig.canvas.movingID->has_value());
    rig.canvas.moveFocusedPane({1, 0});
    rig.canvas.resizeFocusedPane({1, 0});
    rig.canvas.duplicateFocusedPane({1, 0});
    rig.canvas.removeFocusedPane();
    rig.canvas.reorderFocusedPane(false);
    EXPECT_EQ(rig.writes, 0);
    EXPECT_EQ(rig.panes->size(), 2u);
}

}  // namespace
}  // namespace quorvale
