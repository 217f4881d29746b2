// Layout Lock's divider strip on a real X server: dragged with xdotool it resizes both tiled windows, keeps the gap and never takes the focus.
#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layouts/divider_drag_controller.h"
#include "layouts/layout_lock_manager.h"
#include "layouts/learned_min_size_store.h"
#include "layouts/mouse_up_source.h"
#include "layouts/views/divider_strips_view.h"
#include "layouts/views/ghost_cards_view.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "platform/x11/x11_mouse_events.h"
#include "support/log_capture.h"
#include "ui/views/icon_loader.h"
#include "views/fixtures/view_rig.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

// Layout Lock runs on virtual time, as in the program's services; every
// step of the simulated scheduler is real requests to the server.
class DividerDragX11Test : public X11ViewTest {
protected:
    void SetUp() override {
        X11ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        desktop_ = std::make_unique<Desktop>(desk_->desktop(scheduler_));
        mouse_ = std::make_unique<X11MouseEvents>(desk_->connection(), desktop_->screens, scheduler_);
        mouseUps_ = std::make_unique<MonitorMouseUpSource>(*mouse_);
        lock_ = std::make_unique<LayoutLockManager>(LayoutLockParts{
            scheduler_, desktop_->accessibility, desktop_->applications, desktop_->screens, defaults_, learned_,
            mouseUps_.get(), log_.service(), mouse_.get(), &desktop_->windowServer});
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : log_.lines()) std::fprintf(stderr, "%s\n", line.c_str());
        }
        previews_.reset();
        strips_.reset();
        lock_.reset();
        mouseUps_.reset();
        mouse_.reset();
        desktop_.reset();
        X11ViewTest::TearDown();
    }

    // Checks `condition` after letting Qt, the desktop and virtual time move
    // on, for at most `limit` of real time (the base's wait, with virtual
    // time moving too).
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            QApplication::processEvents();
            desk_->processPendingEvents();
            scheduler_.advance(0.02);
            QApplication::processEvents();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            pollfd readable{xcb_get_file_descriptor(watcher_.get()), POLLIN, 0};
            ::poll(&readable, 1, 10);
            while (xcb_generic_event_t* event = xcb_poll_for_event(watcher_.get())) std::free(event);
        }
    }

    void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

    // The usable area of the first screen, in accessibility space.
    Rect usable() const {
        const auto screens = desktop_->screens.screens();
        const double height = screens.front().frame.height();
        const Rect& v = screens.front().visibleFrame;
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
    std::unique_ptr<DividerStripsView> strips_;
    std::unique_ptr<GhostCardsView> previews_;
};

