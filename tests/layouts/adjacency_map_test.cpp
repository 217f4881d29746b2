// Tests of the tiling group's neighbour lists and of taking a window out of it.
#include "layouts/adjacency_map.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvale {
namespace {

using Edge = AdjacencyMap::Edge;

// Every ref shares the first element value, 100, so two refs differ only by id, the part that
// ids() reads back.
AXWindowRef win(std::uint64_t id) { return AXWindowRef{AXElement{100, id}}; }

// Collecting into a set drops order and repeats, so the expectations fix which windows are listed,
// not their sequence or a double entry.
std::set<std::uint64_t> ids(const std::vector<AXWindowRef>& refs) {
    std::set<std::uint64_t> out;
    for (const auto& r : refs) out.insert(r.element.id);
    return out;
}

TEST(AdjacencyMap, NeighbourSetsFollowTheTwelvePointRule) {
    struct Case {
        const char* name;
        std::vector<std::pair<AXWindowRef, Rect>> frames;
        std::uint64_t window;
        Edge edge;
        std::set<std::uint64_t> expected;
    };
    // The distance between facing edges must stay below 12 either way: 510 - 500 = 10 counts, 512
    // - 500 = 12 does not, and an overlap of 511 - 500 = 11 still does. The two displays differ in
    // top and height but share the span from 300 to 900.
    const Case cases[] = {
        {"10-point gap side by side", {{win(1), Rect(0, 0, 500, 800)}, {win(2), Rect(510, 0, 500, 800)}}, 1, Edge::right, {2}},
        {"10-point gap, the other side", {{win(1), Rect(0, 0, 500, 800)}, {win(2), Rect(510, 0, 500, 800)}}, 2, Edge::left, {1}},
        {"gap of exactly 12", {{win(1), Rect(0, 0, 500, 800)}, {win(2), Rect(512, 0, 500, 800)}}, 1, Edge::right, {}},
        {"11-point overlap", {{win(1), Rect(0, 0, 511, 800)}, {win(2), Rect(500, 0, 500, 800)}}, 2, Edge::left, {1}},
        {"stacked, upper one", {{win(1), Rect(0, 0, 500, 400)}, {win(2), Rect(0, 404, 500, 400)}}, 1, Edge::bottom, {2}},
        {"stacked, lower one", {{win(1), Rect(0, 0, 500, 400)}, {win(2), Rect(0, 404, 500, 400)}}, 2, Edge::top, {1}},
        {"two displays meeting at 1440", {{win(1), Rect(0, 0, 1440, 900)}, {win(2), Rect(1440, 300, 800, 600)}}, 1, Edge::right, {2}},
    };
    for (const Case& c : cases) {
        const AdjacencyMap map = AdjacencyMap::build(c.frames);
        // at() throws for a missing key, so a window without neighbours, as in the gap of 12, must
        // still have an entry with empty lists.
        EXPECT_EQ(ids(map.neighbors.at(win(c.window)).on(c.edge)), c.expected) << c.name;
    }
}

TEST(AdjacencyMap, AGridCornerListsBothWindowsAcrossEachInnerEdge) {
    // Both gaps are 4 points (502 - 498 and 402 - 398). Window 4 touches window 1 only diagonally,
    // yet it is expected across both inner edges, since the 4 points between their spans are
    // tolerated too.
    const AdjacencyMap map = AdjacencyMap::build({{win(1), Rect(0, 0, 498, 398)},
                                                  {win(2), Rect(502, 0, 498, 398)},
                                                  {win(3), Rect(0, 402, 498, 398)},
                                                  {win(4), Rect(502, 402, 498, 398)}});
    const auto& corner = map.neighbors.at(win(1));
    EXPECT_EQ(ids(corner.right), (std::set<std::uint64_t>{2, 4}));
    EXPECT_EQ(ids(corner.bottom), (std::set<std::uint64_t>{3, 4}));
    EXPECT_TRUE(corner.left.empty());
    EXPECT_TRUE(corner.top.empty());
}

TEST(AdjacencyMap, BuildKeepsTheLaterFrameOfAWindowGivenTwice) {
    EXPECT_TRUE(AdjacencyMap::build({}).windows.empty());
    // The two frames lie close enough to pass for neighbours (right edge 10, left edge 5), so the
    // empty lists below also show that a window is never listed beside itself.
    const AdjacencyMap map = AdjacencyMap::build({{win(1), Rect(0, 0, 10, 10)}, {win(1), Rect(5, 5, 20, 20)}});
    ASSERT_EQ(map.windows.size(), 1u);
    EXPECT_EQ(map.windows.at(win(1)).frame, Rect(5, 5, 20, 20));
    EXPECT_EQ(map.windows.at(win(1)).originalFrame, Rect(5, 5, 20, 20));
    EXPECT_EQ(map.neighbors.at(win(1)), AdjacencyMap::Neighbors{});
}

TEST(AdjacencyMap, RemovingAWindowKeepsItsRecordAndTakesItOutOfEveryList) {
    // Window 1 faces 2 and 3 across 4 points, and 2 sits 4 points above 3, so removing 2 must
    // change the lists of both others.
    AdjacencyMap map = AdjacencyMap::build({{win(1), Rect(0, 0, 500, 800)},
                                            {win(2), Rect(504, 0, 500, 398)},
                                            {win(3), Rect(504, 402, 500, 398)}});
    map.remove(win(2));
    EXPECT_FALSE(map.windows.at(win(2)).isTiled);
    EXPECT_EQ(map.windows.at(win(2)).frame, Rect(504, 0, 500, 398));
    EXPECT_EQ(map.neighbors.at(win(2)), AdjacencyMap::Neighbors{});
    EXPECT_EQ(ids(map.neighbors.at(win(1)).right), (std::set<std::uint64_t>{3}));
    EXPECT_TRUE(map.neighbors.at(win(3)).top.empty());
    // Removing a window again, or one the map never held, must leave the neighbour lists as they
    // were; the copy gives the state to compare with.
    const AdjacencyMap before = map;
    map.remove(win(2));
    map.remove(win(9));
    EXPECT_EQ(map.neighbors, before.neighbors);
}

}  // namespace
}  // namespace quorvale
