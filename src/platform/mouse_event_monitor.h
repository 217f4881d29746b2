// Watching the mouse buttons system-wide and inside the program: down, dragged and up, with pointer and modifiers, and Escape.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/geometry.h"

namespace quorvale {

// One button event as a monitor hands it over. The numbers of the types are
// the platform's event type numbers, so that a mask is a set of (1 << type)
// bits as the stored masks and log lines have them. Only the left button's
// drags are reported; "other" is any button but the left and the right one
// (the middle one, side buttons), never a scroll wheel's step.
//
// Of the keys, only Escape going down is reported (under the platform's
// key-down number), with the pointer where it is, whoever has the keyboard:
// window managers give up a move on it and put the window back, and
// whoever follows the drag gives it up too while the button is still down.
struct MouseEvent {
    enum class Type : std::uint8_t {
        leftMouseDown = 1,
        leftMouseUp = 2,
        rightMouseDown = 3,
        rightMouseUp = 4,
        leftMouseDragged = 6,
        escapeKeyDown = 10,
        otherMouseDown = 25,
        otherMouseUp = 26,
    };

    Type type = Type::leftMouseDown;
    // Screen space (bottom-left of the primary screen, y up).
    Point location;
    // The modifier keys held with the event: the bits of modifier:: in
    // hot_keys.h (and caps lock, modifier_flag::capsLock).
    std::uint64_t modifierFlags = 0;
};

namespace event_mask {
inline constexpr std::uint64_t bit(MouseEvent::Type type) { return std::uint64_t{1} << static_cast<int>(type); }
inline constexpr std::uint64_t leftMouseDown = bit(MouseEvent::Type::leftMouseDown);
inline constexpr std::uint64_t leftMouseUp = bit(MouseEvent::Type::leftMouseUp);
inline constexpr std::uint64_t leftMouseDragged = bit(MouseEvent::Type::leftMouseDragged);
inline constexpr std::uint64_t rightMouseDown = bit(MouseEvent::Type::rightMouseDown);
inline constexpr std::uint64_t rightMouseUp = bit(MouseEvent::Type::rightMouseUp);
inline constexpr std::uint64_t otherMouseDown = bit(MouseEvent::Type::otherMouseDown);
inline constexpr std::uint64_t otherMouseUp = bit(MouseEvent::Type::otherMouseUp);
inline constexpr std::uint64_t escapeKeyDown = bit(MouseEvent::Type::escapeKeyDown);
// A release of whichever button.
inline constexpr std::uint64_t anyMouseUp = leftMouseUp | rightMouseUp | otherMouseUp;
}  // namespace event_mask

// The mouse buttons, watched in two ways: a global monitor sees the events
// that go to other applications, a local one those that go to this program.
// Neither can change or swallow an event. A backend that cannot tell the two
// apart (X11 raw events reach the program for every client alike) delivers
// every event to the global monitors and none to the local ones, so that no
// event is seen twice.
//
// While the left button is down, a drag is reported whenever the pointer has
// moved, however it was moved: by a mouse, a tablet, or the absolute moves a
// remote desktop or an automation tool makes. Moves that come close together
// may be reported as one drag.
//
// Main thread only: installing, removing, and every call of a handler.
class MouseEventMonitor {
public:
    struct Handle {
        std::uint64_t id = 0;
        friend bool operator==(const Handle&, const Handle&) = default;
    };
    using Handler = std::function<void(const MouseEvent&)>;

    virtual ~MouseEventMonitor() = default;

    // None when the desktop will not let the program watch the mouse.
    virtual std::optional<Handle> addGlobalMonitor(std::uint64_t mask, Handler handler) = 0;
    virtual std::optional<Handle> addLocalMonitor(std::uint64_t mask, Handler handler) = 0;
    // Once it returns the handler is never called again, also when called
    // from inside a handler. Unknown handles are ignored.
    virtual void removeMonitor(Handle handle) = 0;

    // Whether the left button is down as of the newest input the platform
    // has seen, which can be ahead of the events delivered so far: a backend
    // may hold a release back (X11 waits for a window manager's grab), and
    // such a release counts here already. With it, a modifier change that
    // came after the release can tell that the release, not the change,
    // decides what the drag ends in.
    virtual bool leftButtonDown() = 0;
    // The same for any button: a window manager may move or resize a
    // window with another one held.
    virtual bool anyButtonDown() = 0;
};

// The installed monitors of a backend, global and local in one table with one
// run of ids, and the delivery of one event to those of one kind whose mask
// holds its type, in the order they were installed. A handler may remove
// monitors, its own included: each is looked up again just before its call.
class MouseMonitorTable {
public:
    MouseEventMonitor::Handle add(std::uint64_t mask, MouseEventMonitor::Handler handler, bool local);
    void remove(MouseEventMonitor::Handle handle) { entries_.erase(handle.id); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    // Whether an installed monitor's mask holds `type`.
    bool wants(MouseEvent::Type type) const;
    void deliver(const MouseEvent& event, bool local) const;

private:
    struct Entry {
        std::uint64_t mask = 0;
        bool local = false;
        MouseEventMonitor::Handler handler;
    };
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace quorvale
