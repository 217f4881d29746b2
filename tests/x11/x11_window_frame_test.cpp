// Tests of real window frames: decorations, exact writes, shadows, maximised windows, size hints.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

using WindowFrames = X11DesktopTest;

// The client area and the frame extents as the server and the window manager
// state them, read without the backend.
struct RawWindow {
    // The position is in root coordinates, not relative to the parent, so it can be compared with
    // accessibility rectangles while the primary monitor sits at the root origin.
    int x = 0, y = 0, width = 0, height = 0;
    X11Extents extents;
};

// Asks the server three separate questions and trusts none of the answers until all are in. A
// failure is recorded without ending the test, and the caller goes on with an all-zero result.
RawWindow readRaw(X11Connection& c, const AXElement& element) {
    const auto window = static_cast<xcb_window_t>(element.id);
    RawWindow raw;
    X11Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c.xcb(), xcb_get_geometry(c.xcb(), window), nullptr));
    // Geometry alone gives a position relative to the parent, which is the window manager's frame
    // once the window has been reparented. Translating the window's own (0, 0) to the root gives
    // its place on the desktop.
    X11Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c.xcb(), xcb_translate_coordinates(c.xcb(), window, c.root(), 0, 0), nullptr));
    X11Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
        c.xcb(), c.requestProperty(window, c.ewmh()->_NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 4), nullptr));
    // The length is in bytes: four 32-bit values make 16. A window without the property answers
    // with length 0 and is caught here, before the values are read.
    if (!geometry || !origin || !extents || xcb_get_property_value_length(extents.get()) != 16) {
        ADD_FAILURE() << "cannot read the window from the server";
        return raw;
    }
    // The values stand in the EWMH order left, right, top, bottom. The pointer leads into the
    // reply's memory, so they are copied out before the reply is released.
    const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
    raw = RawWindow{origin->dst_x, origin->dst_y, geometry->width, geometry->height,
                    X11Extents{static_cast<std::int32_t>(e[0]), static_cast<std::int32_t>(e[1]),
                               static_cast<std::int32_t>(e[2]), static_cast<std::int32_t>(e[3])}};
    return raw;
}

TEST_F(WindowFrames, FrameIsTheWindowManagersFrameWithItsDecorations) {
    const Client c = launch({"--geometry", "400x300+100+100"});
    const RawWindow raw = readRaw(desk_->connection(), c.window());
    // The harness's window manager draws a title bar; a frame without it
    // would read the same as the client area and prove nothing.
    ASSERT_GT(raw.extents.top, 0);
    // Confirms that the client area has the size asked for at launch, which the expected frame
    // below uses as a literal.
    ASSERT_EQ(raw.width, 400);
    // The primary monitor is at the root origin, so accessibility space is
    // root space here.
    EXPECT_EQ(frame(c.window()), Rect(raw.x - raw.extents.left, raw.y - raw.extents.top,
                                      400 + raw.extents.left + raw.extents.right,
                                      300 + raw.extents.top + raw.extents.bottom));
}

// One window takes the targets in turn, so each write starts from the previous result and several
// of them cross from one monitor to the other.
TEST_F(WindowFrames, WritesLandOnExactRectanglesOnBothMonitors) {
    const Client c = launch({"--geometry", "400x300+100+100"});
    // Accessibility space: the left monitor is x 0…1920, the right one
    // 1920…3840, both 1080 high.
    const struct {
        const char* name;
        // The outer frame, decorations included. The right third, for example, starts at 1920 + 2
        // × 640 = 3200 and is 640 wide, ending at 3840.
        Rect target;
    } cases[] = {
        {"left half of the left monitor", Rect(0, 0, 960, 1080)},
        {"right third of the right monitor", Rect(3200, 0, 640, 1080)},
        {"top-left quarter of the right monitor", Rect(1920, 0, 960, 540)},
        {"bottom-right quarter of the left monitor", Rect(960, 540, 960, 540)},
        {"right half of the right monitor", Rect(2880, 0, 960, 1080)},
        {"first third of the left monitor", Rect(0, 0, 640, 1080)},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Fatal, because the next case would start from a place this write never reached.
        ASSERT_EQ(setFrame(c.window(), tc.target), AXError::success);
        // Read back at once: the write has waited for the window manager.
        EXPECT_EQ(frame(c.window()), tc.target);
    }
}

