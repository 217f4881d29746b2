// The overlays, the follow banner and the questions and sheets of a window on a real X server, at whatever scale factor Qt was started with (tests/CMakeLists.txt runs them at 1, 1.5 and 2): each lands on the device pixels core's arithmetic gave it, or over its window.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointF>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <xcb/xcb.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layouts/divider_drag_controller.h"
#include "layouts/drift_pill_controller.h"
#include "layouts/ghost_card.h"
#include "layouts/learned_min_size_store.h"
#include "layouts/layout_lock_manager.h"
#include "layouts/sim_lock_parts.h"
#include "layouts/views/divider_strips_view.h"
#include "layouts/views/drift_pill_view.h"
#include "layouts/views/ghost_cards_view.h"
#include "platform/published.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/screens.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "settings/general/views/excluded_apps_sheet.h"
#include "settings/general/views/import_preview_sheet.h"
#include "shell/views/widget_secondary_window.h"
#include "shell/window_manager.h"
#include "support/log_capture.h"
#include "ui/views/confirmation_dialog.h"
#include "views/fixtures/excluded_apps_samples.h"
#include "views/fixtures/import_preview_samples.h"
#include "views/fixtures/view_rig.h"
#include "window/footprint_window.h"
#include "window/views/footprint_view.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

// A pixel's worth of rounding at a fractional scale, on each edge.
constexpr double tolerance = 2;

class ScaledOverlaysX11Test : public X11ViewTest {
protected:
    // The rig's styler needs Qt's application, which exists only with a
    // display: without one the fixture skips before making it.
    void SetUp() override {
        X11ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        view_ = std::make_unique<ViewRig>(StylerOptions{.compositing = false});
    }

    // The right monitor, where every overlay is asked to show: the one Qt
    // scales about a corner that is not the desktop's origin.
    // Once seen missing, in a full run under xfwm4 at a scale factor, for
    // the length of two tests: it is waited for, and RandR's own listing is
    // told when it does not come.
    std::optional<ScreenInfo> rightMonitor() {
        std::optional<ScreenInfo> right;
        const auto find = [&] {
            for (const ScreenInfo& screen : desk_->screens().screens()) {
                if (screen.frame.minX() >= 1920) right = screen;
            }
            return right.has_value();
        };
        if (!waitFor(find)) {
            ADD_FAILURE() << "RandR lists " << runCommandLine("xrandr --listmonitors 2>&1") << "and the backend "
                          << desk_->screens().screens().size() << " screens";
        }
        return right;
    }

    // A screen-space rectangle on the root (top-left origin, y down).
    Rect onRoot(const Rect& screenSpace) const {
        const std::vector<ScreenInfo> screens = desk_->screens().screens();
        const double primaryHeight = screens.empty() ? 0 : screens.front().frame.maxY();
        return Rect(screenSpace.minX(), primaryHeight - screenSpace.maxY(), screenSpace.width(), screenSpace.height());
    }

    // Where `widget`'s window lies on the root, in device pixels, once it
    // is mapped; its window manager's frame left out.
    std::optional<Rect> shownArea(QWidget& widget) {
        const auto window = static_cast<xcb_window_t>(widget.winId());
        if (!waitFor([&] { return widget.isVisible() && viewable(window); })) return std::nullopt;
        QApplication::processEvents();
        xcb_connection_t* c = desk_->connection().xcb();
        X11Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        if (!size) return std::nullopt;
        const QPoint at = rootPosition(window);
        return Rect(at.x(), at.y(), size->width, size->height);
    }

