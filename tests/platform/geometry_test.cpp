// Tests of number texts under a decimal-comma locale and of rectangle arithmetic.
#include "platform/geometry.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace quorvale {
namespace {

// Whole numbers get a ".0", so 960 prints as 960.0. The exponent form begins at 1e-5 on the small
// side and is in use at 1e16, while 1e-4 and 100000000 are written out.
TEST(Geometry, NumbersPrintAsTheShortestTextThatReadsBack) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0.0"},         {960, "960.0"},      {-25, "-25.0"},        {0.5, "0.5"},
        {1055.25, "1055.25"}, {0.1, "0.1"},      {1e-4, "0.0001"},      {1e-5, "1e-05"},
        {100000000, "100000000.0"}, {1e16, "1e+16"}, {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

// Rounding works on the stored binary value. 1.25 is exact, so the tie goes to the even digit and
// gives 1.2; 1.35 is stored slightly above its text and gives 1.4. A negative value rounded to
// zero keeps its sign, as "-0" shows.
TEST(Geometry, FixedDecimalsRoundLikePrintf) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {1, 2, "1.00"},          {0.49000000953674316, 2, "0.49"}, {2, 1, "2.0"},   {120, 3, "120.000"},
        {1.25, 1, "1.2"},        {1.35, 1, "1.4"},                  {-0.5, 0, "-0"}, {2560.0 / 3, 0, "853"},
        {1e20, 1, "100000000000000000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value;
}

// The unit tests' main puts the process under a decimal-comma locale, as Qt
// does for a German user; this checks that it did, so that every number text
// the suite compares is compared under it.
TEST(Geometry, NumberTextsKeepTheirPointUnderTheSuitesDecimalCommaLocale) {
    const std::string decimalPoint = std::localeconv()->decimal_point;
    // A machine without such a locale skips the test, but where CI is set it goes on and fails at
    // the next assertion, so the check cannot drop out there unnoticed.
    if (decimalPoint != "," && std::getenv("CI") == nullptr) GTEST_SKIP() << "no decimal-comma locale here";
    ASSERT_EQ(decimalPoint, ",");
    // printf has to show the comma first; otherwise the points expected below would prove nothing
    // about the formatters.
    char viaPrintf[16];
    std::snprintf(viaPrintf, sizeof viaPrintf, "%.2f", 1.0);
    ASSERT_STREQ(viaPrintf, "1,00");
    EXPECT_EQ(formatFixed(1.0, 2), "1.00");
    EXPECT_EQ(formatNumber(0.5), "0.5");
    EXPECT_EQ(Rect(0, 0.5, 800, 600).description(), "(0.0, 0.5, 800.0, 600.0)");
}

TEST(Geometry, RectanglesPrintInTheirParenthesisedForm) {
    EXPECT_EQ(Rect(0, 300, 800, 600).description(), "(0.0, 300.0, 800.0, 600.0)");
    // The parentheses around the braced value keep its comma from splitting the macro's arguments.
    EXPECT_EQ((Point{10, 20.5}).description(), "(10.0, 20.5)");
    EXPECT_EQ((Size{1920, 1080}).description(), "(1920.0, 1080.0)");
}

TEST(Geometry, NegativeSizesReadAsStandardised) {
    // A width of -40 from x = 100 covers 60 to 100, and a height of -20 from y = 100 covers 80 to
    // 100.
    const Rect r(100, 100, -40, -20);
    EXPECT_EQ(r.minX(), 60);
    EXPECT_EQ(r.maxX(), 100);
    EXPECT_EQ(r.minY(), 80);
    EXPECT_EQ(r.maxY(), 100);
    EXPECT_EQ(r.midX(), 80);
    EXPECT_EQ(r.standardized(), Rect(60, 80, 40, 20));
    EXPECT_EQ(r, Rect(60, 80, 40, 20));  // equality compares standardised rectangles
}

TEST(Geometry, IntersectionUnionAndContainment) {
    const Rect a(0, 0, 100, 100);
    EXPECT_EQ(a.intersection(Rect(50, 50, 100, 100)), Rect(50, 50, 50, 50));
    EXPECT_TRUE(a.intersection(Rect(200, 0, 10, 10)).isNull());
    // Touching edges meet in a zero-width rectangle, which does not count as overlap.
    EXPECT_EQ(a.intersection(Rect(100, 0, 10, 10)), Rect(100, 0, 0, 10));
    EXPECT_FALSE(a.intersects(Rect(100, 0, 10, 10)));
    EXPECT_TRUE(a.intersects(Rect(99, 0, 10, 10)));

    // Null is the neutral element of a union, so it can serve as the start when rectangles are
    // gathered up.
    EXPECT_EQ(Rect::null().unionWith(a), a);
    // The union spans x from -10 to 100 and y from 0 to 155, which gives the size 110 by 155.
    EXPECT_EQ(a.unionWith(Rect(-10, 150, 5, 5)), Rect(-10, 0, 110, 155));

    EXPECT_TRUE(a.contains(Point{0, 0}));
    EXPECT_FALSE(a.contains(Point{100, 50}));  // max edges are outside
    EXPECT_TRUE(a.contains(Rect(0, 0, 100, 100)));
    EXPECT_FALSE(a.contains(Rect(0, 0, 101, 100)));
}

// Null and zero are both empty, so isEmpty cannot tell them apart; code that must know whether
// there is a rectangle at all needs isNull.
TEST(Geometry, NullIsNotEmptyZeroAndOnlyEqualsNull) {
    EXPECT_TRUE(Rect::null().isNull());
    EXPECT_TRUE(Rect::null().isEmpty());
    EXPECT_FALSE(Rect::zero().isNull());
    EXPECT_TRUE(Rect::zero().isEmpty());
    EXPECT_EQ(Rect::null(), Rect::null());
    EXPECT_NE(Rect::null(), Rect::zero());
}

TEST(Geometry, AFiniteRectangleHasNoInfinityOrNanInAnyOfItsFourNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Negative and zero sizes are still finite. Null is not, which is why it heads the list below.
    EXPECT_TRUE(Rect(-5, 0, 0, -1).isFinite());
    for (const Rect& r :
         {Rect::null(), Rect(nan, 0, 1, 1), Rect(0, -inf, 1, 1), Rect(0, 0, inf, 1), Rect(0, 0, 1, nan)}) {
        EXPECT_FALSE(r.isFinite()) << r.description();
    }
}

TEST(Geometry, InsetIntegralAndTolerance) {
    EXPECT_EQ(Rect(0, 0, 100, 50).insetBy(10, 5), Rect(10, 5, 80, 40));
    // An inset takes its amount from both sides: 10 - 2 * 6 would leave a width of -2, and the
    // result is null instead of a flipped rectangle.
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());
    // Edges move outward to whole numbers: 0.5 to 10.5 and 0.25 to 10.25 both become 0 to 11.
    EXPECT_EQ(Rect(0.5, 0.25, 10, 10).integral(), Rect(0, 0, 11, 11));
    // None of the four numbers is off by more than 1.9 here; in the next line x alone, off by 2.1,
    // is enough to fail.
    EXPECT_TRUE(Rect(0, 0, 100, 100).isClose(Rect(1.9, -1.9, 98.1, 101.9), 2));
    EXPECT_FALSE(Rect(0, 0, 100, 100).isClose(Rect(2.1, 0, 100, 100), 2));
}

}  // namespace
}  // namespace quorvale
