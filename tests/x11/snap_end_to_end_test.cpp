// The program, started as users start it, snapping real windows with its
// default shortcuts typed through XTest, on whichever desktop the test runs
// against (openbox, and xfwm4: see tests/CMakeLists.txt). Frames are read
// from the server, not through the backend under test.

#include <gtest/gtest.h>

#include <signal.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "x11/held_still.h"
#include "x11/program_fixture.h"
#include "x11/server_window.h"

namespace quorvale::testing {
namespace {

// --- the desktop --------------------------------------------------------------------

// Root coordinates, which are accessibility space here: the left monitor is
// the primary one, at the origin. Each test puts a 30 pixel panel at the top
// of the left monitor, so that the two monitors' usable areas differ.
constexpr int kPanelHeight = 30;
const Rect kLeftUsable(0, kPanelHeight, 1920, 1080 - kPanelHeight);
const Rect kRightUsable(1920, 0, 1920, 1080);

struct Monitor {
    const char* name;
    Rect usable;
};
const Monitor kLeft{"left monitor", kLeftUsable};
const Monitor kRight{"right monitor", kRightUsable};

// --- the shortcuts ------------------------------------------------------------------

// A default shortcut, as xdotool types it, and the part of the usable area it
// asks for (fractions of its width and height, from its top-left corner); a
// move to another display has no part.
struct Shortcut {
    const char* name;
    const char* keys;
    double x = 0, y = 0, width = 0, height = 0;
    bool toOtherDisplay = false;
};

const Shortcut kLeftHalf{"left half", "ctrl+alt+Left", 0, 0, 0.5, 1};
const Shortcut kRightHalf{"right half", "ctrl+alt+Right", 0.5, 0, 0.5, 1};
const Shortcut kTopHalf{"top half", "ctrl+alt+Up", 0, 0, 1, 0.5};
const Shortcut kBottomHalf{"bottom half", "ctrl+alt+Down", 0, 0.5, 1, 0.5};
const Shortcut kTopLeftQuarter{"top-left quarter", "ctrl+alt+u", 0, 0, 0.5, 0.5};
const Shortcut kTopRightQuarter{"top-right quarter", "ctrl+alt+i", 0.5, 0, 0.5, 0.5};
const Shortcut kBottomLeftQuarter{"bottom-left quarter", "ctrl+alt+j", 0, 0.5, 0.5, 0.5};
const Shortcut kBottomRightQuarter{"bottom-right quarter", "ctrl+alt+k", 0.5, 0.5, 0.5, 0.5};
const Shortcut kLeftThird{"left third", "ctrl+alt+d", 0, 0, 1.0 / 3, 1};
const Shortcut kCentreThird{"centre third", "ctrl+alt+f", 1.0 / 3, 0, 1.0 / 3, 1};
const Shortcut kRightThird{"right third", "ctrl+alt+g", 2.0 / 3, 0, 1.0 / 3, 1};
const Shortcut kLeftTwoThirds{"left two thirds", "ctrl+alt+e", 0, 0, 2.0 / 3, 1};
const Shortcut kCentreTwoThirds{"centre two thirds", "ctrl+alt+r", 1.0 / 6, 0, 2.0 / 3, 1};
const Shortcut kRightTwoThirds{"right two thirds", "ctrl+alt+t", 1.0 / 3, 0, 2.0 / 3, 1};
const Shortcut kFill{"fill", "ctrl+alt+Return", 0, 0, 1, 1};
const Shortcut kNextDisplay{"next display", "ctrl+alt+super+Right", 0, 0, 0, 0, true};
const Shortcut kPreviousDisplay{"previous display", "ctrl+alt+super+Left", 0, 0, 0, 0, true};

const std::vector<Shortcut> kEveryShortcut{
    kLeftHalf,      kRightHalf,        kTopHalf,       kBottomHalf,     kTopLeftQuarter, kTopRightQuarter,
    kBottomLeftQuarter, kBottomRightQuarter, kLeftThird, kCentreThird,  kRightThird,     kLeftTwoThirds,
    kCentreTwoThirds, kRightTwoThirds, kFill,          kNextDisplay,    kPreviousDisplay,
};
const std::vector<Shortcut> kRepresentative{kRightHalf, kBottomRightQuarter, kCentreThird,
                                            kFill,      kNextDisplay,        kPreviousDisplay};

Rect part(const Shortcut& s, const Rect& usable) {
    return Rect(usable.x() + s.x * usable.width(), usable.y() + s.y * usable.height(), s.width * usable.width(),
                s.height * usable.height());
}

// A move to another display keeps the window's place and size relative to
// the usable area, capped at the target's size and kept inside it.
Rect proportional(const Rect& frame, const Rect& from, const Rect& to) {
    const double width = std::min(to.width(), frame.width() / from.width() * to.width());
    const double height = std::min(to.height(), frame.height() / from.height() * to.height());
    const double x = std::clamp(to.x() + (frame.x() - from.x()) / from.width() * to.width(), to.x(),
                                to.x() + to.width() - width);
    const double y = std::clamp(to.y() + (frame.y() - from.y()) / from.height() * to.height(), to.y(),
                                to.y() + to.height() - height);
    return Rect(x, y, width, height);
}

// --- what a window can be -----------------------------------------------------------

// The sizes a window can take on one axis, in frame pixels: at least
// `minimum`, and, with increments, `base` plus whole steps.
struct AxisLimits {
    double minimum = 1;
    double base = 0;
    double step = 0;

