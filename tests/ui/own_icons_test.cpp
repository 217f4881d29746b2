// The own icon names and their freedesktop table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/own_icons.h"

namespace quorvale {
namespace {

TEST(OwnIconsTest, SeventyNineDistinctNamesInTheirStoredOrder) {
    const auto list = customIconNameList();
    ASSERT_EQ(list.size(), 79u);
    EXPECT_EQ(list.front(), "LeftHalf");
    EXPECT_EQ(list[16], "Settings");
    EXPECT_EQ(list.back(), "DocumentOnDocumentFilled");
    EXPECT_EQ(customIconNames().size(), 79u);
    // A set drops repeats, so the same count of 79 shows that no name occurs twice.
    EXPECT_EQ(std::set<std::string_view>(list.begin(), list.end()).size(), 79u);
}

TEST(OwnIconsTest, MembershipIsExactTextCaseIncluded) {
    for (const char* member : {"Power", "MacWindow", "XLogo"}) EXPECT_TRUE(customIconNames().contains(member)) << member;
    // Near misses: wrong case, a trailing space, the empty text and a dotted name are all refused.
    for (const char* other : {"power", "ellipsis.circle", "", "Power ", "macwindow"})
        EXPECT_FALSE(customIconNames().contains(other)) << other;
}

TEST(OwnIconsTest, EveryOwnNameIsDrawnOrHasFreedesktopCandidates) {
    for (const std::string_view name : customIconNameList()) {
        // Equal flags make the two cases exclusive: a name with a drawn glyph must have no
        // candidates, and one without a glyph must have some.
        EXPECT_EQ(freedesktopIconNames(name).empty(), screenRegionGlyph(name).has_value()) << name;
    }
    EXPECT_FALSE(freedesktopIconNames("checkmark.circle.fill").empty());
    EXPECT_TRUE(freedesktopIconNames("leftHalf").empty());
}

}  // namespace
}  // namespace quorvale