TEST_F(WindowFrames, ClientSideShadowsAreNotPartOfTheFrame) {
    // A GTK-style window: no decorations from the window manager, 20 pixels
    // of shadow left and right, 10 above and 30 below inside the window.
    const Client c = launch({"--geometry", "400x300+100+100", "--client-side-decorations", "20,20,10,30"});
    const RawWindow raw = readRaw(desk_->connection(), c.window());
    // With no decorations the only difference between client area and frame is the shadow, so the
    // sums below need no other term.
    ASSERT_EQ(raw.extents, X11Extents{});
    // The visible part is the client area less its shadows: 400 - 20 - 20 = 360 wide and 300 - 10
    // - 30 = 260 high, starting 20 right and 10 down.
    EXPECT_EQ(frame(c.window()), Rect(raw.x + 20, raw.y + 10, 360, 260));

    // The first target touches the left edge of the desktop, so its client area has to start at a
    // negative x.
    for (const Rect& target : {Rect(0, 0, 960, 1080), Rect(2880, 540, 960, 540)}) {
        SCOPED_TRACE(target.description());
        ASSERT_EQ(setFrame(c.window(), target), AXError::success);
        EXPECT_EQ(frame(c.window()), target);
        // The shadows may hang off the monitor; the visible window may not.
        const RawWindow after = readRaw(desk_->connection(), c.window());
        // For the target at x 0 and 960 wide, the client area starts at -20 and is 1000 wide.
        EXPECT_EQ(after.x, target.x() - 20);
        EXPECT_EQ(after.width, target.width() + 40);
    }
}

// A single frame write has to take the window out of the maximised state and place it. The two
// cases differ in who draws the border, and so in how the client area relates to the frame.
TEST_F(WindowFrames, MaximisedWindowIsRestoredThenMoved) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        X11Extents shadows;  // of the restored window
    } cases[] = {
        {"decorated by the window manager", {"--geometry", "400x300+100+100"}, {}},
        // Its shadows go while it is maximised and come back with a frame it
        // draws long after the window manager has restored it.
        {"drawing its own decorations, late",
         {"--geometry", "400x300+100+100", "--client-side-decorations", "20,20,10,30", "--redraw-delay", "150"},
         {20, 20, 10, 30}},
    };
    const auto& e = *desk_->connection().ewmh();
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const Client c = launch(tc.arguments);
        requestState(c.window(), true, e._NET_WM_STATE_MAXIMIZED_VERT, e._NET_WM_STATE_MAXIMIZED_HORZ);
        // The states and the new size need not show at the same moment. Waiting for both keeps the
        // write below from starting on a window that is still on its way to being maximised.
        ASSERT_TRUE(eventually([&] {
            return hasState(c.window(), e._NET_WM_STATE_MAXIMIZED_VERT) &&
                   hasState(c.window(), e._NET_WM_STATE_MAXIMIZED_HORZ) && frame(c.window()).width() >= 1920;
        }));

        const Rect target(1920, 540, 960, 540);
        ASSERT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::frame, AXWrappedValue(target)),
                  AXError::success);
        // Read back at once: the write has waited for the restored window.
        EXPECT_EQ(frame(c.window()), target);
        // The client area: inside the decorations, around the shadows.
        const RawWindow raw = readRaw(desk_->connection(), c.window());
        // Decorations push the client area inwards and shadows push it outwards. With no
        // decorations and shadows of 20, 20, 10, 30, the target (1920, 540, 960, 540) needs a
        // client area at (1900, 530) that is 1000 × 580.
        const X11Extents& d = raw.extents;
        const X11Extents& s = tc.shadows;
        EXPECT_EQ(Rect(raw.x, raw.y, raw.width, raw.height),
                  Rect(target.x() + d.left - s.left, target.y() + d.top - s.top,
                       target.width() - d.left - d.right + s.left + s.right,
                       target.height() - d.top - d.bottom + s.top + s.bottom));
        // The right rectangle is not enough: a window still marked maximised could have been moved
        // without being restored.
        EXPECT_FALSE(hasState(c.window(), e._NET_WM_STATE_MAXIMIZED_VERT));
        EXPECT_FALSE(hasState(c.window(), e._NET_WM_STATE_MAXIMIZED_HORZ));
    }
}