    // The largest size within `wanted`, or the smallest the window can take.
    double fit(double wanted) const {
        double size = step > 0 ? base + std::floor((wanted - base) / step) * step : wanted;
        if (size < minimum) size = step > 0 ? base + std::ceil((minimum - base) / step) * step : minimum;
        return size;
    }
};

struct Limits {
    AxisLimits horizontal, vertical;
};

// ICCCM: steps count from the base size, or from the minimum without one.
Limits limitsOf(const ServerWindow& w) {
    const double decorationWidth = w.decorations[0] + w.decorations[1] - w.shadows[0] - w.shadows[1];
    const double decorationHeight = w.decorations[2] + w.decorations[3] - w.shadows[2] - w.shadows[3];
    Limits limits;
    limits.horizontal.minimum = limits.vertical.minimum = 1;
    if (!w.hints) return limits;
    const xcb_size_hints_t& h = *w.hints;
    const bool hasMin = h.flags & XCB_ICCCM_SIZE_HINT_P_MIN_SIZE;
    const bool hasBase = h.flags & XCB_ICCCM_SIZE_HINT_BASE_SIZE;
    if (hasMin) {
        limits.horizontal.minimum = h.min_width + decorationWidth;
        limits.vertical.minimum = h.min_height + decorationHeight;
    }
    if (h.flags & XCB_ICCCM_SIZE_HINT_P_RESIZE_INC) {
        const int baseWidth = hasBase ? h.base_width : hasMin ? h.min_width : 0;
        const int baseHeight = hasBase ? h.base_height : hasMin ? h.min_height : 0;
        limits.horizontal.base = baseWidth + decorationWidth;
        limits.vertical.base = baseHeight + decorationHeight;
        limits.horizontal.step = std::max(0, h.width_inc);
        limits.vertical.step = std::max(0, h.height_inc);
    }
    return limits;
}

// Where a window of `size` goes on one axis for a target [start, end) in a
// usable area [low, high): against the edge the target touches; centred on
// the target when it touches both edges or neither; inside the usable area.
double place(double start, double end, double low, double high, double size) {
    const bool atLow = std::abs(start - low) < 0.5;
    const bool atHigh = std::abs(end - high) < 0.5;
    double at = start + (end - start - size) / 2;
    if (atLow && !atHigh) at = start;
    if (atHigh && !atLow) at = end - size;
    return std::max(low, std::min(at, high - size));
}

// The frame a snap to `target` must leave: the target itself for a window
// that can take it; otherwise the largest size the window can take within
// it (or its smallest, when that is larger), anchored as `place` says.
Rect expectedFrame(const Rect& target, const Rect& usable, const Limits& limits) {
    const double width = limits.horizontal.fit(target.width());
    const double height = limits.vertical.fit(target.height());
    return Rect(place(target.x(), target.x() + target.width(), usable.x(), usable.x() + usable.width(), width),
                place(target.y(), target.y() + target.height(), usable.y(), usable.y() + usable.height(), height),
                width, height);
}

// Exact, except that an expectation between two pixels (centring an odd
// remainder, a proportional move) is met by either of them: which way to
// round is the program's to choose.
bool meets(double actual, double expected) {
    return expected == std::floor(expected) ? actual == expected : std::abs(actual - expected) < 1;
}
bool meets(const Rect& actual, const Rect& expected) {
    return meets(actual.x(), expected.x()) && meets(actual.y(), expected.y()) &&
           meets(actual.width(), expected.width()) && meets(actual.height(), expected.height());
}

std::string text(const Rect& r) {
    std::ostringstream out;
    out << "x " << r.x() << ", y " << r.y() << ", " << r.width() << " × " << r.height();
    return out.str();
}

// --- the program --------------------------------------------------------------------

// GTK's way: the minimum it declares holds the shadows, so it changes with
// them, a frame after the window manager restores the window.
const std::vector<std::string> kDrawnWindowThatCannotShrink{
    "--title", "Drawn large", "--geometry", "1300x800+100+100", "--min-size", "1202x725",
    "--client-side-decorations", "20,20,10,30"};

// GTK's way where it draws the whole frame and no compositing manager runs:
// a border of its own around the restored window, none while it is
// maximised, and a minimum that holds the border, so that it grows once the
// window is restored, with the client's next frame.
constexpr int kFramedMinimumWhileFillingWidth = 1202;
constexpr int kFramedMinimumWhileFillingHeight = 725;
const std::vector<std::string> kFramedWindowThatCannotShrink{
    "--title", "Framed large", "--geometry", "1300x800+100+100", "--min-size", "1212x735",
    "--min-size-filling",
    std::to_string(kFramedMinimumWhileFillingWidth) + "x" + std::to_string(kFramedMinimumWhileFillingHeight),
    "--redraw-delay", "150"};

class SnapEndToEnd : public ProgramTest {
protected:
    SnapEndToEnd() : ProgramTest("quorvale-snap-test") {}

    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;

        // The panel: a dock reserving the top of the left monitor. The window
        // manager has taken it into account once the work area shrinks.
        spawn({"--title", "Panel", "--geometry", "1920x" + std::to_string(kPanelHeight) + "+0+0", "--strut-top",
               std::to_string(kPanelHeight)});
        ASSERT_TRUE(eventually([&] { return workAreaTop() == kPanelHeight; })) << "the panel's strut was not honoured";
    }

