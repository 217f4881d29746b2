// A built-in layout applied to real windows, and Layout Lock keeping them tiled when one is resized.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "customlayouts/layout_service.h"
#include "layouts/layout_lock_manager.h"
#include "layouts/learned_min_size_store.h"
#include "layouts/mouse_up_source.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/x11/x11_mouse_events.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

// The services run on virtual time; every step of the simulated scheduler is
// real requests to the server and the window manager.
class LayoutEndToEnd : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (!desk_ || IsSkipped() || HasFatalFailure()) return;
        desktop_ = std::make_unique<Desktop>(desk_->desktop(scheduler_));
        mouse_ = std::make_unique<X11MouseEvents>(desk_->connection(), desktop_->screens, scheduler_);
        mouseUps_ = std::make_unique<MonitorMouseUpSource>(*mouse_);
        lock_ = std::make_unique<LayoutLockManager>(LayoutLockParts{scheduler_, desktop_->accessibility,
                                                                    desktop_->applications, desktop_->screens,
                                                                    defaults_, learned_, mouseUps_.get(),
                                                                    log_.service()});
        layouts_ = std::make_unique<LayoutService>(*desktop_, defaults_, *lock_, log_.service(), LayoutService::Options{});
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : log_.lines()) std::fprintf(stderr, "%s\n", line.c_str());
        }
        layouts_.reset();
        lock_.reset();
        mouseUps_.reset();
        mouse_.reset();
        desktop_.reset();
        X11DesktopTest::TearDown();
    }

    // The client's windows, front to back, as the window server lists them.
    std::vector<AXElement> frontToBack(pid_t pid) const {
        std::vector<AXElement> windows;
        for (const auto& entry : desk_->windowServer().onScreenWindows().value_or(std::vector<WindowServerEntry>{})) {
            if (entry.ownerPid == pid) windows.push_back(AXElement{pid, entry.windowNumber});
        }
        return windows;
    }

    // The usable area of the monitor under the pointer, in accessibility space.
    Rect usableUnderPointer() const {
        const auto screen = layouts_->screenUnderMouse();
        EXPECT_TRUE(screen);
        const double height = desktop_->screens.screens().front().frame.height();
        const Rect& v = screen->visibleFrame;
        return Rect(v.x(), height - v.maxY(), v.width(), v.height());
    }

    sim::SimScheduler scheduler_;
    UserDefaults defaults_;
    LogCapture log_;
    LearnedMinSizeStore learned_{defaults_, log_.service()};
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<X11MouseEvents> mouse_;
    std::unique_ptr<MonitorMouseUpSource> mouseUps_;
    std::unique_ptr<LayoutLockManager> lock_;
    std::unique_ptr<LayoutService> layouts_;
};

TEST_F(LayoutEndToEnd, MainLeftPlacesThreeWindowsAndTheNeighboursFollowAResize) {
    ASSERT_EQ(std::system("xdotool mousemove 400 400"), 0);
    const Client client = launch({"--class", "quorvale-layout-test", "--windows", "3", "--geometry", "500x400+100+100"}, 3);
    const std::vector<AXElement> order = frontToBack(client.pid);
    ASSERT_EQ(order.size(), 3u);

    layouts_->applyTemplate(LayoutTemplate::mainLeft);
    scheduler_.runUntilIdle();

    const Rect u = usableUnderPointer();
    const Rect left(u.x(), u.y(), u.width() / 2, u.height());
    const Rect upper(u.x() + u.width() / 2, u.y(), u.width() / 2, u.height() / 2);
    const Rect lower(u.x() + u.width() / 2, u.y() + u.height() / 2, u.width() / 2, u.height() / 2);
    EXPECT_TRUE(eventually([&] {
        return frame(order[0]).isClose(left, 1.0) && frame(order[1]).isClose(upper, 1.0) &&
               frame(order[2]).isClose(lower, 1.0);
    })) << frame(order[0]) << " " << frame(order[1]) << " " << frame(order[2]);

    // Layout Lock groups the three windows once they have settled.
    scheduler_.advance(1.0);
    ASSERT_TRUE(lock_->map());
    EXPECT_EQ(lock_->map()->windows.size(), 3u);

    // The user widens the left window by its right edge and lets go: the
    // release is a real one, which the desktop's mouse monitor hears.
    const Rect placedUpper = frame(order[1]);
    const Rect placedLower = frame(order[2]);
    const Rect widened(frame(order[0]).x(), frame(order[0]).y(), frame(order[0]).width() + 200,
                       frame(order[0]).height());
    ASSERT_EQ(setFrame(order[0], widened), AXError::success);
    ASSERT_TRUE(eventually([&] { return frame(order[0]).isClose(widened, 1.0); }));
    ASSERT_EQ(std::system("xdotool mousedown 1 mouseup 1"), 0);

    const double edge = frame(order[0]).maxX();
    EXPECT_TRUE(eventually([&] {
        scheduler_.advance(0.05);
        return std::abs(frame(order[1]).minX() - (edge + placedUpper.minX() - left.maxX())) <= 1.0 &&
               std::abs(frame(order[1]).maxX() - placedUpper.maxX()) <= 1.0 &&
               std::abs(frame(order[2]).minX() - (edge + placedLower.minX() - left.maxX())) <= 1.0 &&
               std::abs(frame(order[2]).maxX() - placedLower.maxX()) <= 1.0;
    })) << frame(order[0]) << " " << frame(order[1]) << " " << frame(order[2]);
    EXPECT_TRUE(lock_->driftPillShown.get());
}

}  // namespace
}  // namespace quorvale::testing