    // Where `widget`'s window lies on the root once it is mapped, its
    // window manager's frame included: the root's child that holds it.
    std::optional<Rect> framedArea(QWidget& widget) {
        auto window = static_cast<xcb_window_t>(widget.winId());
        if (!waitFor([&] { return widget.isVisible() && viewable(window); })) return std::nullopt;
        QApplication::processEvents();
        xcb_connection_t* c = desk_->connection().xcb();
        for (int depth = 0; depth < 16; ++depth) {
            X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree) return std::nullopt;
            if (tree->parent == tree->root) break;
            window = tree->parent;
        }
        X11Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        if (!size) return std::nullopt;
        return Rect(size->x, size->y, size->width + 2.0 * size->border_width,
                    size->height + 2.0 * size->border_width);
    }

    // Whether Qt has `widget`'s window where the server has it: on the
    // screen that holds it, at the device pixels its client area lies on.
    // Qt places a window's dialog from what it believes; what it is told of
    // a window just framed and moved comes in over several events, and the
    // place it works out in between can be scaled about another screen's
    // corner.
    bool qtSeesItWhereItIs(QWidget& widget) {
        const QScreen* screen = widget.screen();
        const std::optional<Rect> client = shownArea(widget);
        if (screen == nullptr || !client) return false;
        const QRect logical = widget.geometry();
        if (!screen->geometry().contains(logical.center())) return false;
        // Qt keeps each screen's top-left corner at its device pixels and
        // scales from there.
        const QPointF corner = screen->geometry().topLeft();
        const QPointF device = corner + (QPointF(logical.topLeft()) - corner) * screen->devicePixelRatio();
        return near(device.x(), client->minX()) && near(device.y(), client->minY());
    }

    // A window that fits the monitor at any scale tested, placed centred
    // on `screen` as the window manager places its windows.
    std::unique_ptr<WidgetSecondaryWindow> windowCentredOn(const ScreenInfo& screen) {
        auto* widget = new QWidget;
        widget->setWindowTitle("Settings");
        widget->resize(600, 400);
        auto window = std::make_unique<WidgetSecondaryWindow>(widget, desk_->screens(),
                                                              WidgetWindowOptions{.reduceMotion = [] { return true; }});
        window->present(centredFrame(screen, window->size()), WindowEntrance::popInAsKey);
        return window;
    }

    static bool near(double a, double b) { return std::fabs(a - b) <= tolerance; }
    static bool near(const Rect& a, const Rect& b) {
        return near(a.minX(), b.minX()) && near(a.minY(), b.minY()) && near(a.maxX(), b.maxX()) &&
               near(a.maxY(), b.maxY());
    }

    std::unique_ptr<ViewRig> view_;
};

TEST_F(ScaledOverlaysX11Test, TheFootprintCoversTheDevicePixelsOfItsFrame) {
    const std::optional<ScreenInfo> right = rightMonitor();
    ASSERT_TRUE(right) << "the desktop has no right monitor";
    qt::QtScheduler scheduler;
    FootprintWindow footprint(scheduler);
    FootprintView view(footprint, desk_->screens(), *view_->styler, [] { return true; });
    // The right monitor's left half with a margin, as a snap would take it.
    const Rect& usable = right->visibleFrame;
    const Rect frame(usable.minX() + 10, usable.minY() + 10, usable.width() / 2 - 20, usable.height() - 20);

    footprint.show(false, frame);
    const std::optional<Rect> shown = shownArea(view);
    ASSERT_TRUE(shown) << "the footprint was not mapped";
    EXPECT_TRUE(near(*shown, onRoot(frame))) << "the footprint covers " << shown->description() << ", not "
                                             << onRoot(frame).description() << " at a scale of "
                                             << view.devicePixelRatioF();
}

TEST_F(ScaledOverlaysX11Test, TheDriftPillStandsAtTheBottomMiddleOfTheMonitorUnderThePointer) {
    const std::optional<ScreenInfo> right = rightMonitor();
    ASSERT_TRUE(right) << "the desktop has no right monitor";
    const Rect usable = onRoot(right->visibleFrame);
    movePointer(QPoint(static_cast<int>(usable.midX()), static_cast<int>(usable.midY())));
    DriftPillController pill(desk_->screens());
    DriftPillView view(pill, desk_->screens(), *view_->styler, [] { return true; });

    pill.show([] {}, [] {});
    const std::optional<Rect> shown = shownArea(view);
    ASSERT_TRUE(shown) << "the pill was not mapped";
    EXPECT_TRUE(usable.contains(*shown)) << "the pill lies at " << shown->description();
    EXPECT_TRUE(near(shown->midX(), usable.midX())) << "the pill lies at " << shown->description();
    EXPECT_TRUE(near(shown->maxY(), usable.maxY() - DriftPillController::bottomOffset))
        << "the pill lies at " << shown->description();
}