    int workAreaTop() {
        X11Connection& c = desk_->connection();
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c.xcb(), c.requestProperty(c.root(), c.ewmh()->_NET_WORKAREA, XCB_ATOM_CARDINAL, 4), nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) < 16) return -1;
        return static_cast<int>(static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()))[1]);
    }

    std::optional<ServerWindow> serverWindow(const AXElement& window) {
        return readServerWindow(desk_->connection(), window);
    }
    Rect visibleFrame(const AXElement& window) {
        const auto w = serverWindow(window);
        return w ? w->frame() : Rect::null();
    }

    // Starts the client and makes it the active application.
    Client activeClient(const std::vector<std::string>& arguments) {
        Client client = launch(arguments);
        EXPECT_TRUE(desk_->applications().activate(client.pid));
        EXPECT_TRUE(eventually([&] {
            return desk_->applications().frontmostApplication() &&
                   desk_->applications().frontmostApplication()->pid == client.pid;
        })) << "the client did not become the active application";
        return client;
    }

    // xterm, with its resize increments (its character cell).
    Client activeTerminal() {
        Client client;
        client.pid = startChild({"xterm", "-title", "Quorvale terminal", "-geometry", "80x24+300+200"});
        EXPECT_TRUE(eventually([&] {
            const auto list = desk_->windowServer().onScreenWindows();
            if (!list) return false;
            for (const auto& entry : *list) {
                if (entry.ownerPid == client.pid) client.windows = {AXElement{client.pid, entry.windowNumber}};
            }
            return !client.windows.empty();
        })) << "xterm did not show its window";
        EXPECT_TRUE(desk_->applications().activate(client.pid));
        EXPECT_TRUE(eventually([&] {
            return desk_->applications().frontmostApplication() &&
                   desk_->applications().frontmostApplication()->pid == client.pid;
        }));
        return client;
    }

    // Starts the program and waits until it answers its shortcuts: it grabs
    // its keys a moment after it starts, and a press before that goes to the
    // focused window. The left half is pressed until the window moves: to
    // xterm, that press is only text, where Alt+Return would make it full
    // screen. Each press has long enough to be answered, even on a busy
    // machine: a second press answered late would snap the window again in
    // the middle of the test. Mutter holds Ctrl+Alt and the arrows for
    // itself: a test meant for it too starts with `shortcut`.
    void startProgram(const AXElement& window, const Shortcut& shortcut = kLeftHalf) {
        program_ = startInHome();
        ASSERT_GT(program_, 0);
        ASSERT_EQ(moveTo(window, kLeft), AXError::success);
        const Rect before = visibleFrame(window);
        for (int attempt = 0; attempt < 10; ++attempt) {
            press(shortcut.keys);
            if (eventually([&] { return visibleFrame(window) != before; }, 2000ms)) return;
        }
        FAIL() << "the program never answered " << shortcut.keys;
    }

    // Puts the window in the middle of the monitor, at 500 × 400 or the
    // nearest size it takes, through the backend: a start that no shortcut
    // leaves it at, so that a press that does nothing cannot pass.
    AXError moveTo(const AXElement& window, const Monitor& monitor) {
        const Rect start(monitor.usable.x() + 610, monitor.usable.y() + 240, 500, 400);
        const AXError code = setFrame(window, start);
        // Until the window is there: on a busy machine the window manager may
        // apply the move after the write has stopped waiting, and a press
        // before that would start from the previous case's frame.
        eventually([&] { return visibleFrame(window).origin == start.origin; });
        return code;
    }

    // Where a snap with `shortcut` of the window as it stands, `before`, on
    // `monitor` must end, and with which decorations: what it can take of
    // the target as it stands there.
    struct Ending {
        ServerWindow before;
        Rect target, expected, alsoRight;
        bool incrementsAreOptional = false;

        // The decorations first: without its shadows, a window that draws
        // its own can cover the target by chance.
        bool reached(const std::optional<ServerWindow>& w) const {
            return w && w->decorations == before.decorations && w->shadows == before.shadows &&
                   (meets(w->frame(), expected) || (incrementsAreOptional && meets(w->frame(), alsoRight)));
        }
        std::string missed(const std::optional<ServerWindow>& actual) const {
            return "the window must end at " + text(expected) +
                   (incrementsAreOptional ? " (or " + text(alsoRight) + ")" : std::string()) +
                   " with the decorations it had there, it is at " +
                   (actual ? text(actual->frame()) : std::string("no place")) + " (target " + text(target) + ")";
        }
    };
    Ending ending(const ServerWindow& before, const Shortcut& shortcut, const Monitor& monitor) const {
        const Monitor& other = &monitor == &kLeft ? kRight : kLeft;
        const Rect& usable = shortcut.toOtherDisplay ? other.usable : monitor.usable;
        Ending e{before, shortcut.toOtherDisplay ? proportional(before.frame(), monitor.usable, usable)
                                                 : part(shortcut, usable),
                 Rect(), Rect(), incrementsAreOptional_};
        const Limits limits = limitsOf(before);
        e.expected = expectedFrame(e.target, usable, limits);
        // Where the window manager lets a window ignore its increments, the
        // size it would have without them is as good.
        Limits withoutIncrements = limits;
        withoutIncrements.horizontal.step = withoutIncrements.vertical.step = 0;
        e.alsoRight = expectedFrame(e.target, usable, withoutIncrements);
        return e;
    }

    // Presses the shortcut with the window on `monitor`, and compares where
    // it ends with `ending`. With `maximised`, the window is maximised first:
    // un-maximising gives it back its borders and shadows, and it must end
    // exactly as it would have from where it stood.
    void snap(const AXElement& window, const Shortcut& shortcut, const Monitor& monitor, bool maximised = false) {
        const std::string what = std::string(shortcut.keys) + " (" + shortcut.name + ") on the " + monitor.name +
                                 (maximised ? ", maximised" : "");
        if (moveTo(window, monitor) != AXError::success) ADD_FAILURE() << what << ": cannot place the window";
        const std::optional<ServerWindow> before = serverWindow(window);
        if (!before) {
            ADD_FAILURE() << what << ": the window is gone";
            return;
        }
        const Ending end = ending(*before, shortcut, monitor);
        if (maximised) {
            maximise(window, monitor);
            if (HasFatalFailure()) return;
        }
        press(shortcut.keys);
        // The program follows the client until it has drawn the restored
        // window, and the window passes the end on its way there (moved
        // before it is resized): it is judged once the client has drawn it,
        // and the next case waits for that too, as a user who sees the
        // window drawn before acting on it again.
        if (maximised && minimumWhileFilling_) {
            EXPECT_TRUE(eventually([&] {
                const auto w = serverWindow(window);
                return w && w->hints &&
                       std::pair<int, int>(w->hints->min_width, w->hints->min_height) != *minimumWhileFilling_;
            })) << what << ": the client did not draw the restored window";
        }
        eventually([&] { return end.reached(serverWindow(window)); });
        EXPECT_TRUE(end.reached(serverWindow(window))) << what << ": " << end.missed(serverWindow(window));
    }

    // Maximises the window on the left monitor and types `first` and at once
    // `second`, as a user who changes their mind does: the window must end
    // where `second` puts it from its restored place, and stay there
    // whatever `first` still does. Every write of `first` comes within its
    // waits for the client's late shadows and its retries, four seconds at
    // most: the window is watched for that long.
    void snapFromMaximisedThenAtOnce(const AXElement& window, const Shortcut& first, const Shortcut& second) {
        const std::string what = std::string(first.keys) + " and at once " + second.keys + ", maximised";
        if (moveTo(window, kLeft) != AXError::success) ADD_FAILURE() << what << ": cannot place the window";
        const std::optional<ServerWindow> before = serverWindow(window);
        ASSERT_TRUE(before) << what << ": the window is gone";
        const Ending end = ending(*before, second, kLeft);
        ASSERT_NO_FATAL_FAILURE(maximise(window, kLeft));
        EXPECT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", first.keys, second.keys}), 0);
        const bool reached = eventually([&] { return end.reached(serverWindow(window)); }, 10000ms);
        ASSERT_TRUE(reached) << what << ": " << end.missed(serverWindow(window));
        const bool undone = eventually([&] { return !end.reached(serverWindow(window)); }, 4000ms);
        EXPECT_FALSE(undone) << what << ", then " << first.keys << " took the window back: "
                             << end.missed(serverWindow(window));
    }

    // Whether the window manager holds the window to its resize increments
    // when another program resizes it: openbox does; xfwm4 lets it take any
    // size. Asked with a width one and a half steps wider.
    bool windowManagerKeepsIncrements(const AXElement& window) {
        const auto w = serverWindow(window);
        if (!w || !w->hints || w->hints->width_inc < 2) return false;
        const xcb_size_hints_t& h = *w->hints;
        const int base = (h.flags & XCB_ICCCM_SIZE_HINT_BASE_SIZE) ? h.base_width : h.min_width;
        X11Connection& c = desk_->connection();
        // North-west gravity, the width only, on the user's behalf.
        const std::uint32_t what = 1u | (1u << 10) | (2u << 12);
        c.sendToWindowManager(static_cast<xcb_window_t>(window.id), c.ewmh()->_NET_MOVERESIZE_WINDOW,
                              {what, 0, 0, static_cast<std::uint32_t>(w->width + h.width_inc * 3 / 2), 0});
        c.flush();
        EXPECT_TRUE(eventually([&] { return serverWindow(window) && serverWindow(window)->width != w->width; }, 1000ms))
            << "the window manager did not resize the window";
        const auto after = serverWindow(window);
        return after && (after->width - base) % h.width_inc == 0;
    }

    // Each shortcut on the left monitor from the window's restored place,
    // then from maximised: both must end where the restored snap must.
    void snapEachFromRestoredAndMaximised(const AXElement& window, const std::vector<Shortcut>& shortcuts) {
        for (const Shortcut& shortcut : shortcuts) {
            snap(window, shortcut, kLeft);
            snap(window, shortcut, kLeft, /*maximised=*/true);
        }
    }

    // Started with the program answering it, and every processor busy: its
    // frames, and with them its shadows and its minimum, come most of a
    // second late.
    Client busyDrawnWindowThatCannotShrink() {
        std::vector<std::string> arguments = kDrawnWindowThatCannotShrink;
        arguments.insert(arguments.end(), {"--redraw-delay", "700"});
        const Client client = activeClient(arguments);
        startProgram(client.window());
        if (!HasFatalFailure()) loadEveryProcessor();
        return client;
    }

    // Keeps every processor busy until the test ends, as a build beside the
    // desktop does: clients draw their frames late, and the window manager
    // and the program answer late.
    void loadEveryProcessor() {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            ASSERT_GT(startChild({"sh", "-c", "while :; do :; done"}), 0);
        }
    }

    void snapEach(const AXElement& window, const std::vector<Shortcut>& shortcuts) {
        for (const Monitor* monitor : {&kLeft, &kRight}) {
            for (const Shortcut& shortcut : shortcuts) snap(window, shortcut, *monitor);
        }
    }

    // Maximises the window on `monitor` and waits until it shows maximised,
    // without shadows: a compositing window manager fits it to the area
    // around the shadows it had before its client has drawn it maximised.
    // A client whose minimum changes with its frame has drawn it maximised
    // once it declares `minimumWhileFilling_`: the snap that follows then
    // meets the client's answer to the restore, not to the maximise.
    void maximise(const AXElement& window, const Monitor& monitor = kLeft) {
        const auto& e = *desk_->connection().ewmh();
        requestState(window, true, e._NET_WM_STATE_MAXIMIZED_VERT, e._NET_WM_STATE_MAXIMIZED_HORZ);
        const bool shown = eventually([&] {
            const auto w = serverWindow(window);
            return hasState(window, e._NET_WM_STATE_MAXIMIZED_VERT) &&
                   hasState(window, e._NET_WM_STATE_MAXIMIZED_HORZ) && w &&
                   w->shadows == std::array<int, 4>{0, 0, 0, 0} && w->frame() == monitor.usable &&
                   (!minimumWhileFilling_ ||
                    (w->hints && std::pair<int, int>(w->hints->min_width, w->hints->min_height) == *minimumWhileFilling_));
        });
        ASSERT_TRUE(shown) << "the window manager did not maximise the window; it is at "
                           << text(visibleFrame(window));
    }

    // What a drag by the title bar saw.
    struct TitleBarDrag {
        // Where the window stood before, as the server had it.
        ServerWindow before;
        // Whether the window manager moved the window by its title bar.
        bool moved = false;
        // The program's footprint window, once one showed while dragging.
        std::optional<xcb_window_t> footprint;
        // The top-level window under the pointer as the button came up.
        xcb_window_t underPointer = XCB_WINDOW_NONE;
    };

    // Puts the window in the middle of the left monitor and drags it by its
    // title bar to the left edge zone, Super pressed on the way; waits there
    // up to three seconds for the program's footprint, then lets go with
    // `letGo` (xdotool commands).
    void dragToTheLeftEdgeZone(const AXElement& window, const std::vector<std::string>& letGo, TitleBarDrag& seen);

    // The same drag, checked to snap the window to the left half.
    void dragToTheLeftEdgeZoneAndExpectASnap(const AXElement& window, const std::vector<std::string>& letGo);

    // Starts the program beside a client window and drags that.
    void dragToTheLeftEdgeZoneAndLetGo(const std::vector<std::string>& letGo);

    // The left half of the usable area, as far as the window can take it.
    Rect leftHalfFor(const ServerWindow& window) const {
        return expectedFrame(part(kLeftHalf, kLeftUsable), kLeftUsable, limitsOf(window));
    }

    // What another hand does to a window while a snap of it from maximised
    // waits for its client.
    enum class OtherHand {
        // Nothing: the snap must end where it ends from the restored place.
        none,
        // Moves it, as a pager does (wmctrl -e), once the snap has moved it.
        moves,
        // Maximises it again, once the snap has restored it.
        maximises,
        // Snaps it to the centre third, once the snap has moved it.
        snapsAgain,
        // Snaps it to the centre third once the snap has restored it, before
        // the snap moves it: the snap still waits for the client's shadows.
        snapsAgainBeforeTheMove,
        // Snaps it to the centre third the moment the client, going on, has
        // declared its shadows: the snap may still place the window again
        // around them.
        snapsAgainOnceAnswered,
    };
    // Shortcuts that no test desktop holds for itself.
    static constexpr const Shortcut& kHeldClientStart = kTopLeftQuarter;
    static constexpr const Shortcut& kHeldClientNewerSnap = kCentreThird;

    // Maximises the window on `monitor`, holds its client still and
    // types `shortcut`: the snap restores the window and moves it, then waits
    // for the client to declare its shadows. Meanwhile `hand` acts; then the
    // client goes on and answers, and the window must stay as `hand` left it
    // (for a newer snap, or none, end where that snap puts it from the
    // restored place): the snap's waits and retries, four seconds at most,
    // must not put it back. Every step waits for the window manager to show
    // the one before, not for a time.
    void snapFromMaximisedWhileItsClientIsHeld(const Client& client, const Shortcut& shortcut, OtherHand hand,
                                               const Monitor& monitor = kLeft);
    struct HeldSnap {
        const Shortcut& shortcut;
        OtherHand hand;
        const Monitor& monitor = kLeft;
    };
    // Each of `snaps` in turn, on one window whose client holds its minimum
    // with its shadows, as GTK's does.
    void snapsWhileTheClientIsHeld(std::initializer_list<HeldSnap> snaps) {
        const Client client = activeClient(kDrawnWindowThatCannotShrink);
        startProgram(client.window(), kHeldClientStart);
        for (const HeldSnap& snap : snaps) {
            if (HasFatalFailure()) return;
            snapFromMaximisedWhileItsClientIsHeld(client, snap.shortcut, snap.hand, snap.monitor);
        }
    }

    bool incrementsAreOptional_ = false;
    // The minimum the window's client declares while the window fills its
    // monitor, where it differs from its restored one.
    std::optional<std::pair<int, int>> minimumWhileFilling_;
};

