// Tests of the builder canvas's hover, the controls it shows over each pane, their buttons, and the tiles' labels and colours.
#include "builder/layout_builder_canvas.h"

#include <gtest/gtest.h>

#include "builder/canvas_rig.h"

namespace quorvale {
namespace {

using testing::CanvasRig;
using Canvas = LayoutBuilderCanvas;

// A: the left half, points (16, 16, 100, 100); B: the top-right quarter,
// (116, 16, 100, 50); C: the bottom-right quarter, (116, 66, 100, 50).
std::vector<Rect> canvasThreePanes() { return {Rect(0, 0, 0.5, 1), Rect(0.5, 0.5, 0.5, 0.5), Rect(0.5, 0, 0.5, 0.5)}; }

// Works from the frame in the list at the moment of the call, so a point taken before a drag no
// longer fits the pane after it. The centre lies 18 points in from both edges of the pane.
Point canvasCornerOf(const CanvasRig& rig, std::size_t index, ResizeCorner corner) {
    return Canvas::cornerCentre(Canvas::pointRect(rig.frame(index), CanvasRig::size), corner);
}

// Gives the place of a button whether or not the canvas shows it, which lets the tests click where
// a hidden one would be.
Point canvasButtonOf(const CanvasRig& rig, std::size_t index, PaneButton button) {
    return Canvas::buttonCentre(button, Canvas::pointRect(rig.frame(index), CanvasRig::size));
}

TEST(LayoutBuilderCanvasHover, FindsThePaneAndTheCornerUnderThePointer) {
    // The panes overlap between x = 96 and x = 116, and the later one in the list lies on top. The
    // first pane's top-right corner centre is (98, 34), only 2 points inside the second pane,
    // whose own grab area begins 6 points in. So the second pane's body is hit there and no
    // corner.
    CanvasRig rig({Rect(0, 0, 0.5, 1), Rect(0.4, 0, 0.6, 1)});
    // The bottom-left centre of the first pane is (34, 98). The grab area reaches 12 points to
    // each side of it, so a point 11 points off in both directions still counts as the corner.
    const struct {
        const char* why;
        std::optional<Point> location;
        std::optional<std::size_t> pane;
        std::optional<ResizeCorner> corner;
    } cases[] = {
        {"a body", Point{40, 60}, 0, std::nullopt},
        {"a corner of the upper pane", canvasCornerOf(rig, 1, ResizeCorner::bottomRight), 1, ResizeCorner::bottomRight},
        {"within the grab area beside a corner", Point{34 - 11, 98 + 11}, 0, ResizeCorner::bottomLeft},
        {"the upper pane's body over a lower pane's corner", canvasCornerOf(rig, 0, ResizeCorner::topRight), 1, std::nullopt},
        {"the padding", Point{5, 5}, std::nullopt, std::nullopt},
        {"gone", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // One canvas serves all the cases in turn, so the last two also show that an earlier hover
        // is cleared, both by a point outside the panes and by a pointer that has gone.
        rig.canvas.updateHover(c.location, CanvasRig::size);
        EXPECT_EQ(rig.canvas.hoveredPaneID.get(), c.pane ? std::optional(rig.id(*c.pane)) : std::nullopt);
        EXPECT_EQ(rig.canvas.hoveredCorner.get(), c.corner);
    }
}

TEST(LayoutBuilderCanvasHover, NeverChangesWhileAGestureRuns) {
    CanvasRig rig(canvasThreePanes());
    rig.canvas.updateHover(canvasCornerOf(rig, 0, ResizeCorner::topLeft), CanvasRig::size);
    rig.canvas.handleDragChanged(CanvasRig::bodyPoint(rig.frame(2)), {10, 0}, CanvasRig::size, false);
    // Makes sure that a move is under way; otherwise the updates below would be ordinary hovers
    // and prove nothing.
    ASSERT_EQ(rig.canvas.movingID.get(), rig.id(2));
    // Both ways the hover could change are tried during the gesture: another pane under the
    // pointer and no pointer at all. The hover must stay on the first pane's corner through both.
    rig.canvas.updateHover(CanvasRig::bodyPoint(rig.frame(1)), CanvasRig::size);
    rig.canvas.updateHover(std::nullopt, CanvasRig::size);
    EXPECT_EQ(rig.canvas.hoveredPaneID.get(), rig.id(0));
    EXPECT_EQ(rig.canvas.hoveredCorner.get(), ResizeCorner::topLeft);
    rig.canvas.handleDragEnded(CanvasRig::size);
    // The same call that had no effect a moment ago works again once the gesture has ended.
    rig.canvas.updateHover(std::nullopt, CanvasRig::size);
    EXPECT_FALSE(rig.canvas.hoveredPaneID->has_value());
}

TEST(LayoutBuilderCanvasControls, ShowsHandlesAndButtonsByHoverAndGesture) {
    // A remove button goes with the pane's shown controls; order buttons
    // need an idle hover.
    const PaneButtons none{};
    const PaneButtons removeOnly{.remove = true};
    const PaneButtons upAndDown{.remove = true, .moveUp = true, .moveDown = true};
    // The order buttons follow the position in the list: the first pane has nothing to move up
    // past and the last nothing to move down past, so only the middle one has both.
    const struct {
        const char* why;
        std::function<void(CanvasRig&)> arrange;
        std::array<bool, 3> shown;
        std::array<PaneButtons, 3> buttons;
    } cases[] = {
        {"nothing hovered", [](CanvasRig&) {}, {false, false, false}, {none, none, none}},
        {"the first pane hovered",
         [](CanvasRig& rig) { rig.canvas.updateHover(CanvasRig::bodyPoint(rig.frame(0)), CanvasRig::size); },
         {true, false, false},
         {PaneButtons{.remove = true, .moveDown = true}, none, none}},
        {"the middle pane hovered",
         [](CanvasRig& rig) { rig.canvas.updateHover(CanvasRig::bodyPoint(rig.frame(1)), CanvasRig::size); },
         {false, true, false},
         {none, upAndDown, none}},
        {"the last pane hovered",
         [](CanvasRig& rig) { rig.canvas.updateHover(CanvasRig::bodyPoint(rig.frame(2)), CanvasRig::size); },
         {false, false, true},
         {none, none, PaneButtons{.remove = true, .moveUp = true}}},
        {"the middle pane resized while the first is hovered",
         [](CanvasRig& rig) {
             rig.canvas.updateHover(CanvasRig::bodyPoint(rig.frame(0)), CanvasRig::size);
             // The drag is not ended, so the checks below see the gesture still running. A resized
             // pane shows its controls next to those of the hovered one, and both lose their order
             // buttons.
             rig.canvas.handleDragChanged(canvasCornerOf(rig, 1, ResizeCorner::bottomRight), {-10, 0}, CanvasRig::size, false);
         },
         {true, true, false},
         {removeOnly, removeOnly, none}},
        {"the last pane moved while the middle one is hovered",
         [](CanvasRig& rig) {
             rig.canvas.updateHover(CanvasRig::bodyPoint(rig.frame(1)), CanvasRig::size);
             // Unlike a resized pane, a moved one shows no controls. The middle pane keeps its own
             // through the hover but has only the remove button left.
             rig.canvas.handleDragChanged(CanvasRig::bodyPoint(rig.frame(2)), {-10, 0}, CanvasRig::size, false);
         },
         {false, true, false},
         {none, removeOnly, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Some cases leave a gesture running, which would carry over to the next case on a shared
        // rig.
        CanvasRig rig(canvasThreePanes());
        c.arrange(rig);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rig.canvas.controlsShown(rig.id(i)), c.shown[i]) << "pane " << i;
            EXPECT_EQ(rig.canvas.buttonsOf(i), c.buttons[i]) << "pane " << i;
        }
    }
}

TEST(LayoutBuilderCanvasControls, AOnePaneLayoutHasNoButtons) {
    CanvasRig rig({Rect(0, 0, 1, 1)});
    rig.canvas.updateHover(CanvasRig::at(0.5, 0.5), CanvasRig::size);
    // With the hover confirmed, the missing buttons can only come from the pane being the only
    // one.
    ASSERT_EQ(rig.canvas.hoveredPaneID.get(), rig.id(0));
    EXPECT_EQ(rig.canvas.buttonsOf(0), PaneButtons{});
    // A click where the remove button would be must find nothing either, so the last pane cannot
    // be removed this way.
    EXPECT_FALSE(rig.canvas.buttonAt(canvasButtonOf(rig, 0, PaneButton::remove), CanvasRig::size).has_value());
}

TEST(LayoutBuilderCanvasControls, TheResizedCornerIsResizingAndTheHoveredOneHovering) {
    CanvasRig rig(canvasThreePanes());
    rig.canvas.updateHover(canvasCornerOf(rig, 0, ResizeCorner::bottomRight), CanvasRig::size);
    EXPECT_TRUE(rig.canvas.isHoveringCorner(rig.id(0), ResizeCorner::bottomRight));
    rig.canvas.handleDragChanged(canvasCornerOf(rig, 0, ResizeCorner::bottomRight), {-10, 0}, CanvasRig::size, false);
    EXPECT_TRUE(rig.canvas.isResizingCorner(rig.id(0), ResizeCorner::bottomRight));
    // The pointer has not left the corner, but a corner being resized no longer counts as hovered,
    // so the two states never hold together here.
    EXPECT_FALSE(rig.canvas.isHoveringCorner(rig.id(0), ResizeCorner::bottomRight));
    for (const ResizeCorner other : {ResizeCorner::topLeft, ResizeCorner::topRight, ResizeCorner::bottomLeft}) {
        EXPECT_FALSE(rig.canvas.isResizingCorner(rig.id(0), other));
        EXPECT_FALSE(rig.canvas.isHoveringCorner(rig.id(0), other));
    }
}

TEST(LayoutBuilderCanvasControls, ButtonsUnderTheClickActOnTheirPane) {
    const struct {
        const char* why;
        std::size_t hovered;
        // The place is worked out from the rig of the case, which does not exist yet when the
        // table is built. Lambdas without captures convert to this plain function pointer.
        Point (*where)(const CanvasRig&);
        // Positions in the list as it was before the click. {1, 0, 2} means that the first two
        // have changed places, and an index left out means that the pane is gone.
        std::vector<std::size_t> order;  // of the original panes afterwards
    } cases[] = {
        {"up on the middle pane", 1, [](const CanvasRig& rig) { return canvasButtonOf(rig, 1, PaneButton::moveUp); }, {1, 0, 2}},
        {"down on the middle pane", 1, [](const CanvasRig& rig) { return canvasButtonOf(rig, 1, PaneButton::moveDown); },
         {0, 2, 1}},
        {"remove on the middle pane", 1, [](const CanvasRig& rig) { return canvasButtonOf(rig, 1, PaneButton::remove); },
         {0, 2}},
        {"an invisible remove button takes no click", 1,
         [](const CanvasRig& rig) { return canvasButtonOf(rig, 0, PaneButton::remove); }, {0, 1, 2}},
        {"up on the first pane is not there", 0,
         [](const CanvasRig& rig) { return canvasButtonOf(rig, 0, PaneButton::moveUp); }, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CanvasRig rig(canvasThreePanes());
        const BuilderPanes before = rig.panes.get();
        // Decides which pane's buttons are there to be hit, so it has to come before the search
        // for a button.
        rig.canvas.updateHover(CanvasRig::bodyPoint(rig.frame(c.hovered)), CanvasRig::size);
        // In the last two cases no button is found and nothing is pressed, so the list must not be
        // written at all. The check of the writes below tells this apart from writing the same
        // list again.
        if (const auto hit = rig.canvas.buttonAt(c.where(rig), CanvasRig::size)) rig.canvas.press(*hit);
        BuilderPanes expected;
        for (const std::size_t i : c.order) expected.push_back(before[i]);
        EXPECT_EQ(rig.panes.get(), expected);
        EXPECT_EQ(rig.writes, expected == before ? 0 : 1);
    }
}

TEST(LayoutBuilderCanvasControls, ReorderingAndRemovingWriteTheListOnce) {
    const struct {
        const char* why;
        std::function<void(LayoutBuilderCanvas&, const BuilderPanes&)> act;
        // Positions in the list before the call, as in the test of the clicks.
        std::vector<std::size_t> order;
    } cases[] = {
        {"the third moved up", [](LayoutBuilderCanvas& canvas, const BuilderPanes&) { canvas.movePaneUp(2); }, {0, 2, 1}},
        {"the first moved down", [](LayoutBuilderCanvas& canvas, const BuilderPanes&) { canvas.movePaneDown(0); },
         {1, 0, 2}},
        {"the second removed", [](LayoutBuilderCanvas& canvas, const BuilderPanes& list) { canvas.removePane(list[1].id); },
         {0, 2}},
        {"an unknown pane removed", [](LayoutBuilderCanvas& canvas, const BuilderPanes&) { canvas.removePane(Uuid::random()); },
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CanvasRig rig(canvasThreePanes());
        const BuilderPanes before = rig.panes.get();
        // Calls the canvas directly, with no hover and no click. Moving takes a position in the
        // list, removing takes the id of a pane.
        c.act(rig.canvas, before);
        BuilderPanes expected;
        for (const std::size_t i : c.order) expected.push_back(before[i]);
        EXPECT_EQ(rig.panes.get(), expected);
        // This holds for the unknown id as well: the list keeps its contents but is still written
        // once, whereas a click that hits no button writes nothing.
        EXPECT_EQ(rig.writes, 1);
    }
}

TEST(LayoutBuilderCanvasTiles, LabelsRoundHalvesAwayFromZero) {
    // 0.125 and 0.625 are exact in binary, so 12.5 and 62.5 are true halves and become 13 and 63;
    // rounding halves to even would give 12 and 62. One third and two thirds give 33 and 67.
    const struct {
        Rect frame;
        const char* label;
    } cases[] = {
        {Rect(0, 0, 0.125, 0.625), "13/63"},
        {Rect(0.5, 0, 0.5, 1), "50/100"},
        {Rect(0, 0, 1.0 / 3.0, 2.0 / 3.0), "33/67"},
        {Rect(0, 0, 0.1, 0.1), "10/10"},
    };
    for (const auto& c : cases) EXPECT_EQ(Canvas::sizeLabel(c.frame), c.label) << c.frame;
    // The badge counts from one while positions in the list count from zero.
    EXPECT_EQ(Canvas::badgeText(0), "1");
    EXPECT_EQ(Canvas::badgeText(6), "7");
}

TEST(LayoutBuilderCanvasTiles, PaneColoursFollowThePositionModuloSix) {
    const Color layout = Color::srgb(0.2, 0.4, 0.6, 0.5);
    // Seven entries for six factors: the last repeats the first, which shows that position 6
    // starts the series again.
    const double expected[] = {0.8, 0.55, 0.35, 0.65, 0.5, 0.7, 0.8};
    for (std::size_t i = 0; i < 7; ++i) {
        // The factor scales the alpha that the layout's colour already has and does not replace
        // it. With 0.5 the first pane gets 0.5 * 0.8 = 0.4 and the second 0.5 * 0.55 = 0.275.
        EXPECT_EQ(Canvas::paneColor(layout, i), layout.withAlpha(0.5 * expected[i])) << i;
    }
}

}  // namespace
}  // namespace quorvale
