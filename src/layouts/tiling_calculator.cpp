// Moved edges and neighbour frames for Layout Lock, worked on one axis and read off for the other.
#include "layouts/tiling_calculator.h"

#include <cmath>

namespace quorvale::TilingCalculator {

namespace {

// Finds which edges a resize moved and how the windows around such an edge follow it. changedEdges
// names the edges; adjustment takes one of them and works in two passes. The first holds the
// dragged frame back to what the neighbours and siblings can bear, the second lays out both groups
// from the held-back frame, so that frame must be final before the second begins. Axis lets the
// same arithmetic serve width and height, and a flag tells the low edge from the high one.
constexpr double edgeTolerance = 2.0;

// One axis of a frame: x and width for left/right, y and height for top/bottom.
struct Axis {
    bool vertical = false;

    double lo(const Rect& r) const { return vertical ? r.minY() : r.minX(); }
    double hi(const Rect& r) const { return vertical ? r.maxY() : r.maxX(); }
    double pos(const Rect& r) const { return vertical ? r.y() : r.x(); }
    double len(const Rect& r) const { return vertical ? r.height() : r.width(); }
    // The conditional yields the coordinate itself, not a copy, so the assignment writes into r.
    void setPos(Rect& r, double v) const { (vertical ? r.origin.y : r.origin.x) = v; }
    void setLen(Rect& r, double v) const { (vertical ? r.size.height : r.size.width) = v; }
    // `f` with this axis's position and length replaced.
    Rect with(const Rect& f, double position, double length) const {
        Rect r = f;
        setPos(r, position);
        setLen(r, length);
        return r;
    }
};

bool positive(const Rect& r) { return r.width() > 0 && r.height() > 0; }

}  // namespace

std::vector<AdjacencyMap::Edge> changedEdges(const Rect& a, const Rect& b) {
    std::vector<AdjacencyMap::Edge> edges;
    const auto axisEdge = [&](const Axis& axis, AdjacencyMap::Edge low, AdjacencyMap::Edge high) {
        // A change of exactly 2 counts as none. From x 100, width 400 to x 150, width 350 the low
        // edge moved by 50 while the high one stayed at 500, so the low edge is reported.
        if (std::abs(axis.len(b) - axis.len(a)) <= edgeTolerance) return;
        const bool lowMoved = std::abs(axis.lo(b) - axis.lo(a)) > edgeTolerance;
        const bool highMoved = std::abs(axis.hi(b) - axis.hi(a)) > edgeTolerance;
        // A window resized about its centre moves both edges and so reports none on this axis.
        if (lowMoved != highMoved) edges.push_back(lowMoved ? low : high);
    };
    axisEdge(Axis{false}, AdjacencyMap::Edge::left, AdjacencyMap::Edge::right);
    axisEdge(Axis{true}, AdjacencyMap::Edge::top, AdjacencyMap::Edge::bottom);
    return edges;
}

std::optional<Adjustment> adjustment(const AXWindowRef& dragged, AdjacencyMap::Edge edge, const Rect& o,
                                     const Rect& p, const AdjacencyMap& map, const MinimumSizes& minimums) {
    const auto listed = map.neighbors.find(dragged);
    if (listed == map.neighbors.end()) return std::nullopt;

    std::vector<std::pair<AXWindowRef, Rect>> neighbours;
    for (const AXWindowRef& ref : listed->second.on(edge)) {
        // A listed neighbour without a frame in the map drops out here; if none remains, the
        // result is the same as for an empty list.
        if (const Rect* frame = map.frameOf(ref)) neighbours.emplace_back(ref, *frame);
    }
    if (neighbours.empty()) return std::nullopt;

    const Axis axis{edge == AdjacencyMap::Edge::top || edge == AdjacencyMap::Edge::bottom};
    // `left` and `top` move the low edge; `right` and `bottom` the high one.
    const bool low = edge == AdjacencyMap::Edge::left || edge == AdjacencyMap::Edge::top;
    // Only the function for the moved axis is called, and it must be set: calling an empty
    // std::function throws.
    const auto& minimum = axis.vertical ? minimums.minHeight : minimums.minWidth;
    const auto edgeOf = [&](const Rect& r) { return low ? axis.lo(r) : axis.hi(r); };

    std::vector<std::pair<AXWindowRef, Rect>> siblings;
    for (const auto& [ref, window] : map.windows) {
        if (ref == dragged) continue;
        // Only this one edge is compared, so a sibling may lie anywhere along the other axis.
        if (std::abs(edgeOf(window.frame) - edgeOf(o)) < AdjacencyMap::adjacencyTolerance) {
            siblings.emplace_back(ref, window.frame);
        }
    }

    // Measured from the old frame, so it is the gap before the resize; it is negative where the
    // two overlapped.
    const auto gapTo = [&](const Rect& f) { return low ? axis.lo(o) - axis.hi(f) : axis.lo(f) - axis.hi(o); };

    Rect d = p;
    for (const auto& [ref, f] : neighbours) {
        const double min = minimum(ref);
        const double gap = gapTo(f);
        if (low) {
            // With a neighbour from 0 to 400, the old edge at 410 and a minimum of 300, the gap is
            // 10. A new edge at 250 leaves less than 310, so the limit becomes 310 and the high
            // edge stays where the new frame has it.
            if (min + gap > axis.lo(p) - axis.lo(f)) {
                const double limit = gap + min + axis.lo(f);
                if (limit > axis.lo(d)) d = axis.with(d, limit, axis.hi(p) - limit);
            }
        } else if (min + gap > axis.hi(f) - axis.hi(p)) {
            const double limit = axis.hi(f) - min - gap;
            if (axis.hi(d) > limit) axis.setLen(d, limit - axis.lo(o));
        }
    }
    // Siblings limit the edge in the opposite direction to the neighbours and run last. Where both
    // limits cannot hold, the sibling's wins, and the neighbour is kept at its minimum below by
    // giving up some of its gap.
    for (const auto& [ref, f] : siblings) {
        const double min = minimum(ref);
        if (low) {
            const double limit = axis.hi(f) - min;
            if (axis.lo(d) > limit) d = axis.with(d, limit, axis.hi(p) - limit);
        } else {
            const double limit = axis.lo(f) + min;
            if (limit > axis.hi(d)) axis.setLen(d, limit - axis.lo(d));
        }
    }

    Adjustment result;
    result.draggedFrame = d;
    for (const auto& [ref, f] : neighbours) {
        const double min = minimum(ref);
        const double gap = gapTo(f);
        Rect frame;
        if (low) {
            double length = axis.lo(d) - gap - axis.lo(f);
            if (min > length) length = min;
            frame = axis.with(f, axis.pos(f), length);
        } else {
            double start = axis.hi(d) + gap;
            double length = axis.hi(f) - start;
            // The far edge stays fixed and the near one gives way. With the far edge at 1000, a
            // start of 710 and a minimum of 300, the length of 290 becomes 300 and the start 700.
            if (min > length) {
                length = min;
                start = axis.hi(f) - min;
            }
            frame = axis.with(f, start, length);
        }
        // Both axes are tested, so a window without height is left out of a change in width too.
        if (positive(frame)) result.neighborFrames.emplace_back(ref, frame);
    }
    for (const auto& [ref, f] : siblings) {
        const double min = minimum(ref);
        Rect frame;
        if (low) {
            double start = axis.lo(d);
            double length = axis.hi(f) - start;
            if (min > length) {
                length = min;
                start = axis.hi(f) - min;
            }
            frame = axis.with(f, start, length);
        } else {
            double length = axis.hi(d) - axis.lo(f);
            if (min > length) length = min;
            // The sibling's low edge stays put; its high edge lands on the dragged window's unless
            // the minimum holds it further out.
            frame = axis.with(f, axis.pos(f), length);
        }
        if (positive(frame)) result.siblingFrames.emplace_back(ref, frame);
    }
    return result;
}

}  // namespace quorvale::TilingCalculator