// --- the cases ----------------------------------------------------------------------

TEST_F(SnapEndToEnd, EveryShortcutOnBothMonitorsPlacesAnOrdinaryWindow) {
    const Client client = activeClient({"--title", "Editor", "--geometry", "500x400+300+200"});
    startProgram(client.window());
    snapEach(client.window(), kEveryShortcut);
}

TEST_F(SnapEndToEnd, TerminalTakesTheLargestSizeItsCellsAllowWithinTheTarget) {
    const Client terminal = activeTerminal();
    const auto w = serverWindow(terminal.window());
    ASSERT_TRUE(w && w->hints && (w->hints->flags & XCB_ICCCM_SIZE_HINT_P_RESIZE_INC) && w->hints->width_inc > 1)
        << "xterm declares no resize increments";
    incrementsAreOptional_ = !windowManagerKeepsIncrements(terminal.window());
    startProgram(terminal.window());
    snapEach(terminal.window(), kRepresentative);
}

TEST_F(SnapEndToEnd, WindowLargerThanHalfAMonitorEndsInsideAnchoredToTheNamedEdges) {
    // Wider than half a monitor, taller than a quarter's height.
    const Client client = activeClient({"--title", "Large", "--geometry", "1300x800+100+100", "--min-size", "1202x725"});
    startProgram(client.window());
    snapEach(client.window(), kRepresentative);
}

TEST_F(SnapEndToEnd, ClientSideDecoratedWindowIsPlacedByItsVisibleFrame) {
    // GTK-style: no decorations from the window manager, shadows inside the
    // window (20 pixels left and right, 10 above, 30 below).
    const Client client = activeClient({"--title", "Drawn", "--geometry", "540x440+300+200",
                                        "--client-side-decorations", "20,20,10,30"});
    startProgram(client.window());
    snapEach(client.window(), kRepresentative);
}

TEST_F(SnapEndToEnd, MaximisedWindowIsSnapped) {
    const Client client = activeClient({"--title", "Editor", "--geometry", "500x400+300+200"});
    startProgram(client.window());
    maximise(client.window());

    const Rect expected = part(kRightHalf, kLeftUsable);
    press(kRightHalf.keys);
    EXPECT_TRUE(eventually([&] { return visibleFrame(client.window()) == expected; }))
        << "the window must end at " << text(expected) << ", it is at " << text(visibleFrame(client.window()));
    const auto& e = *desk_->connection().ewmh();
    EXPECT_FALSE(hasState(client.window(), e._NET_WM_STATE_MAXIMIZED_VERT));
    EXPECT_FALSE(hasState(client.window(), e._NET_WM_STATE_MAXIMIZED_HORZ));
}

TEST_F(SnapEndToEnd, MaximisedClientSideDecoratedWindowIsSnappedWithItsShadowsOutside) {
    const Client client = activeClient({"--title", "Drawn", "--geometry", "540x440+300+200",
                                        "--client-side-decorations", "20,20,10,30"});
    startProgram(client.window());
    // Maximised, it fills the area without shadows; snapped, it has them
    // again, and they must hang outside the target, not eat into it.
    maximise(client.window());

    const Rect expected = part(kRightHalf, kLeftUsable);
    press(kRightHalf.keys);
    // The shadows come back a frame after the window is restored: until
    // then, the visible frame may match the target by chance.
    ASSERT_TRUE(eventually([&] {
        const auto w = serverWindow(client.window());
        return w && w->shadows == std::array<int, 4>{20, 20, 10, 30};
    })) << "the snapped window did not get its shadows back";
    EXPECT_TRUE(eventually([&] { return visibleFrame(client.window()) == expected; }, 2000ms))
        << "the window must end at " << text(expected) << ", it is at " << text(visibleFrame(client.window()));
    const auto w = serverWindow(client.window());
    ASSERT_TRUE(w);
    EXPECT_EQ(Rect(w->x, w->y, w->width, w->height),
              Rect(expected.x() - 20, expected.y() - 10, expected.width() + 40, expected.height() + 40));
}

