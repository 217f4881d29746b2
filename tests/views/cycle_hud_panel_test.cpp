// The cycle display panels offscreen: never active, sized and placed by the strip arithmetic, only the selected cell named, the selection fading, hiding.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "spaces/views/space_cycle_hud_view.h"
#include "ui/views/cycle_hud_panel.h"
#include "ui/views/screen_placement.h"
#include "views/fixtures/cycle_hud_samples.h"
#include "workspaces/views/workspace_cycle_hud_view.h"

namespace quorvale {
namespace {

using testing::CycleHUDWorld;
using testing::ViewRig;

void deleteLaterObjects() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Pixels in `area` that differ from the strip's background at its centre top.
int inkIn(const QImage& image, const QRectF& area) {
    const QRgb background = image.pixel(image.width() / 2, 10);
    int ink = 0;
    const QRect whole = area.toAlignedRect().intersected(image.rect());
    for (int y = whole.top(); y <= whole.bottom(); ++y) {
        for (int x = whole.left(); x <= whole.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
                    std::abs(qBlue(pixel) - qBlue(background)) > 60) {
                ++ink;
            }
        }
    }
    return ink;
}

struct PanelRig {
    explicit PanelRig(bool reduceMotion = true) : world(rig), reduce(reduceMotion) {}

    CycleHUDPanelContext context() {
        return {*rig.styler, world.icons, world.desk, [this] { return reduce; }};
    }
    CycleHUDPanelFactory workspaceFactory() {
        return [this](Size size) { return makeWorkspaceCycleHUDPanel(context(), size, world.workspaces, *world.colors); };
    }
    CycleHUDStrip* strip() const {
        auto* panel = static_cast<QtCycleHUDPanel*>(controller.panel());
        return panel ? panel->strip() : nullptr;
    }

