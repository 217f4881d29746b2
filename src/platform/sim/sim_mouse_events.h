// The simulated desktop's mouse buttons, which tests press, drag and let go, now or on the virtual timeline, and its Escape key.
#pragma once

#include <optional>

#include "platform/mouse_event_monitor.h"
#include "platform/scheduler.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_modifier_monitor.h"

namespace quorvale::sim {

// The mouse buttons of the simulated desktop. Each event moves the
// desktop's pointer to its location first and carries the modifier keys the
// simulated keyboard holds at that moment; it goes to the global monitors, or
// to the local ones when it is meant for the program's own windows. Events
// sent with `down`, `drag` and `up` are handled at once on the calling
// thread; scripted ones with `desk.at(...)` run on the virtual timeline.
class SimMouseEvents final : public MouseEventMonitor {
public:
    SimMouseEvents(SimDesktop& desk, SimModifierMonitor& modifiers) : desk_(desk), modifiers_(modifiers) {}

    std::optional<Handle> addGlobalMonitor(std::uint64_t mask, Handler handler) override;
    std::optional<Handle> addLocalMonitor(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Handle handle) override { monitors_.remove(handle); }

    void down(Point location, bool inOwnApplication = false) { send(MouseEvent::Type::leftMouseDown, location, inOwnApplication); }
    void drag(Point location, bool inOwnApplication = false) { send(MouseEvent::Type::leftMouseDragged, location, inOwnApplication); }
    void up(Point location, bool inOwnApplication = false) { send(MouseEvent::Type::leftMouseUp, location, inOwnApplication); }
    // Escape goes down, the pointer staying where it is.
    void escape(bool inOwnApplication = false) {
        send(MouseEvent::Type::escapeKeyDown, desk_.mouseLocation(), inOwnApplication);
    }
    // Any type, the other buttons' included.
    void send(MouseEvent::Type type, Point location, bool inOwnApplication);
    // The button goes up now, with the modifiers held now, but the monitors
    // hear of it only after `delay` on the virtual timeline, as from a
    // backend that holds a release back until a window manager lets go of
    // the pointer; leftButtonDown() says false meanwhile.
    void upDeliveredAfter(Duration delay, Point location);

    bool leftButtonDown() override { return buttonDown_; }
    bool anyButtonDown() override { return buttonDown_ || otherButtonsDown_ > 0; }

    // A desktop that will not let the program watch the mouse.
    void refuseMonitors(bool refuse) { refuse_ = refuse; }
    std::size_t installedCount() const { return monitors_.size(); }

private:
    SimDesktop& desk_;
    SimModifierMonitor& modifiers_;
    MouseMonitorTable monitors_;
    bool refuse_ = false;
    bool buttonDown_ = false;
    int otherButtonsDown_ = 0;
};

}  // namespace quorvale::sim
