// Luminance, the system accent as hex, hex to HSL and back, derived palettes and text on a fill.
#include "themes/color_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/appearance.h"
#include "platform/text.h"
#include "themes/hex_color.h"

namespace quorvale {

namespace {

// Measures how bright a colour looks and converts between hex text and hue, saturation and
// lightness. A derived palette is a round trip: the accent text is parsed to HSL, its hue is
// turned, its other parts are scaled, and each result is written back as hex. Text that cannot be
// parsed ends in a fixed palette instead of an error. The functions keep no state of their own.
double linearised(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// An unsigned radix-16 reading of the whole text, sign included.
std::optional<std::uint32_t> readUnsignedHex(std::string_view digits) {
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = text::hexDigitValue(c);
        if (digit < 0) return std::nullopt;
        // The one caller passes six characters, which fill at most 24 bits; beyond eight digits
        // the top ones would be shifted out.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // An unsigned number may carry a minus sign only in front of zero.
    if (negative && value != 0) return std::nullopt;
    return value;
}

}  // namespace

double luminance(const Color& color) {
    return 0.2126 * linearised(color.red) + 0.7152 * linearised(color.green) + 0.0722 * linearised(color.blue);
}

std::string systemAccentHex(const Appearance& appearance) {
    const auto accent = appearance.accentColor();
    if (!accent) return fallbackSystemAccentHex;
    return formatHexColor(*accent);
}

Color systemAccentColor(const Appearance& appearance) {
    if (const auto accent = appearance.accentColor()) return *accent;
    // The dereference relies on the fallback constant being valid hex text.
    return *parseHexColor(fallbackSystemAccentHex);
}

std::optional<Hsl> hexToHSL(std::string_view text) {
    const std::string trimmed = text::trimmed(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    // A sign counts as one of the six: "+12345" is read as 0x012345.
    if (digits.size() != 6) return std::nullopt;
    const auto value = readUnsignedHex(digits);
    if (!value) return std::nullopt;
    const double r = static_cast<double>((*value >> 16) & 0xFF) / 255.0;
    const double g = static_cast<double>((*value >> 8) & 0xFF) / 255.0;
    const double b = static_cast<double>(*value & 0xFF) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) / 2.0;
    const double d = max - min;
    // Greys, black and white leave here with hue 0; the divisions below would otherwise divide by
    // zero.
    if (!(d > 0.0)) return Hsl{0.0, 0.0, l};
    const double s = d / (1.0 - std::fabs(2.0 * l - 1.0));
    double h = 0.0;
    // For #336699, d = 0.4, l = 0.4 and s = 0.5; blue is largest, so h = -0.5 + 4 = 3.5, which is
    // 210 degrees.
    if (r == max) h = std::fmod((g - b) / d, 6.0);
    else if (g == max) h = (b - r) / d + 2.0;
    else h = (r - g) / d + 4.0;
    // Adding a full turn before the remainder brings a negative hue, from reds leaning to blue,
    // into range: -30 becomes 330.
    const double hue = std::fmod(h / 6.0 * 360.0 + 360.0, 360.0);
    return Hsl{hue, s, l};
}

std::string hslToHex(double hue, double saturation, double lightness) {
    const double c = (1.0 - std::fabs(2.0 * lightness - 1.0)) * saturation;
    const double h = hue / 60.0;
    // Hue 210, saturation 0.5 and lightness 0.4 give c = 0.4, x = 0.2 and m = 0.2, hence channels
    // 0.2, 0.4, 0.6: #336699 again.
    const double x = c * (1.0 - std::fabs((h - 2.0 * std::trunc(h / 2.0)) - 1.0));
    const double m = lightness - c / 2.0;
    double r1 = c, g1 = 0.0, b1 = x;  // 300 and above, and below 0
    if (hue >= 0.0 && hue < 60.0) { r1 = c; g1 = x; b1 = 0.0; }
    else if (hue >= 60.0 && hue < 120.0) { r1 = x; g1 = c; b1 = 0.0; }
    else if (hue >= 120.0 && hue < 180.0) { r1 = 0.0; g1 = c; b1 = x; }
    else if (hue >= 180.0 && hue < 240.0) { r1 = 0.0; g1 = x; b1 = c; }
    else if (hue >= 240.0 && hue < 300.0) { r1 = x; g1 = 0.0; b1 = c; }
    return formatHexColor(r1 + m, g1 + m, b1 + m);
}

std::array<std::string, 3> derivedPalette(std::string_view accentHex, double saturationScale, double lightnessScale) {
    const auto hsl = hexToHSL(accentHex);
    if (!hsl) return {fixedDerivedPalette[0], fixedDerivedPalette[1], fixedDerivedPalette[2]};
    const double s = hsl->saturation * saturationScale;
    const double l = std::min(hsl->lightness * lightnessScale, 1.0);
    std::array<std::string, 3> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // An accent hue of 210 gives 330, then 450 wrapped to 90, then 390 wrapped to 30.
        out[i] = hslToHex(std::fmod(hsl->hue + derivedPaletteHueOffsets[i], 360.0), s, l);
    }
    return out;
}

Color foregroundOnFill(const Color& fill) {
    // A mid grey with channels at 0.5 has a luminance of about 0.21, so it still takes white.
    return luminance(fill) > darkTextLuminanceThreshold ? Color::white(0.12) : Color::white(1.0);
}

}  // namespace quorvale
