// The previews' mapping of display space into the preview area, strips and label places.
#include "manager/preview_geometry.h"

#include <algorithm>
#include <cmath>

namespace quorvale {

namespace {

// Maps the global display space into a preview area and places panel strips and labels there.
// previewScale() decides whether anything can be drawn; previewRect() builds on it and
// previewWindowRect() on that, so an empty result passes straight up. Strips and labels expect a
// display rectangle that has already been mapped. No function here keeps state.
constexpr double previewFill = 0.9;
constexpr double previewStripMinimum = 3.0;
constexpr double previewStripThreshold = 1.0;
constexpr double previewDockMargin = 2.0;
constexpr double previewLabelGap = 15.0;
constexpr double previewLabelEdge = 14.0;

// Y grows downwards, so the upper display has the smaller minY. The overlap is measured against
// the narrower width and must exceed half: for widths 1000 and 2000, sharing 600 counts (0.6),
// sharing 500 does not. Displays apart sideways give a negative overlap and fail too.
bool previewDisplaySitsAbove(const DisplayInfo& upper, const DisplayInfo& lower) {
    if (upper.id == lower.id) return false;
    const Rect& a = lower.logicalFrame;
    const Rect& b = upper.logicalFrame;
    if (!(a.minY() > b.minY())) return false;
    const double narrower = std::min(a.width(), b.width());
    if (!(narrower > 0)) return false;
    const double overlap = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    return overlap / narrower > 0.5;
}

}  // namespace

std::optional<double> previewScale(const Rect& virtualBounds, const Size& previewSize, double padding) {
    if (!virtualBounds.isFinite() || !std::isfinite(padding)) return std::nullopt;
    const double width = std::abs(virtualBounds.width());
    const double height = std::abs(virtualBounds.height());
    const double roomX = previewSize.width - 2 * padding;
    const double roomY = previewSize.height - 2 * padding;
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!(width > 0) || !(height > 0) || !(roomX > 0) || !(roomY > 0)) return std::nullopt;
    const double sx = roomX / width;
    const double sy = roomY / height;
    // Bounds of 2000 × 1000 in an area of 220 × 120 with padding 10 leave 200 × 100 of room: both
    // ratios are 0.1, the scale 0.09.
    return previewFill * (sy < sx ? sy : sx);
}

std::optional<Rect> previewRect(const Rect& rect, const Rect& virtualBounds, const Size& previewSize, double padding) {
    const auto scale = previewScale(virtualBounds, previewSize, padding);
    if (!scale) return std::nullopt;
    const double s = *scale;
    // Standardizing turns negative sizes around, so that minX and minY are the true top-left
    // corner.
    const Rect vb = virtualBounds.standardized();
    const Rect r = rect.standardized();
    // With the numbers above, the union is 180 wide and starts at (220 − 180) / 2 = 20; a display
    // starting 1000 into it lands at 20 + 90 = 110.
    const double x = (previewSize.width - vb.width() * s) / 2 + (r.minX() - vb.minX()) * s;
    const double y = (previewSize.height - vb.height() * s) / 2 + (r.minY() - vb.minY()) * s;
    return Rect(x, y, std::max(previewMinimumSide, r.width() * s), std::max(previewMinimumSide, r.height() * s));
}

std::optional<Rect> previewWindowRect(const Rect& absoluteFrame, const Rect& virtualBounds, const Size& previewSize,
                                      double padding) {
    auto mapped = previewRect(absoluteFrame, virtualBounds, previewSize, padding);
    if (!mapped) return std::nullopt;
    mapped->size.width = std::max(previewWindowMinimumSide, mapped->width());
    mapped->size.height = std::max(previewWindowMinimumSide, mapped->height());
    return mapped;
}

PreviewDisplayStrips previewDisplayStrips(const DisplayInfo& display, const Rect& f) {
    const Rect& l = display.logicalFrame;
    const Rect& v = display.visibleFrameTopLeft;
    // The floor of 1 avoids dividing by zero for a display whose logical frame has no size.
    const double sx = f.width() / std::max(l.width(), 1.0);
    const double sy = f.height() / std::max(l.height(), 1.0);
    // Insets are scaled to preview points before the threshold test. At a scale of 0.1, a 25-point
    // bar becomes 2.5 and is drawn 3 thick, while a 10-point one becomes 1.0 and is left out. A
    // usable area reaching past the frame counts as no inset.
    const double top = std::max(0.0, (v.minY() - l.minY()) * sy);
    const double bottom = std::max(0.0, (l.maxY() - v.maxY()) * sy);
    const double left = std::max(0.0, (v.minX() - l.minX()) * sx);
    const double right = std::max(0.0, (l.maxX() - v.maxX()) * sx);

    PreviewDisplayStrips strips;
    if (top > previewStripThreshold) {
        strips.top = Rect(f.minX(), f.minY(), f.width(), std::max(previewStripMinimum, top));
    }
    if (bottom > previewStripThreshold) {
        const double w = f.width() * 0.5;
        const double h = std::max(previewStripMinimum, bottom);
        strips.bottom = Rect(f.midX() - w / 2, f.maxY() - previewDockMargin - h, w, h);
    }
    if (left > previewStripThreshold) {
        const double w = std::max(previewStripMinimum, left);
        const double h = f.height() * 0.5;
        strips.left = Rect(f.minX() + previewDockMargin, f.midY() - h / 2, w, h);
    }
    if (right > previewStripThreshold) {
        const double w = std::max(previewStripMinimum, right);
        const double h = f.height() * 0.5;
        strips.right = Rect(f.maxX() - previewDockMargin - w, f.midY() - h / 2, w, h);
    }
    return strips;
}

std::string previewDisplayLabelText(const DisplayInfo& display) {
    if (display.isMain) return "Main";
    if (display.name && !display.name->empty() && *display.name != "Built-in Display" &&
        *display.name != "External Display") {
        return *display.name;
    }
    return "Display " + std::to_string(display.id);
}

Point previewDisplayLabelCentre(const DisplayInfo& display, const std::vector<DisplayInfo>& displays,
                                const Rect& displayRect, const Size& previewSize) {
    // The list may contain the display itself; the id test in the helper skips it.
    const bool below = std::any_of(displays.begin(), displays.end(),
                                   [&](const DisplayInfo& other) { return previewDisplaySitsAbove(other, display); });
    // In a preview 120 high, a rectangle ending at 110 would put the label at 125; the clamp holds
    // it at 106.
    const double y = below ? std::min(previewSize.height - previewLabelEdge, displayRect.maxY() + previewLabelGap)
                           : std::max(previewLabelEdge, displayRect.minY() - previewLabelGap);
    return Point{displayRect.midX(), y};
}

}  // namespace quorvale