    ViewRig rig;
    CycleHUDWorld world;
    bool reduce;
    CycleHUDWindowController controller;
};

// The offscreen platform activates every window it shows, whatever its
// flags; what keeps the panel from taking the focus on a real desktop is
// what is checked here.
TEST(CycleHUDPanel, ShowsAsAWindowThatCannotTakeTheFocusAtTheStripSizeCentredOnThePointersScreen) {
    PanelRig t;
    t.world.fillWorkspaces();
    t.world.desk.setMouseLocation({2000, 500});
    ASSERT_TRUE(makeCycleHUDWindow(t.controller, t.world.workspaces.workspaces->size(), t.world.desk,
                                   t.workspaceFactory()));
    CycleHUDStrip* strip = t.strip();
    ASSERT_NE(strip, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(strip->isWindow());
    EXPECT_TRUE(strip->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(strip->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(strip->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(strip->testAttribute(Qt::WA_X11DoNotAcceptFocus));
    EXPECT_EQ(strip->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(strip->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(strip->size(), QSize(5 * 128 + 50, 174));
    const Rect expected(Point{1440 + 960 - 345, 520 - 87}, Size{690, 174});
    EXPECT_EQ(strip->geometry(), toQtGlobal(expected, t.world.desk));
    t.controller.hide();
}

TEST(CycleHUDPanel, OnlyTheSelectedCellShowsItsNameAndAHalo) {
    PanelRig t;
    t.world.fillSpaces();
    auto panel = makeSpaceCycleHUDPanel(t.context(), cycleHUDStripSize(4), t.world.spaces, *t.world.colors);
    CycleHUDStrip* strip = panel->strip();
    ASSERT_EQ(strip->cellCount(), 4u);
    const QImage image = strip->grab().toImage();
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool selected = i == 2;
        EXPECT_EQ(strip->cell(i).isSelected, selected);
        EXPECT_EQ(strip->selectionLevel(i), selected ? 1.0 : 0.0);
        if (selected) {
            EXPECT_GT(inkIn(image, strip->labelRect(i)), 20);
        } else {
            EXPECT_EQ(inkIn(image, strip->labelRect(i)), 0);
        }
    }
    EXPECT_TRUE(strip->labelText(2).startsWith(QStringLiteral("Home"))) << strip->labelText(2).toStdString();
}

TEST(CycleHUDPanel, ALongNameIsElidedInTheMiddleWithinItsLabel) {
    PanelRig t;
    t.world.fillWorkspaces();
    auto panel = makeWorkspaceCycleHUDPanel(t.context(), cycleHUDStripSize(5), t.world.workspaces, *t.world.colors);
    const QString shown = panel->strip()->labelText(1);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Deep"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("ment"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(panel->strip()->labelRect(1).width(), 120);
}

TEST(CycleHUDPanel, AnotherPressMovesTheSelectionWithTheHoverSpringWithoutRebuildingThePanel) {
    PanelRig t(false);
    t.world.fillWorkspaces();
    const auto size = t.world.workspaces.workspaces->size();
    ASSERT_TRUE(makeCycleHUDWindow(t.controller, size, t.world.desk, t.workspaceFactory()));
    QPointer<CycleHUDStrip> strip = t.strip();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->selectionLevel(1), 1.0);

    // The next press: the state moves on and the display is asked for again.
    t.world.workspaces.pendingWorkspaceId = t.world.workspaces.workspaces.get()[2].id;
    EXPECT_FALSE(makeCycleHUDWindow(t.controller, size, t.world.desk, t.workspaceFactory()));
    EXPECT_EQ(t.strip(), strip.data());
    EXPECT_TRUE(strip->cell(2).isSelected);
    EXPECT_FALSE(strip->cell(1).isSelected);

    const auto animations = strip->findChildren<QVariantAnimation*>();
    ASSERT_EQ(animations.size(), 2);
    for (QVariantAnimation* animation : animations) {
        EXPECT_EQ(animation->duration(), springMilliseconds(QuorvaleMotion::hover));
        animation->setCurrentTime(animation->duration() / 3);
    }
    EXPECT_GT(strip->selectionLevel(1), 0.05);
    EXPECT_LT(strip->selectionLevel(1), 0.95);
    EXPECT_GT(strip->selectionLevel(2), 0.05);
    EXPECT_LT(strip->selectionLevel(2), 0.95);
    for (QVariantAnimation* animation : animations) animation->setCurrentTime(animation->duration());
    EXPECT_EQ(strip->selectionLevel(1), 0.0);
    EXPECT_EQ(strip->selectionLevel(2), 1.0);
    t.reduce = true;
    t.controller.hide();
}

TEST(CycleHUDPanel, UnderReduceMotionTheSelectionMovesAtOnce) {
    PanelRig t(true);
    t.world.fillSpaces();
    auto panel = makeSpaceCycleHUDPanel(t.context(), cycleHUDStripSize(4), t.world.spaces, *t.world.colors);
    t.world.spaces.pendingSpaceId = t.world.spaces.spaces.get()[0].id;
    EXPECT_TRUE(panel->strip()->findChildren<QVariantAnimation*>().isEmpty());
    EXPECT_EQ(panel->strip()->selectionLevel(0), 1.0);
    EXPECT_EQ(panel->strip()->selectionLevel(2), 0.0);
}

TEST(CycleHUDPanel, TheCellsFollowTheThemesColour) {
    PanelRig t;
    t.world.fillSpaces();
    auto panel = makeSpaceCycleHUDPanel(t.context(), cycleHUDStripSize(4), t.world.spaces, *t.world.colors);
    t.world.colors->spaceColor = Color::srgb(0.9, 0.8, 0.1);
    EXPECT_EQ(panel->strip()->cell(3).color, Color::srgb(0.9, 0.8, 0.1));
}

TEST(CycleHUDPanel, HidingOrdersTheWindowOutAndLetsGoOfIt) {
    PanelRig t;
    t.world.fillWorkspaces();
    ASSERT_TRUE(makeCycleHUDWindow(t.controller, 5, t.world.desk, t.workspaceFactory()));
    QPointer<CycleHUDStrip> strip = t.strip();
    ASSERT_TRUE(strip);
    t.controller.hide();
    EXPECT_FALSE(t.controller.isShown());
    ASSERT_TRUE(strip);  // deleted later, never inside its own pop-out
    EXPECT_FALSE(strip->isVisible());
    deleteLaterObjects();
    EXPECT_FALSE(strip);
}

}  // namespace
}  // namespace quorvale
