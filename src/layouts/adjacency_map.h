// The tiling group of Layout Lock: each window's frames and the windows across each of its edges.
#pragma once

#include <compare>
#include <map>
#include <utility>
#include <vector>

#include "platform/accessibility.h"
#include "platform/geometry.h"

namespace quorvale {

// One window of another application, as a key: two references to the same
// window element are the same key.
struct AXWindowRef {
    AXElement element;
    friend auto operator<=>(const AXWindowRef&, const AXWindowRef&) = default;
};

// One window of the group. Frames are in accessibility space (top-left of the
// primary display, y down), in points.
struct TiledWindow {
    AXWindowRef ref;
    // The frame Layout Lock last recorded for the window.
    Rect frame;
    // The frame when the group was built; "Reset" puts the window back here.
    Rect originalFrame;
    // False once the window has left the group; it then has no neighbours.
    bool isTiled = true;
};

// The tiling group: every window with its frames, and for each window the
// windows whose facing edge lies within 12 points of each of its edges. The
// neighbour lists come from the frames given to build() and change only
// through remove(); a group whose shape must be re-derived is built anew.
// A plain value; main thread only, like the rest of Layout Lock.
struct AdjacencyMap {
    // Across an edge: `top` is a frame's minimum y, since y grows downward.
    enum class Edge { left, right, top, bottom };
    static constexpr Edge allEdges[] = {Edge::left, Edge::right, Edge::top, Edge::bottom};

    struct Neighbors {
        std::vector<AXWindowRef> left;
        std::vector<AXWindowRef> right;
        std::vector<AXWindowRef> top;
        std::vector<AXWindowRef> bottom;

        std::vector<AXWindowRef>& on(Edge edge);
        const std::vector<AXWindowRef>& on(Edge edge) const;
        friend bool operator==(const Neighbors&, const Neighbors&) = default;
    };

    // Facing edges closer than this (strictly) make two windows neighbours.
    static constexpr double adjacencyTolerance = 12.0;

    std::map<AXWindowRef, TiledWindow> windows;
    std::map<AXWindowRef, Neighbors> neighbors;

    // One tiled record per window (a window given twice keeps the later
    // frame), with the neighbour lists computed from the frames. No overlap
    // along the edge is asked for, and displays do not matter.
    static AdjacencyMap build(const std::vector<std::pair<AXWindowRef, Rect>>& pairs);

    // Takes the window out of the tiling: its record stays, not tiled, with
    // its frames; it leaves every list. Nothing for an unknown or removed one.
    void remove(const AXWindowRef& ref);

    // The window's recorded frame, when the map holds it.
    const Rect* frameOf(const AXWindowRef& ref) const;

    bool hasTiledWindow() const;

private:
    void computeNeighbors();
};

const char* edgeName(AdjacencyMap::Edge edge);

}  // namespace quorvale
