// A window's bounds as the window server last announced them, kept current while the window is watched.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/geometry.h"

namespace quorvale {

// Follows the bounds of chosen windows as the window server moves and
// resizes them, without a round trip per question: on X11 from the
// configure events of the window's frame. Bounds are the client area in
// accessibility space (top-left of the primary display, y down), like
// WindowServerEntry::bounds. Main thread only.
class WindowBounds {
public:
    virtual ~WindowBounds() = default;
    // Starts following the window; false when the server does not know it.
    virtual bool watch(std::uint32_t windowNumber) = 0;
    // Stops following it; unknown numbers are ignored.
    virtual void unwatch(std::uint32_t windowNumber) = 0;
    // The last bounds announced for a watched window; nothing for a window
    // not watched or gone.
    virtual std::optional<Rect> bounds(std::uint32_t windowNumber) = 0;
};

}  // namespace quorvale
