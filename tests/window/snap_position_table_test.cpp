// The positions' table: every named position has exactly one row, and the shortcuts take its defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "shortcuts/shortcut_name.h"
#include "window/snap_position_table.h"

namespace quorvale {
namespace {

// Checks that the table of positions, the window directions and the predefined shortcuts agree
// with one another. The first test shows that the rows cover each named position once, and the
// other two rely on that when they loop over the rows. Rows are compared by address, so a lookup
// has to return the row of the table itself and not a copy.
TEST(SnapPositionTableTest, EveryNamedPositionHasExactlyOneRow) {
    std::set<int> seen;
    for (const SnapPositionRow& row : snapPositionRows()) {
        EXPECT_TRUE(seen.insert(row.position).second) << row.name();
        EXPECT_EQ(snapPositionRow(row.position), &row);
        // Moves go by direction, so a position needs a direction of its name.
        if (row.position != SnapPosition::fullscreen) {
            EXPECT_TRUE(WindowDirection::fromTypeText(row.name())) << row.name();
        }
    }
    // Duplicates were refused above, so equal counts mean that no named position lacks a row.
    EXPECT_EQ(seen.size(), SnapPosition::allNamedCases().size());
    EXPECT_EQ(snapPositionRow(SnapPosition::custom), nullptr);
}

// A plain corner such as topLeft shares the row of topLeftQuarter, and maximize finds the row of
// fullscreen. Directions with no matching position, such as larger, find none.
TEST(SnapPositionTableTest, DirectionsFindTheRowOfTheirPositionAndCornersTheirQuarters) {
    const struct {
        WindowDirection::Case direction;
        const SnapPositionRow* row;
    } cases[] = {
        {WindowDirection::leftHalf, snapPositionRow(SnapPosition::leftHalf)},
        {WindowDirection::maximize, snapPositionRow(SnapPosition::fullscreen)},
        {WindowDirection::centerTwoThirds, snapPositionRow(SnapPosition::centerTwoThirds)},
        {WindowDirection::topLeft, snapPositionRow(SnapPosition::topLeftQuarter)},
        {WindowDirection::bottomRight, snapPositionRow(SnapPosition::bottomRightQuarter)},
        {WindowDirection::larger, nullptr},
        {WindowDirection::almostMaximize, nullptr},
        {WindowDirection::custom, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WindowDirection(c.direction).description());
        EXPECT_EQ(snapPositionRowFor(c.direction), c.row);
    }
    // The way back: a row's own direction must lead to that same row, even where two directions
    // share it.
    for (const SnapPositionRow& row : snapPositionRows()) {
        EXPECT_EQ(snapPositionRowFor(row.direction), &row) << row.name();
        EXPECT_EQ(directionFor(row.position), WindowDirection(row.direction)) << row.name();
    }
}

// Shortcut and row are matched by text, so renaming one of them alone breaks the link.
TEST(SnapPositionTableTest, EachPositionsShortcutCarriesItsRowsNameAndDefault) {
    const auto names = ShortcutName::predefinedNames();
    for (const SnapPositionRow& row : snapPositionRows()) {
        const auto found = std::find_if(names.begin(), names.end(),
                                        [&](const ShortcutName& name) { return name.rawValue() == row.name(); });
        ASSERT_NE(found, names.end()) << row.name();
        EXPECT_EQ(found->defaultShortcut(), row.defaultCombination) << row.name();
    }
}

}  // namespace
}  // namespace quorvale
