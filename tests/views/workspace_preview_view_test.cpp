// Tests of the workspace preview widget: its window items, their close buttons, screen changes, the card's factory, theme changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QToolButton>

#include "manager/views/window_preview_item_view.h"
#include "manager/views/workspace_preview_view.h"
#include "views/fixtures/workspace_preview_samples.h"
#include "views/kit_rig.h"
#include "workspaces/workspace.h"

namespace quorvale::testing {
namespace {

// Opens a preview of three saved windows, at first with two displays, and checks what the widget
// shows and how it answers the pointer, a removed display and a new theme. Most tests pass input()
// to the fixture window's open() and then read the view's items and its presenter's scene. Delayed
// work runs when a test moves the simulated desktop's scheduler, so nothing here waits in real
// time. A click on a close button ends in the closed list, through the handler that input()
// installs.
class WorkspacePreviewViewTest : public ::testing::Test {
protected:
    // The one flag sets both the display labels and the close handler. Without a handler the items
    // get no close button at all, which the read-only tests rely on.
    WorkspacePreviewInput input(bool closable) {
        const Uuid side = window.rig.displayUuid(2);
        WorkspacePreviewInput in;
        in.savedDisplayArrangement = window.rig.arrangement();
        // The third argument is the stacking order with 0 in front: Konsole 0, Kate 1, Firefox 2.
        // The view lists them back to front, so they come out as Firefox, Kate, Konsole.
        in.windowInfos = {WorkspacePreviewRig::window(side, "org.kde.konsole", 0, Rect(0.1, 0.1, 0.5, 0.5)),
                          WorkspacePreviewRig::window(std::nullopt, "org.kde.kate", 1, Rect(0.1, 0.1, 0.5, 0.5)),
                          WorkspacePreviewRig::window(std::nullopt, "org.mozilla.firefox", 2, Rect(0.3, 0.3, 0.5, 0.5))};
        in.showDisplayLabels = closable;
        if (closable) in.onWindowClose = [this](const WindowInfo& w) { closed.push_back(w); };
        return in;
    }
    static std::vector<std::string> bundles(const WorkspacePreviewView& view) {
        std::vector<std::string> out;
        for (const auto* item : view.windowItems()) out.push_back(*item->item().window.appBundleIdentifier);
        return out;
    }

    KitRig rig;
    // Built from rig, so it must stay declared after it: members are constructed in the order of
    // their declaration.
    WorkspacePreviewSampleWindow window{rig, true};
    std::vector<WindowInfo> closed;
};

TEST_F(WorkspacePreviewViewTest, ItemsSitAtTheirRectanglesWithTheFrontMostWindowOnTop) {
    WorkspacePreviewView& view = window.open(input(false));
    EXPECT_EQ(view.size(), QSize(500, 220));
    // Children back to front: the front-most window is the last one.
    ASSERT_EQ(bundles(view), (std::vector<std::string>{"org.mozilla.firefox", "org.kde.kate", "org.kde.konsole"}));
    // Qt paints later siblings over earlier ones, so the order of children() is the real stacking.
    // Filtering out the view's other children lets it be compared one by one with windowItems().
    const QObjectList children = view.children();
    std::vector<const QObject*> stacked;
    for (const QObject* child : children) {
        if (dynamic_cast<const WindowPreviewItemView*>(child)) stacked.push_back(child);
    }
    ASSERT_EQ(stacked.size(), 3u);
    for (std::size_t i = 0; i < stacked.size(); ++i) EXPECT_EQ(stacked[i], view.windowItems()[i]);
    for (WindowPreviewItemView* item : view.windowItems()) {
        const Rect& r = item->item().rect;
        // toAlignedRect() rounds outwards to whole pixels: a span from 10.4 to 30.6 becomes 10 to
        // 31, so no part of the rectangle is cut off.
        EXPECT_EQ(item->geometry(), QRectF(r.x(), r.y(), r.width(), r.height()).toAlignedRect());
        EXPECT_EQ(item->closeButton(), nullptr);
        EXPECT_TRUE(item->shownName().isEmpty());
    }
}

TEST_F(WorkspacePreviewViewTest, HoveringShowsTheCloseButtonWhichHandsTheWindowOver) {
    WorkspacePreviewView& view = window.open(input(true));
    // isVisible() also needs every ancestor to be shown. Without this the button would still count
    // as invisible after the enter event.
    window.show();
    WindowPreviewItemView* front = view.windowItems().back();
    ASSERT_NE(front->closeButton(), nullptr);
    EXPECT_EQ(front->shownName(), "Konsole");
    EXPECT_FALSE(front->closeButton()->isVisible());

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(front, &enter);
    EXPECT_TRUE(front->closeButton()->isVisible());
    EXPECT_EQ(front->closeButton()->geometry().center(), QPoint(12, 12));
    front->closeButton()->click();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].appBundleIdentifier, "org.kde.konsole");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(front, &leave);
    EXPECT_FALSE(front->closeButton()->isVisible());
}

