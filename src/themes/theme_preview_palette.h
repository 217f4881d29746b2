// The colours a theme is previewed with before it is applied.
#pragma once

#include <vector>

#include "platform/color.h"
#include "themes/theme_definition.h"

namespace quorvale {

class Appearance;

// The handful of colours a theme card or the import window's preview paints
// a theme with, for the appearance the program is shown in when it is made.
// Built from the theme alone: another theme may be applied meanwhile. It does
// not follow later changes of the appearance or the accent; views make a new
// one when they are rebuilt.
struct ThemePreviewPalette {
    Color window;
    Color card;
    Color border;
    Color textPrimary;
    Color textSecondary;
    Color accent;
    // The accent, then the layouts' and the workspaces' colours.
    std::vector<Color> chips;

    // The theme's set for the appearance (else its other one), gaps filled
    // from the default theme's set. A colour that is absent, "auto" or
    // unreadable takes the desktop's stand-in; the accent follows the
    // desktop's accent when the theme leaves it to "auto".
    static ThemePreviewPalette make(const ThemeDefinition& theme, const Appearance& appearance);

    friend bool operator==(const ThemePreviewPalette&, const ThemePreviewPalette&) = default;
};

}  // namespace quorvale
