// Following one client window's ConfigureNotify events, moving it directly, typing keys and clicking through XTEST.
#include "frame_watch.h"

#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/x11/x11_connection.h"

namespace quorvale::bench {

namespace {

// _NET_MOVERESIZE_WINDOW flags: x, y, width and height given, source 2
// (a tool acting for the user), NorthWest gravity.
constexpr std::uint32_t kMoveResizeFlags = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (2u << 12) | 1u;

}  // namespace

// The result reads like an X geometry string: width 800, height 600, x 10, y 20 give
// "800x600+10+20". A negative position keeps its own sign after the plus, as in "+-5".
std::string ClientArea::description() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

std::unique_ptr<FrameWatch> FrameWatch::open(std::string* error) {
    std::unique_ptr<FrameWatch> w(new FrameWatch);
    int screenNumber = 0;
    w->conn_ = xcb_connect(nullptr, &screenNumber);
    // xcb_connect hands back an object even when it fails, so failure shows only here. The early
    // return still destroys `w`, whose destructor disconnects that object.
    if (xcb_connection_has_error(w->conn_)) {
        if (error) *error = "cannot connect to $DISPLAY";
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(w->conn_));
    // $DISPLAY may name a screen other than the first, as ":0.1" does; the walk ends on that one,
    // whose root all later root requests use.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    w->root_ = it.data->root;
    // The reply belongs to the connection's extension cache and must not be freed, hence the bare
    // pointer.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(w->conn_, &xcb_test_id);
    if (!xtest || !xtest->present) {
        if (error) *error = "the X server has no XTest extension";
        return nullptr;
    }
    w->symbols_ = xcb_key_symbols_alloc(w->conn_);
    w->moveResize_ = w->atom("_NET_MOVERESIZE_WINDOW");
    w->frameExtents_ = w->atom("_NET_FRAME_EXTENTS");
    w->activeWindow_ = w->atom("_NET_ACTIVE_WINDOW");
    return w;
}

FrameWatch::~FrameWatch() {
    // The symbol table was allocated on the connection, so it goes before the disconnect.
    if (symbols_) xcb_key_symbols_free(symbols_);
    if (conn_) xcb_disconnect(conn_);
}

// One blocking round trip. The 0 asks the server to create the atom if it does not exist yet, so
// NONE comes back only when the request itself fails.
xcb_atom_t FrameWatch::atom(const char* name) {
    X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Must run before watchKeyPresses: it sets `window_`, and its event mask replaces whatever this
// connection had selected on the window. A later call can follow another window, since readEvents
// skips configure events that match neither `window_` nor `frame_`.
bool FrameWatch::watch(xcb_window_t window) {
    window_ = window;
    frame_ = XCB_WINDOW_NONE;
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, window, XCB_CW_EVENT_MASK, &mask);
    X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr));
    if (!tree) return false;
    // A window whose parent is the root has no frame; `frame_` then stays NONE, and the client's
    // own events carry root positions.
    if (tree->parent != root_) {
        frame_ = tree->parent;
        xcb_change_window_attributes(conn_, frame_, XCB_CW_EVENT_MASK, &mask);
    }
    // Asked after the selections: no change can fall between the two.
    const auto clientCookie = xcb_get_geometry(conn_, window);
    // Without a frame these ask about the client itself, so the replies are usable either way. All
    // four requests go out before the first reply is awaited, which costs one round trip instead
    // of four.
    const auto frameCookie = xcb_get_geometry(conn_, frame_ ? frame_ : window);
    const auto frameOnRootCookie = xcb_translate_coordinates(conn_, frame_ ? frame_ : window, root_, 0, 0);
    const auto extentsCookie = xcb_get_property(conn_, 0, window, frameExtents_, XCB_ATOM_CARDINAL, 0, 4);
    X11Reply<xcb_get_geometry_reply_t> client(xcb_get_geometry_reply(conn_, clientCookie, nullptr));
    X11Reply<xcb_get_geometry_reply_t> frame(xcb_get_geometry_reply(conn_, frameCookie, nullptr));
    X11Reply<xcb_translate_coordinates_reply_t> frameOnRoot(
        xcb_translate_coordinates_reply(conn_, frameOnRootCookie, nullptr));
    X11Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(conn_, extentsCookie, nullptr));
    if (!client || !frame || !frameOnRoot) return false;
    // X reports the outer corner of the border, while the areas here start inside it: x 4 with a
    // border of 1 becomes 5.
    const std::int32_t clientBorder = client->border_width, frameBorder = frame->border_width;
    inFrame_ = {client->x + clientBorder, client->y + clientBorder, client->width, client->height};
    if (frame_) {
        frameArea_ = {frame->x + frameBorder, frame->y + frameBorder, frame->width, frame->height};
        // Later frame events are relative to the frame's parent, so its root position is worked
        // out once. A frame whose inside is at 102 in its parent and at 152 on the root gives 50;
        // a parent that is the root gives 0.
        frameParentX_ = frameOnRoot->dst_x - frameArea_.x;
        frameParentY_ = frameOnRoot->dst_y - frameArea_.y;
    } else {
        // With no frame, `inFrame_` holds root coordinates directly, and updateArea adds nothing
        // to them.
        inFrame_.x = frameOnRoot->dst_x;
        inFrame_.y = frameOnRoot->dst_y;
    }
    std::fill(std::begin(extents_), std::end(extents_), 0u);
    // Four 32-bit numbers make 16 bytes. With the property absent or of another length the extents
    // stay zero, and clientAreaFor then treats frame and client as the same rectangle.
    if (extents && xcb_get_property_value_length(extents.get()) == 16) {
        std::memcpy(extents_, xcb_get_property_value(extents.get()), sizeof extents_);
    }
    lastChange_ = Clock::now();
    updateArea(lastChange_);
    // Events that arrived while the replies were awaited are already queued. They carry whole
    // positions rather than steps, so applying them on top of the geometry ends at the newest
    // state.
    readEvents();
    return true;
}

