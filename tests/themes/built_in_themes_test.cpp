// Tests of the twenty built-in themes: order, names, variants, colours and their round trip.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/text.h"
#include "themes/hex_color.h"
#include "themes/theme_definition.h"

namespace quorvale {
namespace {

// Holds the built-in theme table to its contract from four sides: order and metadata, the encoded
// file form, rules that the colours obey, and a few literal values. Except for the first test's
// own list, the checks walk builtInThemes() itself, so an added theme meets the file and colour
// rules at once but also needs a row here, in its place. The colour rules look at light and dark
// variants separately, because a theme may lack a light one.
TEST(BuiltInThemesTest, TwentyThemesInTheirFixedOrderWithTheirNamesAndVariants) {
    // light says whether the theme has a light variant; a dark one is expected of every row, so it
    // needs no flag.
    struct Expected {
        const char* id;
        const char* name;
        bool light;
    };
    const std::vector<Expected> expected{
        {"default", "Default", true},
        {"catppuccin", "Catppuccin", true},
        {"catppuccin-frappe", "Catppuccin Frapp\u00E9", false},
        {"catppuccin-macchiato", "Catppuccin Macchiato", false},
        {"dracula", "Dracula", false},
        {"nord", "Nord", false},
        {"tokyo-night", "Tokyo Night", false},
        {"solarized", "Solarized", true},
        {"gruvbox", "Gruvbox", true},
        {"one-dark", "One Dark", false},
        {"monokai", "Monokai", false},
        {"rose-pine", "Ros\u00E9 Pine", true},
        {"everforest", "Everforest", true},
        {"github", "GitHub", true},
        {"night-owl", "Night Owl", false},
        {"palenight", "Palenight", false},
        {"synthwave-84", "Synthwave '84", false},
        {"kanagawa", "Kanagawa", false},
        {"ayu", "Ayu", true},
        {"horizon", "Horizon", false},
    };
    const auto& themes = ThemeDefinition::builtInThemes();
    // Must stop the test on a mismatch: the loop runs over themes.size() and would index past the
    // end of expected if there were more themes than rows.
    ASSERT_EQ(themes.size(), expected.size());
    for (std::size_t i = 0; i < themes.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(themes[i].id, expected[i].id);
        EXPECT_EQ(themes[i].name, expected[i].name);
        EXPECT_EQ(themes[i].light.has_value(), expected[i].light);
        EXPECT_TRUE(themes[i].dark.has_value());
        EXPECT_EQ(themes[i].schemaVersion, 1);
        EXPECT_EQ(themes[i].source, ThemeSource::builtIn);
        EXPECT_TRUE(themes[i].useVibrancy);
    }
    // Compares the whole definition, so defaultTheme() has to agree with the first entry in its
    // colours too, not just its id.
    EXPECT_EQ(themes.front(), ThemeDefinition::defaultTheme());
}

TEST(BuiltInThemesTest, EveryThemeEncodesAsBuiltInAndReadsBackEqual) {
    for (const ThemeDefinition& theme : ThemeDefinition::builtInThemes()) {
        SCOPED_TRACE(theme.id);
        // The raw JSON is examined as well as the round trip, since an encoder and decoder sharing
        // the same mistake would still read back equal. A variant that is missing must leave no
        // key at all, not a null.
        const Json json = Json::parse(encodeThemeFile(theme));
        EXPECT_EQ(json.at("source"), "builtIn");
        EXPECT_EQ(json.at("useVibrancy"), true);
        EXPECT_EQ(json.at("schemaVersion"), 1);
        EXPECT_EQ(json.contains("light"), theme.light.has_value());
        EXPECT_EQ(decodeThemeFile(encodeThemeFile(theme)), theme);
    }
}

TEST(BuiltInThemesTest, EveryColourParsesAndFollowsTheTablesRules) {
    for (const ThemeDefinition& theme : ThemeDefinition::builtInThemes()) {
        for (const bool dark : {false, true}) {
            // Skips the light pass for dark-only themes, which have no colours to look up.
            if (!theme.hasVariant(dark)) continue;
            SCOPED_TRACE(theme.id + (dark ? " dark" : " light"));
            const ThemeAppearanceColors colors = theme.colors(dark);
            for (const auto& entry : colors.definedColorEntries()) {
                // Parsing accepts lower-case digits, so upper case in the table needs the check of
                // its own below.
                const auto parsed = parseHexColor(entry.value);
                ASSERT_TRUE(parsed) << entry.field;
                EXPECT_EQ(entry.value, text::uppercased(entry.value)) << entry.field;
                // The panel border is the one colour written with eight digits: its last two, 14
                // in hex, are 20, giving an alpha of 20 / 255, about 0.08. The six-digit colours
                // parse as fully opaque.
                EXPECT_EQ(parsed->alpha, entry.field == "borderPanel" ? 20 / 255.0 : 1.0) << entry.field;
            }
            EXPECT_FALSE(colors.appActionColor);
            ASSERT_TRUE(colors.borderPanel);
            // The panel border is black at alpha 14 in light variants and the
            // primary text at that alpha in dark ones, but for two themes.
            std::string expectedBorder = "#00000014";
            // The usual dark border is the text colour with two digits added, so a text of #ABCDEF
            // would give #ABCDEF14. Changing a theme's dark textPrimary therefore means changing
            // its borderPanel along with it.
            if (dark) {
                if (theme.id == "default") expectedBorder = "#FFFFFF14";
                else if (theme.id == "ayu") expectedBorder = "#B3B1AD14";
                else expectedBorder = *colors.textPrimary + "14";
            }
            EXPECT_EQ(*colors.borderPanel, expectedBorder);
            // Eleven is the full set of colour fields without appActionColor, which was just found
            // unset. The default theme defines three and leaves the rest empty.
            const std::size_t set = colors.definedColorEntries().size();
            EXPECT_EQ(set, theme.id == "default" ? 3u : 11u);
        }
    }
}

TEST(BuiltInThemesTest, SpotColoursOfTheTable) {
    // Gives back a copy of the theme. An unknown id is recorded with ADD_FAILURE, because the
    // ASSERT macros return without a value and can't be used in a lambda that returns one.
    const auto find = [](const std::string& id) {
        for (const auto& theme : ThemeDefinition::builtInThemes()) {
            if (theme.id == id) return theme;
        }
        ADD_FAILURE() << id;
        return ThemeDefinition{};
    };
    EXPECT_EQ(find("catppuccin").dark->backgroundWindow, "#1E1E2E");
    EXPECT_EQ(find("solarized").light->textPrimary, "#586E75");
    // Not the #B3B1AD that the dark panel border of this theme is built on, which is why the
    // border rule treats it as an exception.
    EXPECT_EQ(find("ayu").dark->textPrimary, "#BFBDB6");
    EXPECT_EQ(find("horizon").dark->spaceColor, "#FAC29A");
    EXPECT_EQ(find("github").light->workspaceColor, "#BF3989");
    EXPECT_EQ(find("default").light->backgroundCard, "#D8D7E0");
    EXPECT_EQ(find("synthwave-84").dark->layoutColor, "#36F9F6");
}

}  // namespace
}  // namespace quorvale
