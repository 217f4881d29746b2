// Tests of the preview colours of a theme: its own set, the default theme's gaps, "auto" and the stand-ins.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/sim/sim_appearance.h"
#include "themes/color_arithmetic.h"
#include "themes/hex_color.h"
#include "themes/theme_color_service.h"
#include "themes/theme_preview_palette.h"

namespace quorvale {
namespace {

// Checks how a theme and the desktop's appearance turn into the handful of colours a theme preview
// draws with. Hand-built themes go through ThemePreviewPalette::make with a simulated appearance,
// and the result is compared with expected colours, some spelled out and some computed by the same
// derivation helpers. One table covers whole palettes with their fallbacks, a second the rule for
// a single chip. The small helpers build the input; rgb throws on text it cannot read, so a
// mistyped expected colour stops the test.
Color rgb(const std::string& text) { return parseHexColor(text).value(); }

// Each token gets a value of its own, so a colour landing in the wrong field is noticed. The
// secondary text uses eight digits, which takes the longer hex form through the palette as well.
// Only the accent varies between cases.
ThemeAppearanceColors fullSet(const std::string& accent) {
    ThemeAppearanceColors set;
    set.backgroundWindow = "#101010";
    set.backgroundCard = "#202020";
    set.borderCard = "#303030";
    set.textPrimary = "#F0F0F0";
    set.textSecondary = "#A0A0A080";
    set.accent = accent;
    set.layoutColor = "#112233";
    set.workspaceColor = "#445566";
    return set;
}

// Passing std::nullopt leaves a variant out, while an empty ThemeAppearanceColors is a variant
// that sets nothing. The cases below use both, since they reach the default theme's colours by
// different routes.
ThemeDefinition themeWith(std::optional<ThemeAppearanceColors> light, std::optional<ThemeAppearanceColors> dark) {
    ThemeDefinition theme;
    theme.id = "custom.00000000-0000-4000-8000-000000000001";
    theme.name = "Sample";
    theme.light = std::move(light);
    theme.dark = std::move(dark);
    return theme;
}

// `expected` is filled by position: window, card, border, primary text, secondary text, accent,
// then the chips. Reordering the palette's fields would silently shift the expectations in the
// table.
struct PaletteCase {
    const char* what;
    bool dark;
    std::optional<Color> systemAccent;
    ThemeDefinition theme;
    ThemePreviewPalette expected;
};

TEST(ThemePreviewPaletteTest, ColoursPerAppearanceWithFallbacks) {
    // Alpha 0 makes this fully transparent; it is what an "auto" window colour is expected to
    // give.
    const Color clear = Color::white(0.0, 0.0);
    const Color greyBorder = ThemeColorService::systemGrey.withAlpha(0.2);
    const Color systemBlue = rgb(fallbackSystemAccentHex);
    // Entry 0 of a derived palette colours the second chip and entry 1 the third. The numeric
    // arguments have to match those the palette itself uses, or the expected chips drift away from
    // it.
    const auto blueDerived = derivedPalette(fallbackSystemAccentHex, 0.55, 1.0);
    const auto redDerived = derivedPalette("#FF0000", 0.55, 1.0);

    // "auto" counts as a value, so the default theme does not fill it: the window turns clear
    // instead of #E0DFE8. The card is left unset and does take the default's #D8D7E0. The mixed
    // case of "AUTO" shows that the word is matched without regard to case.
    ThemeAppearanceColors autoEverywhere;
    autoEverywhere.backgroundWindow = "auto";
    autoEverywhere.accent = "AUTO";
    autoEverywhere.layoutColor = "auto";
    autoEverywhere.workspaceColor = "#nothex";

    // The chip colours are removed so that they must be derived. With an accent that cannot be
    // parsed they come from the fixed palette, not from the desktop's #336699, although the accent
    // itself does fall back to that. An "auto" accent differs: there the chips are derived from
    // the desktop's colour.
    ThemeAppearanceColors unreadableAccent = fullSet("#GG0000");
    unreadableAccent.layoutColor.reset();
    unreadableAccent.workspaceColor.reset();

    const PaletteCase cases[] = {
        {"own dark set in the dark",
         true,
         std::nullopt,
         themeWith(fullSet("#00FF00"), fullSet("#FF0000")),
         {rgb("#101010"), rgb("#202020"), rgb("#303030"), rgb("#F0F0F0"), rgb("#A0A0A080"), rgb("#FF0000"),
          {rgb("#FF0000"), rgb("#112233"), rgb("#445566")}}},
        {"only a light set, shown in the dark: the other variant",
         true,
         std::nullopt,
         themeWith(fullSet("#00FF00"), std::nullopt),
         {rgb("#101010"), rgb("#202020"), rgb("#303030"), rgb("#F0F0F0"), rgb("#A0A0A080"), rgb("#00FF00"),
          {rgb("#00FF00"), rgb("#112233"), rgb("#445566")}}},
        {"an empty light set: the default theme's surfaces, stand-ins, the fallback accent",
         false,
         std::nullopt,
         themeWith(ThemeAppearanceColors{}, std::nullopt),
         {rgb("#E0DFE8"), rgb("#D8D7E0"), greyBorder, ThemeColorService::systemPrimaryText(false),
          ThemeColorService::systemSecondaryText(false), systemBlue,
          {systemBlue, rgb(blueDerived[0]), rgb(blueDerived[1])}}},
        {"no variant at all, in the dark: the default theme's dark surfaces",
         true,
         std::nullopt,
         themeWith(std::nullopt, std::nullopt),
         {rgb("#22212C"), rgb("#292832"), greyBorder, ThemeColorService::systemPrimaryText(true),
          ThemeColorService::systemSecondaryText(true), systemBlue,
          {systemBlue, rgb(blueDerived[0]), rgb(blueDerived[1])}}},
        {"\"auto\" stays (no default filling it): a clear window, the desktop's accent, derived chips",
         false,
         rgb("#FF0000"),
         themeWith(autoEverywhere, std::nullopt),
         {clear, rgb("#D8D7E0"), greyBorder, ThemeColorService::systemPrimaryText(false),
          ThemeColorService::systemSecondaryText(false), rgb("#FF0000"),
          {rgb("#FF0000"), rgb(redDerived[0]), rgb(redDerived[1])}}},
        {"an unreadable accent: the desktop's accent colour, chips from the fixed palette",
         true,
         rgb("#336699"),
         themeWith(std::nullopt, unreadableAccent),
         {rgb("#101010"), rgb("#202020"), rgb("#303030"), rgb("#F0F0F0"), rgb("#A0A0A080"), rgb("#336699"),
          {rgb("#336699"), rgb(fixedDerivedPalette[0]), rgb(fixedDerivedPalette[1])}}},
    };

    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, and before the appearance that is constructed over it, so no
        // setting carries over from one row to the next.
        NotificationCenter notifications;
        sim::SimAppearance appearance(notifications);
        appearance.setDark(c.dark);
        // An empty value means that the desktop names no accent, which leads to
        // fallbackSystemAccentHex.
        appearance.setAccentColor(c.systemAccent);
        const ThemePreviewPalette palette = ThemePreviewPalette::make(c.theme, appearance);
        // Compared field by field so that a failure names the colour that is off, with the trace
        // giving the case.
        EXPECT_EQ(palette.window, c.expected.window);
        EXPECT_EQ(palette.card, c.expected.card);
        EXPECT_EQ(palette.border, c.expected.border);
        EXPECT_EQ(palette.textPrimary, c.expected.textPrimary);
        EXPECT_EQ(palette.textSecondary, c.expected.textSecondary);
        EXPECT_EQ(palette.accent, c.expected.accent);
        EXPECT_EQ(palette.chips, c.expected.chips);
    }
}

// A chip the theme sets itself wins only when it reads; "auto" and
// unreadable text fall to the colour derived from the accent.
TEST(ThemePreviewPaletteTest, KindChipsFollowTheTokenRule) {
    struct Case {
        std::optional<std::string> layout;
        Color expected;
    };
    // Derived from the same accent the test theme sets below, so a rejected chip colour has a
    // known replacement.
    const auto derived = derivedPalette("#FF0000", 0.55, 1.0);
    // "#12" has too few digits to be a colour and is treated like "Auto" and like no value at all.
    const Case cases[] = {
        {"#ABCDEF", rgb("#ABCDEF")},
        {"Auto", rgb(derived[0])},
        {"#12", rgb(derived[0])},
        {std::nullopt, rgb(derived[0])},
    };
    NotificationCenter notifications;
    // Shared by the cases because none of them changes it. It stays light, which is why the set is
    // passed as the light variant.
    sim::SimAppearance appearance(notifications);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.value_or("(absent)"));
        ThemeAppearanceColors set;
        set.accent = "#FF0000";
        set.layoutColor = c.layout;
        const auto palette = ThemePreviewPalette::make(themeWith(set, std::nullopt), appearance);
        // Stops here if the count is wrong, since indexing a shorter vector next would be
        // undefined behaviour. Chip 0 shows the accent, chip 1 the layout colour and chip 2 the
        // workspace colour.
        ASSERT_EQ(palette.chips.size(), 3u);
        EXPECT_EQ(palette.chips[1], c.expected);
    }
}

}  // namespace
}  // namespace quorvale