TEST_F(WindowFrames, SizesFollowTheResizeIncrements) {
    // Like a terminal: 10 × 20 pixel cells above a 100 × 80 base.
    const Client c = launch({"--geometry", "400x300+100+100", "--min-size", "100x80", "--increments", "10x20"});
    const RawWindow raw = readRaw(desk_->connection(), c.window());
    // The cells and the base measure the client area, while sizes are requested and read for the
    // whole frame, so the decorations must come off before the remainder is checked.
    const int decorationWidth = raw.extents.left + raw.extents.right;
    const int decorationHeight = raw.extents.top + raw.extents.bottom;
    // With no side borders, a width of 643 leaves 543 above the base, which is 54 whole cells, so
    // the result is 100 + 540 = 640.
    const Size requests[] = {{960, 1080}, {643, 517}, {1281, 539}, {500, 333}};
    for (const Size& requested : requests) {
        SCOPED_TRACE(requested.description());
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::size, requested), AXError::success);
        // Taken before the frame is read back, so that only the write is timed.
        const auto took = std::chrono::steady_clock::now() - started;
        const Rect got = frame(c.window());
        // The window manager rounds down to whole cells: the result is less
        // than one increment short, and never larger.
        EXPECT_LE(got.width(), requested.width);
        EXPECT_GT(got.width(), requested.width - 10);
        EXPECT_LE(got.height(), requested.height);
        EXPECT_GT(got.height(), requested.height - 20);
        // The remainder operator needs integers, hence the casts. What is left after decorations
        // and base must be a whole number of cells.
        EXPECT_EQ((static_cast<int>(got.width()) - decorationWidth - 100) % 10, 0);
        EXPECT_EQ((static_cast<int>(got.height()) - decorationHeight - 80) % 20, 0);
        // An adjusted size is still an answer: no wait for the full time.
        EXPECT_LT(took, X11Desktop::kWriteTimeout);
    }
}

