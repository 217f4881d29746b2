// Moves of a window that overlap, on the real backend: an older one held up while a newer one is made, another hand's during a write's wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "layouts/layout_lock_manager.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "support/preempted_accessibility.h"
#include "window/window_control.h"
#include "x11/held_still.h"
#include "x11/server_window.h"
#include "x11/qt_application.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

// A client, and what it declares of the window that a person sees: the
// shadows it draws around it while restored, and the smallest frame it can
// take (its minimum, without the shadows), zero where it takes any size.
struct MovedWindow {
    const char* name;
    std::vector<std::string> client;
    std::array<int, 4> shadows;
    Size leastFrame;
};

const MovedWindow kMovedWindows[] = {
    // GTK's way: its minimum holds the shadows, and both come back a frame
    // after the window manager restores the window.
    {"a window that draws its own frame and shadows and cannot shrink much",
     {"--title", "Drawn large", "--geometry", "1300x800+100+100", "--min-size", "1202x725",
      "--client-side-decorations", "20,20,10,30"},
     {20, 20, 10, 30},
     Size{1202, 725}},
    {"a window the window manager frames", {"--title", "Framed", "--geometry", "500x400+300+200"}, {}, Size{}},
};

// The window-control services wired as the program wires them, on its real
// scheduler, every call of theirs to the platform going through an
// accessibility interface that lets the test act as a write leaves.
class OverlappingMoves : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (!desk_ || IsSkipped() || HasFatalFailure()) return;
        ensureQtApplication();
        scheduler_ = std::make_unique<qt::QtScheduler>();
        accessibility_ = std::make_unique<PreemptedAccessibility>(desk_->accessibility());
        const Desktop real = desk_->desktop(*scheduler_);
        Desktop wired{real.scheduler,    real.screens,      *accessibility_,
                      real.windowServer, real.applications, real.notifications};
        control_ = std::make_unique<WindowControl>(wired, defaults_, layoutLock_, log_.service());
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : log_.lines()) std::fprintf(stderr, "%s\n", line.c_str());
        }
        control_.reset();
        accessibility_.reset();
        scheduler_.reset();
        X11DesktopTest::TearDown();
    }

    std::optional<ServerWindow> serverWindow(const AXElement& window) {
        return readServerWindow(desk_->connection(), window);
    }
    Rect visibleFrame(const AXElement& window) {
        const auto w = serverWindow(window);
        return w ? w->frame() : Rect::null();
    }
    bool maximised(const AXElement& window) {
        const auto& e = *desk_->connection().ewmh();
        return hasState(window, e._NET_WM_STATE_MAXIMIZED_VERT) || hasState(window, e._NET_WM_STATE_MAXIMIZED_HORZ);
    }

    // Starts the client of `arguments` and maximises its window: until the
    // window manager shows it filling `usable` without shadows, and the
    // backend, which the moves read the window through, shows it so too (it
    // may answer from what it read a moment before); with `minimumWidth`,
    // until the client has declared that minimum for the filling window.
    std::optional<Client> launchMaximised(const std::vector<std::string>& arguments, const Rect& usable,
                                          std::optional<int> minimumWidth = std::nullopt) {
        Client client = launch(arguments);
        if (client.windows.empty()) return std::nullopt;
        const AXElement window = client.window();
        const auto& e = *desk_->connection().ewmh();
        requestState(window, true, e._NET_WM_STATE_MAXIMIZED_VERT, e._NET_WM_STATE_MAXIMIZED_HORZ);
        const bool filling = eventually([&] {
            const auto w = serverWindow(window);
            return hasState(window, e._NET_WM_STATE_MAXIMIZED_VERT) &&
                   hasState(window, e._NET_WM_STATE_MAXIMIZED_HORZ) && w && w->shadows == std::array<int, 4>{} &&
                   (!minimumWidth || (w->hints && w->hints->min_width == *minimumWidth)) && w->frame() == usable &&
                   frame(window) == usable;
        }, 8000ms);
        if (!filling) {
            ADD_FAILURE() << "the window manager did not maximise the window; it is at " << visibleFrame(window);
            return std::nullopt;
        }
        return client;
    }

    // Maximises `moved`'s window, holds its client still and asks the mover
    // for the older move, to the bottom-right quarter of the primary
    // monitor's usable area, with a turn taken before. As that move's write
    // leaves for the platform, the newer move, to the left half, is made on
    // a thread of its own: the client goes on once the window shows restored,
    // and the older write goes on only after the newer move has ended. The
    // window must end where the newer move put it, and stay there.
    void moveFromMaximisedWhileANewerMoveIsMade(const MovedWindow& moved);

    UserDefaults defaults_;
    LayoutLockManager layoutLock_;
    LogCapture log_;
    std::unique_ptr<qt::QtScheduler> scheduler_;
    std::unique_ptr<PreemptedAccessibility> accessibility_;
    std::unique_ptr<WindowControl> control_;
};

