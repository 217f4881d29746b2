// The toast window on a real X server: showing a toast leaves the focus where it was, and clicks go through it.
#include <QApplication>
#include <QWindow>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/qt_scheduler.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "ui/pipbloom/toast_manager.h"
#include "ui/pipbloom/toast_presenter.h"
#include "ui/views/screen_placement.h"
#include "ui/views/toast_window.h"
#include "views/fixtures/view_rig.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

using pipbloom::ToastManager;
using pipbloom::ToastPresenter;

class X11ToastWindowTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(qApp, nullptr) << "no Qt application on the test display";
        // A connection of our own, to watch the server and to click as the user.
        watcher_.reset(xcb_connect(nullptr, nullptr));
        ASSERT_EQ(xcb_connection_has_error(watcher_.get()), 0);
        root_ = desk_->connection().root();
        const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(watcher_.get(), root_, XCB_CW_EVENT_MASK, &rootEvents);
        xcb_flush(watcher_.get());
    }

    // Checks `condition` now and after every event the server sends the
    // watcher, letting Qt handle its own events in between, for at most
    // `limit`. Nothing is slept: the wait ends on the server's next event
    // (or a short slice, for what only Qt's event loop moves on).
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            QApplication::processEvents();
            desk_->processPendingEvents();
            while (xcb_generic_event_t* event = xcb_poll_for_event(watcher_.get())) std::free(event);
            if (condition()) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd readable{xcb_get_file_descriptor(watcher_.get()), POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 20)));
        }
    }

    xcb_atom_t atom(const char* name) const {
        X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            watcher_.get(), xcb_intern_atom(watcher_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            watcher_.get(), xcb_get_property(watcher_.get(), 0, window, property, type, 0, 16), nullptr));
        if (!reply || reply->format != 32) return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }

    xcb_window_t inputFocus() const {
        X11Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(watcher_.get(), xcb_get_input_focus(watcher_.get()), nullptr));
        return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
    }

    xcb_window_t activeWindow() const {
        const auto values = cardinals(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        return values.empty() ? xcb_window_t{XCB_WINDOW_NONE} : values.front();
    }

    bool viewable(xcb_window_t window) const {
        X11Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
            watcher_.get(), xcb_get_window_attributes(watcher_.get(), window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The window's top-left corner on the root window.
    QPoint rootPosition(xcb_window_t window) const {
        X11Reply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
            watcher_.get(), xcb_translate_coordinates(watcher_.get(), window, root_, 0, 0), nullptr));
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    }

    void movePointer(QPoint to) {
        xcb_test_fake_input(watcher_.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<std::int16_t>(to.x()), static_cast<std::int16_t>(to.y()), 0);
        xcb_flush(watcher_.get());
    }

    void click(QPoint at) {
        movePointer(at);
        xcb_test_fake_input(watcher_.get(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(watcher_.get(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(watcher_.get());
    }

    OwnedXcbConnection watcher_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

TEST_F(X11ToastWindowTest, ToastLeavesTheFocusWhereItWasAndLetsClicksThrough) {
    // A client window under the top centre of the left screen, where the
    // toast's capsule comes to rest, with the input focus.
    const pid_t pid = spawn({"--title", "Toast backdrop", "--geometry", "800x400+560+0", "--record-presses"});
    xcb_window_t client = XCB_WINDOW_NONE;
    ASSERT_TRUE(waitFor([&] {
        const auto list = desk_->windowServer().onScreenWindows();
        if (!list) return false;
        for (const auto& entry : *list) {
            if (entry.ownerPid == pid) client = static_cast<xcb_window_t>(entry.windowNumber);
        }
        return client != XCB_WINDOW_NONE && viewable(client);
    })) << "the test client's window did not appear";
    const std::uint32_t clientEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(watcher_.get(), client, XCB_CW_EVENT_MASK, &clientEvents);
    desk_->connection().sendToWindowManager(client, desk_->connection().ewmh()->_NET_ACTIVE_WINDOW,
                                            {2, XCB_CURRENT_TIME, 0, 0, 0});
    desk_->connection().flush();
    ASSERT_TRUE(waitFor([&] { return inputFocus() == client && activeWindow() == client; }))
        << "the window manager did not give the client the focus";
    const QPoint clientOrigin = rootPosition(client);
    movePointer(clientOrigin + QPoint(400, 200));

    // The toast, as the program makes it: the real scheduler, the screens
    // of the X server, the compositing manager as the server reports it.
    const bool compositing = desk_->compositingManagerRuns();
    qt::QtScheduler scheduler;
    UserDefaults defaults;
    LogCapture log;
    ViewRig view(StylerOptions{.compositing = compositing});
    ToastManager manager(scheduler, defaults, log.service());
    ToastPresenter presenter(manager, desk_->screens(), notifications_, scheduler);
    ToastWindow window(presenter, desk_->screens(), *view.styler, [] { return true; });
    EXPECT_EQ(window.isTranslucent(), compositing);

    manager.info("Saved where you look, not where you type", 0);
    ASSERT_TRUE(waitFor([&] { return window.isVisible() && viewable(static_cast<xcb_window_t>(window.winId())); }))
        << "the toast window was not mapped";
    const QRect capsule(window.capsule()->mapToGlobal(QPoint(0, 0)), window.capsule()->size());
    EXPECT_EQ(capsule.y() - toQtGlobal(presenter.windowFrame.get(), desk_->screens()).y(), ToastPresenter::restingOffset);
    // Once Qt has handled everything the map brought, the focus is still the client's.
    ASSERT_TRUE(waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    EXPECT_EQ(inputFocus(), client);
    EXPECT_EQ(activeWindow(), client);
    EXPECT_EQ(QApplication::activeWindow(), nullptr);

    // A click on the capsule lands in the client window below it.
    const QPoint target = capsule.center();
    ASSERT_TRUE(QRect(clientOrigin, QSize(800, 400)).contains(target)) << "the client at (" << clientOrigin.x() << ", " << clientOrigin.y() << ") does not lie below the capsule's middle ("
        << target.x() << ", " << target.y() << ")";
    click(target);
    const xcb_atom_t pressRecord = atom("_QUORVALE_TEST_BUTTON_PRESS");
    std::vector<std::uint32_t> press;
    ASSERT_TRUE(waitFor([&] {
        press = cardinals(client, pressRecord, XCB_ATOM_CARDINAL);
        return !press.empty();
    })) << "the click did not reach the client";
    const QPoint inClient = target - clientOrigin;
    EXPECT_EQ(press, (std::vector<std::uint32_t>{1, 1, static_cast<std::uint32_t>(inClient.x()),
                                                  static_cast<std::uint32_t>(inClient.y())}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(inputFocus(), client);
    EXPECT_EQ(activeWindow(), client);
}

}  // namespace
}  // namespace quorvale::testing
