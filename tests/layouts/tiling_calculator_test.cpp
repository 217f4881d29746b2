// Tests of the tiling arithmetic: moved edges, neighbour and aligned frames, minimum sizes, both axes.
#include "layouts/tiling_calculator.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvale {
namespace {

using Edge = AdjacencyMap::Edge;

// The windows made here share the first number, so the id alone tells them apart, and calling this
// again with the same id gives an equal key for the lookups in Group and in the adjacency map.
AXWindowRef wnd(std::uint64_t id) { return AXWindowRef{AXElement{100, id}}; }

// Mirrors a frame across the diagonal: x <-> y, width <-> height. A case
// worked on left/right, mirrored, is the same case on top/bottom.
Rect mirrored(const Rect& r) { return Rect(r.y(), r.x(), r.height(), r.width()); }

// The swap is its own inverse: left pairs with top and right with bottom. Bottom breaks out of the
// switch to the last return, so that return is the answer for bottom.
Edge mirrored(Edge e) {
    switch (e) {
    case Edge::left: return Edge::top;
    case Edge::right: return Edge::bottom;
    case Edge::top: return Edge::left;
    case Edge::bottom: break;
    }
    return Edge::right;
}

// An edge counts only when the size along its axis changed by more than 2 and that edge itself
// moved far enough. From x 100 and width 400 to 98.5 and 403, the width grows by 3 but each side
// moves only 1.5, so nothing is reported. A plain move shifts all four edges yet changes no size,
// so it reports nothing either.
TEST(ChangedEdges, ReportsTheEdgeAResizeMovedAndNothingForAMove) {
    struct Case {
        const char* name;
        Rect before;
        Rect after;
        // Compared as a list, so the order matters: left comes before bottom.
        std::vector<Edge> edges;
    };
    const Case cases[] = {
        {"width change of exactly 2", Rect(0, 0, 400, 300), Rect(0, 0, 402, 300), {}},
        {"width change of 2.5 at the right", Rect(0, 0, 400, 300), Rect(0, 0, 402.5, 300), {Edge::right}},
        {"both horizontal edges moved 1.5", Rect(100, 0, 400, 300), Rect(98.5, 0, 403, 300), {}},
        {"bottom-left corner resize", Rect(100, 100, 400, 300), Rect(50, 100, 450, 350), {Edge::left, Edge::bottom}},
        {"top edge", Rect(100, 100, 400, 300), Rect(100, 60, 400, 340), {Edge::top}},
        {"a plain move", Rect(100, 100, 400, 300), Rect(300, 200, 400, 300), {}},
        {"unchanged", Rect(100, 100, 400, 300), Rect(100, 100, 400, 300), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TilingCalculator::changedEdges(c.before, c.after), c.edges) << c.name;
        // Growing and shrinking must name the same edges, because the distance counts and not its
        // sign.
        EXPECT_EQ(TilingCalculator::changedEdges(c.after, c.before), c.edges) << c.name << " (swapped)";
    }
}

struct Group {
    std::vector<std::pair<AXWindowRef, Rect>> frames;
    std::map<AXWindowRef, double> minimum;

