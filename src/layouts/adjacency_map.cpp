// Building the tiling group's neighbour lists from frames, and taking a window out of it.
#include "layouts/adjacency_map.h"

#include <algorithm>
#include <cmath>

namespace quorvale {

// Hands out the list itself, so remove() can erase from it in place. Bottom leaves the switch and
// shares the final return, which gives every path a value.
std::vector<AXWindowRef>& AdjacencyMap::Neighbors::on(Edge edge) {
    switch (edge) {
    case Edge::left: return left;
    case Edge::right: return right;
    case Edge::top: return top;
    case Edge::bottom: break;
    }
    return bottom;
}

const std::vector<AXWindowRef>& AdjacencyMap::Neighbors::on(Edge edge) const {
    // The cast only reuses the switch above; that overload picks a list and changes nothing, and
    // the result is const again here.
    return const_cast<Neighbors*>(this)->on(edge);
}

const char* edgeName(AdjacencyMap::Edge edge) {
    switch (edge) {
    case AdjacencyMap::Edge::left: return "left";
    case AdjacencyMap::Edge::right: return "right";
    case AdjacencyMap::Edge::top: return "top";
    case AdjacencyMap::Edge::bottom: break;
    }
    return "bottom";
}

AdjacencyMap AdjacencyMap::build(const std::vector<std::pair<AXWindowRef, Rect>>& pairs) {
    AdjacencyMap map;
    for (const auto& [ref, frame] : pairs) {
        // Assignment through the key lets a repeated window overwrite its earlier record, and both
        // frames start out equal.
        map.windows[ref] = TiledWindow{ref, frame, frame, true};
        map.neighbors[ref] = Neighbors{};
    }
    map.computeNeighbors();
    return map;
}

// Only appends, so it relies on build() having emptied the lists. Visiting each pair once in key
// order leaves every list in key order without repeats.
void AdjacencyMap::computeNeighbors() {
    std::vector<AXWindowRef> keys;
    keys.reserve(windows.size());
    for (const auto& entry : windows) keys.push_back(entry.first);
    if (keys.size() < 2) return;
    // Gaps and overlaps count alike: a right edge at 500 matches a left edge at 489 or 511, but
    // not at 512.
    const auto near = [](double a, double b) { return std::abs(a - b) < adjacencyTolerance; };
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            const AXWindowRef& a = keys[i];
            const AXWindowRef& b = keys[j];
            const Rect& fa = windows[a].frame;
            const Rect& fb = windows[b].frame;
            // The four tests are independent: a frame ending at (500, 400) and one starting there
            // become neighbours both right/left and bottom/top.
            if (near(fa.maxX(), fb.minX())) {
                neighbors[a].right.push_back(b);
                neighbors[b].left.push_back(a);
            }
            if (near(fb.maxX(), fa.minX())) {
                neighbors[b].right.push_back(a);
                neighbors[a].left.push_back(b);
            }
            if (near(fa.maxY(), fb.minY())) {
                neighbors[a].bottom.push_back(b);
                neighbors[b].top.push_back(a);
            }
            if (near(fb.maxY(), fa.minY())) {
                neighbors[b].bottom.push_back(a);
                neighbors[a].top.push_back(b);
            }
        }
    }
}

void AdjacencyMap::remove(const AXWindowRef& ref) {
    const auto found = windows.find(ref);
    // The record is kept after removal, so the flag is what makes a second call do nothing.
    if (found == windows.end() || !found->second.isTiled) return;
    found->second.isTiled = false;
    neighbors[ref] = Neighbors{};
    for (auto& [key, lists] : neighbors) {
        if (key == ref) continue;
        for (Edge edge : allEdges) std::erase(lists.on(edge), ref);
    }
}

// Still answers for a removed window. The pointer leads into the map's own record.
const Rect* AdjacencyMap::frameOf(const AXWindowRef& ref) const {
    const auto found = windows.find(ref);
    return found == windows.end() ? nullptr : &found->second.frame;
}

bool AdjacencyMap::hasTiledWindow() const {
    return std::any_of(windows.begin(), windows.end(), [](const auto& entry) { return entry.second.isTiled; });
}

}  // namespace quorvale