// The size foretold for a request and the size a real write produces must agree. The question is
// asked first, so the answer cannot simply be the outcome of the write.
TEST_F(WindowFrames, TheSizeAWindowCanTakeIsWhatAWholeFrameWriteGivesIt) {
    const Client terminal =
        launch({"--geometry", "400x300+100+100", "--min-size", "100x80", "--increments", "10x20"});
    // The minimum exceeds the 960 × 540 target on both sides, so this window has to come out
    // larger than asked, where the terminal comes out smaller.
    const Client large = launch({"--geometry", "1202x725+100+100", "--min-size", "1202x725"});
    const struct {
        const char* name;
        const Client& client;
        Rect target;
    } cases[] = {
        {"increments, left half", terminal, Rect(0, 0, 960, 1080)},
        {"increments, right monitor", terminal, Rect(2000, 100, 643, 517)},
        {"a minimum above the target", large, Rect(960, 540, 960, 540)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Size expected;
        ASSERT_EQ(desk_->accessibility().sizeForRequestedSize(c.client.window(), c.target.size, expected),
                  AXError::success);
        // Keeps the case meaningful: if the request needed no adjusting, the comparison below
        // would pass without any size rule at work. For 960 × 1080 the cells fit exactly without
        // decorations (860 / 10 and 1000 / 20), so the difference there comes from the
        // decorations.
        EXPECT_NE(expected, c.target.size);
        ASSERT_EQ(desk_->accessibility().setAttributeValue(c.client.window(), ax::frame, AXWrappedValue(c.target)),
                  AXError::success);
        // Only the size gives way. The origin stays as requested, even when a window larger than
        // its target then reaches onto the other monitor.
        EXPECT_EQ(frame(c.client.window()), Rect(c.target.origin, expected));
    }
    // A window without size rules takes any size.
    const Client plain = launch({"--geometry", "400x300+600+100"});
    Size any;
    EXPECT_EQ(desk_->accessibility().sizeForRequestedSize(plain.window(), Size{640, 480}, any),
              AXError::attributeUnsupported);
    // A frame write takes a rectangle; a size wrapped in the same value type is refused.
    EXPECT_EQ(desk_->accessibility().setAttributeValue(plain.window(), ax::frame, AXWrappedValue(Size{640, 480})),
              AXError::illegalArgument);
}

TEST_F(WindowFrames, MinimumSizeIsTheHintPlusTheDecorationsAndIsHonoured) {
    const Client c = launch({"--geometry", "400x300+100+100", "--min-size", "300x250"});
    const RawWindow raw = readRaw(desk_->connection(), c.window());
    // The hint speaks of the client area and the attribute of the whole frame. The sums start from
    // floating-point literals because the braces would reject a narrowing conversion from int.
    const Size minimum{300.0 + raw.extents.left + raw.extents.right, 250.0 + raw.extents.top + raw.extents.bottom};
    AXAttributeValue value;
    ASSERT_EQ(desk_->accessibility().copyAttributeValue(c.window(), ax::minimumSize, value), AXError::success);
    ASSERT_TRUE(value.asWrapped());
    EXPECT_EQ(std::get<Size>(*value.asWrapped()), minimum);

    // Asking for less than the minimum is no error: the write succeeds and the window stops at its
    // minimum.
    ASSERT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::size, Size{100, 100}), AXError::success);
    EXPECT_EQ(frame(c.window()).size, minimum);

    const Client plain = launch({"--geometry", "400x300+600+100"});
    // No hint means no attribute, rather than a minimum of zero.
    EXPECT_EQ(desk_->accessibility().copyAttributeValue(plain.window(), ax::minimumSize, value),
              AXError::attributeUnsupported);
}

TEST_F(WindowFrames, WriteThatChangesNothingDoesNotWait) {
    const Client c = launch({"--geometry", "400x300+100+100"});
    const Rect before = frame(c.window());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(setFrame(c.window(), before), AXError::success);
    // A write that waited for a change which never comes would use up the whole timeout. Half of
    // it tells the two apart and still leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, X11Desktop::kWriteTimeout / 2);
    EXPECT_EQ(frame(c.window()), before);
}

// The client is stopped while another thread keeps writing to its window, so the end may fall at
// any point of a write.
TEST_F(WindowFrames, WindowKilledDuringWritesAnswersAnErrorCode) {
    const Client c = launch({"--geometry", "400x300+100+100"});
    std::atomic<bool> started{false};
    // Not atomic: only the writer touches it while it runs, and the main thread reads it after the
    // join.
    AXError last = AXError::success;
    std::thread writer([&] {
        // Ends the loop even if the writes never report an error; the check after the join then
        // fails instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (int i = 0; last == AXError::success && std::chrono::steady_clock::now() < deadline; ++i) {
            // The x alternates between 100 and 2020 and the width runs through 400, 450 and 500,
            // so two writes in a row never ask for the same rectangle and each one has something
            // to change.
            last = setFrame(c.window(), Rect(100 + (i % 2) * 1920, 100, 400 + (i % 3) * 50, 300));
            // Set after the first write has returned, whatever its result, so the main thread's
            // wait ends even when that write fails.
            started = true;
        }
    });
    while (!started) std::this_thread::sleep_for(1ms);
    stop(c.pid);
    writer.join();
    EXPECT_EQ(last, AXError::invalidUIElement);

    AXAttributeValue value;
    EXPECT_EQ(desk_->accessibility().copyAttributeValue(c.window(), ax::position, value), AXError::invalidUIElement);
    pid_t pid = 0;
    EXPECT_EQ(desk_->accessibility().pidOf(c.window(), pid), AXError::invalidUIElement);
}

