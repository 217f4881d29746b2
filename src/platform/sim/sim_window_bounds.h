// The simulated desktop's window bounds: the frames its windows have at the moment they are asked.
#pragma once

#include <map>

#include "platform/sim/sim_desktop.h"
#include "platform/window_bounds.h"

namespace quorvale::sim {

// Follows windows of a simulated desktop, whose window server always knows
// the current frame; counts the questions, so that tests can tell which
// source a reader used.
class SimWindowBounds final : public WindowBounds {
public:
    explicit SimWindowBounds(SimDesktop& desk) : desk_(desk) {}
    bool watch(std::uint32_t windowNumber) override;
    void unwatch(std::uint32_t windowNumber) override;
    std::optional<Rect> bounds(std::uint32_t windowNumber) override;
    [[nodiscard]] Subscription subscribeChanges(ChangeHandler handler) override;

    // The watched windows, each with its watches not yet undone.
    const std::map<std::uint32_t, int>& watched() const { return watched_; }
    int questions() const { return questions_; }

private:
    std::optional<Rect> current(std::uint32_t windowNumber) const;

    SimDesktop& desk_;
    std::map<std::uint32_t, int> watched_;
    int questions_ = 0;
    WindowBoundsHandlers handlers_;
    // The desktop's frame changes, heard from the first subscription on.
    Subscription frames_;
};

}  // namespace quorvale::sim
