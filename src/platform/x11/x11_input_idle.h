// Per-kind idle times on X11, from the raw key and button presses of every input device.
#pragma once

#include <chrono>
#include <map>
#include <mutex>

#include "platform/input_idle.h"
#include "platform/x11/x11_connection.h"

namespace quorvale {

// Listens, through XInput 2, to the raw key and button presses of every
// master device, whichever client has the focus, and tells how long ago the
// last one of each kind came: button 1 is the left button, 3 the right one,
// 4 to 7 the scroll wheel, the others "other". A server without XInput 2.1
// has no raw events for other clients: then every kind answers the
// screen saver's time since any user input, motion included, which errs on
// the side of leaving the user's windows alone.
//
// Presses are noted as the connection's events are handled (the program's
// event loop), so an answer lags by at most one loop turn. Reads are safe
// from any thread.
class X11InputIdleTimes final : public InputIdleTimes {
public:
    explicit X11InputIdleTimes(X11Connection& connection);
    ~X11InputIdleTimes() override;
    X11InputIdleTimes(const X11InputIdleTimes&) = delete;
    X11InputIdleTimes& operator=(const X11InputIdleTimes&) = delete;

    double secondsSinceLastEvent(InputEventKind kind) const override;
    // Whether raw presses are seen per kind (else the screen saver's idle time stands in).
    bool seesRawEvents() const { return listener_.has_value(); }

private:
    void note(const xcb_generic_event_t& event);
    double secondsSinceAnyInput() const;

    X11Connection& connection_;
    std::uint8_t xinputOpcode_ = 0;
    std::optional<X11Connection::ListenerId> listener_;
    mutable std::mutex mutex_;
    std::map<InputEventKind, std::chrono::steady_clock::time_point> last_;
};

}  // namespace quorvale
