// The mouse buttons on X11, from XInput 2 raw button, motion and key events, with the modifiers in server order, and Escape.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/mouse_event_monitor.h"
#include "platform/scheduler.h"
#include "platform/screens.h"
#include "platform/x11/x11_connection.h"

namespace quorvale {

// Follows the mouse buttons of every master device through XInput 2.1 raw
// events on the root window: they reach the program whichever client has the
// pointer or has grabbed it (a window manager moving a window by its title
// bar grabs it), which core events do not. Raw events carry neither the
// pointer position nor the modifier state. The position is asked of the
// server when an event is handled on the main queue. The modifiers follow
// the raw key events of the same stream instead (keycodes through the
// server's modifier map, the keys held when watching starts from one
// QueryPointer), so that each event carries the modifiers as they were when
// it happened, in server order: a release held back until a window manager
// lets go of the pointer must not take the modifiers of a later moment, when
// the user may have let go of them too.
//
// Escape comes from the same raw key events: a window manager moving a
// window grabs the keyboard, and it alone would get core key events. A key
// is Escape when the keyboard map gives it that keysym at any level, as a
// window manager looking for Escape finds it.
//
// Raw events are the same for every client, so the backend cannot tell an
// event for the program's own windows from one for another application's:
// everything goes to the global monitors, nothing to the local ones (see
// MouseEventMonitor).
//
// Drags come from raw motion and from the pointer's position: the server
// sends no raw motion for absolute moves (XTest from remote-desktop servers
// and automation tools, some tablets), so while the left button is down and
// a monitor wants drags, the position is also read every `followInterval`;
// at no other time. Drags are coalesced: while one is waiting on the main
// queue, further motion is dropped, as a busy receiver would drop it.
//
// The raw events are selected while a monitor is installed, through the
// connection's shared selection (X11Connection::addRawEventInterest). Main
// thread only, except the event listener.
class X11MouseEvents final : public MouseEventMonitor {
public:
    static constexpr std::chrono::milliseconds followInterval{15};

    X11MouseEvents(X11Connection& connection, Screens& screens, Scheduler& scheduler);
    ~X11MouseEvents() override;
    X11MouseEvents(const X11MouseEvents&) = delete;
    X11MouseEvents& operator=(const X11MouseEvents&) = delete;

    // None when the server has no XInput 2.1.
    std::optional<Handle> addGlobalMonitor(std::uint64_t mask, Handler handler) override;
    // Never called (see above), but installed so that a caller's pairing holds.
    std::optional<Handle> addLocalMonitor(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Handle handle) override;
    // Reads what has arrived first: a caller that just learned of a modifier
    // change from the server then sees a button release that came before it.
    bool leftButtonDown() override;
    bool anyButtonDown() override;

private:
    bool select(bool watching);
    void note(const xcb_generic_event_t& event);
    // The modifier map, and the modifiers and buttons held now, as the
    // tracking's start.
    void loadModifierMapping();
    void loadEscapeKeys();
    void seedModifiers();
    // Under mutex_. False for a press of a key already down (auto-repeat).
    bool noteKey(std::uint8_t keycode, bool press);
    std::uint16_t modifierStateLocked() const;
    void deliver(MouseEvent::Type type, std::uint64_t flags);
    void deliverNow(MouseEvent::Type type, std::uint64_t flags, std::optional<Point> location = std::nullopt);
    // Delivers a release once no other client holds the pointer (a window
    // manager ending a move or resize), waiting at most half a second.
    void deliverRelease(MouseEvent::Type type, int attempt, std::uint64_t flags);
    bool pointerGrabbedByAnother();
    // The server's button state word, asked now.
    std::uint16_t queryPointerMask();
    // Reads the pointer while the left button is down, and delivers a drag
    // when it has moved; stops itself once the button is up.
    void startFollowing();
    void stopFollowing();
    void follow();

    X11Connection& connection_;
    Screens& screens_;
    Scheduler& scheduler_;
    std::uint8_t xinputOpcode_ = 0;
    bool available_ = false;
    std::optional<X11Connection::ListenerId> listener_;
    MouseMonitorTable monitors_;
    // Shared with the listener, which runs under the connection's event lock.
    std::mutex mutex_;
    bool buttonDown_ = false;
    // The buttons but the left one held now, by their X numbers (bit n for button n).
    std::uint32_t otherButtonsDown_ = 0;
    bool dragPending_ = false;
    // The X modifier bits (ShiftMask .. Mod5Mask) of each keycode.
    std::array<std::uint8_t, 256> keyModifiers_{};
    std::array<bool, 256> keyDown_{};
    std::array<bool, 256> escapeKey_{};
    // Modifiers held when watching began, by keys not seen going down; one
    // goes when any key of its modifier comes up.
    std::uint16_t seededModifiers_ = 0;
    // Lock is a toggle, not a held key.
    bool lockOn_ = false;
    // Main thread: where the left button's last event was delivered (a read
    // that finds the pointer elsewhere is a drag), and the reads' timer.
    std::optional<Point> lastLocation_;
    TimerHandle following_;
    // Whether the queued deliveries still have someone to go to.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace quorvale
