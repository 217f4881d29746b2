// The program's own icon names, and the one table that turns any icon name
// the program uses into freedesktop icon-theme names.
#pragma once

#include <optional>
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

// The part of the screen that a snap position's own icon shows filled, in
// fractions of the screen with the origin at its top left; none for every
// other name. No icon theme has a picture of, say, a screen's left third, so
// these icons are drawn from this table rather than looked up.
struct ScreenRegionGlyph {
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
};
std::optional<ScreenRegionGlyph> screenRegionGlyph(std::string_view iconName);

}  // namespace quorvale
