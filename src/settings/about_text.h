// The About window's version line: the program's version, and its build where one is known.
#pragma once

#include <optional>
#include <string>

namespace quorvale {

// The version shown when the program knows none.
inline constexpr const char* unknownAboutVersion = "1.0";

// "2.4 · Build 311" for version "2.4" and build "311"; the version alone
// without a build; "1.0" in the version's place when it is empty.
std::string aboutVersionLine(const std::string& version, const std::optional<std::string>& build);

}  // namespace quorvale