// From maximised, on the corner that shows both axes: flush right and flush
// bottom, exactly, with the window's own decorations around it.
TEST_F(SnapEndToEnd, MaximisedWindowThatCannotShrinkEndsWhereItWouldFromItsRestoredPlace) {
    const Client client = activeClient({"--title", "Large", "--geometry", "1300x800+100+100", "--min-size", "1202x725"});
    startProgram(client.window());
    snap(client.window(), kBottomRightQuarter, kLeft, /*maximised=*/true);
}

TEST_F(SnapEndToEnd, MaximisedTerminalEndsWhereItWouldFromItsRestoredPlace) {
    const Client terminal = activeTerminal();
    incrementsAreOptional_ = !windowManagerKeepsIncrements(terminal.window());
    startProgram(terminal.window());
    snap(terminal.window(), kBottomRightQuarter, kLeft, /*maximised=*/true);
}

TEST_F(SnapEndToEnd, MaximisedClientSideDecoratedWindowEndsWhereItWouldFromItsRestoredPlace) {
    // Drawing its frames late, as on a busy machine: the shadows come back
    // well after the window manager has restored the window.
    const Client client = activeClient({"--title", "Drawn", "--geometry", "540x440+300+200",
                                        "--client-side-decorations", "20,20,10,30", "--redraw-delay", "150"});
    startProgram(client.window());
    snap(client.window(), kBottomRightQuarter, kLeft, /*maximised=*/true);
}


TEST_F(SnapEndToEnd, MaximisedClientSideDecoratedWindowThatCannotShrinkEndsWhereItWouldFromItsRestoredPlace) {
    const Client client = activeClient(kDrawnWindowThatCannotShrink);
    startProgram(client.window());
    snapEachFromRestoredAndMaximised(client.window(), {kBottomRightQuarter, kLeftHalf});
}

// On a loaded machine a client's next frame, and with it its shadows and
// the minimum that holds them, comes later than the program waits for it
// after the restore: the window manager holds the window to the new minimum
// by itself, after the move.
TEST_F(SnapEndToEnd, MaximisedClientSideDecoratedWindowThatCannotShrinkEndsWhereItWouldOnABusyMachine) {
    const Client client = busyDrawnWindowThatCannotShrink();
    if (HasFatalFailure()) return;
    snapEachFromRestoredAndMaximised(client.window(), {kBottomRightQuarter, kLeftHalf});
}

// The window manager holds the window to its grown minimum where the snap
// left it, unless the program places it again: past its monitor where the
// snap keeps it flush right or bottom, off centre where it centres it.
// Every snap to a part of the monitor (a maximised window sent to another
// display stays maximised there).
TEST_F(SnapEndToEnd, MaximisedWindowWhoseMinimumGrowsOnceRestoredEndsWhereEverySnapPutsItFromItsRestoredPlace) {
    minimumWhileFilling_ = {kFramedMinimumWhileFillingWidth, kFramedMinimumWhileFillingHeight};
    const Client client = activeClient(kFramedWindowThatCannotShrink);
    startProgram(client.window());
    std::vector<Shortcut> parts;
    std::copy_if(kEveryShortcut.begin(), kEveryShortcut.end(), std::back_inserter(parts),
                 [](const Shortcut& s) { return !s.toOtherDisplay; });
    snapEachFromRestoredAndMaximised(client.window(), parts);
}

// The snap typed right after finds the window restored, its minimum not yet
// grown: it must follow the client's answer in the first one's stead.
TEST_F(SnapEndToEnd, MaximisedWindowWhoseMinimumGrowsOnceRestoredEndsWhereTheSnapTypedRightAfterPutsIt) {
    minimumWhileFilling_ = {kFramedMinimumWhileFillingWidth, kFramedMinimumWhileFillingHeight};
    const Client client = activeClient(kFramedWindowThatCannotShrink);
    startProgram(client.window());
    snapFromMaximisedThenAtOnce(client.window(), kLeftHalf, kBottomRightQuarter);
    snapFromMaximisedThenAtOnce(client.window(), kBottomRightQuarter, kCentreThird);
}

// The user maximises the window again while the snap still waits for its
// client to draw it restored (its frames come two seconds late, and the one
// for the restore never comes: the window fills its monitor again first).
// The window is theirs: the snap must not restore it once more.
TEST_F(SnapEndToEnd, WindowMaximisedAgainWhileASnapWaitsForItsClientStaysMaximised) {
    minimumWhileFilling_ = {kFramedMinimumWhileFillingWidth, kFramedMinimumWhileFillingHeight};
    std::vector<std::string> arguments = kFramedWindowThatCannotShrink;
    arguments.insert(arguments.end(), {"--redraw-delay", "2000"});
    const Client client = activeClient(arguments);
    const AXElement window = client.window();
    startProgram(window);
    ASSERT_EQ(moveTo(window, kLeft), AXError::success);
    const Rect restored = visibleFrame(window);
    ASSERT_NO_FATAL_FAILURE(maximise(window, kLeft));

    const auto& e = *desk_->connection().ewmh();
    const auto maximised = [&] {
        return hasState(window, e._NET_WM_STATE_MAXIMIZED_VERT) && hasState(window, e._NET_WM_STATE_MAXIMIZED_HORZ) &&
               visibleFrame(window) == kLeftUsable;
    };
    // Restored, the window stands on its restored place a moment before
    // the snap moves it.
    press(kBottomRightQuarter.keys);
    ASSERT_TRUE(eventually([&] {
        const Rect frame = visibleFrame(window);
        return !hasState(window, e._NET_WM_STATE_MAXIMIZED_VERT) && frame != kLeftUsable &&
               frame.origin != restored.origin;
    })) << "the snap did not move the window";
    requestState(window, true, e._NET_WM_STATE_MAXIMIZED_VERT, e._NET_WM_STATE_MAXIMIZED_HORZ);
    ASSERT_TRUE(eventually(maximised)) << "the window manager did not maximise the window again; it is at "
                                       << text(visibleFrame(window));
    // The snap waits three seconds at most for the client, then checks
    // where the window is, and would retry within a second.
    const bool undone = eventually([&] { return !maximised(); }, 5000ms);
    EXPECT_FALSE(undone) << "the snap took the window back to " << text(visibleFrame(window));
}

// A user who snaps a maximised window and at once snaps it elsewhere: the
// first snap still waits for the client's shadows when the second comes, and
// must leave the window to it.
TEST_F(SnapEndToEnd, MaximisedClientSideDecoratedWindowThatCannotShrinkEndsWhereTheSnapTypedRightAfterPutsIt) {
    const Client client = activeClient(kDrawnWindowThatCannotShrink);
    startProgram(client.window());
    snapFromMaximisedThenAtOnce(client.window(), kBottomRightQuarter, kLeftHalf);
    snapFromMaximisedThenAtOnce(client.window(), kLeftHalf, kBottomRightQuarter);
}

TEST_F(SnapEndToEnd, MaximisedClientSideDecoratedWindowThatCannotShrinkEndsWhereTheSnapTypedRightAfterPutsItOnABusyMachine) {
    const Client client = busyDrawnWindowThatCannotShrink();
    if (HasFatalFailure()) return;
    snapFromMaximisedThenAtOnce(client.window(), kBottomRightQuarter, kLeftHalf);
    snapFromMaximisedThenAtOnce(client.window(), kLeftHalf, kBottomRightQuarter);
}