// Adds up the chain root, frame's parent, frame, client: 0 + 100 + 5 puts the client at 105.
// `lastChange_` moves only if the sum differs, so an event that repeats the known area, or a frame
// and client shift that cancel out, does not count as a change.
void FrameWatch::updateArea(Clock::time_point now) {
    ClientArea next = inFrame_;
    if (frame_) {
        next.x += frameParentX_ + frameArea_.x;
        next.y += frameParentY_ + frameArea_.y;
    }
    if (next != area_) lastChange_ = now;
    area_ = next;
}

ClientArea FrameWatch::clientAreaFor(const RootRect& frame) const {
    // Made signed before subtracting, so a frame smaller than its decorations gives a negative
    // size instead of wrapping round. Extents 4, 4, 30, 4 turn an 800x600 frame at 0,0 into a
    // 792x566 client at 4,30.
    const auto left = static_cast<std::int32_t>(extents_[0]), right = static_cast<std::int32_t>(extents_[1]);
    const auto top = static_cast<std::int32_t>(extents_[2]), bottom = static_cast<std::int32_t>(extents_[3]);
    return {frame.x + left, frame.y + top, frame.width - left - right, frame.height - top - bottom};
}

void FrameWatch::requestFrame(const RootRect& frame) {
    const ClientArea client = clientAreaFor(frame);
    // The size is held to at least 1, because a negative one would turn into a huge unsigned
    // number. A negative position is meant to pass through: its bits are kept in the 32-bit word.
    sendToWindowManager(conn_, root_, window_, moveResize_,
                        {kMoveResizeFlags, static_cast<std::uint32_t>(frame.x), static_cast<std::uint32_t>(frame.y),
                         static_cast<std::uint32_t>(std::max(client.width, 1)),
                         static_cast<std::uint32_t>(std::max(client.height, 1))});
    xcb_flush(conn_);
}

// Every wait in this class gets its news here: it empties the queue without blocking and updates
// the areas, the time stamps and the key flags. The count covers configure events only, so 0 can
// still mean that a key press was handled.
int FrameWatch::readEvents() {
    int configures = 0;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(conn_)) {
        X11Reply<xcb_generic_event_t> event(raw);
        // The top bit marks an event sent by a client through SendEvent; it is masked off to
        // compare the type and read again below for `synthetic`.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
            // The request goes out before any further event is read. Resetting afterwards makes it
            // fire once for each moveOnShortcut call.
            if (moveOnShortcut_ && press->detail == shortcutKey_) {
                requestFrame(*moveOnShortcut_);
                moveOnShortcut_.reset();
            } else if (seenKey_ != 0 && press->event == window_ && press->detail == seenKey_) {
                keySeen_ = true;
            }
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) continue;
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
        const bool ofFrame = frame_ && configure->window == frame_;
        if (configure->window != window_ && !ofFrame) continue;
        const Clock::time_point now = Clock::now();
        ++configures;
        ConfigureEvent seen;
        seen.at = now;
        seen.frame = ofFrame;
        seen.synthetic = (event->response_type & 0x80) != 0;
        const std::int32_t border = configure->border_width;
        seen.carried = {configure->x + border, configure->y + border, configure->width, configure->height};
        if (ofFrame) {
            frameArea_ = seen.carried;
        } else if (seen.synthetic && frame_) {
            // Its position is the frame's, which the frame's own event tells.
            inFrame_.width = seen.carried.width;
            inFrame_.height = seen.carried.height;
        } else {
            // Either a real event, relative to the frame, or any event of a frameless client,
            // where real and synthetic ones both give root coordinates.
            inFrame_ = seen.carried;
        }
        updateArea(now);
        // Set even when the area did not change, because settle measures its quiet time from the
        // last event and not from the last change.
        lastEvent_ = now;
        // Taken after updateArea, so it includes this event's effect, while `carried` keeps the
        // event's own numbers.
        seen.area = area_;
        if (trace_) traced_.push_back(seen);
    }
    // A running total that is not reset; settle subtracts its value at the start.
    configureEvents_ += configures;
    return configures;
}

