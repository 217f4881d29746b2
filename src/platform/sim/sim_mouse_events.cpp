// The simulated mouse buttons: move the pointer and tell the monitors.
#include "platform/sim/sim_mouse_events.h"

#include <utility>

namespace quorvale::sim {

// Global and local monitors share one table, told apart by a flag. An event first updates the
// pointer and the button state and is then delivered, so handlers that ask see the new state.
// Refusing monitors stops only new ones; those installed stay.
std::optional<MouseEventMonitor::Handle> SimMouseEvents::addGlobalMonitor(std::uint64_t mask, Handler handler) {
    if (refuse_) return std::nullopt;
    return monitors_.add(mask, std::move(handler), false);
}

std::optional<MouseEventMonitor::Handle> SimMouseEvents::addLocalMonitor(std::uint64_t mask, Handler handler) {
    if (refuse_) return std::nullopt;
    return monitors_.add(mask, std::move(handler), true);
}

void SimMouseEvents::send(MouseEvent::Type type, Point location, bool inOwnApplication) {
    desk_.setMouseLocation(location);
    // A drag implies a held button, even without a press before it.
    if (type == MouseEvent::Type::leftMouseDown || type == MouseEvent::Type::leftMouseDragged) buttonDown_ = true;
    if (type == MouseEvent::Type::leftMouseUp) buttonDown_ = false;
    if (type == MouseEvent::Type::rightMouseDown || type == MouseEvent::Type::otherMouseDown) ++otherButtonsDown_;
    // Right and other buttons share one count: after both go down, one release leaves 1. The check
    // keeps an unmatched release from making it negative.
    if ((type == MouseEvent::Type::rightMouseUp || type == MouseEvent::Type::otherMouseUp) && otherButtonsDown_ > 0) {
        --otherButtonsDown_;
    }
    monitors_.deliver(MouseEvent{type, location, modifiers_.currentModifierFlags()}, inOwnApplication);
}

void SimMouseEvents::upDeliveredAfter(Duration delay, Point location) {
    desk_.setMouseLocation(location);
    buttonDown_ = false;
    const MouseEvent event{MouseEvent::Type::leftMouseUp, location, modifiers_.currentModifierFlags()};
    // Delivers directly rather than through `send`, which would clear a press made during the
    // delay.
    desk_.scheduler().postAfter(delay, [this, event] { monitors_.deliver(event, false); });
}

}  // namespace quorvale::sim
