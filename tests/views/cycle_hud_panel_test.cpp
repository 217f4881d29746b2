// The cycle display panels offscreen: never active, sized and placed by the strip arithmetic, only the selected cell named, the selection fading, hiding.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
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

// Builds the cycle panels on sample workspaces and spaces and checks them through their strip: its
// window flags and geometry, its cells' selection and labels, and the pixels of a grabbed image.
// Some tests go through the window controller, which keeps one panel between presses and lets go
// of it on hiding; the others make a panel directly and never show it. Changing the pending id in
// the sample state is enough to move the selection. Fades are stepped by setting the animations'
// time, and deferred deletions are delivered by hand because no event loop runs here.
void deleteLaterObjects() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Pixels in `area` (widget coordinates) that differ from the strip's
// background at its centre top.
int inkIn(const QImage& image, const QRectF& area) {
    // The image is in device pixels while the areas are in widget coordinates. At a ratio of 2,
    // the background is read 20 pixels down and an area at (10, 5) starts at pixel (20, 10).
    const qreal ratio = image.devicePixelRatio();
    const QRgb background = image.pixel(image.width() / 2, static_cast<int>(10 * ratio));
    int ink = 0;
    const QRectF device(area.topLeft() * ratio, area.size() * ratio);
    // Rounds outwards so that partly covered pixels count, then clips to the image so that no read
    // falls outside it. An area wholly outside becomes empty and gives 0.
    const QRect whole = device.toAlignedRect().intersected(image.rect());
    for (int y = whole.top(); y <= whole.bottom(); ++y) {
        for (int x = whole.left(); x <= whole.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Adds up the differences of the three channels, so faint shades do not count: 20 in
            // each channel makes 60 and is ignored, 21, 20 and 20 make 61 and count.
            if (std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
                    std::abs(qBlue(pixel) - qBlue(background)) > 60) {
                ++ink;
            }
        }
    }
    return ink;
}

// Whether the selection halo shows as a ring around the tile of `cell`:
// the band between the tile and the halo's edge, above the tile's middle,
// stands out from the panel just outside the halo.
bool showsRing(const QImage& image, const CycleHUDStrip& strip, std::size_t cell) {
    const qreal ratio = image.devicePixelRatio();
    const QPointF centre = strip.cellRect(cell).center();
    const auto pixel = [&](double dy) {
        const QPoint at(static_cast<int>(centre.x() * ratio), static_cast<int>((centre.y() + dy) * ratio));
        // A point outside the image reads as 0, so both samples can be taken even when the cell is
        // partly out of view.
        return image.rect().contains(at) ? image.pixel(at) : QRgb{0};
    };
    // Half of each side is the distance from the centre to that edge, and a quarter of their sum
    // lies midway between the two edges. With sides of 80 and 96 the edges are at 40 and 48 and
    // the sample is taken at 44. Negative means upwards.
    const QRgb band = pixel(-(cycle_hud::tileSide + cycle_hud::haloSide) / 4);
    // Two units beyond the halo's edge, where only the panel itself is drawn.
    const QRgb outside = pixel(-cycle_hud::haloSide / 2 - 2);
    return std::abs(qRed(band) - qRed(outside)) + std::abs(qGreen(band) - qGreen(outside)) +
               std::abs(qBlue(band) - qBlue(outside)) > 30;
}

// Holds what a panel needs for one test. The order of the members matters: the world is built from
// the rig, and the controller comes last so that it is destroyed first, while everything its panel
// refers to still exists.
struct PanelRig {
    explicit PanelRig(bool reduceMotion = true) : world(rig), reduce(reduceMotion) {}