int FrameWatch::waitUntil(Clock::time_point until) {
    // Events can already sit in xcb's queue, read along with some earlier reply. The socket would
    // not wake poll for those, so they must be looked for first.
    if (const int n = readEvents()) return n;
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // poll counts whole milliseconds: round up, so as never to spin.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // The result of poll is not needed: after a timeout, a signal or data alike, the read below
    // tells what came. A return of 0 can therefore come before `until`, and callers loop.
    pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(ms));
    return readEvents();
}

int FrameWatch::drain() { return readEvents(); }

std::optional<Clock::time_point> FrameWatch::awaitArea(const ClientArea& expected, Clock::duration limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (true) {
        readEvents();
        // Tested before the deadline, so an area that already matches succeeds even with a zero
        // limit; the time returned may then lie before this call.
        if (area_ == expected) return lastChange_;
        // A broken connection brings no more events and gives poll nothing to wait for, so the
        // loop would run on to the deadline for nothing.
        if (isBroken() || Clock::now() >= deadline) return std::nullopt;
        waitUntil(deadline);
    }
}

// `from` must be a copy taken before the move was asked for. The reference that area() returns
// follows `area_` and would compare equal for ever. If several changes are read at once, the time
// is that of the last.
std::optional<Clock::time_point> FrameWatch::awaitChange(const ClientArea& from, Clock::time_point until) {
    while (true) {
        readEvents();
        if (area_ != from) return lastChange_;
        if (isBroken() || Clock::now() >= until) return std::nullopt;
        waitUntil(until);
    }
}

Settled FrameWatch::settle(const std::optional<ClientArea>& expected, Clock::duration quiet, Clock::duration limit,
                           std::optional<Meanwhile> meanwhile) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + limit;
    const int eventsBefore = configureEvents_;
    // Both marks are restarted so that they describe this wait alone: no change leaves
    // `lastChange` at the start, and no event leaves `lastEvent` empty.
    lastChange_ = start;
    lastEvent_.reset();
    while (true) {
        readEvents();
        Clock::time_point now = Clock::now();
        if (meanwhile && now >= meanwhile->at) {
            meanwhile->action();
            meanwhile.reset();
            readEvents();
            // The action may have taken time, so the clock is read again before the quiet time and
            // the limit are judged.
            now = Clock::now();
        }
        // With `quiet` at 50 ms, an event read 30 ms after the start moves the earliest end from
        // 50 ms to 80 ms.
        const Clock::time_point quietSince = lastEvent_.value_or(start);
        const bool there = !expected || area_ == *expected;
        // The limit wins over everything else, so the loop can end with the wrong area or with
        // `meanwhile` still pending.
        if ((there && !meanwhile && now - quietSince >= quiet) || now >= deadline || isBroken()) break;
        Clock::time_point until = std::min(deadline, there ? quietSince + quiet : deadline);
        if (meanwhile) until = std::min(until, meanwhile->at);
        waitUntil(until);
    }
    // Keys held past the limit are let go of all the same.
    if (meanwhile) meanwhile->action();
    // Nothing is read after a late action, so the result describes the moment the loop ended.
    Settled s;
    s.area = area_;
    s.reached = !expected || area_ == *expected;
    s.lastChange = lastChange_;
    s.lastEvent = lastEvent_;
    s.events = configureEvents_ - eventsBefore;
    return s;
}

// All or nothing: one missing key empties the list, so callers send no half of a shortcut. The
// shift level is not looked at, so a keysym that needs Shift must come with kShiftL in the list.
std::vector<xcb_keycode_t> FrameWatch::keyCodes(const std::vector<std::uint32_t>& keysyms) {
    std::vector<xcb_keycode_t> keys;
    for (std::uint32_t keysym : keysyms) {
        X11Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols_, keysym));
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL) return {};
        keys.push_back(codes.get()[0]);
    }
    return keys;
}

