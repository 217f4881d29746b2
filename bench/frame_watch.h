// The benchmark's own view of the X server: a connection of its own that
// follows one client window through the window manager's ConfigureNotify
// events, sends bare _NET_MOVERESIZE_WINDOW requests, and types keys and
// clicks through XTest. Its clock readings are taken when an event is read off the
// connection, which the benchmark does as soon as the server sends it.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/x11_screen_geometry.h"

namespace quorvale::bench {

using Clock = std::chrono::steady_clock;

// The keys the benchmarks type their shortcuts with.
inline constexpr std::uint32_t kControlL = 0xffe3;
inline constexpr std::uint32_t kAltL = 0xffe9;
inline constexpr std::uint32_t kShiftL = 0xffe1;
inline constexpr std::uint32_t kSuperL = 0xffeb;
inline constexpr std::uint32_t kLeft = 0xff51;
inline constexpr std::uint32_t kRight = 0xff53;
inline constexpr std::uint32_t kEscape = 0xff1b;
inline constexpr std::uint32_t kUp = 0xff52;
inline constexpr std::uint32_t kReturn = 0xff0d;
inline constexpr std::uint32_t kS = 0x0073;
inline constexpr std::uint32_t kTab = 0xff09;
inline constexpr std::uint32_t kSpace = 0x0020;

inline double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A client window's area in root pixels (y down), inside the decorations.
struct ClientArea {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ClientArea&, const ClientArea&) = default;
    std::string description() const;
};

// One ConfigureNotify about the client or its frame, as it was read.
struct ConfigureEvent {
    Clock::time_point at;
    // Of the frame the client sits in, rather than of the client.
    bool frame = false;
    // Sent by the window manager: root coordinates, as ICCCM asks after a
    // move without a resize.
    bool synthetic = false;
    // Position of the inside (the border added), and size.
    ClientArea carried;
    // The area as known after this event.
    ClientArea area;
};

// How a wait for the window manager ended.
struct Settled {
    // The area the window stayed at, and whether it is the expected one.
    ClientArea area;
    bool reached = false;
    // When the event that last changed the area was read; the start of the
    // wait when none did.
    Clock::time_point lastChange;
    // When the last event of any kind about the window was read.
    std::optional<Clock::time_point> lastEvent;
    int events = 0;
};

class FrameWatch {
public:
    // Connects to $DISPLAY; nullptr, with the reason in `error`, when no
    // server answers or it lacks XTest.
    static std::unique_ptr<FrameWatch> open(std::string* error);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // Follows `window` from now on: selects structure events on it and on
    // the window manager's frame it sits in, then reads where both are and
    // the frame extents. A window manager that moves and resizes a client
    // at once tells the client only its new size (a real ConfigureNotify,
    // relative to the frame); the frame's own ConfigureNotify tells where
    // it went.
    bool watch(xcb_window_t window);

    // The area as the events read so far tell.
    const ClientArea& area() const { return area_; }
    // Where the client area lies for a window manager frame at `frame`
    // (root pixels), with the extents read by `watch`.
    ClientArea clientAreaFor(const RootRect& frame) const;

    // One _NET_MOVERESIZE_WINDOW putting the window manager's frame at
    // `frame`, as the program's own writes are made (position of the frame,
    // size of the client, NorthWest gravity, source 2); sent at once.
    void requestFrame(const RootRect& frame);

    // Reads whatever arrived; returns how many configure events it held.
    int drain();
    // Reads events until the area is `expected`; when that happened, or
    // nothing when `limit` passed first.
    std::optional<Clock::time_point> awaitArea(const ClientArea& expected, Clock::duration limit);
    // Reads events until the area is no longer `from`, or until `until`;
    // when the event that changed it was read, or nothing.
    std::optional<Clock::time_point> awaitChange(const ClientArea& from, Clock::time_point until);
    // Something to do once, at a given moment, while a wait goes on: letting
    // go of keys held down.
    struct Meanwhile {
        Clock::time_point at;
        std::function<void()> action;
    };
    // Reads events until `quiet` passed without one about the window while
    // the area is `expected` (any area when not given), or until `limit`
    // from now; never before `meanwhile` ran, when given.
    Settled settle(const std::optional<ClientArea>& expected, Clock::duration quiet, Clock::duration limit,
                   std::optional<Meanwhile> meanwhile = std::nullopt);