void OverlappingMoves::moveFromMaximisedWhileANewerMoveIsMade(const MovedWindow& moved) {
    const std::optional<ScreenInfo> primary = desk_->screens().mainScreen();
    ASSERT_TRUE(primary);
    // Screen space for the mover; accessibility space, which is root space
    // here, for what the server shows.
    const Rect& v = primary->visibleFrame;
    const Rect bottomRightQuarter(v.x() + v.width() / 2, v.y(), v.width() / 2, v.height() / 2);
    const Rect leftHalf(v.x(), v.y(), v.width() / 2, v.height());
    const Rect usable(v.x(), primary->frame.maxY() - v.maxY(), v.width(), v.height());
    // Flush left, full height, as wide as the window can take it.
    const Rect newerEnd(usable.x(), usable.y(), std::max(usable.width() / 2, moved.leastFrame.width),
                        usable.height());

    const std::optional<Client> client = launchMaximised(moved.client, usable);
    ASSERT_TRUE(client);
    const AXElement window = client->window();

    WindowMover& mover = control_->mover;
    bool preempted = false;
    bool restoredByTheNewer = false;
    std::string newerFailure;
    const std::uint64_t older = mover.takeTurn();
    HeldStill held(client->pid);
    ASSERT_TRUE(held.held()) << "the client cannot be held still";
    accessibility_->beforeNextWrite = [&] {
        preempted = true;
        std::thread newer([&] {
            try {
                mover.moveWindow(window, leftHalf, 3, false, std::nullopt, std::nullopt);
            } catch (const std::exception& error) {
                newerFailure = error.what();
            }
        });
        restoredByTheNewer = eventually([&] { return !maximised(window); });
        held.release();
        newer.join();
    };
    EXPECT_NO_THROW(mover.moveWindow(window, bottomRightQuarter, 3, false, std::nullopt, std::nullopt, older));
    // An older move that wrote nothing leaves it set, and it holds this
    // case's locals.
    accessibility_->beforeNextWrite = nullptr;
    held.release();
    ASSERT_TRUE(preempted) << "the older move wrote nothing";
    // A newer move that gave up on a busy machine may still have put the
    // window in place: where the window ends is what counts.
    const std::string newerSaid = newerFailure.empty() ? "" : " (the newer move failed: " + newerFailure + ")";
    ASSERT_TRUE(restoredByTheNewer) << "the newer move did not restore the window" << newerSaid;

    // Its shadows first: without them, a window that draws its own frame
    // can cover the end by chance.
    const auto endedNewer = [&] {
        const auto w = serverWindow(window);
        return w && w->shadows == moved.shadows && w->frame() == newerEnd && !maximised(window);
    };
    // The window manager may apply a late request of the older move after
    // it has returned: the window is watched for a few seconds.
    ASSERT_TRUE(eventually(endedNewer)) << "the window must end at " << newerEnd << ", where the newer move "
                                        << "put it; it is at " << visibleFrame(window) << newerSaid;
    const bool undone = eventually([&] { return !endedNewer(); }, 3000ms);
    EXPECT_FALSE(undone) << "the older move took the window from where the newer one put it, " << newerEnd
                         << ", to " << visibleFrame(window);
}

