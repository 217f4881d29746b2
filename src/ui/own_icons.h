#pragma once

// The program's own icon names, and the one table that turns any icon name
// the program uses into freedesktop icon-theme names.

#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quorvale {

// The 79 own icon names in their stored order.
std::span<const std::string_view> customIconNameList();

// The same names as a set, built once on first use (safe when threads race
// to read it first) and never changed. Membership is exact text equality,
// case included. Every other icon name is a system symbol name.
const std::unordered_set<std::string>& customIconNames();

// Freedesktop icon names for an icon name (own or system symbol), best first;
// empty when the table does not know the name. The loader takes the first
// the icon theme has.
std::span<const std::string_view> freedesktopIconNames(std::string_view iconName);

}  // namespace quorvale