    CycleHUDPanelContext context() {
        // The last entry reads the flag whenever it is called, so a test can change `reduce` after
        // the panel has been made.
        return {*rig.styler, world.icons, world.desk, [this] { return reduce; }};
    }
    CycleHUDPanelFactory workspaceFactory() {
        // The context is put together when the controller asks for a panel, not when the factory
        // is created.
        return [this](Size size) { return makeWorkspaceCycleHUDPanel(context(), size, world.workspaces, *world.colors); };
    }
    CycleHUDStrip* strip() const {
        // The cast holds because the factory above makes Qt panels. With no panel in the
        // controller the result is null, which callers check before using the strip.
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
    // Puts the pointer on the second screen, which starts at x 1440, so centring on the first
    // screen would fail the geometry check.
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
    // Five cells of 128 and 50 of padding make 690.
    EXPECT_EQ(strip->size(), QSize(5 * 128 + 50, 174));
    // The screen's centre is (2400, 520). Taking off half the strip's size, 345 and 87, puts the
    // corner at (2055, 433).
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
    // Grabbing renders the strip without showing it, so no window is needed.
    const QImage image = strip->grab().toImage();
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The sample's pending space is the third one.
        const bool selected = i == 2;
        EXPECT_EQ(strip->cell(i).isSelected, selected);
        EXPECT_EQ(strip->selectionLevel(i), selected ? 1.0 : 0.0);
        if (selected) {
            EXPECT_GT(inkIn(image, strip->labelRect(i)), 20);
        } else {
            // Exactly none: a single pixel that stands out would mean an unselected cell draws
            // part of a name.
            EXPECT_EQ(inkIn(image, strip->labelRect(i)), 0);
        }
    }
    EXPECT_TRUE(strip->labelText(2).startsWith(QStringLiteral("Home"))) << strip->labelText(2).toStdString();
}

// Holding Control and pressing the cycle key again and again moves the
// pending workspace on; whatever it is, the strip shows it whole, ringed and
// named, so that letting go restores the one the user saw.
TEST(CycleHUDPanel, WithAThousandWorkspacesThePendingOneShowsRingedAndNamedAtEveryStep) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PanelRig t;
        t.rig.setDark(dark);
        t.world.fillManyWorkspaces(1000);
        auto panel =
            makeWorkspaceCycleHUDPanel(t.context(), cycleHUDStripSize(1000), t.world.workspaces, *t.world.colors);
        CycleHUDStrip* strip = panel->strip();
        ASSERT_EQ(strip->cellCount(), 1000u);
        const QRectF whole(strip->rect());
        // The first presses, a step in the middle, one back, the last, and
        // the wrap to the first.
        for (const std::size_t pending : std::initializer_list<std::size_t>{0, 1, 2, 11, 12, 500, 499, 998, 999, 0}) {
            SCOPED_TRACE(pending);
            // Only the state changes; the strip must select the cell and bring it into view
            // without being rebuilt.
            t.world.workspaces.pendingWorkspaceId = t.world.workspaces.workspaces.get()[pending].id;
            ASSERT_TRUE(strip->cell(pending).isSelected);
            const QRectF cell = strip->cellRect(pending);
            // The cell must clear both ends of the strip by at least half the side padding, so
            // being only just inside is not enough.
            EXPECT_TRUE(whole.adjusted(cycle_hud::sidePadding / 2, 0, -cycle_hud::sidePadding / 2, 0).contains(cell))
                << cell.x();
            EXPECT_TRUE(whole.contains(strip->labelRect(pending)));
            EXPECT_EQ(strip->labelText(pending), QStringLiteral("Workspace %1").arg(pending + 1));
            const QImage image = strip->grab().toImage();
            EXPECT_TRUE(showsRing(image, *strip, pending));
            EXPECT_GT(inkIn(image, strip->labelRect(pending)), 20);
            // Its neighbours in view are plain tiles without a name.
            for (const std::size_t other : {pending - 1, pending + 1}) {
                // One test covers both ends: for the first cell, 0 - 1 wraps to the largest
                // size_t, and for the last, 999 + 1 is 1000. Neighbours that are cut off at the
                // edge are skipped too.
                if (other >= 1000 || !whole.contains(strip->cellRect(other))) continue;
                EXPECT_FALSE(showsRing(image, *strip, other)) << other;
                EXPECT_EQ(inkIn(image, strip->labelRect(other)), 0) << other;
            }
        }
    }
}