    // Presses the keys that type `keysyms` in turn and lets go of them in
    // the opposite order, all in one write: no gap between the events, as
    // remote-desktop clients, macro tools and `xdotool --delay 0` send them.
    bool tap(const std::vector<std::uint32_t>& keysyms);
    // The same in two halves, as a person types: the presses in one write,
    // and the releases in another whenever the caller lets go.
    bool press(const std::vector<std::uint32_t>& keysyms);
    bool release(const std::vector<std::uint32_t>& keysyms);
    // Grabs Ctrl+Alt+`keysym` on the root, as any program with a shortcut
    // does; false when the key is missing or another client holds it.
    bool grabShortcut(std::uint32_t keysym);
    // Selects key presses on the watched window besides its structure
    // events, so that tapAndSee can tell whether a press reached it: any
    // number of clients may select them, while a press that a passive grab
    // takes goes to the grabbing program alone. False when the server
    // refused.
    bool watchKeyPresses();
    // What one tap made of the watched window's keys.
    struct TapSeen {
        // Whether the press of the last key was reported on the window.
        bool reached = false;
        // The window that had the focus once the server had handled the tap.
        xcb_window_t focus = XCB_WINDOW_NONE;
    };
    // Taps `keysyms` as `tap` does, then makes a round trip: the server
    // handles the fake input before the next request, so a press delivered
    // to the window is read before the reply. Nothing when the keyboard
    // lacks a key or the connection broke.
    std::optional<TapSeen> tapAndSee(const std::vector<std::uint32_t>& keysyms);
    // Moves the pointer to (x, y) on the root, in pixels; sent at once.
    void pointTo(std::int32_t x, std::int32_t y);
    // Presses the first button where the pointer is and lets go of it
    // `hold` later, blocking meanwhile; at once, in one write, for none. A
    // menu that opens on the press takes a release that comes with it for a
    // click beside it, and closes.
    void click(std::chrono::milliseconds hold = std::chrono::milliseconds(0));
    // Turns the wheel `steps` notches down where the pointer is; sent at once.
    void scrollDown(int steps);
    // Sends `requestFrame(frame)` the moment the next press of the grabbed
    // shortcut is read: the least any program that moves windows on a key
    // does, and what a focused client does in answer to the grab (a GTK
    // window redraws as it loses and regains focus) falls on it as well.
    void moveOnShortcut(const RootRect& frame) { moveOnShortcut_ = frame; }
    // The window the window manager names active (_NET_ACTIVE_WINDOW).
    xcb_window_t activeWindow();
    // Whether no client holds the keyboard grabbed (an open menu does), so
    // that a shortcut typed now reaches the client that grabbed it: grabs it
    // for a moment to see.
    bool keyboardFree();

    // Every configure event read since the last call, oldest first; kept
    // only while `trace` is on.
    void setTrace(bool on) { trace_ = on; }
    std::vector<ConfigureEvent> takeTrace();

    bool isBroken() const { return xcb_connection_has_error(conn_) != 0; }
    // The connection's socket, to wait on beside other sources; `drain`
    // reads what it brought.
    int fileDescriptor() const { return xcb_get_file_descriptor(conn_); }

private:
    FrameWatch() = default;
    // Reads the events that arrived, without blocking; stamps each with
    // the time it was read.
    int readEvents();
    // Waits for the server until `until`, then reads what came.
    int waitUntil(Clock::time_point until);
    // The key codes that type `keysyms`; empty when the keyboard lacks one.
    std::vector<xcb_keycode_t> keyCodes(const std::vector<std::uint32_t>& keysyms);
    void fakeKeys(std::uint8_t type, const std::vector<xcb_keycode_t>& keys);
    xcb_atom_t atom(const char* name);

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_key_symbols_t* symbols_ = nullptr;
    xcb_atom_t moveResize_ = XCB_ATOM_NONE;
    xcb_atom_t frameExtents_ = XCB_ATOM_NONE;
    xcb_atom_t activeWindow_ = XCB_ATOM_NONE;

    // The area from its parts: where the frame's inside lies on the root,
    // and where the client's inside lies in the frame.
    void updateArea(Clock::time_point now);

    xcb_keycode_t shortcutKey_ = 0;
    // The key whose press on the watched window tapAndSee looks for, while it does.
    xcb_keycode_t seenKey_ = 0;
    bool keySeen_ = false;
    std::optional<RootRect> moveOnShortcut_;

    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_window_t frame_ = XCB_WINDOW_NONE;
    std::uint32_t extents_[4] = {0, 0, 0, 0};  // left, right, top, bottom
    // Root position of the frame's parent's inside (the root: 0, 0).
    std::int32_t frameParentX_ = 0, frameParentY_ = 0;
    ClientArea frameArea_;   // the frame's inside, relative to its parent
    ClientArea inFrame_;     // the client's inside, relative to the frame's
    ClientArea area_;
    Clock::time_point lastChange_;
    std::optional<Clock::time_point> lastEvent_;
    int configureEvents_ = 0;
    bool trace_ = false;
    std::vector<ConfigureEvent> traced_;
};

}  // namespace quorvale::bench
