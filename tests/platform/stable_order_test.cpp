// Tests of the insertion sort for orders that are not strict weak orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/stable_order.h"

namespace quorvale {
namespace {

TEST(StableOrderTest, EqualItemsKeepTheirGivenOrder) {
    std::vector<std::pair<int, char>> items{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {0, 'e'}, {2, 'f'}};
    stableOrder(items, [](const auto& x, const auto& y) { return x.first < y.first; });
    const std::vector<std::pair<int, char>> expected{{0, 'e'}, {1, 'b'}, {1, 'd'}, {2, 'a'}, {2, 'c'}, {2, 'f'}};
    EXPECT_EQ(items, expected);
}

TEST(StableOrderTest, AgreesWithStableSortOnAStrictWeakOrder) {
    std::vector<std::pair<int, int>> items;
    unsigned seed = 7;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        items.emplace_back(static_cast<int>((seed >> 16) % 13), i);
    }
    auto expected = items;
    const auto byKey = [](const auto& x, const auto& y) { return x.first < y.first; };
    std::stable_sort(expected.begin(), expected.end(), byKey);
    stableOrder(items, byKey);
    EXPECT_EQ(items, expected);
}

// Rock, paper, scissors: every item comes before another one, so there is no
// sorted order at all. The result must still be a fixed permutation.
TEST(StableOrderTest, NonTransitiveComparatorGivesAFixedPermutation) {
    const auto beats = [](char x, char y) {
        return (x == 'P' && y == 'R') || (x == 'S' && y == 'P') || (x == 'R' && y == 'S');
    };
    struct Case {
        std::string input;
        std::string expected;
    };
    // Each item walks back past the placed items it beats and stops at the
    // first one it does not.
    const Case cases[] = {
        {"RPS", "PRS"},
        {"SPR", "SPR"},
        {"RSP", "RSP"},
        {"RPSRPS", "PRRSSP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<char> items(c.input.begin(), c.input.end());
        stableOrder(items, beats);
        EXPECT_EQ(std::string(items.begin(), items.end()), c.expected);
    }
}

TEST(StableOrderTest, EmptyAndSingleItemListsAreLeftAlone) {
    std::vector<int> none;
    stableOrder(none, [](int x, int y) { return x < y; });
    EXPECT_TRUE(none.empty());
    std::vector<int> one{5};
    stableOrder(one, [](int, int) { return true; });
    EXPECT_EQ(one, std::vector<int>{5});
}

}  // namespace
}  // namespace quorvale