TEST_F(WindowFrames, WritesFromSeveralThreadsEachLand) {
    // The program moves windows from worker threads while its event loop
    // reads the same connection.
    std::vector<Client> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(launch({"--geometry", "300x200+" + std::to_string(100 + 350 * i) + "+100"}));
    }
    std::atomic<int> running{3};
    // Sized before the threads start. Each worker appends only to its own entry, so the results
    // need no lock.
    std::vector<std::vector<std::pair<Rect, Rect>>> results(3);
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back([&, i] {
            for (int step = 0; step < 6; ++step) {
                // Each worker keeps to its own 640-pixel column on both monitors. Worker 1 goes to
                // (640, 0), (2560, 360), (640, 720), (2560, 0) and so on, never onto another
                // worker's target.
                const Rect target(1920.0 * (step % 2) + 640 * i, 360.0 * (step % 3), 640, 360);
                setFrame(clients[i].window(), target);
                // Read in the same thread straight after the write. The result of the write is not
                // checked: a failed one shows as a frame that differs from its target.
                results[i].emplace_back(target, frame(clients[i].window()));
            }
            --running;
        });
    }
    // Events are handled here while the workers write. Joining at once would leave the connection
    // to the workers and miss the case under test.
    while (running > 0) {
        desk_->processPendingEvents();
        std::this_thread::sleep_for(1ms);
    }
    for (auto& w : workers) w.join();
    for (int i = 0; i < 3; ++i) {
        for (const auto& [target, got] : results[i]) EXPECT_EQ(got, target) << "window " << i;
    }
}

TEST_F(WindowFrames, FullScreenIsReadAndSet) {
    const Client c = launch({"--geometry", "400x300+100+100"});
    const Rect before = frame(c.window());
    EXPECT_FALSE(readBool(c.window(), ax::fullScreen));

    ASSERT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::fullScreen, true), AXError::success);
    // Read without waiting or retrying, so the write must not return before the new state can be
    // seen.
    EXPECT_TRUE(readBool(c.window(), ax::fullScreen));
    EXPECT_GE(frame(c.window()).width(), 1920);

    ASSERT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::fullScreen, false), AXError::success);
    EXPECT_FALSE(readBool(c.window(), ax::fullScreen));
    // Leaving full screen has to bring back the earlier frame, not just clear the state.
    EXPECT_EQ(frame(c.window()), before);
}

TEST_F(WindowFrames, MinimizedIsReadAndSet) {
    const Client c = launch({"--geometry", "400x300+100+100"});
    EXPECT_FALSE(readBool(c.window(), ax::minimized));

    ASSERT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::minimized, true), AXError::success);
    EXPECT_TRUE(readBool(c.window(), ax::minimized));
    // The attribute and the window server's list must agree: a minimised window leaves the list
    // and returns to it below.
    EXPECT_FALSE(onScreen({c.window()}));

    ASSERT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::minimized, false), AXError::success);
    EXPECT_FALSE(readBool(c.window(), ax::minimized));
    EXPECT_TRUE(onScreen({c.window()}));
}

TEST_F(WindowFrames, WrongValuesAreIllegalArguments) {
    const Client c = launch({"--geometry", "400x300+100+100"});
    EXPECT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::position, Size{1, 1}), AXError::illegalArgument);
    EXPECT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::size, Point{1, 1}), AXError::illegalArgument);
    // The right type, but a side of zero is refused as well.
    EXPECT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::size, Size{0, 300}), AXError::illegalArgument);
    EXPECT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::fullScreen, "yes"), AXError::illegalArgument);
    // A string is the right type for a title, so the code differs: the attribute cannot be written
    // at all.
    EXPECT_EQ(desk_->accessibility().setAttributeValue(c.window(), ax::title, "new title"),
              AXError::attributeUnsupported);
}

}  // namespace
}  // namespace quorvale::testing
