// Where displays, their panel strips, their labels and windows land in a workspace preview of a given size.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "displays/display_info.h"
#include "platform/geometry.h"

namespace quorvale {

// The global display space (points, origin at the top-left of the main
// display, y down) is mapped into a preview area of W × H points (origin at
// its top-left, y down) by one scale and a centring offset, so that every
// display, label and window of a preview lines up with the others.

// No side of a mapped rectangle is drawn thinner than this.
inline constexpr double previewMinimumSide = 8.0;
// No side of a window in a preview is smaller than this, so its icon stays legible.
inline constexpr double previewWindowMinimumSide = 40.0;

// 0.9 × the smaller of (W − 2p) / width and (H − 2p) / height of the virtual
// bounds: the union fills at most 90 % of the padded area. None when there
// is nothing to scale (bounds without area, not finite) or no room (a
// padding of half the area or more): such a preview draws nothing.
std::optional<double> previewScale(const Rect& virtualBounds, const Size& previewSize, double padding);

// `rect` of the global display space in the preview: the scaled union
// centred in the area, each side at least previewMinimumSide (growing right
// and down from the top-left corner). None when previewScale is none.
std::optional<Rect> previewRect(const Rect& rect, const Rect& virtualBounds, const Size& previewSize, double padding);

// An absolute window frame in the preview: previewRect, then each side
// raised to previewWindowMinimumSide from the same top-left corner.
std::optional<Rect> previewWindowRect(const Rect& absoluteFrame, const Rect& virtualBounds, const Size& previewSize,
                                      double padding);

// The panel space a display reserves (its logical frame less its usable
// area, visibleFrameTopLeft), drawn inside its preview rectangle: a bar
// across the top, and a centred dock-like strip at the bottom, left or
// right. Each is present only when its inset is more than one preview
// point; each is at least 3 points thick, docks stand 2 points off their
// edge and span half the display's width or height.
struct PreviewDisplayStrips {
    std::optional<Rect> top;
    std::optional<Rect> bottom;
    std::optional<Rect> left;
    std::optional<Rect> right;
    friend bool operator==(const PreviewDisplayStrips&, const PreviewDisplayStrips&) = default;
};
PreviewDisplayStrips previewDisplayStrips(const DisplayInfo& display, const Rect& displayRect);

// "Main" for the main display; else its name, unless that is missing, empty
// or one of the stand-ins "Built-in Display" and "External Display"; else
// "Display " and its id.
std::string previewDisplayLabelText(const DisplayInfo& display);

// Where the centre of a display's label goes: over the middle of its
// rectangle, 15 points above it (never closer than 14 to the preview's top),
// or, when another display sits above it (higher up and overlapping it by
// more than half the narrower width), 15 points below it (never closer than
// 14 to the bottom), so the label stays off the display above.
Point previewDisplayLabelCentre(const DisplayInfo& display, const std::vector<DisplayInfo>& displays,
                                const Rect& displayRect, const Size& previewSize);

}  // namespace quorvale
