// Tests of the builder canvas's wiring: drags move and duplicate panes, a click presses a pane's button, the pointer shows controls and enlarges handles, and the keys do what the mouse does to the focused pane, ringed.
#include "builder/views/layout_builder_canvas_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "themes/theme_color_service.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// A canvas of 432 x 232 points: an inner area of 400 x 200.
struct CanvasViewTest : ::testing::Test {
    // A margin of 16 on each side leaves the inner area, so a frame's x of 0.25 lies at 16 + 0.25
    // * 400 = 116, and a drag of 100 points is 0.25 of the width. Frames count y upwards from the
    // bottom edge while mouse positions count it downwards: a pane with y 0.5 and height 0.5 fills
    // the upper half.
    static constexpr Size size{432, 232};

    // The view is built over rig, colors and panes, so they are declared before it and, as members
    // are destroyed in reverse order, outlive it.
    KitRig rig;
    ThemeColorService& colors = rig.makeColors();
    Published<BuilderPanes> panes;
    std::unique_ptr<LayoutBuilderCanvasView> view;
    int writes = 0;
    Subscription counting;

    // Sets the panes before the view is built and subscribes last, so a test's first call leaves
    // writes at 0. A further call replaces the view and gives the panes new random ids, but does
    // not reset writes.
    void make(const std::vector<Rect>& frames) {
        BuilderPanes list;
        for (const Rect& frame : frames) list.push_back({Uuid::random(), frame});
        panes.set(list);
        view = std::make_unique<LayoutBuilderCanvasView>(*rig.styler, colors, panes);
        view->resize(static_cast<int>(size.width), static_cast<int>(size.height));
        counting = panes.subscribe([this](const BuilderPanes&) { ++writes; });
    }

