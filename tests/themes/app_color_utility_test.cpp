// Tests of readable foregrounds and of per-window colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "themes/app_color_utility.h"
#include "themes/color_arithmetic.h"

namespace quorvale {
namespace {

// Pins down two colour computations of AppColorUtility. A foreground whose luminance is nearer to
// the background's than a minimum is moved toward white or black, depending on how light the
// background is; otherwise it comes back unchanged. A window's colour follows from its application
// id and its frame taken to tenths, while opacity sets just the alpha. The cache key is checked
// next to the colour because the two tell inputs apart differently.
TEST(ReadableForegroundTest, MovesOnlyForegroundsTooCloseToTheBackground) {
    const Color black{0, 0, 0};
    const Color white{1, 1, 1};
    const Color grey{0.5, 0.5, 0.5, 0.4};
    const Color mid{0.5, 0.5, 0.5};
    struct Case {
        std::string name;
        Color foreground, background;
        double minimum;
        Color expected;
    };
    // A moved colour goes 55% of the way to its target, whatever the minimum: 0.5 + 0.55 × 0.5 =
    // 0.775 toward white, 0.5 × 0.45 = 0.225 toward black. The nextafter case asks for the
    // smallest possible step more than the distance there is, so it fails if the comparison stops
    // treating equality as far enough.
    const Case cases[] = {
        {"exactly the minimum apart stays", black, white, 1.0, black},
        {"far enough apart stays, alpha too", grey, black, 0.2, grey},
        {"exactly the minimum apart stays (grey)", mid, black, luminance(mid), mid},
        {"a little closer moves toward white on a dark ground", mid, black, std::nextafter(luminance(mid), 1.0),
         Color{0.775, 0.775, 0.775, 1}},
        {"toward black on a light ground, made opaque", grey, white, 0.9, Color{0.225, 0.225, 0.225, 1}},
        {"equal colours on a light ground go toward black", white, white, 0.45, Color{0.45, 0.45, 0.45, 1}},
        {"equal colours on a dark ground go toward white", black, black, 0.45, Color{0.55, 0.55, 0.55, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Color result = AppColorUtility::readableForeground(c.foreground, c.background, c.minimum);
        // The channels come out of floating-point blending and get a tolerance; alpha is either
        // kept or set to 1, so it is compared exactly.
        EXPECT_NEAR(result.red, c.expected.red, 1e-12);
        EXPECT_NEAR(result.green, c.expected.green, 1e-12);
        EXPECT_NEAR(result.blue, c.expected.blue, 1e-12);
        EXPECT_EQ(result.alpha, c.expected.alpha);
    }
}

TEST(ReadableForegroundTest, TheBackgroundAtLuminance045StillTakesWhite) {
    // Luminance at or below 0.45 moves toward white.
    const Color background = Color::white(0.70140);
    // Guards the premise: 0.70140 has to lie just under the threshold, or the case would test the
    // other branch. With foreground and background equal the distance is 0, so a move is certain
    // and a higher red shows its direction.
    ASSERT_LT(luminance(background), 0.45);
    const Color result = AppColorUtility::readableForeground(background, background, 0.45);
    EXPECT_GT(result.red, background.red);
}

TEST(AppColorTest, FramesEqualToTenthsShareAColourAndATenthApartDoNot) {
    // 10.04 and 9.96 both round to 10.0, as 800.04 does to 800.0, so small jitter in a frame
    // leaves the colour alone.
    const Color base = AppColorUtility::appColor("org.example.Editor", Rect(10.04, 20, 800, 600), 1.0);
    EXPECT_EQ(AppColorUtility::appColor("org.example.Editor", Rect(9.96, 20.01, 800.04, 599.95), 1.0), base);
    // A negative size is the same frame.
    EXPECT_EQ(AppColorUtility::appColor("org.example.Editor", Rect(10, 20, -800, -600), 1.0), base);
    EXPECT_NE(AppColorUtility::appColor("org.example.Editor", Rect(10.1, 20, 800, 600), 1.0), base);
    EXPECT_NE(AppColorUtility::appColor("org.example.Other", Rect(10, 20, 800, 600), 1.0), base);
}

// If the key left opacity out, a colour stored for the opaque window would be handed back for the
// faint one.
TEST(AppColorTest, OpacityIsKeyedButNotHashed) {
    const Color opaque = AppColorUtility::appColor("org.example.Term", Rect(0, 0, 100, 100), 1.0);
    const Color faint = AppColorUtility::appColor("org.example.Term", Rect(0, 0, 100, 100), 0.3);
    EXPECT_EQ(faint, opaque.withAlpha(0.3));
    EXPECT_NE(AppColorUtility::cacheKey("org.example.Term", Rect(0, 0, 100, 100), 1.0),
              AppColorUtility::cacheKey("org.example.Term", Rect(0, 0, 100, 100), 0.3));
}

// At tenths -0.04 becomes negative zero, which prints with its sign in the key but compares equal
// to zero. The key joins id, x, y, width, height and opacity with underscores.
TEST(AppColorTest, NegativeZeroHasAKeyOfItsOwnButTheColourOfZero) {
    EXPECT_EQ(AppColorUtility::cacheKey("a", Rect(12, 0, 1, 2), 0.5), "a_12.0_0.0_1.0_2.0_0.5");
    EXPECT_NE(AppColorUtility::cacheKey("a", Rect(-0.04, 0, 1, 2), 1.0), AppColorUtility::cacheKey("a", Rect(0, 0, 1, 2), 1.0));
    EXPECT_EQ(AppColorUtility::appColor("a", Rect(-0.04, 0, 1, 2), 1.0), AppColorUtility::appColor("a", Rect(0, 0, 1, 2), 1.0));
}

TEST(AppColorTest, SaturationAndBrightnessStayInTheirBands) {
    for (int i = 0; i < 50; ++i) {
        const Color c = AppColorUtility::appColor("app" + std::to_string(i), Rect(i, i, 100, 100), 1.0);
        // The largest channel is the HSB brightness, and its gap to the smallest divided by it is
        // the saturation: at 0.8 the smallest may be 0.28 at most, since 0.52 / 0.8 = 0.65. The
        // tiny allowance absorbs rounding in the conversion to RGB.
        const double max = std::max({c.red, c.green, c.blue});
        const double min = std::min({c.red, c.green, c.blue});
        EXPECT_GE(max, 0.8 - 1e-12);          // brightness 0.8 … 1.0
        EXPECT_GE((max - min) / max, 0.65 - 1e-12);  // saturation 0.65 … 1.0
    }
}

}  // namespace
}  // namespace quorvale