TEST_F(DividerDragX11Test, DraggingTheStripResizesBothWindowsKeepsTheGapAndLeavesTheFocus) {
    const Client client = launch({"--class", "quorvale-divider-test", "--windows", "2", "--geometry", "400x300+50+50"}, 2);
    ASSERT_EQ(client.windows.size(), 2u);
    const Rect u = usable();
    const double half = std::floor(u.width() / 2);
    const Rect left(u.x(), u.y(), half - 4, u.height());
    const Rect right(u.x() + half + 4, u.y(), u.width() - half - 4, u.height());
    const AXElement a = client.windows[0];
    const AXElement b = client.windows[1];
    ASSERT_EQ(setFrame(a, left), AXError::success);
    ASSERT_EQ(setFrame(b, right), AXError::success);
    ASSERT_TRUE(waitFor([&] { return frame(a).isClose(left, 1.0) && frame(b).isClose(right, 1.0); }))
        << frame(a) << " " << frame(b);
    // The user works in the left window: it has the keyboard.
    const auto focused = static_cast<xcb_window_t>(a.id);
    desk_->connection().sendToWindowManager(focused, desk_->connection().ewmh()->_NET_ACTIVE_WINDOW,
                                            {2, XCB_CURRENT_TIME, 0, 0, 0});
    desk_->connection().flush();
    ASSERT_TRUE(waitFor([&] { return inputFocus() == focused; })) << "the window manager gave no focus";

    // The program's windows, as it makes them.
    ViewRig view(StylerOptions{.compositing = desk_->compositingManagerRuns()});
    DividerDragController& divider = *lock_->dividerDrag();
    strips_ = std::make_unique<DividerStripsView>(divider, desk_->screens(), *view.styler);
    const GhostCardsView::IconLookup icon = [](const AXWindowRef&) -> std::optional<QIcon> {
        QIcon found = QIcon::fromTheme(QStringLiteral("utilities-terminal"));
        return found.isNull() ? IconLoader::icon("Layout") : found;
    };
    previews_ = std::make_unique<GhostCardsView>(
        divider.previews, [&divider] { return divider.primaryHeight(); }, desk_->screens(), *view.styler, icon);

    lock_->start({a, b});
    ASSERT_TRUE(waitFor([&] { return lock_->map() && !strips_->windows().empty(); }));
    ASSERT_TRUE(lock_->dividerMode());
    ASSERT_EQ(strips_->windows().size(), 1u);
    DividerStripWindow* strip = strips_->windows()[0];
    ASSERT_TRUE(waitFor([&] { return viewable(static_cast<xcb_window_t>(strip->winId())); }));
    const Rect before = frame(a);
    const Rect beforeB = frame(b);

    const QPoint grip = strip->geometry().center();
    xdotool("mousemove " + std::to_string(grip.x()) + " " + std::to_string(grip.y()) + " mousedown 1");
    ASSERT_TRUE(waitFor([&] { return divider.dragging(); })) << "the press did not reach the strip";
    for (int step = 1; step <= 6; ++step) {
        xdotool("mousemove " + std::to_string(grip.x() + 25 * step) + " " + std::to_string(grip.y()));
        waitFor([&] { return false; }, 30ms);
    }
    ASSERT_TRUE(waitFor([&] {
        const auto cards = previews_->windows();
        return cards.size() == 2 && viewable(static_cast<xcb_window_t>(cards[0]->winId())) &&
               viewable(static_cast<xcb_window_t>(cards[1]->winId()));
    })) << "the previews did not show";
    // Nothing moved yet: only the cards follow the pointer.
    EXPECT_TRUE(frame(a).isClose(before, 1.0)) << frame(a);
    const char* gallery = std::getenv("QUORVALE_GALLERY_DIR");
    const std::filesystem::path folder = gallery && *gallery ? gallery : "gallery";
    std::filesystem::create_directories(folder);
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    // One picture per desktop the test runs on.
    const char* from = std::getenv("QUORVALE_TEST_DISPLAY_FROM");
    const std::string desktop = from && *from ? "xfwm4" : "openbox";
    EXPECT_TRUE(shot.save(QString::fromStdString((folder / ("divider-drag-x11-" + desktop + ".png")).string())));

    xdotool("mouseup 1");
    ASSERT_TRUE(waitFor([&] {
        const Rect na = frame(a);
        const Rect nb = frame(b);
        return !divider.dragging() && !divider.applying() && std::abs(na.maxX() - (before.maxX() + 150)) <= 2.0 &&
               std::abs(nb.minX() - na.maxX() - 8) <= 1.0;
    })) << frame(a) << " " << frame(b);
    EXPECT_NEAR(frame(b).maxX(), beforeB.maxX(), 1.0);
    EXPECT_NEAR(frame(a).minX(), before.minX(), 1.0);
    EXPECT_TRUE(previews_->windows().empty());
    // The strip moved to the new gap; the keyboard stayed where it was.
    EXPECT_TRUE(waitFor([&] {
        return std::abs(strips_->windows().at(0)->geometry().center().x() - (grip.x() + 150)) <= 2;
    })) << strips_->windows().at(0)->geometry().center().x();
    EXPECT_EQ(inputFocus(), focused);
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

}  // namespace
}  // namespace quorvale::testing
