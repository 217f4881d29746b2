// Conversions between X11 root pixels and the program's spaces, and a monitor's area left by struts.
#include "platform/x11/x11_screen_geometry.h"

#include <algorithm>
#include <cmath>

namespace quorvale {

// Both spaces have y pointing down, so only the origin moves. A monitor left of or above the
// primary gets negative coordinates: with the primary at x 1920, a rectangle at root x 0 comes out
// at -1920.
Rect X11CoordinateSpace::toAccessibility(const RootRect& r) const {
    return Rect(r.x - primary_.x, r.y - primary_.y, r.width, r.height);
}

Rect X11CoordinateSpace::toScreen(const RootRect& r) const {
    // The distance from the primary's top edge down to the rectangle's top. The flip then measures
    // from its bottom edge: on a primary 1080 high at y 0, y 30 with height 100 gives 1080 - 130 =
    // 950.
    const double top = r.y - primary_.y;
    return Rect(r.x - primary_.x, primary_.height - (top + r.height), r.width, r.height);
}

std::int32_t X11CoordinateSpace::rootX(double accessibilityX) const {
    return static_cast<std::int32_t>(std::lround(accessibilityX)) + primary_.x;
}

std::int32_t X11CoordinateSpace::rootY(double accessibilityY) const {
    return static_cast<std::int32_t>(std::lround(accessibilityY)) + primary_.y;
}

std::optional<Strut> Strut::fromCardinals(const std::vector<std::uint32_t>& v, std::int32_t rootWidth,
                                          std::int32_t rootHeight) {
    Strut s;
    // The longer form is tested first, since 12 values would also pass the test for 4. Values past
    // the twelfth are ignored, and a length from 5 to 11 is read by its first four.
    if (v.size() >= 12) {
        s.left = v[0], s.right = v[1], s.top = v[2], s.bottom = v[3];
        s.leftStartY = v[4], s.leftEndY = v[5], s.rightStartY = v[6], s.rightEndY = v[7];
        s.topStartX = v[8], s.topEndX = v[9], s.bottomStartX = v[10], s.bottomEndX = v[11];
        return s;
    }
    if (v.size() >= 4) {
        // The ranges are inclusive, so a root 1920 wide ends at 1919. The clamp keeps a root size
        // of 0 from wrapping to a huge unsigned number.
        const auto lastX = static_cast<std::uint32_t>(std::max(rootWidth - 1, 0));
        const auto lastY = static_cast<std::uint32_t>(std::max(rootHeight - 1, 0));
        s.left = v[0], s.right = v[1], s.top = v[2], s.bottom = v[3];
        s.leftEndY = s.rightEndY = lastY;
        s.topEndX = s.bottomEndX = lastX;
        return s;
    }
    return std::nullopt;
}

namespace {

struct Span {
    std::int64_t lo, hi;  // half-open
};

// Spans that only touch do not overlap: a panel on [0, 30) leaves a monitor starting at 30 alone.
bool overlaps(Span a, Span b) { return a.lo < b.hi && b.lo < a.hi; }

}  // namespace

RootRect visibleArea(const RootRect& monitor, const std::vector<Strut>& struts, std::int32_t rootWidth,
                     std::int32_t rootHeight) {
    std::int64_t minX = monitor.x, minY = monitor.y;
    std::int64_t maxX = std::int64_t{monitor.x} + monitor.width, maxY = std::int64_t{monitor.y} + monitor.height;
    // The spans of the whole monitor, kept apart from the shrinking edges: each strut is tested
    // against these, so the order of the struts does not change the result.
    const Span monX{monitor.x, maxX}, monY{monitor.y, maxY};
    // Each reservation as a rectangle of the root window (its ranges are
    // inclusive), then clipped against the monitor edge it faces.
    for (const Strut& s : struts) {
        // Adding 1LL turns the inclusive end into a half-open one in 64 bits, so the largest
        // 32-bit end cannot wrap to 0. Struts on one edge do not add up: widths of 30 and 50 leave
        // the edge at 50.
        if (s.left > 0 && overlaps({0, s.left}, monX) && overlaps({s.leftStartY, s.leftEndY + 1LL}, monY)) {
            minX = std::max<std::int64_t>(minX, s.left);
        }
        if (s.right > 0) {
            // Right and bottom widths count inward from the root's far edge, not the monitor's. On
            // a root 3840 wide, a right strut of 60 begins at 3780, which trims a monitor on
            // [1920, 3840) and misses one on [0, 1920).
            const std::int64_t inner = std::int64_t{rootWidth} - s.right;
            if (overlaps({inner, rootWidth}, monX) && overlaps({s.rightStartY, s.rightEndY + 1LL}, monY)) {
                maxX = std::min(maxX, inner);
            }
        }
        if (s.top > 0 && overlaps({0, s.top}, monY) && overlaps({s.topStartX, s.topEndX + 1LL}, monX)) {
            minY = std::max<std::int64_t>(minY, s.top);
        }
        if (s.bottom > 0) {
            const std::int64_t inner = std::int64_t{rootHeight} - s.bottom;
            if (overlaps({inner, rootHeight}, monY) && overlaps({s.bottomStartX, s.bottomEndX + 1LL}, monX)) {
                maxY = std::min(maxY, inner);
            }
        }
    }
    // A reservation wider than the monitor leaves nothing, not a negative size.
    maxX = std::max(maxX, minX);
    maxY = std::max(maxY, minY);
    return RootRect{static_cast<std::int32_t>(minX), static_cast<std::int32_t>(minY),
                    static_cast<std::int32_t>(maxX - minX), static_cast<std::int32_t>(maxY - minY)};
}

}  // namespace quorvale