void FrameWatch::fakeKeys(std::uint8_t type, const std::vector<xcb_keycode_t>& keys) {
    // Only queues the requests, with no delay between them; the caller flushes, or waits for a
    // reply, which flushes too.
    for (xcb_keycode_t key : keys) xcb_test_fake_input(conn_, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

bool FrameWatch::tap(const std::vector<std::uint32_t>& keysyms) {
    const std::vector<xcb_keycode_t> keys = keyCodes(keysyms);
    if (keys.empty()) return false;
    fakeKeys(XCB_KEY_PRESS, keys);
    // Control, Alt, Left are let go of as Left, Alt, Control, so the modifiers are still down when
    // the main key comes up.
    fakeKeys(XCB_KEY_RELEASE, {keys.rbegin(), keys.rend()});
    xcb_flush(conn_);
    return true;
}

bool FrameWatch::press(const std::vector<std::uint32_t>& keysyms) {
    const std::vector<xcb_keycode_t> keys = keyCodes(keysyms);
    if (keys.empty()) return false;
    // The server regards these keys as held until release is called with the same keysyms.
    fakeKeys(XCB_KEY_PRESS, keys);
    xcb_flush(conn_);
    return true;
}

bool FrameWatch::release(const std::vector<std::uint32_t>& keysyms) {
    const std::vector<xcb_keycode_t> keys = keyCodes(keysyms);
    if (keys.empty()) return false;
    fakeKeys(XCB_KEY_RELEASE, {keys.rbegin(), keys.rend()});
    xcb_flush(conn_);
    return true;
}

bool FrameWatch::grabShortcut(std::uint32_t keysym) {
    X11Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols_, keysym));
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL) return false;
    shortcutKey_ = codes.get()[0];
    // The checked form waits for the server's verdict, as a key already grabbed by another client
    // is reported only as an error. With asynchronous modes the keyboard keeps running after the
    // shortcut, with no need to allow events again.
    const auto cookie = xcb_grab_key_checked(conn_, 1, root_, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, shortcutKey_,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    X11Reply<xcb_generic_error_t> error(xcb_request_check(conn_, cookie));
    return !error;
}

bool FrameWatch::watchKeyPresses() {
    // The mask replaces the earlier one, so the structure bit is repeated; without it the client's
    // ConfigureNotify events would stop.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS;
    X11Reply<xcb_generic_error_t> error(
        xcb_request_check(conn_, xcb_change_window_attributes_checked(conn_, window_, XCB_CW_EVENT_MASK, &mask)));
    return !error;
}

std::optional<FrameWatch::TapSeen> FrameWatch::tapAndSee(const std::vector<std::uint32_t>& keysyms) {
    const std::vector<xcb_keycode_t> keys = keyCodes(keysyms);
    if (keys.empty()) return std::nullopt;
    // A press read before this tap is not one of its own.
    readEvents();
    // The last keysym is taken as the main key, so modifiers belong before it in the list.
    seenKey_ = keys.back();
    keySeen_ = false;
    fakeKeys(XCB_KEY_PRESS, keys);
    fakeKeys(XCB_KEY_RELEASE, {keys.rbegin(), keys.rend()});
    // Waiting for this reply also flushes the fake input, and any press that comes before it lands
    // in xcb's queue for the read below.
    X11Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    readEvents();
    // Switched off before the early return, so a failed tap leaves nothing armed for later reads.
    seenKey_ = 0;
    if (!focus) return std::nullopt;
    return TapSeen{keySeen_, focus->focus};
}

void FrameWatch::pointTo(std::int32_t x, std::int32_t y) {
    // Detail 0 makes the motion absolute. The protocol carries 16-bit coordinates, so both must
    // lie between -32768 and 32767.
    xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    xcb_flush(conn_);
}

void FrameWatch::click(std::chrono::milliseconds hold) {
    xcb_test_fake_input(conn_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (hold.count() > 0) {
        // Without this flush the press would wait in the buffer through the sleep and reach the
        // server together with the release. Events that arrive during the sleep are stamped only
        // when they are next read.
        xcb_flush(conn_);
        std::this_thread::sleep_for(hold);
    }
    xcb_test_fake_input(conn_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(conn_);
}

void FrameWatch::scrollDown(int steps) {
    // The wheel's notch down is button 5, pressed and let go.
    for (int i = 0; i < steps; ++i) {
        xcb_test_fake_input(conn_, XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(conn_, XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(conn_);
}

xcb_window_t FrameWatch::activeWindow() {
    X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, root_, activeWindow_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // One window id is 4 bytes. A property that is missing or of another type has no value here
    // and ends as NONE too.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

bool FrameWatch::keyboardFree() {
    X11Reply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        conn_,
        xcb_grab_keyboard(conn_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    if (!grab || grab->status != XCB_GRAB_STATUS_SUCCESS) return false;
    // Given back at once and flushed, since a grab left standing would send the next typed keys to
    // this connection instead of the focused window.
    xcb_ungrab_keyboard(conn_, XCB_CURRENT_TIME);
    xcb_flush(conn_);
    return true;
}

std::vector<ConfigureEvent> FrameWatch::takeTrace() {
    std::vector<ConfigureEvent> out;
    // The swap leaves the kept list empty. Events recorded before tracing was turned off are still
    // handed out.
    out.swap(traced_);
    return out;
}

}  // namespace quorvale::bench
