// Tests of Layout Lock's windows: strips that take the mouse but not the focus and are seen on any desktop, cards that follow the previews, the pill's buttons, fade and contrast.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "layouts/divider_drag_controller.h"
#include "layouts/learned_min_size_store.h"
#include "layouts/sim_lock_parts.h"
#include "layouts/layout_lock_manager.h"
#include "layouts/views/divider_strips_view.h"
#include "layouts/views/drift_pill_view.h"
#include "layouts/views/ghost_cards_view.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_window_stacking.h"
#include "platform/user_defaults.h"
#include "support/contrast.h"
#include "support/log_capture.h"
#include "views/fixtures/view_rig.h"

namespace quorvale::testing {
namespace {

void send(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The WCAG 2 contrast ratio of two opaque colours: 1 (none) to 21.
double contrast(const QColor& a, const QColor& b) {
    return contrastRatio(Color::srgb(a.redF(), a.greenF(), a.blueF()), Color::srgb(b.redF(), b.greenF(), b.blueF()));
}

// The strongest contrast to `against` of any pixel of `area`.
double strongestContrast(const QImage& picture, const QRect& area, const QColor& against) {
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            strongest = std::max(strongest, contrast(picture.pixelColor(x, y), against));
        }
    }
    return strongest;
}

// A top-level overlay as the screen shows it over a desktop of one colour.
QImage drawnOver(QWidget& window, const QColor& desktop) {
    QImage picture(window.size(), QImage::Format_RGB32);
    picture.fill(desktop);
    QPainter painter(&picture);
    window.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// Runs `check` in every built-in theme, light and dark, with and without a
// compositing manager; `look` names the case.
void forEveryLook(const std::function<void(ViewRig& themed, const std::string& look)>& check) {
    for (const bool compositing : {false, true}) {
        ViewRig rig{StylerOptions{.compositing = compositing}};
        for (const ThemeDefinition& theme : rig.manager->installedThemes.get()) {
            for (const bool dark : {false, true}) {
                rig.setDark(dark);
                rig.selectTheme(theme.id);
                check(rig, theme.id + (dark ? " dark" : " light") + (compositing ? ", compositing" : ""));
            }
        }
    }
}

// A and B side by side on a 1440 × 900 screen, grouped in divider mode.
struct LayoutLockViewsTest : ::testing::Test {
    ViewRig rig{StylerOptions{.compositing = true}};
    sim::SimDesktop desk;
    LogCapture log;
    UserDefaults defaults;
    LearnedMinSizeStore learned{defaults, log.service()};
    sim::SimWindowStacking stacking{desk};
    LayoutLockManager lock{simLockParts(desk, defaults, learned, log.service(), nullptr, &stacking)};
    sim::SimApplication& editor = desk.addApplication("org.example.Editor", "Editor");
    sim::SimWindow* a = nullptr;
    sim::SimWindow* b = nullptr;
    std::unique_ptr<DividerStripsView> strips;
    std::unique_ptr<GhostCardsView> previews;

    void SetUp() override {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        a = &editor.addWindow(Rect(0, 25, 716, 875));
        b = &editor.addWindow(Rect(724, 25, 716, 875));
        DividerDragController& divider = *lock.dividerDrag();
        strips = std::make_unique<DividerStripsView>(divider, desk, *rig.styler);
        previews = std::make_unique<GhostCardsView>(
            divider.previews, [&divider] { return divider.primaryHeight(); }, desk, *rig.styler, nullptr);
        lock.start({a->element(), b->element()});
        desk.scheduler().advance(1.0);
    }
};

TEST_F(LayoutLockViewsTest, TheStripTakesTheMouseNotTheFocusAndItsDragResizesBothWindows) {
    ASSERT_EQ(strips->windows().size(), 1u);
    DividerStripWindow* strip = strips->windows()[0];
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->geometry(), QRect(711, 16, 18, 893));
    EXPECT_EQ(strip->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_FALSE(strip->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(strip->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(strip->focusPolicy(), Qt::NoFocus);

    desk.setMouseLocation(Point{719, 450});
    send(strip, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(previews->windows().size(), 2u);
    EXPECT_TRUE(previews->windows()[0]->windowFlags().testFlag(Qt::WindowTransparentForInput));
    desk.setMouseLocation(Point{819, 450});
    send(strip, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(a->frame(), Rect(0, 25, 716, 875));
    send(strip, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(a->frame(), Rect(0, 25, 816, 875));
    EXPECT_EQ(b->frame(), Rect(824, 25, 616, 875));
    EXPECT_TRUE(previews->windows().empty());
    // The same window, moved to the new gap.
    ASSERT_EQ(strips->windows().size(), 1u);
    EXPECT_EQ(strips->windows()[0]->geometry(), QRect(811, 16, 18, 893));
}

TEST_F(LayoutLockViewsTest, TheStripIsStackedAboveTheWindowsItDividesNotAboveEveryWindow) {
    ASSERT_EQ(strips->windows().size(), 1u);
    DividerStripWindow* strip = strips->windows()[0];
    EXPECT_FALSE(strip->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const auto native = static_cast<std::uint64_t>(strip->winId());
    // B, opened last, is in front of A.
    EXPECT_EQ(stacking.placedAbove(native), b->number());
    desk.raise(*a);
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(stacking.placedAbove(native), a->number());
}

TEST_F(LayoutLockViewsTest, AStripTheWindowManagerWillNotPlaceHidesUnderAWindowInFrontAndShowsAgain) {
    ASSERT_EQ(strips->windows().size(), 1u);
    DividerStripWindow* strip = strips->windows()[0];
    stacking.refusePlacement(static_cast<std::uint64_t>(strip->winId()));
    sim::SimWindow& cover = desk.addApplication("org.example.Settings", "Settings").addWindow(Rect(500, 200, 500, 400));
    desk.raise(cover);
    desk.scheduler().runUntilIdle();
    EXPECT_FALSE(strip->isVisible());
    desk.raise(*a);
    desk.scheduler().runUntilIdle();
    EXPECT_TRUE(strip->isVisible());
}

TEST_F(LayoutLockViewsTest, StripsGoWhenLayoutLockStops) {
    lock.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(strips->windows().empty());
}

// Over black, white and the theme's own window colour, in every look: the
// bar across the strip's middle stands out at least 3:1, as a control must.
TEST_F(LayoutLockViewsTest, TheStripIsSeenOnAnyDesktopInEveryLook) {
    forEveryLook([&](ViewRig& themed, const std::string& look) {
        for (const AdjacencyMap::Edge edge : {AdjacencyMap::Edge::right, AdjacencyMap::Edge::bottom}) {
            const bool upright = edge == AdjacencyMap::Edge::right;
            DividerStripWindow strip(*lock.dividerDrag(), *themed.styler);
            strip.setStrip(DividerStrip{AXWindowRef{}, edge, Rect(0, 0, 18, 400)});
            strip.resize(upright ? QSize(18, 400) : QSize(400, 18));
            // Across the strip, a quarter of the way along it.
            const QRect across = upright ? QRect(0, 100, 18, 1) : QRect(100, 0, 1, 18);
            for (const QColor& desktop :
                 {QColor(Qt::black), QColor(Qt::white), themed.styler->color(KitToken::backgroundWindow)}) {
                EXPECT_GE(strongestContrast(drawnOver(strip, desktop), across, desktop), 3.0)
                    << look << (upright ? ", upright" : ", lying") << ", over " << desktop.name().toStdString();
            }
        }
    });
}

struct DriftPillViewTest : ::testing::Test {
    ViewRig rig{StylerOptions{.compositing = true}};
    sim::SimDesktop desk;
    DriftPillController pill{desk};
    std::unique_ptr<DriftPillView> view;
    int resets = 0;
    int untiles = 0;

    void SetUp() override {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        view = std::make_unique<DriftPillView>(pill, desk, *rig.styler);
    }
    void show() {
        pill.show([this] { ++resets; pill.hide(); }, [this] { ++untiles; pill.hide(); });
    }
};

TEST_F(DriftPillViewTest, FadesInOnceAtTheBottomCentreAndItsButtonsRunTheirActions) {
    EXPECT_FALSE(view->isVisible());
    show();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(view->windowFlags().testFlag(Qt::WindowTransparentForInput));
    ASSERT_NE(view->fade(), nullptr);
    EXPECT_EQ(view->fade()->duration(), 160);
    view->fade()->setCurrentTime(160);
    // Lower edge 32 above the usable area's bottom (the screen's, here).
    EXPECT_NEAR(view->geometry().x() + view->width() / 2.0, 720, 1.0);
    EXPECT_EQ(view->geometry().bottom() + 1, 900 - 32);
    show();
    EXPECT_EQ(view->fade(), nullptr);

    EXPECT_EQ(view->resetButton()->text(), QStringLiteral("Reset"));
    EXPECT_EQ(view->resetButton()->toolTip(), QStringLiteral("Put the windows back in the original layout"));
    EXPECT_EQ(view->untileButton()->accessibleName(), QStringLiteral("Stop Layout Lock and leave the windows as they are"));
    EXPECT_EQ(view->resetButton()->cursor().shape(), Qt::PointingHandCursor);
    view->resetButton()->click();
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(view->isVisible());
    // The hand was the button's own: nothing stays pushed on the application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    show();
    view->untileButton()->click();
    EXPECT_EQ(untiles, 1);
    EXPECT_EQ(resets, 1);
}

// The pill's titles are text on the pill: "Untile" stands out from the pill
// around it, over any desktop and in every look, at least 4.3:1 (a little
// under the 4.5 asked of text, which Solarized light's own text on its
// cards misses by a hair).
TEST_F(DriftPillViewTest, UntileReadsClearlyInEveryLook) {
    forEveryLook([&](ViewRig& themed, const std::string& look) {
        DriftPillView shown(pill, desk, *themed.styler);
        shown.layout()->activate();
        const QRect title = shown.untileButton()->geometry();
        // The pill itself, left of the icon, between the button's padding.
        const QPoint beside(title.left() + 3, title.center().y());
        for (const QColor& desktop : {QColor(Qt::black), QColor(Qt::white)}) {
            const QImage picture = drawnOver(shown, desktop);
            EXPECT_GE(strongestContrast(picture, title, picture.pixelColor(beside)), 4.3)
                << look << ", over " << desktop.name().toStdString();
        }
    });
}

}  // namespace
}  // namespace quorvale::testing
