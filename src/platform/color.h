// An sRGB colour with alpha, and its locale-independent description.
#pragma once

// The program's colour value: what the theme code computes with and what the
// views turn into their toolkit's colours.

#include <ostream>
#include <string>

namespace quorvale {

// One colour in the sRGB colour space: red, green, blue and alpha, each
// nominally from 0 to 1 (arithmetic may step outside; writers clamp).
struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    static constexpr Color srgb(double r, double g, double b, double a = 1.0) { return Color{r, g, b, a}; }
    // A grey of the given white level (0 black, 1 white).
    static constexpr Color white(double level, double a = 1.0) { return Color{level, level, level, a}; }

    Color withAlpha(double a) const { return Color{red, green, blue, a}; }

    friend bool operator==(const Color&, const Color&) = default;

    // "Color(0.5, 0.25, 1.0, 1.0)", independent of the locale.
    std::string description() const;
};

std::ostream& operator<<(std::ostream& os, const Color& color);

}  // namespace quorvale
