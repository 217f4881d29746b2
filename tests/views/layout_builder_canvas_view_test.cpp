// Tests of the builder canvas's wiring: drags move and duplicate panes, a click presses a pane's button, the pointer shows controls and enlarges handles.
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
    static constexpr Size size{432, 232};

    KitRig rig;
    ThemeColorService& colors = rig.makeColors();
    Published<BuilderPanes> panes;
    std::unique_ptr<LayoutBuilderCanvasView> view;
    int writes = 0;
    Subscription counting;

    void make(const std::vector<Rect>& frames) {
        BuilderPanes list;
        for (const Rect& frame : frames) list.push_back({Uuid::random(), frame});
        panes.set(list);
        view = std::make_unique<LayoutBuilderCanvasView>(*rig.styler, colors, panes);
        view->resize(static_cast<int>(size.width), static_cast<int>(size.height));
        counting = panes.subscribe([this](const BuilderPanes&) { ++writes; });
    }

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
    make({Rect(0, 0, 0.5, 1), Rect(0.5, 0.5, 0.5, 0.5), Rect(0.5, 0, 0.5, 0.5)});
    const QPoint centre = buttonCentre(1, PaneButton::moveUp).toPoint();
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
    EXPECT_EQ(panes.get(), (BuilderPanes{before[1], before[0], before[2]}));
}

// The view is never shown here, so handles take their new scale at once.
TEST_F(CanvasViewTest, AHoveredOrResizingCornersHandleIsEnlarged) {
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
        for (std::size_t i = 0; i < panes->size(); ++i) {
            for (const ResizeCorner corner : LayoutBuilderCanvas::allCorners) {
                const bool enlarged = c.enlarged == std::pair{i, corner};
                EXPECT_EQ(view->handleScale(panes->at(i).id, corner), enlarged ? 1.5 : 1.0)
                    << "pane " << i << ", corner " << static_cast<int>(corner);
            }
        }
    }
}

}  // namespace
}  // namespace quorvale::testing
