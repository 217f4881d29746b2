// Parsing and writing "#RRGGBB" colour text.
#include "themes/hex_color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/text.h"

namespace quorvale {

std::optional<Color> parseHexColor(std::string_view text) {
    const std::string trimmed = text::trimmed(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    // Any character outside ASCII fails the digit test below, so counting
    // bytes is counting characters for every text that can pass.
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = text::hexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    const auto channel = [&](int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; };
    if (digits.size() == 8) return Color{channel(24), channel(16), channel(8), channel(0)};
    return Color{channel(16), channel(8), channel(0), 1.0};
}

std::string formatHexColor(double red, double green, double blue) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "#";
    for (const double component : {red, green, blue}) {
        // NaN becomes 0 rather than an unwritable value.
        const double scaled = std::isnan(component) ? 0.0 : std::round(component * 255.0);
        const int value = static_cast<int>(std::clamp(scaled, 0.0, 255.0));
        out += digits[value >> 4];
        out += digits[value & 0xF];
    }
    return out;
}

}  // namespace quorvale