TEST_F(ScaledOverlaysX11Test, TheFollowBannerSlidesInAtTheBottomRightOfTheUsableArea) {
    const std::optional<ScreenInfo> right = rightMonitor();
    ASSERT_TRUE(right) << "the desktop has no right monitor";
    // A frameless window of a banner's size, shown as the window manager
    // shows the banner: placed as it is shown, then slid in.
    auto* banner = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    banner->resize(360, 120);
    WidgetSecondaryWindow window(banner, desk_->screens(), {.takesFocus = false, .reduceMotion = [] { return true; }});
    constexpr double margin = 16;
    const Rect frame = bottomRightFrame(*right, window.size(), margin);

    window.showTransparent(false, frame);
    window.present(frame, WindowEntrance::slideIn);
    const std::optional<Rect> shown = shownArea(*banner);
    ASSERT_TRUE(shown) << "the banner was not mapped";
    EXPECT_TRUE(near(*shown, onRoot(frame))) << "the banner lies at " << shown->description() << ", not "
                                             << onRoot(frame).description();
    EXPECT_TRUE(onRoot(right->visibleFrame).contains(*shown));
}

TEST_F(ScaledOverlaysX11Test, GhostCardsAndDividerStripsCoverTheDevicePixelsOfTheirFrames) {
    const std::optional<ScreenInfo> right = rightMonitor();
    ASSERT_TRUE(right) << "the desktop has no right monitor";
    // The right monitor's usable area in accessibility space, which is the
    // root's: a tile on its left half, and a strip over the gap beside it.
    const Rect usable = onRoot(right->visibleFrame);
    const double half = std::floor(usable.width() / 2);
    const Rect tile(usable.minX(), usable.minY(), half - 4, usable.height());
    const Rect gap(usable.minX() + half - 9, usable.minY() + 40, 18, usable.height() - 80);

    // The strips' controller reads the primary monitor's height from a
    // desktop of the same height; the views place through the real one.
    sim::SimDesktop desk;
    desk.addScreen(Rect(0, 0, 1920, desk_->screens().screens().front().frame.height()), Rect(0, 0, 1920, 1080));
    UserDefaults defaults;
    LogCapture log;
    LearnedMinSizeStore learned{defaults, log.service()};
    LayoutLockManager lock{simLockParts(desk, defaults, learned, log.service())};
    DividerDragController& divider = *lock.dividerDrag();
    GhostCardsView cards(divider.previews, [&divider] { return divider.primaryHeight(); }, desk_->screens(),
                         *view_->styler, nullptr);
    DividerStripsView strips(divider, desk_->screens(), *view_->styler);
    // A session with no windows of its own: the primary height is read.
    divider.begin(AdjacencyMap{});
    divider.previews.set({GhostCard{AXWindowRef{}, tile, 32}});
    divider.strips.set({DividerStrip{AXWindowRef{}, AdjacencyMap::Edge::right, gap}});

    struct Expected {
        const char* what;
        QWidget* window;
        Rect frame;
    };
    ASSERT_EQ(cards.windows().size(), 1u);
    ASSERT_EQ(strips.windows().size(), 1u);
    for (const Expected& expected : {Expected{"the ghost card", cards.windows()[0], tile},
                                     Expected{"the divider strip", strips.windows()[0], gap}}) {
        SCOPED_TRACE(expected.what);
        const std::optional<Rect> shown = shownArea(*expected.window);
        ASSERT_TRUE(shown) << expected.what << " was not mapped";
        EXPECT_TRUE(near(*shown, expected.frame)) << expected.what << " covers " << shown->description() << ", not "
                                << expected.frame.description();
        EXPECT_TRUE(usable.contains(*shown)) << expected.what << " lies at " << shown->description();
    }
    divider.previews.set({});
    divider.strips.set({});
}

