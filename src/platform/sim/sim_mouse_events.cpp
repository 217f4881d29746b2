// The simulated left mouse button: moves the pointer and tells the monitors.
#include "platform/sim/sim_mouse_events.h"

#include <utility>

namespace quorvale::sim {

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
    monitors_.deliver(MouseEvent{type, location, modifiers_.currentModifierFlags()}, inOwnApplication);
}

}  // namespace quorvale::sim