    // Goes straight to the view, which has handled the event when this returns. As in Qt, button
    // is the one that changed and held is the state after the event: a move has no changed button,
    // and a left release leaves none held.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(view.get(), &event);
    }
    void hover(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void moveHeld(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    void release(QPointF at) { mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

    // Reads the frame from the list as published at the time of the call. Take the position before
    // an action that reorders or removes panes, as the index may name another pane afterwards.
    QPointF cornerCentre(std::size_t index, ResizeCorner corner) const {
        const Point centre =
            LayoutBuilderCanvas::cornerCentre(LayoutBuilderCanvas::pointRect(panes->at(index).frame, size), corner);
        return {centre.x, centre.y};
    }
    QPointF buttonCentre(std::size_t index, PaneButton button) const {
        const Point centre =
            LayoutBuilderCanvas::buttonCentre(button, LayoutBuilderCanvas::pointRect(panes->at(index).frame, size));
        return {centre.x, centre.y};
    }
};

TEST_F(CanvasViewTest, DraggingABodyMovesThePaneAndWritesTheListOnceWhenReleased) {
    make({Rect(0, 0, 0.5, 1)});
    const Uuid id = panes->front().id;
    press({116, 116});
    moveHeld({117, 116});
    EXPECT_FALSE(view->canvas().movingID->has_value()) << "1 px is no drag yet";
    moveHeld({160, 116});
    // From 116 to 216 is 100 of 400 points, so the frame's x ends at 0.25. Had the release at 300
    // counted, it would be (300 - 116) / 400 = 0.46.
    moveHeld({216, 116});
    EXPECT_EQ(view->canvas().movingID.get(), id);
    EXPECT_EQ(writes, 0);
    // The release's own position is not used: the last move's is.
    release({300, 116});
    ASSERT_EQ(panes->size(), 1u);
    EXPECT_TRUE(panes->front().frame.isClose(Rect(0.25, 0, 0.5, 1), 1e-9)) << panes->front().frame;
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(view->canvas().movingID->has_value());
}

TEST_F(CanvasViewTest, ACtrlDragAppendsACopyAndMovesIt) {
    make({Rect(0, 0, 0.5, 1)});
    const BuilderPane original = panes->front();
    press({116, 116});
    // Ctrl held on the move is enough; the press went without it. The list is written when the
    // copy is appended, so it has two panes before the release, and again when the release puts
    // the copy in its place: two writes, against one for a plain drag.
    moveHeld({216, 116}, Qt::ControlModifier);
    EXPECT_EQ(panes->size(), 2u);
    release({216, 116});
    ASSERT_EQ(panes->size(), 2u);
    EXPECT_EQ(panes->front(), original);
    EXPECT_TRUE(panes->back().frame.isClose(Rect(0.25, 0, 0.5, 1), 1e-9)) << panes->back().frame;
    EXPECT_EQ(writes, 2);
}

TEST_F(CanvasViewTest, AClickOnAHoveredPanesRemoveButtonRemovesIt) {
    make({Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)});
    const BuilderPane kept = panes->front();
    const QPointF remove = buttonCentre(1, PaneButton::remove);
    hover(remove);
    // A press that moves less than 2 px is still a click.
    press(remove);
    moveHeld(remove + QPointF(1, 0));
    release(remove + QPointF(1, 0));
    ASSERT_EQ(panes->size(), 1u);
    EXPECT_EQ(panes->front(), kept);
    EXPECT_EQ(writes, 1);
}

TEST_F(CanvasViewTest, HoveringAPaneShowsItsOrderButtonsAndLeavingHidesThem) {
    // The pane at index 1 is the middle one of the list, so it can go both up and down. It fills
    // the upper right quarter, 216 to 416 across and 16 to 116 down, which takes in the hover
    // point {266, 41}.
    make({Rect(0, 0, 0.5, 1), Rect(0.5, 0.5, 0.5, 0.5), Rect(0.5, 0, 0.5, 0.5)});
    const QPoint centre = buttonCentre(1, PaneButton::moveUp).toPoint();
    // A square of 14 around the button's centre is compared instead of the whole picture, so that
    // a change elsewhere in the pane cannot pass for the button.
    const QRect up(centre - QPoint(7, 7), QSize(14, 14));
    const QImage before = view->grab().toImage().copy(up);
    hover({266, 41});
    EXPECT_EQ(view->canvas().buttonsOf(1), (PaneButtons{.remove = true, .moveUp = true, .moveDown = true}));
    EXPECT_NE(view->grab().toImage().copy(up), before) << "the up button is drawn";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(view->canvas().hoveredPaneID->has_value());
    EXPECT_EQ(view->grab().toImage().copy(up), before);
}

TEST_F(CanvasViewTest, AClickOnAnOrderButtonMovesThePane) {
    make({Rect(0, 0, 0.5, 1), Rect(0.5, 0.5, 0.5, 0.5), Rect(0.5, 0, 0.5, 0.5)});
    const BuilderPanes before = panes.get();
    hover({266, 41});
    const QPointF up = buttonCentre(1, PaneButton::moveUp);
    press(up);
    release(up);
    // Moving up swaps the pane with the one before it in the list; the ids and frames stay as they
    // were.
    EXPECT_EQ(panes.get(), (BuilderPanes{before[1], before[0], before[2]}));
}

// The view is never shown here, so handles take their new scale at once.
TEST_F(CanvasViewTest, AHoveredOrResizingCornersHandleIsEnlarged) {
    // Each case acts on a view made anew and names the one handle that should have grown, with
    // nullopt for none.
    const struct {
        const char* why;
        std::function<void(CanvasViewTest&)> act;
        std::optional<std::pair<std::size_t, ResizeCorner>> enlarged;
    } cases[] = {
        {"a corner hovered",
         [](CanvasViewTest& t) { t.hover(t.cornerCentre(1, ResizeCorner::topLeft)); },
         std::pair{std::size_t{1}, ResizeCorner::topLeft}},
        {"resizing by a corner",
         [](CanvasViewTest& t) {
             const QPointF corner = t.cornerCentre(0, ResizeCorner::bottomRight);
             t.press(corner);
             // The button is not released, so the scales are read in the middle of the resize.
             t.moveHeld(corner + QPointF(-10, 0));
         },
         std::pair{std::size_t{0}, ResizeCorner::bottomRight}},
        {"the pointer gone after hovering a corner",
         [](CanvasViewTest& t) {
             t.hover(t.cornerCentre(1, ResizeCorner::topLeft));
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(t.view.get(), &leave);
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        make({Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)});
        c.act(*this);
        // Going through every corner of both panes also catches a wrong handle growing along with
        // the right one. An empty optional equals no pair, so the last case expects 1.0
        // throughout.
        for (std::size_t i = 0; i < panes->size(); ++i) {
            for (const ResizeCorner corner : LayoutBuilderCanvas::allCorners) {
                const bool enlarged = c.enlarged == std::pair{i, corner};
                EXPECT_EQ(view->handleScale(panes->at(i).id, corner), enlarged ? 1.5 : 1.0)
                    << "pane " << i << ", corner " << static_cast<int>(corner);
            }
        }
    }
}

TEST_F(CanvasViewTest, EachMouseOperationHasItsKeyOnTheFocusedPane) {
    // An arrow key goes 0.05. The right pane runs from 0.5 to 0.9, with 0.1 free on either side,
    // so one step reaches neither the other pane nor the canvas edge. Shift+Up takes the bottom
    // from 0 to 0.05 and the height from 1 to 0.95, which keeps the top at 1.
    const Rect left(0, 0, 0.4, 1);
    const Rect right(0.5, 0, 0.4, 1);
    const struct {
        const char* why;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::vector<Rect> frames;
        // The focused pane's place afterwards.
        std::size_t focused;
    } cases[] = {
        {"Right moves it", Qt::Key_Right, Qt::NoModifier, {left, Rect(0.55, 0, 0.4, 1)}, 1},
        {"Left moves it", Qt::Key_Left, Qt::NoModifier, {left, Rect(0.45, 0, 0.4, 1)}, 1},
        {"the keypad's arrows too", Qt::Key_Left, Qt::KeypadModifier, {left, Rect(0.45, 0, 0.4, 1)}, 1},
        {"Shift+Right widens it", Qt::Key_Right, Qt::ShiftModifier, {left, Rect(0.5, 0, 0.45, 1)}, 1},
        {"Shift+Left narrows it", Qt::Key_Left, Qt::ShiftModifier, {left, Rect(0.5, 0, 0.35, 1)}, 1},
        {"Shift+Up lifts its bottom edge", Qt::Key_Up, Qt::ShiftModifier, {left, Rect(0.5, 0.05, 0.4, 0.95)}, 1},
        {"Ctrl+Left duplicates it", Qt::Key_Left, Qt::ControlModifier, {left, right, Rect(0.45, 0, 0.4, 1)}, 2},
        {"Alt+Up puts it first", Qt::Key_Up, Qt::AltModifier, {right, left}, 0},
        {"Alt+Down leaves the last last", Qt::Key_Down, Qt::AltModifier, {left, right}, 1},
        {"Delete removes it", Qt::Key_Delete, Qt::NoModifier, {left}, 0},
        {"Ctrl+Alt+Left is nothing of the builder's", Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier,
         {left, right}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        make({left, right});
        view->show();
        view->activateWindow();
        QApplication::processEvents();
        // The window may have given it the focus as it opened.
        view->clearFocus();
        // Qt sends a focus-in event only on a change of focus, and only in the active window,
        // hence the activation and the clearing before this. The Backtab reason makes the view
        // start from its last pane.
        view->setFocus(Qt::BacktabFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(view->canvas().focusedIndex(), 1u) << "from after the canvas, the last pane";
        pressKey(view.get(), c.key, c.modifiers);
        // Asserted, as the loop indexes the list by the expected count.
        ASSERT_EQ(panes->size(), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_TRUE(panes->at(i).frame.isClose(c.frames[i], 1e-9)) << i << ": " << panes->at(i).frame;
        }
        // The focus stays with the pane the key acted on: at 2 on a new copy, at 0 once moved
        // first. After Delete it falls to the pane that is left.
        EXPECT_EQ(view->canvas().focusedIndex(), c.focused);
    }
}

TEST_F(CanvasViewTest, TabGivesTheFocusAClickMovesItToAnotherPaneAndTheRingShowsOnlyWithIt) {
    make({Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)});
    view->show();
    view->activateWindow();
    QApplication::processEvents();
    view->clearFocus();
    EXPECT_EQ(view->focusPolicy(), Qt::TabFocus) << "a click leaves the focus where it is";
    // The picture without focus or pointer, against which both later ones are compared.
    const QImage unfocused = view->grab().toImage();
    view->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(view->canvas().focusedIndex(), 0u);
    // x 316 is (316 - 16) / 400 = 0.75 of the width, the middle of the right pane.
    press({316, 116});
    release({316, 116});
    // The pointer goes, and the controls it showed with it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(view->canvas().focusedIndex(), 1u);
    const QImage ringed = view->grab().toImage();
    // In the picture's pixels, at any scale.
    const double ratio = ringed.devicePixelRatio();
    // The grabbed picture is in device pixels and pointRect in points, so at a ratio of 2 a tile
    // 200 points wide is 400 pixels. toAlignedRect rounds outwards, so a partly covered pixel
    // counts as the tile's.
    const auto tileOf = [ratio](const Rect& frame) {
        const Rect r = LayoutBuilderCanvas::pointRect(frame, size);
        return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toAlignedRect();
    };
    // The ring runs just inside the right pane's tile, not the left's.
    EXPECT_NE(ringed.copy(tileOf(Rect(0.5, 0, 0.5, 1))), unfocused.copy(tileOf(Rect(0.5, 0, 0.5, 1))));
    EXPECT_EQ(ringed.copy(tileOf(Rect(0, 0, 0.5, 1))), unfocused.copy(tileOf(Rect(0, 0, 0.5, 1))));
    view->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(view->grab().toImage(), unfocused);
}

}  // namespace
}  // namespace quorvale::testing
