// The banner keeps its dismissal per key, reads it once, and "show tips
// again" forgets exactly the tips.
#include <gtest/gtest.h>

#include <string>

#include "platform/user_defaults.h"
#include "ui/kit_banner.h"

namespace quorvale {
namespace {

// Exercises banners over a UserDefaults made fresh in each test. A presenter takes its dismissed
// state from the stored flag when it is built; dismissing writes the flag first and then publishes
// the change, so a watcher already finds it stored. Two presenters on one key therefore do not
// follow each other while both live. The last tests cover forgetting the flags, then the looks and
// the bulb colour, which need no defaults.
TEST(KitBannerTest, ADismissalIsStoredUnderItsKeyBeforeTheBannerHidesAndHidesLaterBanners) {
    UserDefaults defaults;
    BannerPresenter first(defaults, BannerStyle::tip, bannerKeys::spacesIntro);
    BannerPresenter twin(defaults, BannerStyle::tip, bannerKeys::spacesIntro);
    ASSERT_TRUE(first.hasCloseButton());
    EXPECT_FALSE(first.dismissed.get());

    bool storedWhenHidden = false;
    const Subscription watch = first.dismissed.subscribe(
        [&](bool dismissed) { storedWhenHidden = dismissed && defaults.boolValue(bannerKeys::spacesIntro); });
    first.dismiss();
    EXPECT_TRUE(first.dismissed.get());
    EXPECT_TRUE(storedWhenHidden);
    // A banner already on screen keeps its own state until it is made anew.
    EXPECT_FALSE(twin.dismissed.get());
    EXPECT_TRUE(BannerPresenter(defaults, BannerStyle::tip, bannerKeys::spacesIntro).dismissed.get());
    EXPECT_FALSE(BannerPresenter(defaults, BannerStyle::tip, bannerKeys::spacesGroupingTips).dismissed.get());
}

// Without a key there is nowhere to keep a dismissal, so the close button is absent and dismiss
// leaves the banner showing.
TEST(KitBannerTest, ABannerWithoutAKeyAlwaysShowsAndCannotBeDismissed) {
    UserDefaults defaults;
    defaults.setBool("", true);
    BannerPresenter banner(defaults, BannerStyle::info, std::nullopt);
    EXPECT_FALSE(banner.hasCloseButton());
    banner.dismiss();
    EXPECT_FALSE(banner.dismissed.get());
}

TEST(KitBannerTest, TheStoredFlagIsReadWithTheDefaultsBooleanRules) {
    struct Case {
        const char* name;
        Json stored;
        bool dismissed;
    };
    // The values go in as raw objects, so the conversion happens on reading: the text yes counts
    // as true and hides the banner, while the number 0 counts as false.
    const Case cases[] = {{"true", Json(true), true},
                          {"false", Json(false), false},
                          {"text yes", Json("yes"), true},
                          {"number 0", Json(0), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults;
        defaults.setObject(bannerKeys::layoutsGroupingTips, c.stored);
        EXPECT_EQ(BannerPresenter(defaults, BannerStyle::tip, bannerKeys::layoutsGroupingTips).dismissed.get(),
                  c.dismissed);
    }
}

TEST(KitBannerTest, ShowingTipsAgainForgetsTheFiveTipsAndKeepsTheImportNotice) {
    UserDefaults defaults;
    const char* all[] = {bannerKeys::layoutBuilderUsage,     bannerKeys::layoutsGroupingTips,
                         bannerKeys::importThemeUsage,       bannerKeys::workspaceFormDeeplinks,
                         bannerKeys::workspacesGroupingTips, bannerKeys::spacesIntro,
                         bannerKeys::spacesGroupingTips};
    for (const char* key : all) defaults.setBool(key, true);
    showTipsAgain(defaults);
    for (const char* key : all) {
        // Turned into a string so that the comparisons below look at the text; comparing two char
        // pointers would compare addresses.
        const std::string name = key;
        const bool kept = name == bannerKeys::importThemeUsage || name == bannerKeys::spacesGroupingTips;
        // Asks whether the key exists, not whether it is true: a forgotten key is removed, not set
        // to false. Five of the seven go; importThemeUsage and spacesGroupingTips stay.
        EXPECT_EQ(defaults.contains(key), kept) << key;
    }
}

TEST(KitBannerTest, WarningsAreLargerAndOutlinedInOpaqueOrange) {
    for (const BannerStyle style : {BannerStyle::info, BannerStyle::tip, BannerStyle::error, BannerStyle::success}) {
        const BannerLook& look = bannerLook(style);
        EXPECT_EQ(look.padding, 12);
        EXPECT_EQ(look.iconSize, 13);
        EXPECT_EQ(look.iconTopInset, 1);
    }
    // The warning is 3 larger than the other four in both padding and icon size, and its icon
    // loses the top inset of 1.
    const BannerLook& warning = bannerLook(BannerStyle::warning);
    EXPECT_EQ(warning.padding, 15);
    EXPECT_EQ(warning.iconSize, 16);
    EXPECT_EQ(warning.iconTopInset, 0);
    EXPECT_EQ(warning.borderOpacity, 1.0);
    EXPECT_EQ(warning.hue, SystemHue::orange);
}

TEST(KitBannerTest, TheTipBulbIsAHueOfZeroPointThirteenAtSeventyTwoPercentBrightness) {
    const Color bulb = bannerIconColor(BannerStyle::tip, false);
    // The second argument makes no difference to the tip's colour.
    EXPECT_EQ(bulb, bannerIconColor(BannerStyle::tip, true));
    // Hue 0.13 times 6 is 0.78, in the sector from red to yellow. Red is then the brightness,
    // 0.72; blue is 0.72 * (1 - 0.9) = 0.072 at saturation 0.9; green is 0.72 * (1 - 0.9 * 0.22),
    // about 0.577.
    EXPECT_NEAR(bulb.red, 0.72, 1e-9);
    EXPECT_NEAR(bulb.blue, 0.72 * 0.1, 1e-9);
    EXPECT_NEAR(bulb.green, 0.72 * (1 - 0.9 * (1 - 0.78)), 1e-9);
}

}  // namespace
}  // namespace quorvale
