// Tests of the mouse monitor on the X server: drags made of absolute pointer moves, read only while the left button is down, every button's release, and Escape.
#include "platform/x11/x11_mouse_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim_scheduler.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

// Deliveries run on virtual time: each step of the simulated scheduler is
// real requests to the server. The pointer stays over the root window, where
// the test window manager binds no button.
class X11MouseEventsTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (!desk_ || IsSkipped() || HasFatalFailure()) return;
        desktop_ = std::make_unique<Desktop>(desk_->desktop(scheduler_));
        mouse_ = std::make_unique<X11MouseEvents>(desk_->connection(), desktop_->screens, scheduler_);
        // Away first: xdotool's --sync waits for a move that never comes to
        // a pointer already there (an earlier test's clicks leave it there).
        xdotool({"mousemove", "200", "880", "mousemove", "--sync", "200", "900"});
    }

    void TearDown() override {
        // The button state is the server's: leave nothing held for the next test.
        if (desk_) xdotool({"mouseup", "1"});
        mouse_.reset();
        desktop_.reset();
        X11DesktopTest::TearDown();
    }

    static void xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        ASSERT_EQ(runToEnd(arguments), 0) << arguments[1];
    }

    // Runs the main queue's work until `condition` holds, for at most five seconds.
    bool runUntil(const std::function<bool()>& condition) {
        return eventually([&] {
            scheduler_.advance(X11MouseEvents::followInterval);
            return condition();
        });
    }

    std::size_t count(MouseEvent::Type type) const {
        std::size_t n = 0;
        for (const MouseEvent& event : seen_) n += event.type == type ? 1 : 0;
        return n;
    }

    sim::SimScheduler scheduler_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<X11MouseEvents> mouse_;
    std::vector<MouseEvent> seen_;
};

TEST_F(X11MouseEventsTest, AbsoluteMovesWithTheLeftButtonDownAreDragsAndThePointerIsReadOnlyMeanwhile) {
    const auto handle = mouse_->addGlobalMonitor(
        event_mask::leftMouseDown | event_mask::leftMouseDragged | event_mask::leftMouseUp,
        [&](const MouseEvent& event) { seen_.push_back(event); });
    ASSERT_TRUE(handle) << "no XInput 2.1";

    // Moves with the button up are no drags, and nothing reads the pointer.
    xdotool({"mousemove", "--sync", "250", "880"});
    scheduler_.advance(X11MouseEvents::followInterval * 5);
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(scheduler_.pendingTimerCount(), 0u);

    xdotool({"mousedown", "1"});
    ASSERT_TRUE(runUntil([&] { return count(MouseEvent::Type::leftMouseDown) == 1; }));
    const Point pressed = seen_.back().location;
    // xdotool moves the pointer to absolute positions through XTest, for
    // which the server sends no raw motion.
    xdotool({"mousemove", "--sync", "400", "700"});
    ASSERT_TRUE(runUntil([&] { return count(MouseEvent::Type::leftMouseDragged) > 0; }))
        << "an absolute move with the button down was no drag";
    EXPECT_NE(seen_.back().location, pressed);
    EXPECT_EQ(seen_.back().location, desktop_->screens.mouseLocation());
    // A pointer that rests makes no drags.
    const std::size_t drags = count(MouseEvent::Type::leftMouseDragged);
    scheduler_.advance(X11MouseEvents::followInterval * 5);
    EXPECT_EQ(count(MouseEvent::Type::leftMouseDragged), drags);

    xdotool({"mouseup", "1"});
    ASSERT_TRUE(runUntil([&] { return count(MouseEvent::Type::leftMouseUp) == 1; }));
    scheduler_.advance(X11MouseEvents::followInterval * 2);
    EXPECT_EQ(scheduler_.pendingTimerCount(), 0u) << "the pointer is still read with the button up";
    mouse_->removeMonitor(*handle);
}

// Window managers resize with the right button (Alt + right drag on xfwm4
// and openbox); the wheel's steps are no buttons.
TEST_F(X11MouseEventsTest, EveryButtonsPressAndReleaseAreReportedButNoWheelStep) {
    const auto handle = mouse_->addGlobalMonitor(event_mask::rightMouseDown | event_mask::anyMouseUp |
                                                     event_mask::otherMouseDown,
                                                 [&](const MouseEvent& event) { seen_.push_back(event); });
    ASSERT_TRUE(handle) << "no XInput 2.1";
    xdotool({"click", "3", "click", "4", "click", "5", "click", "2", "click", "1"});
    ASSERT_TRUE(runUntil([&] { return count(MouseEvent::Type::leftMouseUp) == 1; }));
    EXPECT_EQ(seen_.size(), 5u);
    EXPECT_EQ(count(MouseEvent::Type::rightMouseDown), 1u);
    EXPECT_EQ(count(MouseEvent::Type::rightMouseUp), 1u);
    EXPECT_EQ(count(MouseEvent::Type::otherMouseDown), 1u);
    EXPECT_EQ(count(MouseEvent::Type::otherMouseUp), 1u);
    EXPECT_EQ(seen_.front().type, MouseEvent::Type::rightMouseDown);
    mouse_->removeMonitor(*handle);
}

// A window manager moving a window grabs the keyboard and gives the move up
// on Escape: the key reaches the program all the same, and no other key does.
TEST_F(X11MouseEventsTest, EscapeAloneOfTheKeysIsReportedOncePerPressWhileAnotherClientGrabsTheKeyboard) {
    const auto handle = mouse_->addGlobalMonitor(event_mask::escapeKeyDown | event_mask::leftMouseUp,
                                                 [&](const MouseEvent& event) { seen_.push_back(event); });
    ASSERT_TRUE(handle) << "no XInput 2.1";
    OwnedXcbConnection windowManager(xcb_connect(nullptr, nullptr));
    ASSERT_EQ(xcb_connection_has_error(windowManager.get()), 0);
    xcb_connection_t* c = windowManager.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    X11Reply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS) << "the keyboard could not be grabbed";

    // The click comes after the keys: once it is seen, so are they.
    xdotool({"key", "a", "key", "Tab", "key", "Escape", "key", "shift+Escape", "click", "1"});
    ASSERT_TRUE(runUntil([&] { return count(MouseEvent::Type::leftMouseUp) == 1; }));
    EXPECT_EQ(count(MouseEvent::Type::escapeKeyDown), 2u);
    EXPECT_EQ(seen_.size(), 3u);
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_.front().location, desktop_->screens.mouseLocation());
    mouse_->removeMonitor(*handle);
}

}  // namespace
}  // namespace quorvale::testing
