// The simulated desktop's window stacking: where this program's own windows were placed, and the desktop's order changes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/window_stacking.h"

namespace quorvale::sim {

// Keeps, for each own window, the desktop window it was last placed above,
// and every placing in order, so that tests can tell where an overlay
// stands; tells of the desktop's stacking changes.
class SimWindowStacking final : public WindowStacking {
public:
    explicit SimWindowStacking(SimDesktop& desk) : desk_(desk) {}
    // False for own window 0 and for a window the desktop does not show.
    bool placeAbove(std::uint64_t ownWindow, std::uint32_t windowNumber) override;
    [[nodiscard]] Subscription subscribeChanges(std::function<void()> handler) override;
    [[nodiscard]] bool placementRefused(std::uint64_t ownWindow) const override {
        return refused_.count(ownWindow) > 0;
    }

    // Plays a window manager that will not let `ownWindow` lie where it is
    // placed; the caller tells the desktop's order as changed.
    void refusePlacement(std::uint64_t ownWindow) { refused_.insert(ownWindow); }
    // The window `ownWindow` was last placed above; none when never.
    std::optional<std::uint32_t> placedAbove(std::uint64_t ownWindow) const;
    // Every placing that succeeded, (own window, window below it), in order.
    const std::vector<std::pair<std::uint64_t, std::uint32_t>>& placings() const { return placings_; }

private:
    SimDesktop& desk_;
    std::map<std::uint64_t, std::uint32_t> placed_;
    std::set<std::uint64_t> refused_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> placings_;
};

}  // namespace quorvale::sim
