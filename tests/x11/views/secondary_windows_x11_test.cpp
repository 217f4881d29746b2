// The window manager's windows on a real X server: a window that lives for the process is one X window brought to the front, and the follow banner rests bottom-right without taking the focus.
#include <QApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/notification_center.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shell/follow_on_x_service.h"
#include "shell/views/qt_window_factory.h"
#include "shell/window_manager.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"
#include "ui/views/screen_placement.h"
#include "views/fixtures/view_rig.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

class SecondaryWindowsX11Test : public X11ViewTest {
protected:
    void SetUp() override {
        X11ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        view_ = std::make_unique<ViewRig>(StylerOptions{.compositing = desk_->compositingManagerRuns()});
        factory_ = std::make_unique<QtWindowFactory>(*view_->styler, desk_->screens(), [] { return true; });
        // The settings window comes later; a plain window stands in for it.
        factory_->setEntry(SecondaryWindowKind::settings, [this](const WindowRequest&, WindowManager&) {
            ++settingsBuilt_;
            auto* settings = new QWidget;
            settings->setWindowTitle("Settings");
            settings->resize(800, 550);
            return BuiltWindow{factory_->window(settings)};
        });
        manager_ = std::make_unique<WindowManager>(WindowManagerParts{
            .factory = *factory_,
            .screens = desk_->screens(),
            .scheduler = scheduler_,
            .shortcuts = registry_,
            .followOnX = followOnX_,
            .logger = log_.service(),
        });
    }
    void TearDown() override {
        manager_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        X11ViewTest::TearDown();
    }

    // The topmost of the managed windows.
    xcb_window_t topmost() const {
        const auto stacking = cardinals(root_, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
        return stacking.empty() ? xcb_window_t{XCB_WINDOW_NONE} : stacking.back();
    }

    // A client window of another application, with the focus.
    xcb_window_t focusedClient() {
        const xcb_window_t client = mappedWindowOf(spawn({"--title", "Working window", "--geometry", "600x400+100+100"}));
        EXPECT_NE(client, xcb_window_t{XCB_WINDOW_NONE}) << "the test client's window did not appear";
        focus(client);
        return client;
    }
    void focus(xcb_window_t client) {
        desk_->connection().sendToWindowManager(client, desk_->connection().ewmh()->_NET_ACTIVE_WINDOW,
                                                {2, XCB_CURRENT_TIME, 0, 0, 0});
        desk_->connection().flush();
        EXPECT_TRUE(waitFor([&] { return activeWindow() == client; }))
            << "the window manager did not give the client the focus";
    }

    qt::QtScheduler scheduler_;
    UserDefaults defaults_;
    LogCapture log_;
    sim::SimHotKeys hotKeys_;
    ShortcutRegistry registry_{hotKeys_, defaults_, notifications_, log_.service()};
    FollowOnXService followOnX_{defaults_, notifications_, scheduler_};
    std::unique_ptr<ViewRig> view_;
    std::unique_ptr<QtWindowFactory> factory_;
    std::unique_ptr<WindowManager> manager_;
    int settingsBuilt_ = 0;
};

TEST_F(SecondaryWindowsX11Test, AWindowForTheProcessAskedForAgainIsTheSameXWindowBroughtToTheFront) {
    const xcb_window_t client = focusedClient();
    movePointer(QPoint(960, 540));

    manager_->showSettings();
    auto* settings = static_cast<WidgetSecondaryWindow*>(manager_->window(SecondaryWindowKind::settings));
    ASSERT_NE(settings, nullptr);
    const auto id = static_cast<xcb_window_t>(settings->widget()->winId());
    ASSERT_TRUE(waitFor([&] { return viewable(id) && activeWindow() == id; }))
        << "the settings window did not come with the focus";

    // Behind the working window, then asked for again.
    focus(client);
    manager_->showSettings();
    EXPECT_TRUE(waitFor([&] { return activeWindow() == id && topmost() == id; }))
        << "the settings window was not brought to the front";

    // Closed by the user through the window manager, then asked for again.
    desk_->connection().sendToWindowManager(id, atom("_NET_CLOSE_WINDOW"), {XCB_CURRENT_TIME, 2, 0, 0, 0});
    desk_->connection().flush();
    ASSERT_TRUE(waitFor([&] { return !viewable(id); })) << "the window manager did not close the settings window";
    focus(client);
    manager_->showSettings();
    EXPECT_TRUE(waitFor([&] { return viewable(id) && activeWindow() == id && topmost() == id; }))
        << "the closed settings window did not come back in front";
    EXPECT_EQ(static_cast<xcb_window_t>(settings->widget()->winId()), id);
    EXPECT_EQ(manager_->window(SecondaryWindowKind::settings), settings);
    EXPECT_EQ(settingsBuilt_, 1);
}

TEST_F(SecondaryWindowsX11Test, TheBannerRestsBottomRightOfTheUsableAreaWithoutTakingTheFocus) {
    const xcb_window_t client = focusedClient();
    movePointer(QPoint(960, 540));

    manager_->showFollowOnXBanner();
    auto* banner = static_cast<WidgetSecondaryWindow*>(manager_->window(SecondaryWindowKind::followBanner));
    ASSERT_NE(banner, nullptr);
    QWidget* widget = banner->widget();
    const auto id = static_cast<xcb_window_t>(widget->winId());
    const auto screen = screenForWindow(desk_->screens(), false);
    ASSERT_TRUE(screen);
    const QRect expected =
        toQtGlobal(bottomRightFrame(*screen, banner->size(), WindowManager::bannerMargin), desk_->screens());
    ASSERT_TRUE(waitFor([&] {
        return viewable(id) && rootPosition(id) == expected.topLeft() && widget->windowOpacity() == 1.0;
    })) << "the banner is at (" << rootPosition(id).x() << ", " << rootPosition(id).y() << "), not at ("
        << expected.x() << ", " << expected.y() << ")";
    // The screen under the pointer is the left one, its right edge at 1920.
    EXPECT_EQ(expected.right() + 1 + static_cast<int>(WindowManager::bannerMargin), 1920);
    ASSERT_TRUE(waitFor([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
    EXPECT_EQ(activeWindow(), client);
    EXPECT_EQ(inputFocus(), client);
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

}  // namespace
}  // namespace quorvale::testing
