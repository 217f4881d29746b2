// A built-in layout applied to real windows, and Layout Lock keeping them tiled when one is resized, whichever way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "customlayouts/layout_service.h"
#include "layouts/layout_lock_manager.h"
#include "layouts/learned_min_size_store.h"
#include "layouts/mouse_up_source.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/x11/x11_mouse_events.h"
#include "platform/x11/x11_window_bounds.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "x11/x11_fixture.h"
#include "x11/x11_lock_parts.h"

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
        bounds_ = std::make_unique<X11WindowBounds>(desk_->connection(), desk_->screens(), desk_->windowServer(),
                                                    scheduler_);
        LayoutLockParts parts = x11LockParts(*desktop_, defaults_, learned_, log_.service(), *mouse_, *mouseUps_);
        parts.windowBounds = bounds_.get();
        lock_ = std::make_unique<LayoutLockManager>(parts);
        layouts_ = std::make_unique<LayoutService>(*desktop_, defaults_, *lock_, log_.service(), LayoutService::Options{});
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : log_.lines()) std::fprintf(stderr, "%s\n", line.c_str());
        }
        // Nothing stays held for the next test.
        if (desk_) std::system("xdotool mouseup 1 mouseup 3 keyup alt");
        layouts_.reset();
        lock_.reset();
        bounds_.reset();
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

    // Three windows placed by Main Left, front to back, and where it put them.
    struct Placed {
        std::vector<AXElement> order;
        Rect left, upper, lower;
    };
    Placed placeMainLeft();

    // Resizes the left window's right edge with `resize` and checks that the
    // two on the right follow it, the gap kept, their right edges staying.
    void resizeLeftAndCheckTheNeighboursFollow(const std::function<void(const Placed&)>& resize);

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
    std::unique_ptr<X11WindowBounds> bounds_;
    std::unique_ptr<LayoutLockManager> lock_;
    std::unique_ptr<LayoutService> layouts_;
};

LayoutEndToEnd::Placed LayoutEndToEnd::placeMainLeft() {
    Placed placed;
    EXPECT_EQ(std::system("xdotool mousemove 400 400"), 0);
    const Client client = launch({"--class", "quorvale-layout-test", "--windows", "3", "--geometry", "500x400+100+100"}, 3);
    placed.order = frontToBack(client.pid);
    if (placed.order.size() != 3u) {
        ADD_FAILURE() << "the client shows " << placed.order.size() << " windows";
        return placed;
    }

    layouts_->applyTemplate(LayoutTemplate::mainLeft);
    scheduler_.runUntilIdle();

    const Rect u = usableUnderPointer();
    const Rect left(u.x(), u.y(), u.width() / 2, u.height());
    const Rect upper(u.x() + u.width() / 2, u.y(), u.width() / 2, u.height() / 2);
    const Rect lower(u.x() + u.width() / 2, u.y() + u.height() / 2, u.width() / 2, u.height() / 2);
    const auto& order = placed.order;
    EXPECT_TRUE(eventually([&] {
        return frame(order[0]).isClose(left, 1.0) && frame(order[1]).isClose(upper, 1.0) &&
               frame(order[2]).isClose(lower, 1.0);
    })) << frame(order[0]) << " " << frame(order[1]) << " " << frame(order[2]);

    // Layout Lock groups the three windows once they have settled.
    scheduler_.advance(1.0);
    EXPECT_EQ(lock_->map() ? lock_->map()->windows.size() : 0u, 3u) << "Layout Lock did not group the windows";
    placed.left = frame(order[0]);
    placed.upper = frame(order[1]);
    placed.lower = frame(order[2]);
    return placed;
}