// Its shadows come back later than the program waits for them after the
// restore, as a client's next frame does on a loaded machine: they must
// still end outside the target.
TEST_F(SnapEndToEnd, MaximisedClientSideDecoratedWindowWhoseShadowsComeLateEndsWhereItWouldFromItsRestoredPlace) {
    const Client client = activeClient({"--title", "Drawn", "--geometry", "540x440+300+200",
                                        "--client-side-decorations", "20,20,10,30", "--redraw-delay", "900"});
    startProgram(client.window());
    snapEachFromRestoredAndMaximised(client.window(), {kLeftHalf, kBottomRightQuarter});
}

void SnapEndToEnd::snapFromMaximisedWhileItsClientIsHeld(const Client& client, const Shortcut& shortcut,
                                                          OtherHand hand, const Monitor& monitor) {
    const AXElement window = client.window();
    const char* const handName = hand == OtherHand::none        ? "let be"
                                 : hand == OtherHand::moves     ? "moved by another hand"
                                 : hand == OtherHand::maximises ? "maximised again"
                                 : hand == OtherHand::snapsAgainBeforeTheMove
                                     ? "snapped to the centre third before the snap moved it"
                                 : hand == OtherHand::snapsAgainOnceAnswered
                                     ? "snapped to the centre third once the client declared its shadows"
                                     : "snapped to the centre third";
    const bool snapsAgain = hand == OtherHand::snapsAgain || hand == OtherHand::snapsAgainBeforeTheMove ||
                            hand == OtherHand::snapsAgainOnceAnswered;
    const std::string what = std::string(shortcut.keys) + " of the window maximised on the " + monitor.name +
                             ", its client held still, then " + handName;
    ASSERT_EQ(moveTo(window, monitor), AXError::success) << what << ": cannot place the window";
    const std::optional<ServerWindow> before = serverWindow(window);
    ASSERT_TRUE(before) << what << ": the window is gone";
    const Ending expectedEnd = ending(*before, hand == OtherHand::none ? shortcut : kHeldClientNewerSnap, monitor);
    ASSERT_NO_FATAL_FAILURE(maximise(window, monitor));

    const auto& e = *desk_->connection().ewmh();
    const auto maximised = [&] {
        return hasState(window, e._NET_WM_STATE_MAXIMIZED_VERT) && hasState(window, e._NET_WM_STATE_MAXIMIZED_HORZ) &&
               visibleFrame(window) == monitor.usable;
    };
    const auto restoredBySnap = [&] {
        return !hasState(window, e._NET_WM_STATE_MAXIMIZED_VERT) && visibleFrame(window) != monitor.usable;
    };
    // Where the other hand moved the window, its frame as the window manager
    // showed it then.
    Rect moved;
    {
        HeldStill held(client.pid);
        ASSERT_TRUE(held.held()) << what << ": the client cannot be held still";
        press(shortcut.keys);
        if (hand == OtherHand::maximises) {
            ASSERT_TRUE(eventually(restoredBySnap)) << what << ": the snap did not restore the window";
            requestState(window, true, e._NET_WM_STATE_MAXIMIZED_VERT, e._NET_WM_STATE_MAXIMIZED_HORZ);
            ASSERT_TRUE(eventually(maximised)) << what << ": the window manager did not maximise the window again; "
                                               << "it is at " << text(visibleFrame(window));
        } else if (hand == OtherHand::snapsAgainBeforeTheMove) {
            // Restored where it stood before, its client or its visible
            // frame, without its shadows: the snap waits for them before it
            // moves the window.
            ASSERT_TRUE(eventually([&] {
                const std::optional<ServerWindow> now = serverWindow(window);
                return restoredBySnap() && now &&
                       ((now->x == before->x && now->y == before->y) || now->frame().origin == before->frame().origin);
            })) << what << ": the snap did not restore the window; it is at " << text(visibleFrame(window));
            press(kHeldClientNewerSnap.keys);
        } else {
            // Restored, the client stands where it stood before: the snap
            // has moved it once it stands elsewhere.
            ASSERT_TRUE(eventually([&] {
                const std::optional<ServerWindow> now = serverWindow(window);
                return restoredBySnap() && now && (now->x != before->x || now->y != before->y);
            })) << what << ": the snap did not move the window; it is at " << text(visibleFrame(window));
            if (hand == OtherHand::moves) {
                const std::optional<ServerWindow> snapped = serverWindow(window);
                ASSERT_TRUE(snapped);
                const Rect at = snapped->frame();
                moved = Rect(200, 150, at.width(), at.height());
                // The corner of the window manager's frame, as a pager names it.
                X11Connection& c = desk_->connection();
                const std::uint32_t position = 1u | (1u << 8) | (1u << 9) | (2u << 12);
                c.sendToWindowManager(static_cast<xcb_window_t>(window.id), c.ewmh()->_NET_MOVERESIZE_WINDOW,
                                      {position, static_cast<std::uint32_t>(moved.x() - snapped->shadows[0]),
                                       static_cast<std::uint32_t>(moved.y() - snapped->shadows[2]), 0, 0});
                c.flush();
                ASSERT_TRUE(eventually([&] { return visibleFrame(window).origin == moved.origin; }))
                    << what << ": the window manager did not move the window; it is at " << text(visibleFrame(window));
            } else if (hand == OtherHand::snapsAgain) {
                press(kHeldClientNewerSnap.keys);
            } else if (hand == OtherHand::snapsAgainOnceAnswered) {
                held.release();
                ASSERT_TRUE(eventually([&] {
                    const std::optional<ServerWindow> now = serverWindow(window);
                    return now && now->shadows == before->shadows;
                })) << what << ": the client did not declare its shadows";
                press(kHeldClientNewerSnap.keys);
            }
        }
    }

    if (hand == OtherHand::maximises) {
        const bool undone = eventually([&] { return !maximised(); }, 5000ms);
        EXPECT_FALSE(undone) << what << ": the snap took the window back to " << text(visibleFrame(window));
        return;
    }
    if (hand == OtherHand::none || snapsAgain) {
        ASSERT_TRUE(eventually([&] { return expectedEnd.reached(serverWindow(window)); }, 10000ms))
            << what << ": " << expectedEnd.missed(serverWindow(window));
        const bool undone = eventually([&] { return !expectedEnd.reached(serverWindow(window)); }, 5000ms);
        EXPECT_FALSE(undone) << what << ", then the window left that end: " << expectedEnd.missed(serverWindow(window));
        return;
    }
    // Its client, answering, declares its shadows: the window manager either
    // keeps the window and the shadows eat into it, or grows it around them.
    // Either way it stays where the other hand put it, give or take them.
    const auto standsWhereMoved = [&] {
        const Rect now = visibleFrame(window);
        return std::abs(now.x() - moved.x()) <= 20 && std::abs(now.y() - moved.y()) <= 10;
    };
    const bool undone = eventually([&] { return !standsWhereMoved(); }, 5000ms);
    EXPECT_FALSE(undone) << what << ": it was put at " << text(moved) << ", the snap took it to "
                         << text(visibleFrame(window));
}

// Its shadows come only after the window has moved, and the window manager
// answers them by itself (fits the window around them, or lets them eat into
// it, and holds it to the minimum that grew with them): that is no other
// hand, and the window still ends where the snap puts it from its restored
// place, on the monitor with a panel and on the one without.
TEST_F(SnapEndToEnd, MaximisedWindowWhoseClientIsHeldThroughTheSnapEndsWhereItWouldFromItsRestoredPlace) {
    // A full-height part on the monitor with the panel, a quarter on the one
    // without.
    snapsWhileTheClientIsHeld(
        {{kCentreThird, OtherHand::none, kLeft}, {kBottomRightQuarter, OtherHand::none, kRight}});
}

