// Luminance, HSL, the system accent and the palette derived from an accent.
#pragma once

// The colour functions the theme code shares: relative luminance, the system
// accent as hex text, hex <-> HSL and the palette derived from an accent.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/color.h"

namespace quorvale {

class Appearance;

// Hue in degrees [0, 360), saturation and lightness 0..1.
struct Hsl {
    double hue = 0.0;
    double saturation = 0.0;
    double lightness = 0.0;
};

// Degrees added to an accent's hue for layouts, workspaces and shortcuts.
inline constexpr std::array<double, 3> derivedPaletteHueOffsets{120.0, 240.0, 180.0};
// The palette of an accent that has no HSL form.
inline constexpr std::array<const char*, 3> fixedDerivedPalette{"#22C55E", "#A855F7", "#F59E0B"};
// The system accent when the desktop offers none.
inline constexpr const char* fallbackSystemAccentHex = "#007AFF";
// Above this luminance a fill takes dark text, at or below it white.
inline constexpr double darkTextLuminanceThreshold = 0.45;

// WCAG 2 relative luminance of an sRGB colour (alpha ignored): 0 black, 1 white.
double luminance(const Color& color);

// The desktop's accent as "#RRGGBB"; "#007AFF" when it offers none.
std::string systemAccentHex(const Appearance& appearance);
// The desktop's accent colour, or the colour of "#007AFF".
Color systemAccentColor(const Appearance& appearance);

// Six hex digits only (after trimming and one "#"); eight-digit texts give
// nothing although parseHexColor reads them. The digits are read as one
// unsigned number the way a radix-16 integer parser does: a leading "+" is
// allowed, a leading "-" only before zeros.
std::optional<Hsl> hexToHSL(std::string_view text);
// The standard conversion, "#RRGGBB", channels rounded half away from zero.
std::string hslToHex(double hue, double saturation, double lightness);
// Three colours for layouts, workspaces and shortcuts: the accent's hue
// turned by 120, 240 and 180 degrees, saturation × `saturationScale`,
// lightness × `lightnessScale` capped at 1. The fixed palette when the
// accent has no HSL form.
std::array<std::string, 3> derivedPalette(std::string_view accentHex, double saturationScale, double lightnessScale);

// Text or a symbol on `fill`: the grey of white level 0.12 when the fill's
// luminance is above 0.45, else white.
Color foregroundOnFill(const Color& fill);

}  // namespace quorvale
