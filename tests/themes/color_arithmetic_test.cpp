// Tests of derived palettes, hex and HSL, luminance, text on a fill and the system accent.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "platform/notification_center.h"
#include "platform/sim/sim_appearance.h"
#include "themes/color_arithmetic.h"
#include "themes/hex_color.h"

namespace quorvale {
namespace {

using Palette = std::array<std::string, 3>;

// The three palette entries are the accent's hue turned by 120, 240 and 180 degrees, in that
// order. Red, at hue 0, thus gives a green, a blue and a cyan.
TEST(DerivedPaletteTest, WorkedAccentsGiveTheirPalettes) {
    struct Case {
        std::string accent;
        Hsl hsl;
        Palette palette;
    };
    // Red's saturation of 1 comes out as 0.55 at lightness 0.5, so its channels are 0.5 ± 0.275:
    // 0.775 × 255 = 197.6 gives C6 and 0.225 × 255 = 57.4 gives 39. Grey has no saturation, so
    // turning its hue changes nothing and the three entries are the same grey.
    const Case cases[] = {
        {"#FF0000", {0, 1, 0.5}, {"#39C639", "#3939C6", "#39C6C6"}},
        {"#007AFF", {211.29, 1, 0.5}, {"#C6397C", "#7CC639", "#C68339"}},
        {"#808080", {0, 0, 0.502}, {"#808080", "#808080", "#808080"}},
    };
    for (const Case& c : cases) {
        const auto hsl = hexToHSL(c.accent);
        ASSERT_TRUE(hsl) << c.accent;
        // The table holds rounded figures, so the tolerances match their last digit: 128 / 255 is
        // 0.50196, written as 0.502.
        EXPECT_NEAR(hsl->hue, c.hsl.hue, 0.005) << c.accent;
        EXPECT_NEAR(hsl->saturation, c.hsl.saturation, 0.0005) << c.accent;
        EXPECT_NEAR(hsl->lightness, c.hsl.lightness, 0.0005) << c.accent;
        EXPECT_EQ(derivedPalette(c.accent, 0.55, 1.0), c.palette) << c.accent;
    }
}

// The eight-digit form is a good colour to parseHexColor but has no HSL reading here, so even a
// plain red with an alpha falls back to the fixed palette.
TEST(DerivedPaletteTest, AnAccentWithoutHslFormGivesTheFixedPalette) {
    const Palette fixed{"#22C55E", "#A855F7", "#F59E0B"};
    for (const char* accent : {"#FF0000FF", "auto", "", "#F00"}) {
        EXPECT_EQ(derivedPalette(accent, 0.55, 1.0), fixed) << accent;
    }
}

TEST(DerivedPaletteTest, HuesWrapAroundTheCircle) {
    // Hue 300 (magenta): layouts at 60, workspaces at 180, shortcuts at 120.
    const auto hsl = hexToHSL("#FF00FF");
    ASSERT_TRUE(hsl);
    // The turned hues pass 360 and must come back into the circle: 300 + 120 = 420 gives 60, 300 +
    // 240 = 540 gives 180, and 300 + 180 = 480 gives 120.
    EXPECT_DOUBLE_EQ(hsl->hue, 300.0);
    const double s = 0.55;
    EXPECT_EQ(derivedPalette("#FF00FF", 0.55, 1.0),
              (Palette{hslToHex(60, s, 0.5), hslToHex(180, s, 0.5), hslToHex(120, s, 0.5)}));
}

// Looser than parseHexColor, which refuses a sign. Here a single sign may take one of the six
// places, so +0FF00 is the number 0FF00, the same as 00FF00. Two signs, or a minus before anything
// but zero, have no unsigned reading.
TEST(HexToHslTest, ReadsOnlySixCharactersAsAnUnsignedRadix16Number) {
    struct Case {
        std::string text;
        std::optional<std::string> readsAs;  // the six-digit text it equals
    };
    const Case cases[] = {
        {" #00FF00\n", "#00FF00"},
        {"00ff00", "#00FF00"},
        {"+0FF00", "#00FF00"},   // a plus sign and five digits
        {"-00000", "#000000"},   // a minus sign before zeros reads as zero
        {"-00001", std::nullopt},
        {"#00FF00FF", std::nullopt},
        {"#0F0", std::nullopt},
        {"+-0000", std::nullopt},
        {"+", std::nullopt},
        {"0xFF00", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto hsl = hexToHSL(c.text);
        // Cases without a reading end here, so that neither optional is dereferenced empty below.
        if (!c.readsAs) {
            EXPECT_FALSE(hsl) << c.text;
            continue;
        }
        ASSERT_TRUE(hsl) << c.text;
        const auto expected = hexToHSL(*c.readsAs);
        EXPECT_DOUBLE_EQ(hsl->hue, expected->hue) << c.text;
        EXPECT_DOUBLE_EQ(hsl->saturation, expected->saturation) << c.text;
        EXPECT_DOUBLE_EQ(hsl->lightness, expected->lightness) << c.text;
    }
}

TEST(HslToHexTest, StandardConversion) {
    struct Case {
        double h, s, l;
        std::string expected;
    };
    // A hue below 0 is not wrapped: -10 gives plain red, where 350 would leave some blue in it. At
    // 359.9 the blue is 0.4 of 255 and rounds away. With saturation 0 the hue has no effect, and
    // lightness 0.25 gives 63.75, rounded to 64, or 40 in hex.
    const Case cases[] = {
        {0, 1, 0.5, "#FF0000"},      {120, 1, 0.5, "#00FF00"}, {240, 1, 0.5, "#0000FF"},
        {77, 0, 0.25, "#404040"},    {300, 1, 0.5, "#FF00FF"},
        // Below 0 the blue channel would go negative: clamped, never "-2B".
        {-10, 1, 0.5, "#FF0000"},
        {359.9, 1, 0.5, "#FF0000"},  {0, 0, 1, "#FFFFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(hslToHex(c.h, c.s, c.l), c.expected) << c.h << " " << c.s << " " << c.l;
}

// Hue, saturation and lightness pass between the two functions unrounded; rounding happens once,
// on the way back to bytes, which is why the same digits return.
TEST(HslToHexTest, RoundTripsEverySixDigitSample) {
    for (const char* hex : {"#1E1E2E", "#CBA6F7", "#8839EF", "#FAF4ED", "#011627", "#E95678"}) {
        const auto hsl = hexToHSL(hex);
        ASSERT_TRUE(hsl);
        EXPECT_EQ(hslToHex(hsl->hue, hsl->saturation, hsl->lightness), hex);
    }
}

TEST(LuminanceTest, Wcag2RelativeLuminance) {
    struct Case {
        Color color;
        double expected;
    };
    // The weights of red, green and blue add up to 1, so white comes to 1 and a grey's luminance
    // is simply its linearised level.
    const Case cases[] = {
        {Color{0, 0, 0}, 0.0},
        {Color{1, 1, 1}, 1.0},
        {Color{1, 0, 0}, 0.2126},
        {Color{0, 1, 0}, 0.7152},
        {Color{0, 0, 1}, 0.0722},
        {Color{0.04045, 0.04045, 0.04045}, 0.04045 / 12.92},  // the linear segment's end
        {*parseHexColor("#808080"), 0.21586050011389926},
        {*parseHexColor("#007AFF"), 0.21139067233181502},
    };
    for (const Case& c : cases) EXPECT_NEAR(luminance(c.color), c.expected, 1e-12) << c.color;
}

TEST(ForegroundOnFillTest, DarkGreyAboveTheThresholdElseWhite) {
    const Color darkText = Color::white(0.12);
    const Color white = Color::white(1.0);
    EXPECT_EQ(foregroundOnFill(Color{1, 1, 1}), darkText);
    EXPECT_EQ(foregroundOnFill(*parseHexColor("#F5C2E7")), darkText);
    EXPECT_EQ(foregroundOnFill(*parseHexColor("#007AFF")), white);
    // Greys just either side of luminance 0.45 (sRGB level ≈ 0.70141).
    EXPECT_GT(luminance(Color::white(0.70142)), 0.45);
    // The two greys differ by 0.00002, so even a slight shift of the threshold turns one of these
    // checks red. It is the same 0.45 at which readableForeground changes direction.
    EXPECT_EQ(foregroundOnFill(Color::white(0.70142)), darkText);
    EXPECT_LT(luminance(Color::white(0.70140)), 0.45);
    EXPECT_EQ(foregroundOnFill(Color::white(0.70140)), white);
}

TEST(SystemAccentHexTest, TheDesktopAccentOrTheFallback) {
    NotificationCenter notifications;
    // Declared after the notification centre it is given, so it is destroyed first.
    sim::SimAppearance appearance(notifications);
    EXPECT_EQ(systemAccentHex(appearance), "#007AFF");
    appearance.setAccentColor(Color{0.5, 0.25, 1.0});
    // 0.5 × 255 = 127.5 rounds up to 80 in hex, and 0.25 × 255 = 63.75 to 40.
    EXPECT_EQ(systemAccentHex(appearance), "#8040FF");
}

}  // namespace
}  // namespace quorvale
