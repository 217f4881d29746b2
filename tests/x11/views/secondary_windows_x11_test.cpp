// The window manager's windows on a real X server: a window that lives for the process is one X window brought to the front, the follow banner rests bottom-right without taking the focus, and what the windows tell the window manager: fixed sizes, dialogs, the program's icon.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/notification_center.h"
#include "platform/x11/x11_window_icon.h"
#include "settings/views/about_view.h"
#include "shell/views/status_item_images.h"
#include "ui/views/confirmation_dialog.h"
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
        factory_->setEntry(SecondaryWindowKind::about, [this](const WindowRequest&, WindowManager&) {
            return BuiltWindow{factory_->window(new AboutView(*view_->styler, "Version 1.0", {}))};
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

    // The X window of a kind the manager has shown, once it is on screen.
    xcb_window_t shownWindow(SecondaryWindowKind kind) {
        auto* window = static_cast<WidgetSecondaryWindow*>(manager_->window(kind));
        if (window == nullptr) return XCB_WINDOW_NONE;
        const auto id = static_cast<xcb_window_t>(window->widget()->winId());
        return waitFor([&] { return viewable(id); }) ? id : xcb_window_t{XCB_WINDOW_NONE};
    }

    // The actions the window manager offers for `window`, once it has said.
    std::vector<std::uint32_t> allowedActions(xcb_window_t window) {
        const xcb_atom_t property = atom("_NET_WM_ALLOWED_ACTIONS");
        waitFor([&] { return !cardinals(window, property, XCB_ATOM_ATOM).empty(); });
        return cardinals(window, property, XCB_ATOM_ATOM);
    }
    bool offers(const std::vector<std::uint32_t>& actions, const char* action) const {
        return std::find(actions.begin(), actions.end(), atom(action)) != actions.end();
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

// A user who drags a window away as it shows keeps it where it was dropped,
// though the program hears of its frame and of the drag only afterwards, as a
// busy program does: it is not pulled back to the middle of its screen.
TEST_F(SecondaryWindowsX11Test, AWindowDraggedAwayAsItIsFramedStaysWhereItWasDropped) {
    movePointer(QPoint(960, 540));
    manager_->showSettings();
    // Built in this turn, shown on the next: the posted showing runs, and
    // nothing the server sent is read.
    QCoreApplication::sendPostedEvents();
    auto* settings = static_cast<WidgetSecondaryWindow*>(manager_->window(SecondaryWindowKind::settings));
    ASSERT_NE(settings, nullptr);
    QWidget* widget = settings->widget();
    const auto id = static_cast<xcb_window_t>(widget->winId());
    // Qt's requests go out; what the server tells it stays unread meanwhile.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_flush(x11->connection());
    MachineDeadline deadline = MachineDeadline::forWait(std::chrono::seconds(5));
    while (!viewable(id) && !deadline.hasExpired()) {
        pollfd readable{xcb_get_file_descriptor(watcher_.get()), POLLIN, 0};
        ::poll(&readable, 1, 20);
        while (xcb_generic_event_t* event = xcb_poll_for_event(watcher_.get())) std::free(event);
    }
    ASSERT_TRUE(viewable(id)) << "the window manager did not show the settings window";

    // Dragged away, as xdotool windowmove moves it.
    const QPoint dropped(300, 200);
    const std::uint32_t place[] = {300, 200};
    xcb_configure_window(watcher_.get(), id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(watcher_.get());
    ASSERT_TRUE(windowManagerCaughtUp());
    const QPoint moved = rootPosition(id);
    ASSERT_LT((moved - dropped).manhattanLength(), 100) << "the window manager did not move the window";

    // The program reads it all, and whatever it asks for is done.
    ASSERT_TRUE(waitFor([&] { return widget->geometry().topLeft() == rootPosition(id); }))
        << "Qt never heard where the window stands";
    QCoreApplication::processEvents();
    std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
    ASSERT_TRUE(windowManagerCaughtUp());
    const QPoint now = rootPosition(id);
    EXPECT_EQ(now, moved) << "the window was pulled from " << moved.x() << ", " << moved.y() << " to " << now.x()
                          << ", " << now.y();
}

TEST_F(SecondaryWindowsX11Test, AWindowOfOneSizeSaysSoAndIsOfferedNoMaximise) {
    manager_->showAbout();
    const xcb_window_t id = shownWindow(SecondaryWindowKind::about);
    ASSERT_NE(id, xcb_window_t{XCB_WINDOW_NONE}) << "About did not come";
    const QSize size = static_cast<WidgetSecondaryWindow*>(manager_->window(SecondaryWindowKind::about))->widget()->size();
    // WM_SIZE_HINTS: flags, x, y, width, height, then the minimum and the
    // maximum size.
    const std::vector<std::uint32_t> hints = cardinals(id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    ASSERT_GE(hints.size(), 9u);
    constexpr std::uint32_t minimumGiven = 16;
    constexpr std::uint32_t maximumGiven = 32;
    EXPECT_EQ(hints[0] & (minimumGiven | maximumGiven), minimumGiven | maximumGiven);
    EXPECT_EQ(QSize(static_cast<int>(hints[5]), static_cast<int>(hints[6])), size);
    EXPECT_EQ(QSize(static_cast<int>(hints[7]), static_cast<int>(hints[8])), size);
    const std::vector<std::uint32_t> actions = allowedActions(id);
    ASSERT_FALSE(actions.empty()) << "the window manager offers no actions";
    EXPECT_FALSE(offers(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(offers(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
    EXPECT_TRUE(offers(actions, "_NET_WM_ACTION_CLOSE"));
}

TEST_F(SecondaryWindowsX11Test, AQuestionIsADialogOfItsWindowWideEnoughForItsTitleWithoutMinimiseOrMaximise) {
    manager_->showAbout();
    const xcb_window_t about = shownWindow(SecondaryWindowKind::about);
    ASSERT_NE(about, xcb_window_t{XCB_WINDOW_NONE});
    QWidget* over = static_cast<WidgetSecondaryWindow*>(manager_->window(SecondaryWindowKind::about))->widget();
    const QString title = QStringLiteral("Delete \u201cSplit Edited\u201d?");
    QPointer<QMessageBox> shown;
    openConfirmation(*view_->styler, over, title, "This action cannot be undone.", "Delete", [] {}, [] {}, shown);
    ASSERT_NE(shown, nullptr);
    const auto id = static_cast<xcb_window_t>(shown->winId());
    ASSERT_TRUE(waitFor([&] { return viewable(id); })) << "the question did not come";

    EXPECT_EQ(cardinals(id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW), std::vector<std::uint32_t>{about});
    const std::vector<std::uint32_t> types = cardinals(id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    EXPECT_TRUE(std::find(types.begin(), types.end(), atom("_NET_WM_WINDOW_TYPE_DIALOG")) != types.end());
    // _MOTIF_WM_HINTS: flags, functions, decorations. Without a functions
    // flag, every function is the window manager's to offer.
    const std::vector<std::uint32_t> motif = cardinals(id, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"));
    ASSERT_GE(motif.size(), 3u) << "no _MOTIF_WM_HINTS";
    constexpr std::uint32_t functionsGiven = 1, decorationsGiven = 2;
    constexpr std::uint32_t minimiseFunction = 8, maximiseFunction = 16;
    constexpr std::uint32_t minimiseButton = 32, maximiseButton = 64;
    EXPECT_EQ(motif[0] & (functionsGiven | decorationsGiven), functionsGiven | decorationsGiven);
    EXPECT_EQ(motif[1] & (minimiseFunction | maximiseFunction), 0u) << "functions " << motif[1];
    EXPECT_EQ(motif[2] & (minimiseButton | maximiseButton), 0u) << "decorations " << motif[2];
    const std::vector<std::uint32_t> actions = allowedActions(id);
    ASSERT_FALSE(actions.empty()) << "the window manager offers no actions";
    EXPECT_FALSE(offers(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(offers(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
    EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(title) + 100) << "room for the title bar's title";
    withdrawConfirmation(shown);
}

TEST_F(SecondaryWindowsX11Test, EveryWindowCarriesTheProgramsIcon) {
    useProgramIconForEveryWindow();
    manager_->showSettings();
    manager_->showAbout();
    // The smallest image: the helper reads only the property's first 1024 values.
    const QImage drawn = programIconPixmap(16, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    for (const SecondaryWindowKind kind : {SecondaryWindowKind::settings, SecondaryWindowKind::about}) {
        const xcb_window_t id = shownWindow(kind);
        ASSERT_NE(id, xcb_window_t{XCB_WINDOW_NONE});
        const std::vector<std::uint32_t> property = cardinals(id, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL);
        const std::vector<WindowIconImage> images = windowIconImages(std::span<const std::uint32_t>(property));
        const auto image = std::find_if(images.begin(), images.end(),
                                        [](const WindowIconImage& one) { return one.width == 16 && one.height == 16; });
        ASSERT_NE(image, images.end()) << "no 16 px image in the _NET_WM_ICON of " << secondaryWindowTitle(kind);
        // The tile's middle: the program's own colour, not a stand-in's.
        EXPECT_EQ(property[image->offset + 8 * 16 + 8], drawn.pixel(8, 8));
    }
    QGuiApplication::setWindowIcon(QIcon());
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
