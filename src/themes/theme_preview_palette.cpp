// A theme's preview colours from its own colour set, the default theme's and the desktop's stand-ins.
#include "themes/theme_preview_palette.h"

#include <optional>
#include <string>

#include "platform/appearance.h"
#include "themes/color_arithmetic.h"
#include "themes/hex_color.h"
#include "themes/theme_color_service.h"
#include "themes/theme_manager.h"

namespace quorvale {

namespace {

// "auto" is no hex text, so the parser already gives nothing for it.
Color parsedOr(const std::optional<std::string>& entry, const Color& fallback) {
    // An absent entry and one the parser rejects end in the same `fallback`, so callers need not
    // tell the two apart.
    if (!entry) return fallback;
    return parseHexColor(*entry).value_or(fallback);
}

}  // namespace

ThemePreviewPalette ThemePreviewPalette::make(const ThemeDefinition& theme, const Appearance& appearance) {
    const bool dark = appearance.isDark();
    const ThemeAppearanceColors colors = theme.colors(dark).merged(ThemeDefinition::defaultTheme().colors(dark));

    // Resolved once, because the derived colours and the accent itself must start from the same
    // hex text.
    const std::string accentHex = ThemeManager::accentHexOf(colors, appearance);
    const auto derived = derivedPalette(accentHex, ThemeColorService::derivedSaturationScale,
                                        ThemeColorService::derivedLightnessScale);

    ThemePreviewPalette palette;
    palette.window = parsedOr(colors.backgroundWindow, Color::white(0.0, 0.0));
    palette.card = parsedOr(colors.backgroundCard, Color::white(0.0, 0.0));
    palette.border = parsedOr(colors.borderCard, ThemeColorService::systemGrey.withAlpha(0.2));
    palette.textPrimary = parsedOr(colors.textPrimary, ThemeColorService::systemPrimaryText(dark));
    palette.textSecondary = parsedOr(colors.textSecondary, ThemeColorService::systemSecondaryText(dark));
    palette.accent = parseHexColor(accentHex).value_or(systemAccentColor(appearance));
    // `derived` is used by position: index 0 goes with the layouts' colour and index 1 with the
    // workspaces'. The first chip copies the accent settled above, so the two cannot differ.
    palette.chips = {
        palette.accent,
        ThemeColorService::kindColor(colors.layoutColor, derived[0], ThemeColorService::systemOrange),
        ThemeColorService::kindColor(colors.workspaceColor, derived[1], ThemeColorService::systemTeal),
    };
    return palette;
}

}  // namespace quorvale