TEST(CycleHUDPanel, ALongNameIsElidedInTheMiddleWithinItsLabel) {
    PanelRig t;
    t.world.fillWorkspaces();
    auto panel = makeWorkspaceCycleHUDPanel(t.context(), cycleHUDStripSize(5), t.world.workspaces, *t.world.colors);
    // The second sample workspace has the long name. Its start and its end must both survive, with
    // the ellipsis between them.
    const QString shown = panel->strip()->labelText(1);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Deep"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("ment"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // The label keeps its fixed width, 8 less than the cell's 128, however long the name is.
    EXPECT_EQ(panel->strip()->labelRect(1).width(), 120);
}

TEST(CycleHUDPanel, AnotherPressMovesTheSelectionWithTheHoverSpringWithoutRebuildingThePanel) {
    // Reduced motion is off here, since with it on there would be no animations to step through.
    PanelRig t(false);
    t.world.fillWorkspaces();
    const auto size = t.world.workspaces.workspaces->size();
    ASSERT_TRUE(makeCycleHUDWindow(t.controller, size, t.world.desk, t.workspaceFactory()));
    // Becomes null if the strip is deleted, so the comparison after the second press also shows
    // that the first strip is still alive.
    QPointer<CycleHUDStrip> strip = t.strip();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->selectionLevel(1), 1.0);

    // The next press: the state moves on and the display is asked for again.
    t.world.workspaces.pendingWorkspaceId = t.world.workspaces.workspaces.get()[2].id;
    // False means that no window was made: the controller already has one and keeps it.
    EXPECT_FALSE(makeCycleHUDWindow(t.controller, size, t.world.desk, t.workspaceFactory()));
    EXPECT_EQ(t.strip(), strip.data());
    EXPECT_TRUE(strip->cell(2).isSelected);
    EXPECT_FALSE(strip->cell(1).isSelected);

    const auto animations = strip->findChildren<QVariantAnimation*>();
    // One animation for the cell that loses the selection and one for the cell that gains it.
    ASSERT_EQ(animations.size(), 2);
    for (QVariantAnimation* animation : animations) {
        EXPECT_EQ(animation->duration(), springMilliseconds(QuorvaleMotion::hover));
        // A third of the way through, both cells must be between their end values, which shows a
        // cross-fade and not one cell waiting for the other.
        animation->setCurrentTime(animation->duration() / 3);
    }
    EXPECT_GT(strip->selectionLevel(1), 0.05);
    EXPECT_LT(strip->selectionLevel(1), 0.95);
    EXPECT_GT(strip->selectionLevel(2), 0.05);
    EXPECT_LT(strip->selectionLevel(2), 0.95);
    for (QVariantAnimation* animation : animations) animation->setCurrentTime(animation->duration());
    EXPECT_EQ(strip->selectionLevel(1), 0.0);
    EXPECT_EQ(strip->selectionLevel(2), 1.0);
    // Turned on before hiding so that the panel goes at once and leaves no animation running when
    // the test ends.
    t.reduce = true;
    t.controller.hide();
}

TEST(CycleHUDPanel, UnderReduceMotionTheSelectionMovesAtOnce) {
    PanelRig t(true);
    t.world.fillSpaces();
    auto panel = makeSpaceCycleHUDPanel(t.context(), cycleHUDStripSize(4), t.world.spaces, *t.world.colors);
    t.world.spaces.pendingSpaceId = t.world.spaces.spaces.get()[0].id;
    // Not even a finished animation may be there: the levels are set directly.
    EXPECT_TRUE(panel->strip()->findChildren<QVariantAnimation*>().isEmpty());
    EXPECT_EQ(panel->strip()->selectionLevel(0), 1.0);
    EXPECT_EQ(panel->strip()->selectionLevel(2), 0.0);
}

TEST(CycleHUDPanel, TheCellsFollowTheThemesColour) {
    PanelRig t;
    t.world.fillSpaces();
    auto panel = makeSpaceCycleHUDPanel(t.context(), cycleHUDStripSize(4), t.world.spaces, *t.world.colors);
    // Set after the panel was made, so the cell has to pick the colour up from the theme and not
    // keep the one it started with.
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
    // Hiding only schedules the deletion; this delivers it, and the pointer turns null.
    deleteLaterObjects();
    EXPECT_FALSE(strip);
}

}  // namespace
}  // namespace quorvale
