// One translucent card over the place a tiled window will take: what the ghost overlay and the divider drag's previews show.
#pragma once

#include <algorithm>
#include <vector>

#include "layouts/adjacency_map.h"

namespace quorvale {

// A card over a window's future frame. The frame is in accessibility space
// (top-left of the primary display, y down); a view converts it with the
// primary display's height. The card shows the window's application icon,
// `iconSize` points square, over a light tint.
struct GhostCard {
    AXWindowRef ref;
    Rect frame;
    double iconSize = 0;
    friend bool operator==(const GhostCard&, const GhostCard&) = default;
};

// A third of the card's shorter side, within 32 … 64 points.
inline double ghostIconSize(const Rect& frame) {
    return std::clamp(std::min(frame.width(), frame.height()) * 0.35, 32.0, 64.0);
}

// From accessibility space to screen space (bottom-left of the primary
// display, y up) and back; the same arithmetic both ways.
inline Rect flipToScreenSpace(const Rect& frame, double primaryHeight) {
    return Rect(frame.x(), primaryHeight - frame.maxY(), frame.width(), frame.height());
}

}  // namespace quorvale