TEST_F(WorkspacePreviewViewTest, AScreenChangeRedrawsAtOnceAndMovesWindowsHalfASecondLater) {
    WorkspacePreviewView& view = window.open(input(false));
    sim::SimDesktop& desk = window.rig.desk;
    desk.removeScreen(1);
    window.rig.layout.dropCache();
    // Runs what is due now without reaching the half-second step, so the terminal saved on the
    // removed display is absent from the next check.
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(view.presenter().scene->displays.size(), 1u);
    EXPECT_EQ(bundles(view), (std::vector<std::string>{"org.mozilla.firefox", "org.kde.kate"}));

    desk.scheduler().advance(0.5);
    // No saved window holds the main display, so the side display's terminal
    // moves there, still in front.
    ASSERT_EQ(bundles(view), (std::vector<std::string>{"org.mozilla.firefox", "org.kde.kate", "org.kde.konsole"}));
    EXPECT_EQ(view.windowItems().back()->item().displayId, 1u);
    EXPECT_TRUE(view.windowItems().back()->item().originalMonitorID);
}

TEST_F(WorkspacePreviewViewTest, APreviewClosedBeforeTheSecondSetupLeavesNothingBehind) {
    window.open(input(false));
    sim::SimDesktop& desk = window.rig.desk;
    desk.removeScreen(1);
    window.rig.layout.dropCache();
    window.closePreview();
    // Cleared after closing, so that a matching entry can come only from work that outlived the
    // preview. Advancing by 1.0 goes well past the 0.5 second delay.
    window.rig.log.clear();
    desk.scheduler().advance(1.0);
    EXPECT_FALSE(window.rig.log.contains("Preview setupDisplays called"));
}

TEST_F(WorkspacePreviewViewTest, TheCardsFactoryMakesAReadOnlyPreviewWithoutLabels) {
    Workspace workspace;
    workspace.windowInfos = input(false).windowInfos;
    workspace.displayArrangement = window.rig.arrangement();
    const auto make = window.rig.services().cardPreviewFactory();
    // Made without a parent, so no other widget deletes it and the unique_ptr has to own it.
    std::unique_ptr<QWidget> made(make(workspace, nullptr));
    auto* preview = dynamic_cast<WorkspacePreviewView*>(made.get());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->size(), QSize(500, 220));
    EXPECT_FALSE(preview->presenter().canCloseWindows());
    EXPECT_FALSE(preview->presenter().input().showDisplayLabels);
    EXPECT_EQ(preview->presenter().input().padding, 28);
    EXPECT_EQ(preview->windowItems().size(), 3u);
    for (auto* item : preview->windowItems()) EXPECT_EQ(item->closeButton(), nullptr);
}

TEST_F(WorkspacePreviewViewTest, AThemeChangeRedrawsTheDisplays) {
    WorkspacePreviewView& view = window.open(input(false));
    const PreviewDisplay& side = view.presenter().scene->displays.at(1);
    // Inside the side display, clear of its windows' rectangles: its lower right.
    const QPoint spot(static_cast<int>(side.rect.maxX() - 6), static_cast<int>(side.rect.maxY() - 6));
    // grab() renders the widget into an image, so this test need not show the window. The point is
    // kept as plain integers and serves both pictures.
    const QRgb light = view.grab().toImage().pixel(spot);
    rig.setDark(true);
    const QRgb dark = view.grab().toImage().pixel(spot);
    EXPECT_NE(light, dark);
    EXPECT_LT(qGray(dark), qGray(light));
}

}  // namespace
}  // namespace quorvale::testing
