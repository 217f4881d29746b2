// The toast window on a real X server: showing a toast leaves the focus where it was, and clicks go through it.
#include <QApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/qt/qt_scheduler.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "ui/pipbloom/toast_manager.h"
#include "ui/pipbloom/toast_presenter.h"
#include "ui/views/screen_placement.h"
#include "ui/views/toast_window.h"
#include "views/fixtures/view_rig.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

using pipbloom::ToastManager;
using pipbloom::ToastPresenter;

using X11ToastWindowTest = X11ViewTest;

TEST_F(X11ToastWindowTest, ToastLeavesTheFocusWhereItWasAndLetsClicksThrough) {
    // A client window under the top centre of the left screen, where the
    // toast's capsule comes to rest, with the input focus.
    const pid_t pid = spawn({"--title", "Toast backdrop", "--geometry", "800x400+560+0", "--record-presses"});
    const xcb_window_t client = mappedWindowOf(pid);
    ASSERT_NE(client, xcb_window_t{XCB_WINDOW_NONE}) << "the test client's window did not appear";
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
