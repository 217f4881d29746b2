// Placing this program's own overlay windows in the stacking order of the other windows, and hearing that order change.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/published.h"

namespace quorvale {

// Stacks windows of this program among the window server's windows, so that
// an overlay that belongs to a window shows above that window yet below
// every window that covers it, and takes the pointer only where it shows.
// Main thread only.
class WindowStacking {
public:
    virtual ~WindowStacking() = default;
    // Puts `ownWindow` (the native id of a top-level window of this program
    // that the window manager does not manage) just above the window server
    // window `windowNumber`: every window that lay above that one lies above
    // it too. False when either window is unknown or gone.
    virtual bool placeAbove(std::uint64_t ownWindow, std::uint32_t windowNumber) = 0;
    // Whether the window manager keeps moving `ownWindow` away from where it
    // was placed (some stack every window they do not manage above all those
    // they do): it then cannot lie under a window that covers the one it was
    // placed above. Told as a change of order when it is first found out.
    [[nodiscard]] virtual bool placementRefused(std::uint64_t ownWindow) const = 0;
    // Calls `handler` on the main thread after the stacking order of the
    // window server's windows changed (a window raised, lowered, opened or
    // closed); changes close together may come as one call. The placing of
    // this program's own windows is not such a change.
    [[nodiscard]] virtual Subscription subscribeChanges(std::function<void()> handler) = 0;
};

}  // namespace quorvale
