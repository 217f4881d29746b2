// Dates to and from the system clock without rounding, and ISO 8601 writing and parsing by hand.
#include "platform/date.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace quorvale {

namespace {

using namespace std::chrono;

// Converts between Date's seconds since 2001, system clock time points and ISO 8601 text. The
// shift between 2001 and 1970 is done on 64-bit integers, so it adds no rounding of its own.
// Writing splits a count of microseconds into day, second of the day and milliseconds with
// floorDiv. Parsing walks one position through the text with readDigits and expect, and checks the
// ranges before it computes a date.
constexpr std::int64_t kReferenceUnixSeconds = 978307200;
constexpr std::int64_t kMicrosPerSecond = 1000000;

// Rounds down where C++ division rounds toward zero, so times before 1970 fall in the right day:
// floorDiv(-1, 86400) is -1, which leaves second 86399 of that day. `b` must not be 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Reads exactly `count` decimal digits at `pos`.
bool readDigits(const std::string& s, std::size_t& pos, std::size_t count, int& out) {
    if (pos + count > s.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Position and result change only once all the digits are read; a failure leaves both as they
    // were.
    pos += count;
    out = value;
    return true;
}

bool expect(const std::string& s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

Date Date::fromSystemClock(system_clock::time_point t) {
    // Whole seconds and the remainder apart, so the large part subtracts
    // exactly and only the fraction goes through floating point.
    const auto sinceEpoch = t.time_since_epoch();
    // Floor keeps the remainder from being negative: 0.25 s before 1970 becomes whole -1 and rest
    // 0.75 s.
    const auto whole = floor<seconds>(sinceEpoch);
    const auto rest = duration_cast<nanoseconds>(sinceEpoch - whole);
    const double s = static_cast<double>(whole.count() - kReferenceUnixSeconds) +
                     static_cast<double>(rest.count()) / 1e9;
    return Date{s};
}

system_clock::time_point Date::toSystemClock() const {
    // The clock's range is about ±292 years around 1970 in nanoseconds;
    // beyond it (or for NaN) the nearest end is the only sane answer.
    constexpr double kLimit = 8.0e9;
    // NaN gives the clock's epoch. It is caught first because it compares false with both limits
    // and would reach the integer cast below.
    if (std::isnan(secondsSinceReferenceDate)) return system_clock::time_point{};
    // At the limit the shifted value is about 8.98e9 seconds, still inside the 9.22e9 or so that
    // 64-bit nanoseconds hold.
    if (secondsSinceReferenceDate > kLimit) return system_clock::time_point::max();
    if (secondsSinceReferenceDate < -kLimit) return system_clock::time_point::min();
    const double whole = std::floor(secondsSinceReferenceDate);
    const double fraction = secondsSinceReferenceDate - whole;
    const auto wholeSeconds = seconds(static_cast<std::int64_t>(whole) + kReferenceUnixSeconds);
    // A fraction that rounds up to a full second carries over in the sum.
    const auto rest = round<system_clock::duration>(duration<double>(fraction));
    return system_clock::time_point(duration_cast<system_clock::duration>(wholeSeconds) + rest);
}

std::string iso8601(const Date& date, bool fractionalSeconds) {
    // Keeps the microseconds within 64 bits: 9.0e12 s is 9.0e18 µs, and the shift to 1970 adds
    // only about 1e15 to that, below the 9.22e18 maximum. NaN and the infinities are refused too.
    if (!std::isfinite(date.secondsSinceReferenceDate) || std::fabs(date.secondsSinceReferenceDate) > 9.0e12) {
        throw std::domain_error("Cannot format a date this far out as ISO 8601");
    }
    // Rounded to the microsecond first so that a value read from
    // "…53.589Z" (stored as 53.58899999…) prints its milliseconds back;
    // then truncated, as date formatters do.
    const auto micros = static_cast<std::int64_t>(std::llround(date.secondsSinceReferenceDate * 1e6)) +
                        kReferenceUnixSeconds * kMicrosPerSecond;
    const std::int64_t unixSeconds = floorDiv(micros, kMicrosPerSecond);
    // The floored second leaves 0 to 999999 µs, so this is 0 to 999: 589999 µs gives 589.
    const int millis = static_cast<int>((micros - unixSeconds * kMicrosPerSecond) / 1000);

    const std::int64_t dayNumber = floorDiv(unixSeconds, 86400);
    const std::int64_t secondOfDay = unixSeconds - dayNumber * 86400;
    const year_month_day ymd{sys_days{days{dayNumber}}};

    char buf[64];
    // Second 34013 of the day, for example, gives 09:26:53.
    const int hour = static_cast<int>(secondOfDay / 3600);
    const int minute = static_cast<int>(secondOfDay / 60 % 60);
    const int second = static_cast<int>(secondOfDay % 60);
    if (fractionalSeconds) {
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hour, minute,
                      second, millis);
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hour, minute,
                      second);
    }
    return buf;
}

std::optional<Date> parseIso8601(const std::string& text) {
    std::size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The chain stops at the first mismatch. Widths are exact: "2025-3-14" fails because the month
    // needs two digits.
    if (!readDigits(text, pos, 4, y) || !expect(text, pos, '-') || !readDigits(text, pos, 2, mo) ||
        !expect(text, pos, '-') || !readDigits(text, pos, 2, d) || !expect(text, pos, 'T') ||
        !readDigits(text, pos, 2, h) || !expect(text, pos, ':') || !readDigits(text, pos, 2, mi) ||
        !expect(text, pos, ':') || !readDigits(text, pos, 2, s)) {
        return std::nullopt;
    }

    double fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t start = pos;
        ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        // A point with no digit after it is refused.
        if (pos == start + 1) return std::nullopt;
        // The range starts at the point itself, so ".589" reads as 0.589.
        const auto res = std::from_chars(text.data() + start, text.data() + pos, fraction);
        if (res.ec != std::errc{}) return std::nullopt;
    }

    int offsetSeconds = 0;
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!readDigits(text, pos, 2, oh) || !expect(text, pos, ':') || !readDigits(text, pos, 2, om)) {
            return std::nullopt;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        // The zone is required: text without "Z" or an offset has no known place in absolute time.
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;

    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Rejects dates such as 30 February before sys_days is asked to convert them. A leap second
    // written as 60 is refused as well.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

    const std::int64_t dayNumber = sys_days{ymd}.time_since_epoch().count();
    // An offset ahead of UTC is taken away: 1970-01-01T02:00:00+02:00 gives 7200 - 7200 = 0.
    const std::int64_t unixSeconds = dayNumber * 86400 + h * 3600 + mi * 60 + s - offsetSeconds;
    return Date{static_cast<double>(unixSeconds - kReferenceUnixSeconds) + fraction};
}

}  // namespace quorvale
