// The kit's colour tokens: fallbacks, the accent's "auto", the contrast step
// of text tokens and the cache the theme store empties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/uuid.h"
#include "themes/color_arithmetic.h"
#include "themes/theme_rig.h"
#include "ui/theme_kit.h"

namespace quorvale {
namespace {

using testing::ThemeRig;

// Compares channel by channel with a tiny tolerance, because an expected value such as 0xEE /
// 255.0 * 0.45 may be rounded differently from the kit's own arithmetic. The checks are non-fatal,
// so one call reports each channel that is off, and each failure prints the whole colour.
void expectNear(const Color& actual, const Color& expected) {
    constexpr double tolerance = 1e-9;
    EXPECT_NEAR(actual.red, expected.red, tolerance) << actual;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << actual;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << actual;
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << actual;
}

// Applies a theme read from a file, so that its colour texts reach the store
// unvalidated (an import would refuse the unparsable ones).
ThemeManager& withThemeFile(ThemeRig& rig, const std::string& colorSets) {
    // A fresh id per call ties three things together: the theme file, the imported list and the
    // stored selection. All three must carry the same text for the theme to be found.
    const std::string id = "custom." + Uuid::random().uuidString();
    // The colour sets are pasted in as they stand, so a caller passes the "light" and "dark"
    // members joined by a comma, without the outer braces.
    rig.writeThemeFile(id, R"({"id":")" + id + R"(","name":"Probe","source":"imported",)" + colorSets + "}");
    rig.listImported({id});
    // The selection is stored before the manager is made, so that the manager already has this
    // theme as its current one when make() returns.
    rig.defaults.setString(ThemeManager::selectedThemeIDKey, id);
    ThemeManager& manager = rig.make();
    // Guards the callers: had another theme become current, their colour checks would measure that
    // theme instead of the probe.
    EXPECT_EQ(manager.current->id, id);
    return manager;
}

// Each expected value follows one blend, 0.45 of the text and 0.55 of black or white. White goes
// to 1.0 * 0.45 = 0.45 and black to 0.55 * 1.0 = 0.55. The card text "none" does not parse, so the
// comparison is made against the appearance's fallback card. The last case needs no step and keeps
// its alpha of 0x80 / 255, about 0.5.
TEST(ThemeKitTest, TextTooCloseToItsCardIsPulledTowardBlackOrWhiteAndMadeOpaque) {
    struct Case {
        const char* name;
        bool dark;
        std::string colorSets;
        Color expected;
    };
    const Case cases[] = {
        {"white on the light card fallback", false,
         R"("light":{"textPrimary":"#FFFFFF","backgroundCard":"none"},"dark":{})", Color::white(0.45)},
        {"black on the dark card fallback", true,
         R"("light":{},"dark":{"textPrimary":"#000000","backgroundCard":"none"})", Color::white(0.55)},
        {"light grey on a white card", false,
         R"("light":{"textPrimary":"#EEEEEE","backgroundCard":"#FFFFFF"},"dark":{})",
         Color::white(0xEE / 255.0 * 0.45)},
        {"far enough: kept with its alpha", false,
         R"("light":{"textPrimary":"#11223380","backgroundCard":"#FFFFFF"},"dark":{})",
         Color::srgb(0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 0x80 / 255.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemeRig rig;
        ThemeManager& manager = withThemeFile(rig, c.colorSets);
        // The one-argument color() below goes by the rig's appearance, so this must be set before
        // the look-up.
        rig.appearance.setDark(c.dark);
        const ThemeKit kit(manager, rig.appearance);
        expectNear(kit.color(KitToken::textPrimary), c.expected);
        // The cache holds the colour after the contrast step, not the parsed one. Its entry exists
        // only because of the look-up just before, so the two checks cannot change places.
        expectNear(*manager.cachedColor(c.dark ? "textPrimary#dark" : "textPrimary#light"), c.expected);
    }
}

TEST(ThemeKitTest, TheLightGreyOnWhiteIsAboutZeroPointFortyTwo) {
    ThemeRig rig;
    ThemeManager& manager =
        withThemeFile(rig, R"("light":{"textPrimary":"#EEEEEE","backgroundCard":"#FFFFFF"},"dark":{})");
    // Passing false asks for the light colour whatever the rig's appearance is. The colour is held
    // by value, so it outlives the temporary kit.
    const Color text = ThemeKit(manager, rig.appearance).color(KitToken::textPrimary, false);
    // 0xEE is 238, and 238 / 255 * 0.45 comes to 0.42.
    EXPECT_NEAR(text.red, 0.42, 0.005);
    EXPECT_EQ(text.alpha, 1.0);
}

// One theme carries several kinds of unusable text: too few digits, a plain letter, an empty
// string, and "auto", which has no special meaning for a border. Each look-up names its
// appearance, since the fallbacks differ between light and dark.
TEST(ThemeKitTest, UnparsableSurfacesFallBackPerAppearance) {
    ThemeRig rig;
    ThemeManager& manager = withThemeFile(
        rig, R"("light":{"borderPanel":"#12","backgroundWindow":"x"},"dark":{"borderPanel":"auto","backgroundCard":""})");
    const ThemeKit kit(manager, rig.appearance);
    // The border falls back to black at 8 percent in light and to white at 8 percent in dark, so
    // it contrasts with the surface either way.
    expectNear(kit.color(KitToken::borderPanel, false), Color::white(0.0, 0.08));
    expectNear(kit.color(KitToken::borderPanel, true), Color::white(1.0, 0.08));
    expectNear(kit.color(KitToken::backgroundWindow, false), Color::srgb(0.878, 0.874, 0.910));
    expectNear(kit.color(KitToken::backgroundCard, true), Color::srgb(0.161, 0.157, 0.196));
}

// The five-digit "#12345" is in the list because an accent that does not parse ends at the desktop
// accent too, just as "auto" does.
TEST(ThemeKitTest, AnAutoAccentInAnyCaseIsTheDesktopAccentInBothAppearances) {
    for (const char* accent : {"AUTO", "Auto", "auto", "#12345"}) {
        SCOPED_TRACE(accent);
        ThemeRig rig;
        ThemeManager& manager = withThemeFile(rig, std::string(R"("light":{"accent":")") + accent +
                                                       R"("},"dark":{"accent":")" + accent + R"("})");
        const ThemeKit kit(manager, rig.appearance);
        expectNear(kit.color(KitToken::accent, false), systemAccentColor(rig.appearance));
        // The accent changes after the same kit has already answered once, so a remembered first
        // answer would fail the next two checks.
        rig.appearance.setAccentColor(Color::srgb(0.9, 0.1, 0.3));
        expectNear(kit.color(KitToken::accent, false), Color::srgb(0.9, 0.1, 0.3));
        expectNear(kit.color(KitToken::accent, true), Color::srgb(0.9, 0.1, 0.3));
    }
}

// The spaces around the text do not keep it from parsing, and 0x80 becomes 128 / 255, about 0.502,
// with no further change to the colour.
TEST(ThemeKitTest, AThemeAccentIsTakenAsParsed) {
    ThemeRig rig;
    ThemeManager& manager = withThemeFile(rig, R"("light":{"accent":" #FF8000 "},"dark":{})");
    expectNear(ThemeKit(manager, rig.appearance).color(KitToken::accent, false), Color::srgb(1.0, 128.0 / 255.0, 0.0));
}

TEST(ThemeKitTest, TokensAreCachedUnderTheirKeyAndForgottenWhenAThemeIsApplied) {
    ThemeRig rig;
    rig.appearance.setDark(true);  // the theme chosen below is dark only
    ThemeManager& manager = rig.make();
    const ThemeKit kit(manager, rig.appearance);
    // A cached entry wins over the theme: the look-up reads the cache first.
    manager.cacheColor("backgroundCard#dark", Color::srgb(0.5, 0.0, 0.0));
    expectNear(kit.color(KitToken::backgroundCard, true), Color::srgb(0.5, 0.0, 0.0));
    // This token was not planted, so the kit has to work it out from the theme and store it. The
    // dark look-up fills the dark key alone.
    const Color window = kit.color(KitToken::backgroundWindow, true);
    EXPECT_EQ(manager.cachedColor("backgroundWindow#dark"), window);
    EXPECT_EQ(manager.cachedColor("backgroundWindow#light"), std::nullopt);

    // Starts false and turns true only if the subscriber runs and finds both entries gone. A cache
    // emptied after publishing would let subscribers repaint with the old theme's colours.
    bool cacheEmptyWhenPublished = false;
    // The subscription is kept in a variable so that it is still in force when the theme is
    // selected below.
    const Subscription seen = manager.current.subscribe([&](const ThemeDefinition&) {
        cacheEmptyWhenPublished = !manager.cachedColor("backgroundWindow#dark") &&
                                  !manager.cachedColor("backgroundCard#dark");
    });
    manager.selectTheme(*std::find_if(manager.installedThemes->begin(), manager.installedThemes->end(),
                                      [](const ThemeDefinition& t) { return t.id == "nord"; }));
    EXPECT_TRUE(cacheEmptyWhenPublished);
    // The planted colour belongs to no theme here, so seeing it again would mean that the cache
    // had survived the change.
    EXPECT_NE(kit.color(KitToken::backgroundCard, true), Color::srgb(0.5, 0.0, 0.0));
    EXPECT_EQ(manager.current->id, "nord");
    EXPECT_NE(kit.color(KitToken::backgroundWindow, true), window);
}

TEST(ThemeKitTest, AnAccentFromTheDesktopIsNotCachedSoItFollowsTheDesktop) {
    ThemeRig rig;
    ThemeManager& manager = withThemeFile(rig, R"("light":{"accent":"auto"},"dark":{})");
    // The result is dropped on purpose: the call is made for what it might leave in the cache.
    ThemeKit(manager, rig.appearance).color(KitToken::accent, false);
    EXPECT_EQ(manager.cachedColor("accent#light"), std::nullopt);
}

TEST(ThemeKitTest, ConstantsHoldTheirValues) {
    EXPECT_EQ(static_cast<int>(kit::mediumWeight), 500);
    EXPECT_EQ(kit::cardShadow, (KitShadow{Color::white(0.0, 0.15), 8.0, 0.0, 4.0}));
    EXPECT_EQ(kit::subtleShadow, (KitShadow{Color::white(0.0, 0.2), 2.0, 0.0, 1.0}));
    EXPECT_EQ(kit::standardAnimation.seconds, 0.2);
    // Other tests write these keys out by hand, as the token's name, "#" and the appearance, so a
    // change of the form has to reach them as well.
    EXPECT_EQ(ThemeKit::cacheKey(KitToken::textPrimary, true), "textPrimary#dark");
}

}  // namespace
}  // namespace quorvale