// The client of a maximised window stops answering just before the snap (a
// busy application) and answers a second or two later, declaring its shadows
// only then. Whatever the user or a pager did meanwhile stands.
TEST_F(SnapEndToEnd, MaximisedWindowMovedByAnotherHandWhileTheSnapWaitsForItsHeldClientStaysWhereItWasMoved) {
    snapsWhileTheClientIsHeld({{kBottomRightQuarter, OtherHand::moves}});
}

TEST_F(SnapEndToEnd, MaximisedWindowMaximisedAgainWhileTheSnapWaitsForItsHeldClientStaysMaximised) {
    snapsWhileTheClientIsHeld({{kBottomRightQuarter, OtherHand::maximises}});
}

// The newer snap typed at each point of the first one's wait: while it
// waits for the restored window's shadows before its move, after its move,
// and as the client answers, when the first may place the window again.
TEST_F(SnapEndToEnd, MaximisedWindowSnappedAgainWhileTheSnapWaitsForItsHeldClientEndsWhereTheNewerSnapPutsIt) {
    snapsWhileTheClientIsHeld({{kBottomRightQuarter, OtherHand::snapsAgainBeforeTheMove},
                               {kBottomRightQuarter, OtherHand::snapsAgain},
                               {kBottomRightQuarter, OtherHand::snapsAgainOnceAnswered}});
}

TEST_F(SnapEndToEnd, UserMoveAfterASnapStaysWhereTheUserPutIt) {
    // The program shows that it answers on another window, so that the
    // terminal sees one snap only.
    const Client first = activeClient({"--title", "Editor", "--geometry", "500x400+300+200"});
    startProgram(first.window());
    const Client terminal = activeTerminal();
    ASSERT_EQ(moveTo(terminal.window(), kLeft), AXError::success);

    const auto snapped = std::chrono::steady_clock::now();
    press(kRightHalf.keys);
    ASSERT_TRUE(eventually([&] { return visibleFrame(terminal.window()).x() > 900; }, 2000ms))
        << "the terminal was not snapped; it is at " << text(visibleFrame(terminal.window()));

    // Half a second after the snap, the user moves the window (as a pager or
    // a drag does, through the window manager) 300 pixels to the left.
    std::this_thread::sleep_until(snapped + 500ms);
    const Rect before = visibleFrame(terminal.window());
    const Rect moved(before.x() - 300, before.y(), before.width(), before.height());
    ASSERT_EQ(desk_->accessibility().setAttributeValue(terminal.window(), ax::position, moved.origin),
              AXError::success);
    ASSERT_TRUE(eventually([&] { return visibleFrame(terminal.window()) == moved; }, 1000ms))
        << "the window manager did not move the window; it is at " << text(visibleFrame(terminal.window()));

    // A late write from the program can only show after it happens: watch
    // the window for a second, longer than any write of a snap may take.
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < until) {
        desk_->processPendingEvents();
        const Rect now = visibleFrame(terminal.window());
        ASSERT_EQ(now, moved) << "the program moved the window again after the user did";
        std::this_thread::sleep_for(10ms);
    }
}

// --- drag-to-snap -------------------------------------------------------------------

// The title of the program's footprint window, which shows where a dragged
// window would snap.
constexpr const char* kFootprintTitle = "Quorvale footprint";

// The top-level window titled `title` that is mapped now, if any.
std::optional<xcb_window_t> mappedWindowTitled(X11Connection& connection, const std::string& title) {
    xcb_connection_t* c = connection.xcb();
    X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, connection.root()), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        X11Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64), nullptr));
        if (!name) continue;
        const std::string text(static_cast<const char*>(xcb_get_property_value(name.get())),
                               static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
        if (text != title) continue;
        X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) return children[i];
    }
    return std::nullopt;
}

// The top-level window the pointer is over, as the server sees it: input
// goes there, so a window the pointer is over but that is not this one lets
// clicks through.
xcb_window_t windowUnderPointer(X11Connection& connection) {
    xcb_connection_t* c = connection.xcb();
    X11Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection.root()), nullptr));
    return pointer ? pointer->child : xcb_window_t{XCB_WINDOW_NONE};
}

