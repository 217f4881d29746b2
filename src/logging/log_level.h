// The application's own log level, named by text, standing for the logging module's level.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "logging/tallywick/log_level.h"

namespace quorvale {

// The application's own log level, named by text (the status menu's level
// items and the logging presets carry it). Each case stands for the logging
// module's level of the same name.
class LogLevel {
public:
    enum Case { debug, info, warning, error };

    constexpr LogLevel(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept { return value_; }

    constexpr std::string_view rawValue() const noexcept {
        switch (value_) {
            case debug: return "debug";
            case info: return "info";
            case warning: return "warning";
            case error: return "error";
        }
        return {};
    }

    // Only an exact, case-sensitive raw value names a level.
    static constexpr std::optional<LogLevel> fromRaw(std::string_view raw) noexcept {
        for (LogLevel level : allCases()) {
            if (level.rawValue() == raw) return level;
        }
        return std::nullopt;
    }

    static constexpr std::array<LogLevel, 4> allCases() noexcept {
        return {LogLevel(debug), LogLevel(info), LogLevel(warning), LogLevel(error)};
    }

    constexpr tallywick::LogLevel toTallywick() const noexcept {
        switch (value_) {
            case debug: return tallywick::LogLevel::debug;
            case info: return tallywick::LogLevel::info;
            case warning: return tallywick::LogLevel::warning;
            case error: return tallywick::LogLevel::error;
        }
        return tallywick::LogLevel::debug;
    }

    static constexpr LogLevel fromTallywick(tallywick::LogLevel level) noexcept {
        switch (level) {
            case tallywick::LogLevel::debug: return debug;
            case tallywick::LogLevel::info: return info;
            case tallywick::LogLevel::warning: return warning;
            case tallywick::LogLevel::error: return error;
        }
        return debug;
    }

private:
    Case value_;
};

}  // namespace quorvale

template <>
struct std::hash<quorvale::LogLevel> {
    std::size_t operator()(quorvale::LogLevel level) const noexcept {
        return std::hash<std::string_view>{}(level.rawValue());
    }
};