TEST_F(OverlappingMoves, AnOlderMoveHeldUpOnItsWayToTheWindowLeavesItToTheNewerOne) {
    for (const MovedWindow& moved : kMovedWindows) {
        SCOPED_TRACE(moved.name);
        moveFromMaximisedWhileANewerMoveIsMade(moved);
    }
}

// A window whose client answers the restore from maximised late, and what
// it declares then: its shadows, or a minimum that grows by a border it
// draws only around a restored window (the smallest frame it can take then,
// as in MovedWindow). `minimumWhileFilling`: the width of its minimum while
// maximised.
struct LateAnsweringWindow {
    const char* name;
    std::vector<std::string> client;
    std::array<int, 4> shadows;
    Size leastFrame;
    int minimumWhileFilling;
};

// Each frame half a second late: a write is long answered by the window
// manager when the client answers the restore.
const LateAnsweringWindow kLateAnsweringWindows[] = {
    {"a window that draws its own frame and shadows and cannot shrink much",
     {"--title", "Drawn large", "--geometry", "1300x800+100+100", "--min-size", "1202x725",
      "--client-side-decorations", "20,20,10,30", "--redraw-delay", "500"},
     {20, 20, 10, 30},
     Size{1202, 725},
     1202},
    {"a window that draws its own frame, whose minimum grows once restored",
     {"--title", "Framed large", "--geometry", "1300x800+100+100", "--min-size", "1212x735", "--min-size-filling",
      "1202x725", "--redraw-delay", "500"},
     {},
     Size{1212, 735},
     1202},
};

// The older move restores the maximised window, and its caller has moved on
// before it places it: the older write ends, and the newer move finds the
// window restored, its client not yet answered. The newer move must follow
// that answer and end where it puts the window with it, flush right and
// bottom, not where the shadows or the window manager holding the window to
// its grown minimum leave it from the place worked out before.
TEST_F(OverlappingMoves, ANewerMoveMadeOnceAnOlderOneRestoredTheWindowFollowsTheClientsAnswerToTheRestore) {
    const std::optional<ScreenInfo> primary = desk_->screens().mainScreen();
    ASSERT_TRUE(primary);
    const Rect& v = primary->visibleFrame;
    const Rect bottomRightQuarter(v.x() + v.width() / 2, v.y(), v.width() / 2, v.height() / 2);
    const Rect usable(v.x(), primary->frame.maxY() - v.maxY(), v.width(), v.height());

    for (const LateAnsweringWindow& moved : kLateAnsweringWindows) {
        SCOPED_TRACE(moved.name);
        const Rect end(usable.maxX() - moved.leastFrame.width, usable.maxY() - moved.leastFrame.height,
                       moved.leastFrame.width, moved.leastFrame.height);
        const std::optional<Client> client = launchMaximised(moved.client, usable, moved.minimumWhileFilling);
        ASSERT_TRUE(client);
        const AXElement window = client->window();

        HeldStill held(client->pid);
        ASSERT_TRUE(held.held()) << "the client cannot be held still";
        // Wanted as it begins and as its first request, the restore, leaves;
        // no longer by the next one, the move to the left half.
        int asked = 0;
        const AXAttributeValue leftHalf(
            AXWrappedValue(Rect(usable.x(), usable.y(), usable.width() / 2, usable.height())));
        EXPECT_EQ(desk_->accessibility().setAttributeValueWhile(window, ax::frame, leftHalf,
                                                                [&] { return ++asked <= 2; }),
                  AXError::success);
        ASSERT_GT(asked, 2) << "the older write ended before its move";
        ASSERT_TRUE(eventually([&] { return !maximised(window); })) << "the older write did not restore the window";

        // The client answers the restore a while after the newer write is on
        // its way. Asked for as the program asks for the quarter.
        accessibility_->beforeNextWrite = [&] { held.release(); };
        const WindowDirection quarter(WindowDirection::bottomRightQuarter);
        EXPECT_NO_THROW(control_->mover.moveWindow(window, bottomRightQuarter, 3, WindowMover::isBottomAligned(quarter),
                                                   quarter, primary));
        accessibility_->beforeNextWrite = nullptr;

        // Its shadows first: without them, a window that draws its own frame
        // can cover the end by chance.
        const auto ended = [&] {
            const auto w = serverWindow(window);
            return w && w->shadows == moved.shadows && w->frame() == end && w->hints &&
                   w->hints->min_width != moved.minimumWhileFilling;
        };
        ASSERT_TRUE(eventually(ended)) << "the window must end at " << end << ", flush right and bottom as it "
                                       << "stands restored; it is at " << visibleFrame(window);
        EXPECT_FALSE(eventually([&] { return !ended(); }, 2000ms))
            << "the window left " << end << " for " << visibleFrame(window);
    }
}

