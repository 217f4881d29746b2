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
// they see the load of its moment from both sides.
struct SnapLimit {
    static constexpr UserKeys::Milliseconds kSnapBound{100};
    static constexpr UserKeys::Milliseconds kViewStep{50};

    // The slowest quiet snap (UserKeys::slowestSnap).
    UserKeys::Milliseconds quiet;

    UserKeys::Milliseconds bound() const {
        const double slower = std::max(1.0, quiet / (kSnapBound - kViewStep));
        return std::max(kSnapBound, quiet + kViewStep * slower);
    }
    bool holds(UserKeys::Milliseconds took) const { return took < bound(); }
    // Both figures, for the test's output and its failures.
    std::string description() const {
        return formatFixed(bound().count(), 1) + " ms (the slowest of the quiet snaps took " +
               formatFixed(quiet.count(), 1) + " ms)";
    }
};

// The CLIPBOARD selection held, from construction until destruction, by a
// window of the test's own on a connection and thread of its own, as a
// program the person copied `text` from holds it: it offers UTF-8 text and
// hands all of it over in one property when asked, or, with a `piece` size,
// in pieces of that size by ICCCM's INCR, announcing `announced` bytes (the
// text's size unless given; the convention makes it a lower bound). Holds
// it from construction; owns() says whether the server agreed.
class ClipboardOwner {
public:
    explicit ClipboardOwner(X11Connection& x, std::string text, std::size_t piece = 0,
                            std::optional<std::uint32_t> announced = std::nullopt)
        : text_(std::move(text)), piece_(piece), announced_(announced), c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_.get()) != 0) return;
        clipboard_ = x11Atom(x, "CLIPBOARD");
        targets_ = x11Atom(x, "TARGETS");
        utf8_ = x11Atom(x, "UTF8_STRING");
        incr_ = x11Atom(x, "INCR");
        window_ = xcb_generate_id(c_.get());
        xcb_create_window(c_.get(), XCB_COPY_FROM_PARENT, window_, x.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c_.get(), window_, clipboard_, XCB_CURRENT_TIME);
        X11Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c_.get(), xcb_get_selection_owner(c_.get(), clipboard_), nullptr));
        owns_ = owner && owner->owner == window_;
        if (owns_) server_ = std::thread([this] { serve(); });
    }
    ~ClipboardOwner() {
        stop_ = true;
        if (server_.joinable()) server_.join();
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    bool owns() const { return owns_; }
    // How many times a program was handed the text.
    int handedOver() const { return handedOver_; }
    // How many pieces of an incremental handover were written, the empty
    // one that ends it included.
    int piecesWritten() const { return piecesWritten_; }

private:
    void serve() {
        const int fd = xcb_get_file_descriptor(c_.get());
        while (!stop_ && xcb_connection_has_error(c_.get()) == 0) {
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_.get())) {
                if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
                    answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                } else if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                    continueIncrement(*reinterpret_cast<xcb_property_notify_event_t*>(event));
                }
                std::free(event);
            }
        }
    }

    void answer(const xcb_selection_request_event_t& request) {
        // A requestor of the old kind names no property: the target is its name.
        const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        if (request.target == targets_) {
            const xcb_atom_t offered[] = {targets_, utf8_};
            xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                offered);
        } else if (request.target == utf8_ && piece_ > 0) {
            // The requestor's deletion of each piece asks for the next.
            const std::uint32_t deletions = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_.get(), request.requestor, XCB_CW_EVENT_MASK, &deletions);
            const std::uint32_t size = announced_.value_or(static_cast<std::uint32_t>(text_.size()));
            xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, request.requestor, property, incr_, 32, 1, &size);
            increment_ = Increment{request.requestor, property, 0};
            ++handedOver_;
        } else if (request.target == utf8_) {
            xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, request.requestor, property, utf8_, 8,
                                static_cast<std::uint32_t>(text_.size()), text_.data());
            ++handedOver_;
        } else {
            notify.property = XCB_ATOM_NONE;
        }
        xcb_send_event(c_.get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(c_.get());
    }

    void continueIncrement(const xcb_property_notify_event_t& change) {
        if (!increment_ || change.window != increment_->requestor || change.atom != increment_->property ||
            change.state != XCB_PROPERTY_DELETE) {
            return;
        }
        const std::size_t size = std::min(piece_, text_.size() - increment_->sent);
        xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, increment_->requestor, increment_->property, utf8_, 8,
                            static_cast<std::uint32_t>(size), text_.data() + increment_->sent);
        ++piecesWritten_;
        increment_->sent += size;
        if (size == 0) increment_.reset();
        xcb_flush(c_.get());
    }

    struct Increment {
        xcb_window_t requestor;
        xcb_atom_t property;
        std::size_t sent;
    };

    std::string text_;
    std::size_t piece_ = 0;
    std::optional<std::uint32_t> announced_;
    std::optional<Increment> increment_;
    OwnedXcbConnection c_;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    bool owns_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> handedOver_{0};
    std::atomic<int> piecesWritten_{0};
    xcb_atom_t incr_ = XCB_ATOM_NONE;
    std::thread server_;
};

}  // namespace quorvale::testing
