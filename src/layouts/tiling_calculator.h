// The frame arithmetic of Layout Lock: which edges a resize moved, and where the windows across them go.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "layouts/adjacency_map.h"

namespace quorvale {

// The frame arithmetic of Layout Lock. Pure: it moves no window, keeps no
// state, and reads only the map's frames and neighbour lists. Frames are in
// accessibility space.
namespace TilingCalculator {

// The outcome of one moved edge.
struct Adjustment {
    // The frame the dragged window may take: the new frame, held back where
    // a neighbour or an aligned window would fall below its minimum size.
    Rect draggedFrame;
    // The windows across the moved edge, in the map's list order.
    std::vector<std::pair<AXWindowRef, Rect>> neighborFrames;
    // The windows whose same edge lay in line with the moved edge.
    std::vector<std::pair<AXWindowRef, Rect>> siblingFrames;
};

// Where a window's minimum width and height come from; each operation of
// Layout Lock has its own.
struct MinimumSizes {
    std::function<double(const AXWindowRef&)> minWidth;
    std::function<double(const AXWindowRef&)> minHeight;
};

// Edges that a resize moved between `before` and `after`: per axis, when the
// length changed by more than 2 and exactly one of its two edges moved by
// more than 2; the horizontal edge first. Empty for a plain move.
std::vector<AdjacencyMap::Edge> changedEdges(const Rect& before, const Rect& after);

// The neighbours of `dragged` across `edge` follow the edge's move from
// `oldFrame` to `newFrame` and keep their gap; windows aligned with the old
// edge move with it; nobody is made smaller than its minimum. None when the
// edge has no neighbour in the map. A neighbour or aligned frame of zero or
// negative size is left out.
std::optional<Adjustment> adjustment(const AXWindowRef& dragged, AdjacencyMap::Edge edge, const Rect& oldFrame,
                                     const Rect& newFrame, const AdjacencyMap& map, const MinimumSizes& minimums);

}  // namespace TilingCalculator

}  // namespace quorvale
