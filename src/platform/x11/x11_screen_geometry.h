// X11 root coordinates against the program's screen and accessibility spaces, and docks' struts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometry.h"

namespace quorvale {

// A rectangle in X11 root-window pixels (origin top-left of the root window,
// y down), as the server reports it.
struct RootRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const RootRect&, const RootRect&) = default;
};

// The one place where X11 root coordinates meet the program's two spaces.
// Screen space: origin at the bottom-left of the primary monitor, y up.
// Accessibility space: origin at the top-left of the primary monitor, y down.
class X11CoordinateSpace {
public:
    X11CoordinateSpace() = default;
    explicit X11CoordinateSpace(RootRect primaryMonitor) : primary_(primaryMonitor) {}

    const RootRect& primary() const { return primary_; }

    Rect toAccessibility(const RootRect& r) const;
    Rect toScreen(const RootRect& r) const;
    // Accessibility point to root pixels, rounded to the nearest pixel.
    std::int32_t rootX(double accessibilityX) const;
    std::int32_t rootY(double accessibilityY) const;

private:
    RootRect primary_;
};

// Space a dock reserves at the edges of the root window, as
// `_NET_WM_STRUT_PARTIAL` states it: widths from each root edge and the
// stretch of that edge the reservation covers (inclusive pixel ranges).
struct Strut {
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
    std::uint32_t leftStartY = 0, leftEndY = 0;
    std::uint32_t rightStartY = 0, rightEndY = 0;
    std::uint32_t topStartX = 0, topEndX = 0;
    std::uint32_t bottomStartX = 0, bottomEndX = 0;

    // From the property's 12 cardinals; from the 4 of the older
    // `_NET_WM_STRUT`, which covers whole edges of a root of `rootWidth` ×
    // `rootHeight`. Nothing for any other length.
    static std::optional<Strut> fromCardinals(const std::vector<std::uint32_t>& values, std::int32_t rootWidth,
                                              std::int32_t rootHeight);
};

// The monitor without the parts the struts reserve on it. A strut counts on a
// monitor when its reserved rectangle overlaps the monitor; the monitor then
// gives up everything up to that rectangle's inner edge. `_NET_WORKAREA`
// cannot say this: it is one rectangle for all monitors.
RootRect visibleArea(const RootRect& monitor, const std::vector<Strut>& struts, std::int32_t rootWidth,
                     std::int32_t rootHeight);

}  // namespace quorvale
