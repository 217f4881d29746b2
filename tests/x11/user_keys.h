// A person's keyboard and eyes on the X server, for the end-to-end tests that time a hot key: keys typed through
// XTest in one write, the clipboard held as a program the person copied from holds it, and the moment a window's
// frame reaches a place.
#pragma once

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/geometry.h"
#include "support/machine_time.h"
#include "x11/clipboard_owner.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {

inline constexpr xcb_keysym_t kControlSym = 0xffe3;
inline constexpr xcb_keysym_t kAltSym = 0xffe9;
inline constexpr xcb_keysym_t kLeftSym = 0xff51;
inline constexpr xcb_keysym_t kRightSym = 0xff53;
inline constexpr xcb_keysym_t kVSym = 0x76;

// The test's own connection, standing for the person at the keyboard: what
// it types reaches the server as a real key does, and what it watches is
// read from the server, past the backend's cache. Main thread of the test.
class UserKeys {
public:
    using Milliseconds = std::chrono::duration<double, std::milli>;

    explicit UserKeys(X11Connection& x) : x_(x), c_(xcb_connect(nullptr, nullptr)) {
        frameExtents_ = x11Atom(x_, "_NET_FRAME_EXTENTS");
    }

    bool connected() const { return xcb_connection_has_error(c_.get()) == 0; }

    // The keys pressed in order and let go of in reverse, in one write of
    // XTest requests, as a person's quick chord reaches the server; the
    // moment just before the write. Every key must have a key code
    // (keycodeOf).
    std::chrono::steady_clock::time_point type(std::initializer_list<xcb_keysym_t> chord) {
        return type(std::vector<xcb_keysym_t>(chord));
    }
    std::chrono::steady_clock::time_point type(const std::vector<xcb_keysym_t>& chord) {
        std::vector<xcb_keycode_t> keys;
        for (const xcb_keysym_t sym : chord) keys.push_back(keycodeOf(x_, sym));
        for (const xcb_keycode_t k : keys) {
            xcb_test_fake_input(c_.get(), XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
            xcb_test_fake_input(c_.get(), XCB_KEY_RELEASE, *k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        const auto sent = std::chrono::steady_clock::now();
        xcb_flush(c_.get());
        return sent;
    }

    // Has the connection told of every change of `window`'s size and of
    // every move of a window manager frame, which is a child of the root.
    void watchConfigures(xcb_window_t window) {
        const std::uint32_t frames = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_.get(), x_.root(), XCB_CW_EVENT_MASK, &frames);
        const std::uint32_t own = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_.get(), window, XCB_CW_EVENT_MASK, &own);
        xcb_flush(c_.get());
    }

    // The window manager frame of `window` as the server has it now: the
    // client's area on the root grown by its _NET_FRAME_EXTENTS (left,
    // right, top, bottom).
    std::optional<Rect> serverFrame(xcb_window_t window) {
        const std::optional<Rect> area = rootAreaOf(x_, window);
        if (!area) return std::nullopt;
        const std::vector<std::uint32_t> e = cardinalsOf(x_, window, frameExtents_);
        if (e.size() != 4) return area;
        return Rect(area->x() - e[0], area->y() - e[2], area->width() + e[0] + e[1], area->height() + e[2] + e[3]);
    }

    // How long after `since` the frame of `window` first read `target`:
    // read at once, then each time the server tells of a configure, and
    // every 10 ms besides, so that a change this connection does not hear
    // of is still seen; nothing when it did not within `patience`.
    std::optional<Milliseconds> timeToReach(xcb_window_t window, const Rect& target,
                                            std::chrono::steady_clock::time_point since,
                                            std::chrono::milliseconds patience) {
        const int fd = xcb_get_file_descriptor(c_.get());
        const auto deadline = since + patience;
        while (true) {
            if (serverFrame(window) == target) return std::chrono::steady_clock::now() - since;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(std::clamp<std::int64_t>(left.count(), 1, 10)));
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_.get())) std::free(event);
        }
    }

    // The slowest of `rounds` snaps of `window` typed one at a time with
    // nothing else going on, each waited for: `toThere` from `back`, where
    // the window must stand, to `there`, then `toBack` back. Nothing when
    // one did not arrive within `patience`.
    std::optional<Milliseconds> slowestSnap(xcb_window_t window, const std::vector<xcb_keysym_t>& toThere,
                                            const Rect& there, const std::vector<xcb_keysym_t>& toBack,
                                            const Rect& back, int rounds, std::chrono::milliseconds patience) {
        watchConfigures(window);
        Milliseconds slowest{0};
        for (int round = 0; round < rounds; ++round) {
            const bool out = round % 2 == 0;
            const auto pressed = type(out ? toThere : toBack);
            const std::optional<Milliseconds> took = timeToReach(window, out ? there : back, pressed, patience);
            if (!took) return std::nullopt;
            slowest = std::max(slowest, *took);
        }
        return slowest;
    }

private:
    X11Connection& x_;
    OwnedXcbConnection c_;
    xcb_atom_t frameExtents_ = XCB_ATOM_NONE;
};

// How soon a snap key typed while the program is busy must move its
// window. A snap typed with nothing else going on comes within a few
// milliseconds on a quiet machine; a view step may hold the main thread for
// kViewStep more, and the bound is kSnapBound from the press. A busy machine
// (a build beside the desktop) makes every snap wait for a processor, the
// quiet one too, and stretches the view step as much: the bound is then
// measured against the slowest quiet snap of the same window with the same
// keys, so that what the machine adds to every snap is not held against the
// program, and what the program adds is. A quiet snap slower than the room
// a quiet machine leaves it beside a view step (kSnapBound - kViewStep)
// says the machine is at least that many times slower, and the view step
// gets that many times kViewStep: twice the quiet snap. The quiet snaps are
// typed before the timed one and after what it raced has ended, so that
// they see the load of its moment from both sides. A quiet snap mostly
// waits on the X server and the window manager, and may stay quick while
// every ready process waits its turn for a processor; the view step is the
// program's own work on the main thread, which then gets its share of a
// processor only (machineShare: processors / load beyond the processors).
// The step gets the larger of the two stretches, so a quiet machine's
// bound is the same either way.
struct SnapLimit {
    static constexpr UserKeys::Milliseconds kSnapBound{100};
    static constexpr UserKeys::Milliseconds kViewStep{50};

    // The slowest quiet snap (UserKeys::slowestSnap).
    UserKeys::Milliseconds quiet;
    // The share of a processor a ready process got as the limit was set,
    // right after the timed snap and the quiet ones after it.
    double share = machineShare();

    UserKeys::Milliseconds bound() const {
        const double slower = std::max({1.0, quiet / (kSnapBound - kViewStep), 1.0 / share});
        return std::max(kSnapBound, quiet + kViewStep * slower);
    }
    bool holds(UserKeys::Milliseconds took) const { return took < bound(); }
    // The figures, for the test's output and its failures.
    std::string description() const {
        return formatFixed(bound().count(), 1) + " ms (the slowest of the quiet snaps took " +
               formatFixed(quiet.count(), 1) + " ms; a process had " + formatFixed(share, 2) +
               " of a processor)";
    }
};

}  // namespace quorvale::testing
