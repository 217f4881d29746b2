// Parsing and writing "#RRGGBB" and "#RRGGBBAA" colour text.
#pragma once

// Colours written as hex text, read and written in one place.

#include <optional>
#include <string>
#include <string_view>

#include "platform/color.h"

namespace quorvale {

// "#RRGGBB" or "#RRGGBBAA" (alpha last; the "#" optional; digits in any
// case; white space and line breaks around the whole text ignored) as a
// colour whose channels are the 8-bit values / 255, alpha exactly 1 for six
// digits. Anything else, short forms and "auto" included: nothing.
std::optional<Color> parseHexColor(std::string_view text);

// "#" and six upper-case hex digits, each channel × 255 rounded half away from
// zero. Alpha is not written. A channel outside 0..1 is clamped, so the text
// always reads back.
std::string formatHexColor(double red, double green, double blue);
inline std::string formatHexColor(const Color& color) { return formatHexColor(color.red, color.green, color.blue); }

}  // namespace quorvale
