// Layout Lock's divider strip on a real X server: dragged with xdotool it resizes both tiled windows, keeps the gap and never takes the focus; a window raised over the tiles covers it and takes its clicks.
#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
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
#include "platform/x11/x11_window_stacking.h"
#include "support/log_capture.h"
#include "ui/views/icon_loader.h"
#include "views/fixtures/view_rig.h"
#include "x11/views/x11_view_test.h"
#include "x11/x11_lock_parts.h"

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
        stacking_ = std::make_unique<X11WindowStacking>(desk_->connection(), scheduler_);
        LayoutLockParts parts = x11LockParts(*desktop_, defaults_, learned_, log_.service(), *mouse_, *mouseUps_);
        parts.windowStacking = stacking_.get();
        lock_ = std::make_unique<LayoutLockManager>(parts);
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : log_.lines()) std::fprintf(stderr, "%s\n", line.c_str());
        }
        previews_.reset();
        strips_.reset();
        lock_.reset();
        stacking_.reset();
        mouseUps_.reset();
        mouse_.reset();
        desktop_.reset();
        X11ViewTest::TearDown();
    }

    // Checks `condition` after letting Qt, the desktop and virtual time move
    // on, for `limit` as a quiet machine counts it (the base's wait, with virtual
    // time moving too).
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
        MachineDeadline deadline = MachineDeadline::forWait(limit);
        while (true) {
            QApplication::processEvents();
            desk_->processPendingEvents();
            scheduler_.advance(0.02);
            QApplication::processEvents();
            if (condition()) return true;
            if (deadline.hasExpired()) return false;
            pollfd readable{xcb_get_file_descriptor(watcher_.get()), POLLIN, 0};
            ::poll(&readable, 1, 10);
            while (xcb_generic_event_t* event = xcb_poll_for_event(watcher_.get())) std::free(event);
        }
    }

    // Whether `condition` holds and keeps holding once the window manager
    // has handled everything so far and the program has answered what that
    // brought, twice over: a window manager may restack the strip again.
    bool settled(const std::function<bool()>& condition) {
        for (int round = 0; round < 2; ++round) {
            if (!condition() || !windowManagerCaughtUp()) return false;
            desk_->processPendingEvents();
            scheduler_.advance(0.02);
            QApplication::processEvents();
        }
        return condition();
    }

    // The children of the root window, bottom to top, as the server stacks them.
    std::vector<xcb_window_t> stackingOrder() const {
        X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(watcher_.get(), xcb_query_tree(watcher_.get(), root_), nullptr));
        if (!tree) return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
    }

    // The child of the root window that holds `window` (its frame).
    xcb_window_t frameOf(xcb_window_t window) const {
        for (int depth = 0; depth < 16; ++depth) {
            X11Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(watcher_.get(), xcb_query_tree(watcher_.get(), window), nullptr));
            if (!tree) return XCB_WINDOW_NONE;
            if (tree->parent == tree->root) return window;
            window = tree->parent;
        }
        return XCB_WINDOW_NONE;
    }

    // Whether `lower` lies below `upper` (both children of the root window).
    bool stackedBelow(xcb_window_t lower, xcb_window_t upper) const {
        const std::vector<xcb_window_t> order = stackingOrder();
        const auto l = std::find(order.begin(), order.end(), lower);
        const auto u = std::find(order.begin(), order.end(), upper);
        return l != order.end() && u != order.end() && l < u;
    }

    void activate(xcb_window_t window) {
        desk_->connection().sendToWindowManager(window, desk_->connection().ewmh()->_NET_ACTIVE_WINDOW,
                                                {2, XCB_CURRENT_TIME, 0, 0, 0});
        desk_->connection().flush();
    }

    // Presses the left button at `from`, moves by `by` in steps and lets go,
    // through XTest.
    void dragBy(QPoint from, QPoint by) {
        movePointer(from);
        xcb_test_fake_input(watcher_.get(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(watcher_.get());
        for (int step = 1; step <= 4; ++step) movePointer(from + by * step / 4);
        xcb_test_fake_input(watcher_.get(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(watcher_.get());
    }

    // Two client windows side by side over the usable area, 8 apart.
    Client tileTwo() {
        Client client =
            launch({"--class", "quorvale-divider-test", "--windows", "2", "--geometry", "400x300+50+50"}, 2);
        if (client.windows.size() != 2u) return client;
        const Rect u = usable();
        const double half = std::floor(u.width() / 2);
        const Rect left(u.x(), u.y(), half - 4, u.height());
        const Rect right(u.x() + half + 4, u.y(), u.width() - half - 4, u.height());
        EXPECT_EQ(setFrame(client.windows[0], left), AXError::success);
        EXPECT_EQ(setFrame(client.windows[1], right), AXError::success);
        EXPECT_TRUE(waitFor([&] {
            return frame(client.windows[0]).isClose(left, 1.0) && frame(client.windows[1]).isClose(right, 1.0);
        })) << frame(client.windows[0]) << " " << frame(client.windows[1]);
        return client;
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
    std::unique_ptr<X11WindowStacking> stacking_;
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

using DividerStripStackingX11Test = DividerDragX11Test;

TEST_F(DividerStripStackingX11Test, AWindowRaisedOverTheTilesCoversTheStripAndTakesItsClicks) {
    const Client tiled = tileTwo();
    ASSERT_EQ(tiled.windows.size(), 2u);
    const AXElement a = tiled.windows[0];
    const AXElement b = tiled.windows[1];
    const xcb_window_t frameA = frameOf(static_cast<xcb_window_t>(a.id));
    const xcb_window_t frameB = frameOf(static_cast<xcb_window_t>(b.id));

    ViewRig view(StylerOptions{.compositing = desk_->compositingManagerRuns()});
    strips_ = std::make_unique<DividerStripsView>(*lock_->dividerDrag(), desk_->screens(), *view.styler);
    lock_->start({a, b});
    ASSERT_TRUE(waitFor([&] { return lock_->map() && strips_->windows().size() == 1u; }));
    DividerStripWindow* strip = strips_->windows()[0];
    const auto stripId = static_cast<xcb_window_t>(strip->winId());
    ASSERT_TRUE(waitFor([&] { return viewable(stripId); }));
    // Over the tiles alone, the strip lies above both.
    EXPECT_TRUE(stackedBelow(frameA, stripId) && stackedBelow(frameB, stripId)) << "the strip is under a tiled window";
    const Rect beforeA = frame(a);
    const Rect beforeB = frame(b);

    // Another window, raised over the gap, as a settings window would be.
    const QRect stripRect = strip->geometry();
    const int coverLeft = stripRect.center().x() - 300;
    const pid_t pid = spawn({"--title", "Cover", "--geometry",
                             "600x400+" + std::to_string(coverLeft) + "+" + std::to_string(stripRect.y() + 150),
                             "--record-presses"});
    const xcb_window_t cover = mappedWindowOf(pid);
    ASSERT_NE(cover, xcb_window_t{XCB_WINDOW_NONE}) << "the covering window did not appear";
    activate(cover);
    const xcb_window_t coverFrame = frameOf(cover);
    ASSERT_TRUE(waitFor([&] { return stackedBelow(frameA, coverFrame) && stackedBelow(frameB, coverFrame); }))
        << "the window manager did not raise the covering window";
    // Under it, or hidden where the window manager keeps it above.
    EXPECT_TRUE(waitFor([&] {
        return settled([&] { return !viewable(stripId) || stackedBelow(stripId, coverFrame); });
    })) << "the strip stays above the window raised over the tiles";

    // A drag where the strip lies under the covering window is that window's.
    const QPoint origin = rootPosition(cover);
    const QPoint at(stripRect.center().x(), origin.y() + 200);
    ASSERT_TRUE(QRect(origin, QSize(600, 400)).contains(at + QPoint(80, 0)))
        << "the covering window at (" << origin.x() << ", " << origin.y() << ") does not lie over the strip";
    dragBy(at, QPoint(80, 0));
    const xcb_atom_t pressRecord = atom("_QUORVALE_TEST_BUTTON_PRESS");
    std::vector<std::uint32_t> press;
    ASSERT_TRUE(waitFor([&] {
        press = cardinals(cover, pressRecord, XCB_ATOM_CARDINAL);
        return !press.empty();
    })) << "the press did not reach the covering window";
    EXPECT_EQ(press, (std::vector<std::uint32_t>{1, 1, static_cast<std::uint32_t>(at.x() - origin.x()),
                                                  static_cast<std::uint32_t>(at.y() - origin.y())}));
    // The release and whatever Layout Lock would make of it, on virtual time.
    scheduler_.advance(1.0);
    desk_->processPendingEvents();
    EXPECT_FALSE(lock_->dividerDrag()->dragging());
    EXPECT_TRUE(frame(a).isClose(beforeA, 1.0)) << frame(a);
    EXPECT_TRUE(frame(b).isClose(beforeB, 1.0)) << frame(b);

    // A tiled window raised over the covering one takes its strip along.
    activate(static_cast<xcb_window_t>(a.id));
    ASSERT_TRUE(waitFor([&] { return stackedBelow(coverFrame, frameA); }))
        << "the window manager did not raise the tiled window";
    EXPECT_TRUE(waitFor([&] { return stackedBelow(frameA, stripId); }))
        << "the strip stays under the tiled window raised above it";
}

}  // namespace
}  // namespace quorvale::testing
