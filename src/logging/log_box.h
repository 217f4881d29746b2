// The rule lines of the boxed reports some log lines draw.
#pragma once

#include <string>
#include <string_view>

namespace quorvale {

// A boxed report's rule: `corner` ("┌", "├" or "└") and 73 "─".
inline std::string logBoxRule(std::string_view corner) {
    static constexpr std::string_view line = "─";
    std::string rule(corner);
    rule.reserve(corner.size() + 73 * line.size());
    for (int i = 0; i < 73; ++i) rule += line;
    return rule;
}

}  // namespace quorvale
