// The logging module's severities, ordered, with the raw values the settings store.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quorvale::tallywick {

// Severity of a log entry. The raw value is what the settings store, and the
// order of the raw values is the order of severity. Written like an
// enumeration: `LogLevel::warning`, `switch (level)`, `a < b`.
class LogLevel {
public:
    enum Case : int { debug = 0, info = 1, warning = 2, error = 3 };

    constexpr LogLevel(Case value) noexcept : value_(value) {}
    // Comparisons and `switch` go through the case, i.e. by raw value.
    constexpr operator Case() const noexcept { return value_; }

    constexpr int rawValue() const noexcept { return static_cast<int>(value_); }

    // The level of raw value 0 to 3; nothing for any other integer.
    static constexpr std::optional<LogLevel> fromRaw(long long raw) noexcept {
        if (raw < debug || raw > error) return std::nullopt;
        return LogLevel(static_cast<Case>(raw));
    }

    static constexpr std::array<LogLevel, 4> allCases() noexcept {
        return {LogLevel(debug), LogLevel(info), LogLevel(warning), LogLevel(error)};
    }

    // The marker that opens every printed line. Two of them carry the
    // emoji variation selector U+FE0F, which is part of the text.
    constexpr std::string_view emoji() const noexcept {
        switch (value_) {
            case debug: return "\U0001F50D";
            case info: return "\u2139\uFE0F";
            case warning: return "\u26A0\uFE0F";
            case error: return "\u274C";
        }
        return {};
    }

    constexpr std::string_view label() const noexcept {
        switch (value_) {
            case debug: return "debug";
            case info: return "info";
            case warning: return "warning";
            case error: return "error";
        }
        return {};
    }

private:
    Case value_;
};

}  // namespace quorvale::tallywick
