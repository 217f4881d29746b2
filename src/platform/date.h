// A point in absolute time as stored files keep it, with its ISO 8601 text forms.
#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>

namespace quorvale {

// A point in absolute time, kept as seconds since 2001-01-01 00:00:00 UTC:
// the number stored files carry, so reading and writing a date never rounds.
struct Date {
    double secondsSinceReferenceDate = 0;

    static constexpr double kReferenceDateUnixSeconds = 978307200.0;

    static Date fromUnixSeconds(double seconds) { return {seconds - kReferenceDateUnixSeconds}; }
    static Date fromSystemClock(std::chrono::system_clock::time_point t);
    double unixSeconds() const { return secondsSinceReferenceDate + kReferenceDateUnixSeconds; }
    std::chrono::system_clock::time_point toSystemClock() const;

    Date addingSeconds(double s) const { return {secondsSinceReferenceDate + s}; }
    double secondsSince(const Date& other) const {
        return secondsSinceReferenceDate - other.secondsSinceReferenceDate;
    }

    friend auto operator<=>(const Date&, const Date&) = default;
};

// ISO 8601 internet date-time in UTC: "2025-03-14T09:26:53Z", or with
// milliseconds "2025-03-14T09:26:53.589Z" when `fractionalSeconds` is set.
std::string iso8601(const Date& date, bool fractionalSeconds = false);
// Reads both forms above, and offsets such as "+02:00"; nothing for anything else.
std::optional<Date> parseIso8601(const std::string& text);

}  // namespace quorvale