void LayoutEndToEnd::resizeLeftAndCheckTheNeighboursFollow(const std::function<void(const Placed&)>& resize) {
    const Placed placed = placeMainLeft();
    if (HasFailure()) return;
    const auto& order = placed.order;
    resize(placed);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] {
        scheduler_.advance(0.05);
        return frame(order[0]).maxX() > placed.left.maxX() + 8;
    })) << "the window manager did not widen the left window: " << frame(order[0]);

    const double gap = placed.upper.minX() - placed.left.maxX();
    EXPECT_TRUE(eventually([&] {
        scheduler_.advance(0.05);
        const double edge = frame(order[0]).maxX();
        return std::abs(frame(order[1]).minX() - (edge + gap)) <= 1.0 &&
               std::abs(frame(order[1]).maxX() - placed.upper.maxX()) <= 1.0 &&
               std::abs(frame(order[2]).minX() - (edge + gap)) <= 1.0 &&
               std::abs(frame(order[2]).maxX() - placed.lower.maxX()) <= 1.0;
    })) << frame(order[0]) << " " << frame(order[1]) << " " << frame(order[2]);
    EXPECT_TRUE(lock_->driftPillShown.get());
}

TEST_F(LayoutEndToEnd, MainLeftPlacesThreeWindowsAndTheNeighboursFollowAResizeOnceTheButtonIsLetGoOf) {
    resizeLeftAndCheckTheNeighboursFollow([&](const Placed& placed) {
        // The left window is widened by its right edge while the left button
        // is down, and the release, a real one, settles it: until then the
        // neighbours stay.
        ASSERT_EQ(std::system("xdotool mousedown 1"), 0);
        const Rect widened(placed.left.x(), placed.left.y(), placed.left.width() + 200, placed.left.height());
        ASSERT_EQ(setFrame(placed.order[0], widened), AXError::success);
        ASSERT_TRUE(eventually([&] { return frame(placed.order[0]).isClose(widened, 1.0); }));
        scheduler_.advance(0.5);
        EXPECT_TRUE(frame(placed.order[1]).isClose(placed.upper, 1.0)) << "followed before the release";
        ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
    });
}

// xfwm4 and openbox, out of the box, resize a window dragged with Alt and the
// right button held.
TEST_F(LayoutEndToEnd, TheNeighboursFollowAnAltRightButtonResize) {
    resizeLeftAndCheckTheNeighboursFollow([&](const Placed& placed) {
        const int x = static_cast<int>(placed.left.maxX()) - 40;
        const int y = static_cast<int>(placed.left.midY());
        ASSERT_EQ(runToEnd({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "keydown", "alt",
                            "sleep", "0.1", "mousedown", "3", "sleep", "0.1"}),
                  0);
        for (int step = 1; step <= 6; ++step) {
            ASSERT_EQ(runToEnd({"xdotool", "mousemove", std::to_string(x + step * 25), std::to_string(y), "sleep",
                                "0.05"}),
                      0);
        }
        ASSERT_EQ(runToEnd({"xdotool", "mouseup", "3", "sleep", "0.1", "keyup", "alt"}), 0);
    });
}

// A keyboard resize, as the window manager's window menu or a shortcut
// starts it: no button is involved, and the window manager holds the keyboard.
TEST_F(LayoutEndToEnd, TheNeighboursFollowAKeyboardResize) {
    resizeLeftAndCheckTheNeighboursFollow([&](const Placed& placed) {
        X11Connection& c = desk_->connection();
        constexpr std::uint32_t sizeKeyboard = 9;  // _NET_WM_MOVERESIZE_SIZE_KEYBOARD
        c.sendToWindowManager(static_cast<xcb_window_t>(placed.order[0].id), c.ewmh()->_NET_WM_MOVERESIZE,
                              {0, 0, sizeKeyboard, 0, 2});
        c.flush();
        ASSERT_EQ(runToEnd({"xdotool", "sleep", "0.3", "key", "--delay", "50", "Right", "Right", "Right", "Right",
                            "Right", "Right", "Right", "Right", "sleep", "0.2", "key", "Return"}),
                  0);
    });
}

}  // namespace
}  // namespace quorvale::testing
