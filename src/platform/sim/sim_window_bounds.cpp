// The simulated window bounds: looked up in the desktop's window list.
#include "platform/sim/sim_window_bounds.h"

namespace quorvale::sim {

std::optional<Rect> SimWindowBounds::current(std::uint32_t windowNumber) const {
    const auto entries = desk_.onScreenWindows();
    if (!entries) return std::nullopt;
    for (const WindowServerEntry& entry : *entries) {
        if (entry.windowNumber == windowNumber) return entry.bounds;
    }
    return std::nullopt;
}

bool SimWindowBounds::watch(std::uint32_t windowNumber) {
    if (!current(windowNumber)) return false;
    watched_.insert(windowNumber);
    return true;
}

std::optional<Rect> SimWindowBounds::bounds(std::uint32_t windowNumber) {
    ++questions_;
    if (!watched_.count(windowNumber)) return std::nullopt;
    return current(windowNumber);
}

}  // namespace quorvale::sim
