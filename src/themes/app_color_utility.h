// Readable text colours and a colour of its own for each application window.
#pragma once

// Colour helpers of other subsystems: a readable text colour on a background,
// and a colour of its own for each application window.

#include <string>
#include <string_view>

#include "platform/color.h"
#include "platform/geometry.h"

namespace quorvale {

class AppColorUtility {
public:
    // Share of the way toward black or white an unreadable foreground moves.
    static constexpr double adjustmentShare = 0.55;
    // Background luminance above which it moves toward black.
    static constexpr double darkTargetThreshold = 0.45;

    AppColorUtility() = delete;

    // The foreground when its luminance differs from the background's by at
    // least `minimumContrast`; otherwise its RGB moved 55 % of the way toward
    // black (background luminance above 0.45) or white, made opaque.
    static Color readableForeground(const Color& foreground, const Color& background, double minimumContrast);

    // A colour for a window of an application: hue, saturation and
    // brightness from a hash of the identifier and the frame (to tenths),
    // keyed by a value drawn at random once per process; then `opacity`.
    // Stable within one run, cached for it. Safe on any thread.
    static Color appColor(std::string_view identifier, const Rect& frame, double opacity);

    // The cache key of a call: identifier, x, y, |w|, |h| (to tenths) and
    // opacity joined with "_", numbers as 12.0 / 0.5.
    static std::string cacheKey(std::string_view identifier, const Rect& frame, double opacity);
};

}  // namespace quorvale
