// Tests of dates in ISO 8601 text and through the system clock.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/date.h"

namespace quorvale {
namespace {

// 2025-03-14T09:26:53Z in seconds since 2001-01-01 UTC.
constexpr double kPiDay = 763637213.0;

// Without the second argument the fraction is cut, not rounded: 0.589 past second 53 still prints
// 53. With it three digits appear even for a whole second, hence ".000Z".
TEST(DateTest, FormatsWholeSecondsAndMilliseconds) {
    EXPECT_EQ(iso8601(Date{0}), "2001-01-01T00:00:00Z");
    EXPECT_EQ(iso8601(Date{kPiDay}), "2025-03-14T09:26:53Z");
    EXPECT_EQ(iso8601(Date{kPiDay + 0.589}, true), "2025-03-14T09:26:53.589Z");
    EXPECT_EQ(iso8601(Date{kPiDay + 0.589}), "2025-03-14T09:26:53Z");
    EXPECT_EQ(iso8601(Date{kPiDay}, true), "2025-03-14T09:26:53.000Z");
}

// Instants before 2001 are negative and must round down: -0.5 belongs to the last second of 2000,
// while cutting toward zero would print 2001-01-01T00:00:00. 951782400 checks the leap day of a
// century year.
TEST(DateTest, FormatsDatesBeforeTheReferenceAndTheEpoch) {
    EXPECT_EQ(iso8601(Date{-0.5}, true), "2000-12-31T23:59:59.500Z");
    EXPECT_EQ(iso8601(Date::fromUnixSeconds(0)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(iso8601(Date::fromUnixSeconds(-1)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(iso8601(Date::fromUnixSeconds(951782400)), "2000-02-29T00:00:00Z");
}

TEST(DateTest, MillisecondsSurviveAFormatParseRoundTrip) {
    // Most of these fractions have no exact double, so a formatter that simply cut the product
    // could print one millisecond too few. Comparing the texts as well as the numbers shows that.
    for (int ms = 0; ms < 1000; ms += 7) {
        const std::string text = iso8601(Date{kPiDay + ms / 1000.0}, true);
        const auto parsed = parseIso8601(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(iso8601(*parsed, true), text);
        EXPECT_NEAR(parsed->secondsSinceReferenceDate, kPiDay + ms / 1000.0, 1e-6);
    }
}

TEST(DateTest, ParsesZuluOffsetsAndFractions) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"2025-03-14T09:26:53Z", kPiDay},
        {"2025-03-14T09:26:53.589Z", kPiDay + 0.589},
        {"2025-03-14T11:26:53+02:00", kPiDay},
        {"2025-03-14T04:56:53.5-04:30", kPiDay + 0.5},
        {"2025-03-14T09:26:53+00:00", kPiDay},
        {"2001-01-01T00:00:00Z", 0},
    };
    // An offset is subtracted to reach UTC: 11:26:53+02:00 is 09:26:53Z, and 04:56:53.5-04:30
    // becomes 09:26:53.5Z.
    for (const auto& c : cases) {
        const auto parsed = parseIso8601(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_NEAR(parsed->secondsSinceReferenceDate, c.expected, 1e-6) << c.text;
    }
}

// The whole text must match, so one space at either end is enough to fail. Fields are also held to
// the calendar: 2025 has no 29 February, and hour 24 is refused.
TEST(DateTest, RejectsMalformedText) {
    for (const char* text : {
             "", "2025-03-14", "2025-03-14T09:26:53", "2025-03-14 09:26:53Z", "2025-3-14T09:26:53Z",
             "2025-03-14T09:26:53.Z", "2025-03-14T09:26:53ZZ", "2025-13-01T00:00:00Z", "2025-02-29T00:00:00Z",
             "2025-03-14T24:00:00Z", "2025-03-14T09:60:00Z", "2025-03-14T09:26:53+2:00", "2025-03-14T09:26:53+02",
             " 2025-03-14T09:26:53Z", "2025-03-14T09:26:53Z ", "abcd-ef-ghTij:kl:mnZ", "763637213"}) {
        EXPECT_FALSE(parseIso8601(text)) << '"' << text << '"';
    }
}

TEST(DateTest, SystemClockRoundTripKeepsSubSecondPrecision) {
    using namespace std::chrono;
    const auto t = system_clock::time_point(seconds(1741944413) + microseconds(589123));
    const Date d = Date::fromSystemClock(t);
    // Doubles of this size lie about 1.2e-7 seconds apart, so microseconds survive within the
    // tolerance.
    EXPECT_NEAR(d.secondsSinceReferenceDate, kPiDay + 0.589123, 1e-6);
    EXPECT_LE(abs(d.toSystemClock() - t), microseconds(1));
    EXPECT_EQ(Date::fromUnixSeconds(d.unixSeconds()), d);
}

TEST(DateTest, NonFiniteDateCannotBeFormatted) {
    EXPECT_THROW(iso8601(Date{std::numeric_limits<double>::quiet_NaN()}), std::domain_error);
    EXPECT_THROW(iso8601(Date{std::numeric_limits<double>::infinity()}), std::domain_error);
}

}  // namespace
}  // namespace quorvale