// A write of a maximised window whose client is held still stops waiting
// for the client's answer (its shadows) after its time; then another hand
// moves the window (a pager), or no one does, and then the client answers.
// Whoever asks what the write was answered with must be told of the other
// hand's move, not left to write the window back: the answer stands against
// a window the window manager and the client have only redecorated.
TEST_F(OverlappingMoves, AWindowMovedByAnotherHandBeforeItsClientAnswersTheWriteIsToldAsMoved) {
    const std::optional<ScreenInfo> primary = desk_->screens().mainScreen();
    ASSERT_TRUE(primary);
    const Rect& v = primary->visibleFrame;
    const Rect usable(v.x(), primary->frame.maxY() - v.maxY(), v.width(), v.height());
    const MovedWindow& drawn = kMovedWindows[0];
    const auto& e = *desk_->connection().ewmh();

    for (const bool movedByAnotherHand : {true, false}) {
        SCOPED_TRACE(movedByAnotherHand ? "moved by another hand" : "let be");
        const std::optional<Client> client = launchMaximised(drawn.client, usable);
        ASSERT_TRUE(client);
        const AXElement window = client->window();

        HeldStill held(client->pid);
        ASSERT_TRUE(held.held()) << "the client cannot be held still";
        const Rect target(usable.maxX() - drawn.leastFrame.width, usable.maxY() - drawn.leastFrame.height,
                          drawn.leastFrame.width, drawn.leastFrame.height);
        Accessibility& accessibility = desk_->accessibility();
        ASSERT_EQ(accessibility.setAttributeValue(window, ax::frame, AXAttributeValue(AXWrappedValue(target))),
                  AXError::success);
        Rect answered;
        ASSERT_EQ(accessibility.answeredFrame(window, answered), AXError::success)
            << "the write was not answered; the window is at " << visibleFrame(window);
        ASSERT_EQ(answered, visibleFrame(window));

        if (movedByAnotherHand) {
            const Point to{200, 150};
            X11Connection& c = desk_->connection();
            const std::uint32_t position = 1u | (1u << 8) | (1u << 9) | (2u << 12);
            c.sendToWindowManager(static_cast<xcb_window_t>(window.id), e._NET_MOVERESIZE_WINDOW,
                                  {position, static_cast<std::uint32_t>(to.x), static_cast<std::uint32_t>(to.y), 0, 0});
            c.flush();
            ASSERT_TRUE(eventually([&] { return visibleFrame(window).origin == to; }))
                << "the window manager did not move the window; it is at " << visibleFrame(window);
        }
        held.release();
        ASSERT_TRUE(eventually([&] {
            const auto w = serverWindow(window);
            return w && w->shadows == drawn.shadows;
        })) << "the client did not declare its shadows";
        // Told as moved: the answer, against a window elsewhere. The window
        // manager may still be answering the shadows: watched a while.
        const auto toldAsMoved = [&] {
            Rect now;
            return accessibility.answeredFrame(window, now) == AXError::success && now == answered &&
                   !(frame(window) == answered);
        };
        if (movedByAnotherHand) {
            EXPECT_TRUE(eventually(toldAsMoved)) << "the other hand's move went untold; the window is at "
                                                 << frame(window) << ", the write was answered at " << answered;
        } else {
            EXPECT_FALSE(eventually(toldAsMoved, 1000ms))
                << "the window manager's answer to the shadows was told as another hand's: the window is at "
                << frame(window) << ", the write was answered at " << answered;
        }
    }
}

}  // namespace
}  // namespace quorvale::testing
