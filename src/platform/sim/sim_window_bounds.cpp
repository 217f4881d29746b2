// The simulated window bounds: looked up in the desktop's window list.
#include "platform/sim/sim_window_bounds.h"

namespace quorvale::sim {

// Answers frame questions by scanning the desktop's on-screen list afresh each time, so no frame
// is cached here and a window that has left the list yields none. Watches are counted per window,
// and the count gates both bounds() and the forwarding of the desktop's frame changes.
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
    ++watched_[windowNumber];
    return true;
}

void SimWindowBounds::unwatch(std::uint32_t windowNumber) {
    const auto found = watched_.find(windowNumber);
    // The entry must go at zero, since the other methods test just for the key: two watches need
    // two unwatches.
    if (found != watched_.end() && --found->second == 0) watched_.erase(found);
}

Subscription SimWindowBounds::subscribeChanges(ChangeHandler handler) {
    if (!frames_.isActive()) {
        frames_ = desk_.observeFrames([this](std::uint32_t number) {
            if (watched_.count(number)) handlers_.notify(number);
        });
    }
    return handlers_.subscribe(std::move(handler));
}

std::optional<Rect> SimWindowBounds::bounds(std::uint32_t windowNumber) {
    ++questions_;
    if (!watched_.count(windowNumber)) return std::nullopt;
    return current(windowNumber);
}

}  // namespace quorvale::sim