    // The lookup keeps a pointer to this Group, so the Group must outlive the returned sizes. A
    // temporary Group lasts just long enough when it is built inside the call that uses them.
    TilingCalculator::MinimumSizes sizes() const {
        const auto lookup = [this](const AXWindowRef& w) {
            const auto found = minimum.find(w);
            // A window without an entry gets a minimum of 100, so a case lists only the minimums
            // that matter to it.
            return found == minimum.end() ? 100.0 : found->second;
        };
        // One lookup serves both width and height, which lets a mirrored case run into the same
        // limits as the original.
        return {lookup, lookup};
    }
};

// The group, edge, oldFrame and newFrame are the input; dragged, neighbours and siblings are the
// expected result, with both lists compared in order.
struct WorkedCase {
    const char* name;
    Group group;
    Edge edge;
    Rect oldFrame;
    Rect newFrame;
    Rect dragged;
    std::vector<std::pair<AXWindowRef, Rect>> neighbours;
    std::vector<std::pair<AXWindowRef, Rect>> siblings;
};

// The dragged window is always window 1.
std::vector<WorkedCase> workedCases() {
    // Each pair starts 4 apart. In the second case the asked-for left edge of 150 would leave
    // window 2 only 146 wide, so it stops at its minimum of 200, the dragged edge lands at 204 and
    // the width is 900 - 204 = 696. Window 3 follows to 204 and keeps its right edge at 900. In
    // the third, window 2 keeps its far edge at 900 and needs 300, so it starts at 600 and window
    // 1 ends at 596. The last keeps that 596 as its width although its x is 1.5.
    return {
        {"left, nothing held back",
         {{{wnd(1), Rect(400, 0, 500, 800)}, {wnd(2), Rect(0, 0, 396, 800)}}, {{wnd(2), 200}}},
         Edge::left, Rect(400, 0, 500, 800), Rect(250, 0, 650, 800),
         Rect(250, 0, 650, 800), {{wnd(2), Rect(0, 0, 246, 800)}}, {}},
        {"left, held back by the neighbour's minimum, with an aligned window",
         {{{wnd(1), Rect(400, 0, 500, 800)}, {wnd(2), Rect(0, 0, 396, 800)}, {wnd(3), Rect(405, 800, 495, 300)}},
          {{wnd(2), 200}}},
         Edge::left, Rect(400, 0, 500, 800), Rect(150, 0, 750, 800),
         Rect(204, 0, 696, 800), {{wnd(2), Rect(0, 0, 200, 800)}}, {{wnd(3), Rect(204, 800, 696, 300)}}},
        {"right, held back by the neighbour's minimum",
         {{{wnd(1), Rect(0, 0, 400, 800)}, {wnd(2), Rect(404, 0, 496, 800)}}, {{wnd(2), 300}}},
         Edge::right, Rect(0, 0, 400, 800), Rect(0, 0, 700, 800),
         Rect(0, 0, 596, 800), {{wnd(2), Rect(600, 0, 300, 800)}}, {}},
        {"right, width measured from the old frame's edge",
         {{{wnd(1), Rect(0, 0, 400, 800)}, {wnd(2), Rect(404, 0, 496, 800)}}, {{wnd(2), 300}}},
         Edge::right, Rect(0, 0, 400, 800), Rect(1.5, 0, 698.5, 800),
         Rect(1.5, 0, 596, 800), {{wnd(2), Rect(600, 0, 300, 800)}}, {}},
    };
}

void expectAdjustment(const WorkedCase& c, bool mirror) {
    const auto frame = [mirror](const Rect& r) { return mirror ? mirrored(r) : r; };
    // The map is built from frames already mirrored, so finding neighbours is tested on the second
    // axis too, not just the arithmetic.
    std::vector<std::pair<AXWindowRef, Rect>> frames;
    for (const auto& [ref, f] : c.group.frames) frames.emplace_back(ref, frame(f));
    const AdjacencyMap map = AdjacencyMap::build(frames);
    const auto result = TilingCalculator::adjustment(wnd(1), mirror ? mirrored(c.edge) : c.edge, frame(c.oldFrame),
                                                     frame(c.newFrame), map, c.group.sizes());
    const std::string name = std::string(c.name) + (mirror ? " (top/bottom)" : "");
    // A failure here leaves only this helper, before the empty result is read; the caller's loop
    // goes on to the next case.
    ASSERT_TRUE(result) << name;
    EXPECT_EQ(result->draggedFrame, frame(c.dragged)) << name;
    std::vector<std::pair<AXWindowRef, Rect>> neighbours;
    for (const auto& [ref, f] : c.neighbours) neighbours.emplace_back(ref, frame(f));
    std::vector<std::pair<AXWindowRef, Rect>> siblings;
    for (const auto& [ref, f] : c.siblings) siblings.emplace_back(ref, frame(f));
    EXPECT_EQ(result->neighborFrames, neighbours) << name;
    EXPECT_EQ(result->siblingFrames, siblings) << name;
}

TEST(TilingAdjustment, WorkedExamplesOnBothAxes) {
    for (const WorkedCase& c : workedCases()) {
        expectAdjustment(c, false);
        expectAdjustment(c, true);
    }
}

TEST(TilingAdjustment, AWindowIsAlignedWhenItsEdgeLayWithin12OfTheOldEdge) {
    // The bound is strict: with the old edge at 400, a window at 411.9 follows and one at 412 does
    // not. Window 2 has to be there, since without a neighbour there is no adjustment to inspect.
    for (const auto& [offset, aligned] : {std::pair{11.9, true}, std::pair{12.0, false}}) {
        const AdjacencyMap map = AdjacencyMap::build({{wnd(1), Rect(400, 0, 500, 400)},
                                                      {wnd(2), Rect(0, 0, 396, 800)},
                                                      {wnd(3), Rect(400 + offset, 404, 500, 396)}});
        const auto result = TilingCalculator::adjustment(wnd(1), Edge::left, Rect(400, 0, 500, 400),
                                                         Rect(300, 0, 600, 400), map, Group{}.sizes());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->siblingFrames.size(), aligned ? 1u : 0u) << offset;
    }
}

TEST(TilingAdjustment, NoneWithoutANeighbourOnTheEdgeEvenWithAlignedWindows) {
    AdjacencyMap map = AdjacencyMap::build({{wnd(1), Rect(400, 0, 500, 400)}, {wnd(3), Rect(405, 404, 495, 396)}});
    EXPECT_FALSE(TilingCalculator::adjustment(wnd(1), Edge::left, Rect(400, 0, 500, 400), Rect(300, 0, 600, 400),
                                              map, Group{}.sizes()));
    // Listed, but missing from the table: skipped.
    map.neighbors[wnd(1)].left.push_back(wnd(9));
    EXPECT_FALSE(TilingCalculator::adjustment(wnd(1), Edge::left, Rect(400, 0, 500, 400), Rect(300, 0, 600, 400),
                                              map, Group{}.sizes()));
    // Window 7 is not in the map at all, which also gives no result.
    EXPECT_FALSE(TilingCalculator::adjustment(wnd(7), Edge::left, Rect(400, 0, 500, 400), Rect(300, 0, 600, 400),
                                              map, Group{}.sizes()));
}

TEST(TilingAdjustment, ANeighbourFrameOfNoSizeIsLeftOut) {
    // A neighbour whose minimum is 0 and whose facing edge would pass its
    // far edge would come out with a negative width.
    Group group{{{wnd(1), Rect(400, 0, 500, 800)}, {wnd(2), Rect(300, 0, 96, 800)}}, {{wnd(2), 0}, {wnd(1), 0}}};
    const AdjacencyMap map = AdjacencyMap::build(group.frames);
    const auto result = TilingCalculator::adjustment(wnd(1), Edge::left, Rect(400, 0, 500, 800),
                                                     Rect(200, 0, 700, 800), map, group.sizes());
    // The zeros are written out because Group would otherwise supply 100. The facing edge would go
    // to 196, beyond the far edge at 300, yet only the neighbour's entry is dropped: the
    // adjustment itself still exists.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->neighborFrames.empty());
}

}  // namespace
}  // namespace quorvale
