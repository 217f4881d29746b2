// The overlays and the follow banner on a real X server, at whatever scale factor Qt was started with (tests/CMakeLists.txt runs them at 1, 1.5 and 2): each lands on the device pixels core's arithmetic gave it.
#include <QApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layouts/drift_pill_controller.h"
#include "layouts/views/drift_pill_view.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/screens.h"
#include "shell/views/widget_secondary_window.h"
#include "shell/window_manager.h"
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
    // The right monitor, where every overlay is asked to show: the one Qt
    // scales about a corner that is not the desktop's origin.
    std::optional<ScreenInfo> rightMonitor() const {
        for (const ScreenInfo& screen : desk_->screens().screens()) {
            if (screen.frame.minX() >= 1920) return screen;
        }
        return std::nullopt;
    }

    // A screen-space rectangle on the root (top-left origin, y down).
    Rect onRoot(const Rect& screenSpace) const {
        const double primaryHeight = desk_->screens().screens().front().frame.maxY();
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

    static bool near(double a, double b) { return std::fabs(a - b) <= tolerance; }
    static bool near(const Rect& a, const Rect& b) {
        return near(a.minX(), b.minX()) && near(a.minY(), b.minY()) && near(a.maxX(), b.maxX()) &&
               near(a.maxY(), b.maxY());
    }

    ViewRig view_{StylerOptions{.compositing = false}};
};

TEST_F(ScaledOverlaysX11Test, TheFootprintCoversTheDevicePixelsOfItsFrame) {
    const std::optional<ScreenInfo> right = rightMonitor();
    ASSERT_TRUE(right) << "the desktop has no right monitor";
    qt::QtScheduler scheduler;
    FootprintWindow footprint(scheduler);
    FootprintView view(footprint, desk_->screens(), *view_.styler, [] { return true; });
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
    DriftPillView view(pill, desk_->screens(), *view_.styler, [] { return true; });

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
    // shows the banner.
    auto* banner = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    banner->resize(360, 120);
    WidgetSecondaryWindow window(banner, desk_->screens(), {.takesFocus = false, .reduceMotion = [] { return true; }});
    constexpr double margin = 16;
    const Rect frame = bottomRightFrame(*right, window.size(), margin);

    window.showTransparent(false);
    window.present(frame, WindowEntrance::slideIn);
    const std::optional<Rect> shown = shownArea(*banner);
    ASSERT_TRUE(shown) << "the banner was not mapped";
    EXPECT_TRUE(near(*shown, onRoot(frame))) << "the banner lies at " << shown->description() << ", not "
                                             << onRoot(frame).description();
    EXPECT_TRUE(onRoot(right->visibleFrame).contains(*shown));
}

}  // namespace
}  // namespace quorvale::testing
