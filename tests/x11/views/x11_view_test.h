// The X11 view tests' base: Qt on the test desktop, a connection of the test's own to watch the server and act as the user, waits on real events, and what the screen shows.
#pragma once

#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "x11/root_pixels.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {

// What the screen shows in a rectangle of root coordinates, 0xRRGGBB a
// pixel; nothing (not valid) when the server did not answer.
class ScreenPixels {
public:
    ScreenPixels() = default;
    ScreenPixels(xcb_connection_t* connection, xcb_window_t root, const QRect& area)
        : area_(area), pixels_(rootPixels(connection, root, Rect(area.x(), area.y(), area.width(), area.height()))) {}
    bool valid() const { return !pixels_.empty(); }
    // At a point of root coordinates inside the rectangle.
    std::uint32_t at(QPoint point) const {
        const QPoint in = point - area_.topLeft();
        return pixels_[static_cast<std::size_t>(in.y() * area_.width() + in.x())];
    }

private:
    QRect area_;
    std::vector<std::uint32_t> pixels_;
};

class X11ViewTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(qApp, nullptr) << "no Qt application on the test display";
        watcher_.reset(xcb_connect(nullptr, nullptr));
        ASSERT_EQ(xcb_connection_has_error(watcher_.get()), 0);
        root_ = desk_->connection().root();
        const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(watcher_.get(), root_, XCB_CW_EVENT_MASK, &rootEvents);
        xcb_flush(watcher_.get());
    }

    // Checks `condition` now and after every event the server sends the
    // watcher, letting Qt handle its own events in between, for `limit` as a
    // quiet machine counts it. Nothing is slept: the wait ends on the server's next event
    // (or a short slice, for what only Qt's event loop or a compositing
    // manager moves on).
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        MachineDeadline deadline = MachineDeadline::forWait(limit);
        while (true) {
            QApplication::processEvents();
            desk_->processPendingEvents();
            while (xcb_generic_event_t* event = xcb_poll_for_event(watcher_.get())) std::free(event);
            if (condition()) return true;
            if (deadline.hasExpired()) return false;
            pollfd readable{xcb_get_file_descriptor(watcher_.get()), POLLIN, 0};
            ::poll(&readable, 1, 20);
        }
    }

    xcb_window_t inputFocus() const {
        X11Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(watcher_.get(), xcb_get_input_focus(watcher_.get()), nullptr));
        return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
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

    ScreenPixels screen(const QRect& area) const { return ScreenPixels(watcher_.get(), root_, area); }

    xcb_atom_t atom(const char* name) const {
        X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            watcher_.get(), xcb_intern_atom(watcher_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // A property of 32-bit values (cardinals, windows); empty when absent.
    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            watcher_.get(), xcb_get_property(watcher_.get(), 0, window, property, type, 0, 1024), nullptr));
        if (!reply || reply->format != 32) return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }

    xcb_window_t activeWindow() const {
        const auto values = cardinals(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        return values.empty() ? xcb_window_t{XCB_WINDOW_NONE} : values.front();
    }

    // The window of the process `pid` once it is mapped; none when it did
    // not come.
    xcb_window_t mappedWindowOf(pid_t pid) {
        xcb_window_t window = XCB_WINDOW_NONE;
        waitFor([&] {
            const auto list = desk_->windowServer().onScreenWindows();
            if (!list) return false;
            for (const auto& entry : *list) {
                if (entry.ownerPid == pid) window = static_cast<xcb_window_t>(entry.windowNumber);
            }
            return window != XCB_WINDOW_NONE && viewable(window);
        });
        return window != XCB_WINDOW_NONE && viewable(window) ? window : xcb_window_t{XCB_WINDOW_NONE};
    }

    // Returns once the server has moved it: a reader on another connection
    // (the program's) could otherwise still find it where it was.
    void movePointer(QPoint to) {
        xcb_test_fake_input(watcher_.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<std::int16_t>(to.x()), static_cast<std::int16_t>(to.y()), 0);
        std::free(xcb_get_input_focus_reply(watcher_.get(), xcb_get_input_focus(watcher_.get()), nullptr));
    }

    // Shows `window` and asks the window manager to activate it, as a pager
    // does; fails the test when it is not shown or gets no focus.
    void showActive(QWidget& window) {
        window.show();
        const auto id = static_cast<xcb_window_t>(window.winId());
        ASSERT_TRUE(waitFor([&] { return viewable(id); })) << "the test window was not shown";
        desk_->connection().sendToWindowManager(id, desk_->connection().ewmh()->_NET_ACTIVE_WINDOW,
                                                {2, XCB_CURRENT_TIME, 0, 0, 0});
        desk_->connection().flush();
        ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); })) << "the test window did not get the focus";
    }

    // Moves the pointer to the middle of `widget` until Qt sees it there, and
    // says where that is; nothing when it never got there. A window just
    // shown stands where the window manager puts it (and at the size it
    // allows), which Qt learns only from the events that follow, so the
    // widget's place is asked again each time, and a click is aimed only once
    // the server has the window mapped where Qt believes it stands: before
    // that, the pointer may cross the widget while the window is still on
    // its way, and the press land on whatever lies below.
    std::optional<QPoint> pointAt(QWidget* widget) {
        QPoint centre;
        const bool over = waitFor([&] {
            QWidget* window = widget->window();
            const auto id = static_cast<xcb_window_t>(window->winId());
            if (!viewable(id) || rootPosition(id) != window->mapToGlobal(QPoint(0, 0))) return false;
            centre = widget->mapToGlobal(widget->rect().center());
            movePointer(centre);
            return widget->underMouse();
        });
        return over ? std::optional<QPoint>(centre) : std::nullopt;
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

}  // namespace quorvale::testing
