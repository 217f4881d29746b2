// Tests of the six colour tokens: derived from accents, the theme's own, and when they refresh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/notification_names.h"
#include "themes/color_arithmetic.h"
#include "themes/hex_color.h"
#include "themes/theme_color_service.h"
#include "theme_rig.h"

namespace quorvale {
namespace {

using testing::ThemeRig;

Color hex(const std::string& text) { return parseHexColor(text).value(); }

// A store in the dark appearance whose applied theme's dark set is `dark`
// (a JSON object), and the token service over it.
struct TokenRig {
    explicit TokenRig(const std::string& dark, std::optional<Color> systemAccent = std::nullopt) {
        rig.appearance.setDark(true);
        rig.appearance.setAccentColor(systemAccent);
        // Written as a file, since the import would refuse unreadable colours.
        const std::string id = "custom.00000000-0000-4000-8000-00000000000A";
        rig.writeThemeFile(id, R"({"id":")" + id + R"(","name":"T","dark":)" + dark + "}");
        rig.listImported({id});
        rig.defaults.setString(ThemeManager::selectedThemeIDKey, id);
        rig.make();
        service = std::make_unique<ThemeColorService>(*rig.manager, rig.appearance, rig.notifications, rig.scheduler);
        rig.scheduler.runUntilIdle();
    }
    ThemeRig rig;
    std::unique_ptr<ThemeColorService> service;
};

TEST(ThemeColorServiceTest, TokensDerivedFromTheWorkedAccents) {
    struct Case {
        std::string accent;
        std::string layout, workspace, hotkey, space;
    };
    const Case cases[] = {
        {"#FF0000", "#39C639", "#3939C6", "#39C6C6", "#C6C639"},
        {"#007AFF", "#C6397C", "#7CC639", "#C68339", "#8339C6"},
        {"#808080", "#808080", "#808080", "#808080", "#808080"},
        // Hue 300 wraps: spaces at 0 degrees.
        {"#FF00FF", hslToHex(60, 0.55, 0.5), hslToHex(180, 0.55, 0.5), hslToHex(120, 0.55, 0.5), hslToHex(0, 0.55, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accent);
        TokenRig t(R"({"accent":")" + c.accent + R"("})");
        EXPECT_EQ(t.service->layoutColor.get(), hex(c.layout));
        EXPECT_EQ(t.service->workspaceColor.get(), hex(c.workspace));
        EXPECT_EQ(t.service->hotkeyColor.get(), hex(c.hotkey));
        EXPECT_EQ(t.service->spaceColor.get(), hex(c.space));
        EXPECT_EQ(t.service->appActionColor.get(), hex(c.accent));
    }
}

TEST(ThemeColorServiceTest, AccentsWithoutHslFormAndUnreadableAccents) {
    const Color systemAccent{0.9, 0.9, 0.9};
    struct Case {
        std::string dark;
        Color appAction;
        Color foreground;
    };
    const Case cases[] = {
        // Eight digits: read for the action colour and the text on it.
        {R"({"accent":"#FFFFFF80"})", Color{1, 1, 1, 128 / 255.0}, Color::white(0.12)},
        // A blank before "auto" makes it unreadable, not "auto".
        {R"({"accent":" auto"})", ThemeColorService::systemPink, Color::white(0.12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dark);
        TokenRig t(c.dark, systemAccent);
        EXPECT_EQ(t.service->layoutColor.get(), hex("#22C55E"));
        EXPECT_EQ(t.service->workspaceColor.get(), hex("#A855F7"));
        EXPECT_EQ(t.service->hotkeyColor.get(), hex("#F59E0B"));
        EXPECT_EQ(t.service->spaceColor.get(), hex("#A855F7"));
        EXPECT_EQ(t.service->appActionColor.get(), c.appAction);
        EXPECT_EQ(t.service->accentForeground.get(), c.foreground);
    }
}

TEST(ThemeColorServiceTest, TheThemesOwnReadableKindColoursWinOverDerivedOnes) {
    TokenRig t(R"({"accent":"#FF0000","hotkeyColor":"#010203","layoutColor":"AUTO","spaceColor":"bad"})");
    EXPECT_EQ(t.service->hotkeyColor.get(), hex("#010203"));
    EXPECT_EQ(t.service->layoutColor.get(), hex("#39C639"));
    EXPECT_EQ(t.service->spaceColor.get(), hex("#C6C639"));
    EXPECT_EQ(t.service->workspaceColor.get(), hex("#3939C6"));
}

TEST(ThemeColorServiceTest, AnAbsentOrAutoAccentFollowsTheSystemAccent) {
    for (const char* dark : {"{}", R"({"accent":"Auto"})"}) {
        SCOPED_TRACE(dark);
        TokenRig t(dark, Color{1, 0, 0});
        EXPECT_EQ(t.service->layoutColor.get(), hex("#39C639"));
        EXPECT_EQ(t.service->appActionColor.get(), hex("#FF0000"));
        t.rig.appearance.setAccentColor(std::nullopt);  // the desktop offers none: #007AFF
        t.rig.scheduler.runUntilIdle();
        EXPECT_EQ(t.service->layoutColor.get(), hex("#C6397C"));
    }
}

TEST(ThemeColorServiceTest, TextOnTheAccentIsDarkOnlyAboveLuminance045) {
    struct Case {
        std::string accent;
        Color expected;
    };
    const Case cases[] = {
        {"#FFFFFF", Color::white(0.12)}, {"#B3B3B3", Color::white(0.12)},  // luminance 0.4507
        {"#B2B2B2", Color::white(1.0)},                                   // luminance 0.4452
        {"#007AFF", Color::white(1.0)},  {"#F9E2AF", Color::white(0.12)},
    };
    for (const Case& c : cases) {
        TokenRig t(R"({"accent":")" + c.accent + R"("})");
        EXPECT_EQ(t.service->accentForeground.get(), c.expected) << c.accent;
    }
}

TEST(ThemeColorServiceTest, EveryTriggerQueuesOneFullRefreshOnTheMainQueue) {
    TokenRig t(R"({"accent":"#FF0000"})");
    std::vector<Color> seen;
    const auto watch = t.service->layoutColor.subscribe([&](const Color& c) { seen.push_back(c); });

    t.rig.notifications.post(notification_names::applicationDidBecomeActive);
    t.rig.notifications.post(notification_names::systemColorsDidChange);
    EXPECT_TRUE(seen.empty());  // nothing before the main queue runs
    t.rig.scheduler.runUntilIdle();
    EXPECT_EQ(seen.size(), 2u);

    // Light: the default theme's light set has no accent, so the system's.
    seen.clear();
    t.rig.appearance.setDark(false);
    t.rig.scheduler.runUntilIdle();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), hex("#C6397C"));

    // A theme change, even to the applied theme, refreshes too.
    seen.clear();
    t.rig.manager->selectTheme(ThemeDefinition::defaultTheme());
    t.rig.scheduler.runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace quorvale