// A question or sheet of a window on the right monitor, opened over it.
struct OverWindow {
    const char* what;
    std::function<QWidget*(ViewRig&, QWidget& parent)> open;
};

TEST_F(ScaledOverlaysX11Test, EachQuestionAndSheetOfAWindowOpensOverItInsideItsMonitor) {
    const std::optional<ScreenInfo> right = rightMonitor();
    ASSERT_TRUE(right) << "the desktop has no right monitor";
    const Rect usable = onRoot(right->visibleFrame);
    ExcludedAppsWorld apps;
    apps.fillMany();
    Published<bool> importCommands{false};
    QPointer<QMessageBox> question;
    const std::vector<OverWindow> openings{
        {"the delete question",
         [&](ViewRig& rig, QWidget& parent) -> QWidget* {
             openConfirmation(*rig.styler, &parent, QStringLiteral("Delete \u201cSplit Edited\u201d?"),
                              "This action cannot be undone.", "Delete", [] {}, [] {}, question);
             return question.data();
         }},
        {"the excluded-apps sheet",
         [&](ViewRig& rig, QWidget& parent) -> QWidget* {
             return showExcludedAppsSheet(*rig.styler, apps.icons, apps.parts(), &parent);
         }},
        {"the import preview",
         [&](ViewRig& rig, QWidget& parent) -> QWidget* {
             auto* sheet = new ImportPreviewSheet(*rig.styler, sampleImportWithItems(), importCommands, [] {}, [] {},
                                                  &parent);
             sheet->setAttribute(Qt::WA_DeleteOnClose);
             sheet->open();
             return sheet;
         }},
    };
    for (const OverWindow& opening : openings) {
        SCOPED_TRACE(opening.what);
        const std::unique_ptr<WidgetSecondaryWindow> window = windowCentredOn(*right);
        ASSERT_TRUE(framedArea(*window->widget())) << "its window was not mapped";
        // A person opens these from a window framed long before, whose title
        // bar and place Qt has heard of by then; the window manager tells it
        // a little after mapping the window, later still on a loaded machine.
        QWidget& owner = *window->widget();
        ASSERT_TRUE(waitFor([&] { return owner.frameGeometry() != owner.geometry() && qtSeesItWhereItIs(owner); }))
            << "Qt never heard of its window's frame and place";
        // Its frame once framed and moved where it stays.
        const std::optional<Rect> parent = framedArea(owner);
        ASSERT_TRUE(parent) << "its window is no longer mapped";
        QPointer<QWidget> shown = opening.open(*view_, *window->widget());
        ASSERT_NE(shown, nullptr) << opening.what << " did not open";
        // Looked at once the window manager has framed it where it stays.
        std::optional<Rect> area;
        waitFor([&] { return (area = framedArea(*shown)) && usable.contains(*area); });
        ASSERT_TRUE(area) << opening.what << " was not mapped";
        EXPECT_TRUE(usable.contains(*area)) << opening.what << " lies at " << area->description()
                                            << ", not inside the right monitor's usable area "
                                            << usable.description();
        // Over its window, centred across it but for the window manager's
        // borders; down the window, it may leave its title bar's room above
        // or below.
        EXPECT_TRUE(parent->contains(Point{area->midX(), area->midY()}))
            << opening.what << " lies at " << area->description() << " over its window at "
            << parent->description();
        constexpr double borders = 16;
        EXPECT_LE(std::fabs(area->midX() - parent->midX()), borders)
            << opening.what << " lies at " << area->description() << " over its window at "
            << parent->description();
        if (shown) shown->close();
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace quorvale::testing
