// The left mouse button on X11, from XInput 2 raw button and motion events, with the pointer and modifiers of the moment.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "platform/mouse_event_monitor.h"
#include "platform/scheduler.h"
#include "platform/screens.h"
#include "platform/x11/x11_connection.h"

namespace quorvale {

// Follows the left mouse button of every master device through XInput 2.1 raw
// events on the root window: they reach the program whichever client has the
// pointer or has grabbed it (a window manager moving a window by its title
// bar grabs it), which core events do not. Raw events carry neither the
// pointer position nor the modifier state, so each delivered event asks the
// server for both (QueryPointer) when it is handled on the main queue.
//
// Raw events are the same for every client, so the backend cannot tell an
// event for the program's own windows from one for another application's:
// everything goes to the global monitors, nothing to the local ones (see
// MouseEventMonitor).
//
// Motion is only asked of the server while a monitor is installed, and
// drags are coalesced: while one is waiting on the main queue, further
// motion is dropped, as a busy receiver would drop it.
//
// The XInput 2 selection on the root window is one per client: the idle
// times of X11InputIdleTimes share it on the same connection. So this
// selects raw key and button presses as well, and puts that selection back
// when its last monitor goes. Main thread only, except the event listener.
class X11MouseEvents final : public MouseEventMonitor {
public:
    X11MouseEvents(X11Connection& connection, Screens& screens, Scheduler& scheduler);
    ~X11MouseEvents() override;
    X11MouseEvents(const X11MouseEvents&) = delete;
    X11MouseEvents& operator=(const X11MouseEvents&) = delete;

    // None when the server has no XInput 2.1.
    std::optional<Handle> addGlobalMonitor(std::uint64_t mask, Handler handler) override;
    // Never called (see above), but installed so that a caller's pairing holds.
    std::optional<Handle> addLocalMonitor(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Handle handle) override;

private:
    bool select(bool watching);
    void note(const xcb_generic_event_t& event);
    void deliver(MouseEvent::Type type);
    void deliverNow(MouseEvent::Type type);
    // Delivers a release once no other client holds the pointer (a window
    // manager ending a move), waiting at most half a second.
    void deliverRelease(int attempt);
    bool pointerGrabbedByAnother();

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
    bool dragPending_ = false;
    // Whether the queued deliveries still have someone to go to.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace quorvale
