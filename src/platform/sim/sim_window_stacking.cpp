// The simulated window stacking: placings checked against the desktop's window list and kept.
#include "platform/sim/sim_window_stacking.h"

namespace quorvale::sim {

// Records placings of own windows above desktop windows once the target is found in the desktop's
// on-screen list, and hands stacking subscriptions straight to the desktop. A rejected placing
// touches neither record, so the previous one stands.
bool SimWindowStacking::placeAbove(std::uint64_t ownWindow, std::uint32_t windowNumber) {
    if (ownWindow == 0) return false;
    const auto entries = desk_.onScreenWindows();
    if (!entries) return false;
    bool shown = false;
    for (const WindowServerEntry& entry : *entries) shown = shown || entry.windowNumber == windowNumber;
    if (!shown) return false;
    placed_[ownWindow] = windowNumber;
    // The map holds just the latest target, while this list also grows when a placing is repeated.
    placings_.emplace_back(ownWindow, windowNumber);
    return true;
}

Subscription SimWindowStacking::subscribeChanges(std::function<void()> handler) {
    return desk_.observeStacking(std::move(handler));
}

std::optional<std::uint32_t> SimWindowStacking::placedAbove(std::uint64_t ownWindow) const {
    const auto found = placed_.find(ownWindow);
    if (found == placed_.end()) return std::nullopt;
    return found->second;
}

}  // namespace quorvale::sim
