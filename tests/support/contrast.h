// Whether a picture stands out from what it sits on: contrast ratios of its pixels against a background colour.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/color.h"
#include "themes/color_arithmetic.h"

namespace quorvale::testing {

// The WCAG contrast ratio of two opaque colours: 1 for the same, 21 for
// black on white; 3 is what a part of an icon needs to be told apart.
inline double contrastRatio(const Color& a, const Color& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline constexpr double iconContrast = 3.0;

// How many of `pixels` (opaque, as seen on the screen) stand out from
// `background` by at least `iconContrast`.
inline std::size_t pixelsStandingOut(const std::vector<Color>& pixels, const Color& background) {
    return static_cast<std::size_t>(std::count_if(pixels.begin(), pixels.end(), [&](const Color& pixel) {
        return contrastRatio(pixel, background) >= iconContrast;
    }));
}

}  // namespace quorvale::testing