void SnapEndToEnd::dragToTheLeftEdgeZone(const AXElement& window, const std::vector<std::string>& letGo,
                                         TitleBarDrag& seen) {
    ASSERT_EQ(moveTo(window, kLeft), AXError::success);
    const std::optional<ServerWindow> before = serverWindow(window);
    ASSERT_TRUE(before);
    seen.before = *before;
    ASSERT_GT(before->decorations[2], 2) << "the window manager gave the window no title bar";
    const int grabX = before->x + before->width / 2;
    const int grabY = before->y - before->decorations[2] / 2;

    // Mouse down on the title bar without a modifier (stock openbox starts no
    // title-bar drag while Super is held), then the drag to the left edge
    // zone in steps a person makes, with Super (the snap modifier, Command)
    // pressed once the window moves. Every step is an absolute move, as
    // remote desktops and automation tools send them, and the server sends
    // no raw motion for those.
    ASSERT_EQ(runToEnd({"xdotool", "mousemove", "--sync", std::to_string(grabX), std::to_string(grabY), "sleep",
                        "0.3", "mousedown", "1", "sleep", "0.3"}),
              0);
    const int toX = 150, toY = 540;
    const auto step = [&](int i) {
        const int x = grabX + (toX - grabX) * i / 12;
        const int y = grabY + (toY - grabY) * i / 12;
        return runToEnd({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.05"});
    };
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(step(i), 0);
    seen.moved = eventually([&] { return visibleFrame(window).origin != before->frame().origin; }, 2000ms);
    ASSERT_EQ(runToEnd({"xdotool", "keydown", "super", "sleep", "0.1"}), 0);
    for (int i = 4; i <= 12; ++i) ASSERT_EQ(step(i), 0);
    // A hand never rests quite still: while the footprint is awaited, the
    // pointer keeps moving a pixel or two within the zone, so that a program
    // that fell behind on a busy machine still sees the window move once it
    // has found it.
    int wiggle = 0;
    eventually([&] {
        desk_->processPendingEvents();
        seen.footprint = mappedWindowTitled(desk_->connection(), kFootprintTitle);
        if (!seen.footprint) {
            wiggle = wiggle == 0 ? 2 : 0;
            runToEnd({"xdotool", "mousemove", std::to_string(toX + wiggle), std::to_string(toY)});
        }
        return seen.footprint.has_value();
    }, 3000ms);
    // Let go first, whatever happened, so that no button stays down on the desktop.
    seen.underPointer = windowUnderPointer(desk_->connection());
    std::vector<std::string> release{"xdotool"};
    release.insert(release.end(), letGo.begin(), letGo.end());
    ASSERT_EQ(runToEnd(release), 0);
}

void SnapEndToEnd::dragToTheLeftEdgeZoneAndExpectASnap(const AXElement& window, const std::vector<std::string>& letGo) {
    TitleBarDrag drag;
    ASSERT_NO_FATAL_FAILURE(dragToTheLeftEdgeZone(window, letGo, drag));
    ASSERT_TRUE(drag.moved) << "the window manager did not move the window by its title bar";
    ASSERT_TRUE(drag.footprint) << "no footprint window came while dragging";
    EXPECT_NE(drag.underPointer, *drag.footprint) << "the footprint would take the click";
    EXPECT_NE(drag.underPointer, xcb_window_t{XCB_WINDOW_NONE});

    const Rect expected = leftHalfFor(drag.before);
    EXPECT_TRUE(eventually([&] { return meets(visibleFrame(window), expected); }, 3000ms))
        << "the window must end at " << text(expected) << ", it is at " << text(visibleFrame(window));
    EXPECT_TRUE(eventually([&] { return !mappedWindowTitled(desk_->connection(), kFootprintTitle); }, 2000ms))
        << "the footprint stayed after the snap";
}

void SnapEndToEnd::dragToTheLeftEdgeZoneAndLetGo(const std::vector<std::string>& letGo) {
    const Client client = activeClient({"--title", "Dragged", "--geometry", "500x400+600+300"});
    startProgram(client.window());
    if (HasFatalFailure()) return;
    dragToTheLeftEdgeZoneAndExpectASnap(client.window(), letGo);
}

TEST_F(SnapEndToEnd, WindowDraggedByItsTitleBarWithTheSnapModifierPressedOnTheWaySnapsToTheLeftEdgeZone) {
    dragToTheLeftEdgeZoneAndLetGo({"mouseup", "1", "sleep", "0.1", "keyup", "super"});
}

// People let go of both at once: the window manager still holds the pointer
// when Super comes up, and the release, not Super's, decides.
TEST_F(SnapEndToEnd, WindowDraggedWithTheSnapModifierSnapsWhenButtonAndModifierAreLetGoOfTogether) {
    dragToTheLeftEdgeZoneAndLetGo({"mouseup", "1", "keyup", "super"});
}

// A window manager that flips to the next workspace when a dragged window
// reaches the desktop's outer edge (fluxbox, out of the box) puts the pointer
// and the window at the opposite edge in one step: the user was heading for
// the edge they reached, and the window snaps there.
TEST_F(SnapEndToEnd, WindowDraggedToTheDesktopsEdgeSnapsThereThoughThePointerIsWarpedToTheFarEdge) {
    std::vector<std::string> letGo;
    // On to the outer edge in steps a hand makes, a moment there, the warp.
    for (const char* x : {"110", "70", "35", "0"}) letGo.insert(letGo.end(), {"mousemove", x, "540", "sleep", "0.1"});
    letGo.insert(letGo.end(), {"sleep", "0.2", "mousemove", "3839", "540", "sleep", "0.2"});
    // A hand never rests quite still: the program sees the pointer where the warp put it.
    for (int i = 0; i < 3; ++i) {
        letGo.insert(letGo.end(), {"mousemove", "3837", "541", "sleep", "0.1", "mousemove", "3839", "540", "sleep", "0.1"});
    }
    letGo.insert(letGo.end(), {"mouseup", "1", "sleep", "0.1", "keyup", "super"});
    dragToTheLeftEdgeZoneAndLetGo(letGo);
}

// Escape during the drag: openbox and xfwm4 give their move up and put the
// window back, the button still down. The footprint goes with it, moving
// the pointer on within the zone brings none back, and the release snaps
// nothing.
TEST_F(SnapEndToEnd, EscapeDuringADragTakesTheFootprintAwayAndTheReleaseSnapsNothing) {
    const Client client = activeClient({"--title", "Dragged", "--geometry", "500x400+600+300"});
    const AXElement window = client.window();
    startProgram(window);
    ASSERT_FALSE(HasFatalFailure());
    TitleBarDrag drag;
    ASSERT_NO_FATAL_FAILURE(dragToTheLeftEdgeZone(window, {"key", "Escape"}, drag));

    // The button is still down: nothing here may end the test before it is let go of.
    X11Connection& connection = desk_->connection();
    const bool footprintGone = eventually([&] { return !mappedWindowTitled(connection, kFootprintTitle); }, 2000ms);
    const bool putBack = eventually([&] { return visibleFrame(window) == drag.before.frame(); }, 2000ms);
    const Rect afterEscape = visibleFrame(window);
    bool footprintCame = false;
    for (const char* x : {"140", "130", "150", "145"}) {
        EXPECT_EQ(runToEnd({"xdotool", "mousemove", x, "545", "sleep", "0.15"}), 0);
        footprintCame = footprintCame || mappedWindowTitled(connection, kFootprintTitle).has_value();
    }
    ASSERT_EQ(runToEnd({"xdotool", "mouseup", "1", "sleep", "0.1", "keyup", "super"}), 0);

    ASSERT_TRUE(drag.moved) << "the window manager did not move the window by its title bar";
    ASSERT_TRUE(drag.footprint) << "no footprint window came while dragging";
    EXPECT_TRUE(putBack) << "the window manager did not put the window back on Escape: it began at "
                         << text(drag.before.frame()) << " and is at " << text(afterEscape);
    EXPECT_TRUE(footprintGone) << "the footprint stayed after Escape";
    EXPECT_FALSE(footprintCame) << "a footprint came back as the pointer moved on after Escape";
    // A late snap can only show after it happens: watch the window for a
    // second, longer than any snap takes once the button is up.
    const Rect snapped = leftHalfFor(drag.before);
    bool footprintAfterRelease = false;
    const bool snappedLate = eventually(
        [&] {
            footprintAfterRelease =
                footprintAfterRelease || mappedWindowTitled(connection, kFootprintTitle).has_value();
            return meets(visibleFrame(window), snapped);
        },
        1000ms);
    EXPECT_FALSE(footprintAfterRelease) << "a footprint window came after the release";
    EXPECT_FALSE(snappedLate) << "the window was snapped after Escape; it is at " << text(visibleFrame(window));
}

// Drag to snap switched off with a click in Settings: the same drag that
// snapped the window before now only moves it, with no footprint on the
// way and no snap when it is let go, and the switch is stored.
TEST_F(SnapEndToEnd, DragToSnapSwitchedOffInSettingsLeavesTheDraggedWindowWhereItIsDropped) {
    const std::vector<std::string> letGo{"mouseup", "1", "sleep", "0.1", "keyup", "super"};
    const Client client = activeClient({"--title", "Dragged", "--geometry", "500x400+600+300"});
    const AXElement window = client.window();
    startProgram(window);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(dragToTheLeftEdgeZoneAndExpectASnap(window, letGo));

    ASSERT_TRUE(openSettingsByAddress());
    const std::optional<std::uint32_t> settings = settingsWindowInFront();
    ASSERT_TRUE(settings);
    const std::string way = tabToGeneralPageControl("Drag to snap");
    ASSERT_NO_FATAL_FAILURE(clickSwitchBroughtUpByTab(*settings));
    ASSERT_TRUE(eventuallyStored(settings_keys::dragToSnapEnabled, false))
        << "a click on the \"Drag to snap\" switch, reached by " << way
        << ", did not store drag to snap switched off; the settings window is titled \""
        << programWindowTitle(*settings) << "\"";
    press("Escape");
    ASSERT_TRUE(eventually([&] { return programWindowTitle(*settings).empty(); }))
        << "Escape did not close the settings window";

    TitleBarDrag drag;
    ASSERT_NO_FATAL_FAILURE(dragToTheLeftEdgeZone(window, letGo, drag));
    ASSERT_TRUE(drag.moved) << "the window manager did not move the window by its title bar";
    EXPECT_FALSE(drag.footprint) << "a footprint window came while dragging with drag to snap off";
    // A late snap can only show after it happens: watch the window for a
    // second, longer than any snap takes once the button is up.
    const Rect snapped = leftHalfFor(drag.before);
    bool footprintCame = false;
    const bool snappedLate = eventually(
        [&] {
            footprintCame = footprintCame || mappedWindowTitled(desk_->connection(), kFootprintTitle).has_value();
            return footprintCame || meets(visibleFrame(window), snapped);
        },
        1000ms);
    EXPECT_FALSE(footprintCame) << "a footprint window came after the drag with drag to snap off";
    EXPECT_FALSE(snappedLate && !footprintCame) << "the window was snapped with drag to snap off";
}

}  // namespace
}  // namespace quorvale::testing
