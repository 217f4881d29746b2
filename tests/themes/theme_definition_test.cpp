// Tests of the theme model: its JSON, its source, colours per appearance, merging colour sets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "themes/theme_definition.h"

namespace quorvale {
namespace {

// Checks the theme model alone, with no store or scheduler. JSON text is decoded into a
// ThemeDefinition and encoded again, while the colour tests build sets in code and compare them
// whole. Throughout, an absent value differs from an empty one, for variants as well as for single
// colours. The helper here builds a set in which only the accent may be present; given nullopt, it
// returns the same as an empty set.
ThemeAppearanceColors withAccent(std::optional<std::string> accent) {
    ThemeAppearanceColors colors;
    colors.accent = std::move(accent);
    return colors;
}

TEST(ThemeJsonTest, DecodesWithDefaultsAndEncodesTheKeysItKnows) {
    struct Case {
        std::string name;
        std::string json;
        ThemeDefinition expected;
        std::string reencoded;
    };
    // The expected themes are copies of this one with a few fields changed. Its schemaVersion,
    // source and useVibrancy stay at the struct's defaults, which encode as 1, "imported" and
    // true, so the first row also proves that decoding fills gaps with the same defaults.
    ThemeDefinition minimal;
    minimal.id = "custom.A";
    minimal.name = "Mine";
    const std::string minimalOut =
        R"({"id":"custom.A","name":"Mine","schemaVersion":1,"source":"imported","useVibrancy":true})";

    // A variant that is present but empty must survive the round trip: it is written as
    // "light":{}, while an absent one is left out altogether.
    ThemeDefinition emptyLight = minimal;
    emptyLight.light = ThemeAppearanceColors{};
    ThemeDefinition builtIn = minimal;
    builtIn.source = ThemeSource::builtIn;
    ThemeDefinition full = minimal;
    full.schemaVersion = 2;
    full.useVibrancy = false;
    full.dark = withAccent("auto");

    const Case cases[] = {
        {"only id and name", R"({"name":"Mine","id":"custom.A"})", minimal, minimalOut},
        {"nulls count as absent",
         R"({"id":"custom.A","name":"Mine","schemaVersion":null,"source":null,"useVibrancy":null,"light":null,"dark":null})",
         minimal, minimalOut},
        {"an empty variant is present", R"({"id":"custom.A","name":"Mine","light":{}})", emptyLight,
         R"({"id":"custom.A","light":{},"name":"Mine","schemaVersion":1,"source":"imported","useVibrancy":true})"},
        {"unknown keys are dropped, a colour's null too",
         R"({"id":"custom.A","name":"Mine","Name":"x","extra":[1],"light":{"bogus":1,"accent":null}})", emptyLight,
         R"({"id":"custom.A","light":{},"name":"Mine","schemaVersion":1,"source":"imported","useVibrancy":true})"},
        {"builtIn source", R"({"id":"custom.A","name":"Mine","source":"builtIn"})", builtIn,
         R"({"id":"custom.A","name":"Mine","schemaVersion":1,"source":"builtIn","useVibrancy":true})"},
        {"every key set",
         R"({"useVibrancy":false,"schemaVersion":2,"dark":{"accent":"auto"},"source":"imported","name":"Mine","id":"custom.A"})",
         full,
         R"({"dark":{"accent":"auto"},"id":"custom.A","name":"Mine","schemaVersion":2,"source":"imported","useVibrancy":false})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThemeDefinition decoded = decodeThemeFile(c.json);
        EXPECT_EQ(decoded, c.expected);
        // Comparing the whole compact text pins the set of keys as well as their alphabetical
        // order, whatever order the input had.
        EXPECT_EQ(Json(decoded).dump(), c.reencoded);
        // Encoding to a file and decoding again must lose nothing; the file's own layout is not
        // compared here.
        EXPECT_EQ(decodeThemeFile(encodeThemeFile(decoded)), decoded);
    }
}

TEST(ThemeJsonTest, AnyWrongValueFailsTheWholeTheme) {
    // Wrong values are not converted or replaced by defaults: "true" is no boolean, 1.5 and "1"
    // are no version, and "BuiltIn" differs from "builtIn" by one capital. A null id fails too,
    // since null counts as absent and the id is required.
    const char* const failures[] = {
        "not json",
        "[]",
        "\"theme\"",
        R"({"name":"Mine"})",
        R"({"id":"custom.A"})",
        R"({"id":null,"name":"Mine"})",
        R"({"id":"custom.A","name":7})",
        R"({"id":"custom.A","name":"Mine","source":"BuiltIn"})",
        R"({"id":"custom.A","name":"Mine","source":"custom"})",
        R"({"id":"custom.A","name":"Mine","source":1})",
        R"({"id":"custom.A","name":"Mine","useVibrancy":"true"})",
        R"({"id":"custom.A","name":"Mine","schemaVersion":1.5})",
        R"({"id":"custom.A","name":"Mine","schemaVersion":"1"})",
        R"({"id":"custom.A","name":"Mine","light":[]})",
        R"({"id":"custom.A","name":"Mine","dark":{"accent":255}})",
    };
    for (const char* json : failures) {
        bool failed = false;
        // A failure may come from the model's own checks or from the JSON library, so both kinds
        // of exception count. Anything else escapes and fails the test.
        try {
            decodeThemeFile(json);
        } catch (const DecodingError&) {
            failed = true;
        } catch (const nlohmann::json::exception&) {
            failed = true;
        }
        EXPECT_TRUE(failed) << json;
    }
}

TEST(ThemeJsonTest, ADocumentNestedTooDeepIsRefusedBeforeItIsBuilt) {
    // The 600 brackets are all closed and sit under a key that decoding otherwise drops, so the
    // text is well-formed JSON and depth is the only reason left to refuse it.
    const std::string deep = R"({"id":"custom.A","name":"Mine","extra":)" + std::string(600, '[') +
                             std::string(600, ']') + "}";
    EXPECT_THROW(decodeThemeFile(deep), DecodingError);
}

TEST(ThemeSourceTest, OnlyTheExactRawTextsNameASource) {
    EXPECT_EQ(themeSourceFromRaw("builtIn"), ThemeSource::builtIn);
    EXPECT_EQ(themeSourceFromRaw("imported"), ThemeSource::imported);
    EXPECT_EQ(themeSourceFromRaw("Imported"), std::nullopt);
    EXPECT_EQ(themeSourceFromRaw(""), std::nullopt);
}

TEST(ThemeDefinitionTest, ColorsForAnAppearanceFallBackToTheOtherVariantThenToNothing) {
    const ThemeAppearanceColors light = withAccent("#111111");
    const ThemeAppearanceColors dark = withAccent("#222222");
    struct Case {
        std::optional<ThemeAppearanceColors> light, dark;
        ThemeAppearanceColors forLight, forDark;
    };
    // In the second row the light appearance gets the dark set, "#222222", rather than nothing.
    // The last row has an empty light variant, and that stops the fallback: the light appearance
    // gets an empty set, not the dark one.
    const Case cases[] = {
        {light, dark, light, dark},
        {std::nullopt, dark, dark, dark},
        {light, std::nullopt, light, light},
        {std::nullopt, std::nullopt, {}, {}},
        {ThemeAppearanceColors{}, dark, {}, dark},  // an empty variant still counts
    };
    for (const Case& c : cases) {
        ThemeDefinition theme;
        theme.light = c.light;
        theme.dark = c.dark;
        EXPECT_EQ(theme.colors(false), c.forLight);
        EXPECT_EQ(theme.colors(true), c.forDark);
    }
}

TEST(ThemeAppearanceColorsTest, MergedKeepsEveryPresentValueAndFillsOnlyGaps) {
    ThemeAppearanceColors fallback;
    fallback.accent = "#123456";
    fallback.backgroundWindow = "#000000";
    ThemeAppearanceColors own;
    // "auto" and the empty text below are both values, so neither is a gap to fill: accent stays
    // "auto" although the fallback has "#123456". Only backgroundWindow, which own leaves absent,
    // is taken over, and spaceColor is absent from both and stays so.
    own.accent = "auto";
    own.textPrimary = "";
    const ThemeAppearanceColors merged = own.merged(fallback);
    EXPECT_EQ(merged.accent, "auto");
    EXPECT_EQ(merged.textPrimary, "");
    EXPECT_EQ(merged.backgroundWindow, "#000000");
    EXPECT_EQ(merged.spaceColor, std::nullopt);
    EXPECT_EQ(ThemeAppearanceColors{}.merged(fallback), fallback);
}

TEST(ThemeAppearanceColorsTest, DefinedEntriesSkipOnlyKindColoursThatSayAuto) {
    using Entries = std::vector<ThemeAppearanceColors::Entry>;
    ThemeAppearanceColors colors;
    colors.backgroundWindow = "auto";
    colors.accent = "AUTO";
    colors.textSecondary = "#FFFFFF";
    colors.appActionColor = "#000000";
    colors.hotkeyColor = "Auto";
    // Five colours are set and three are listed: accent and hotkeyColor say auto, in whatever
    // case, and drop out. backgroundWindow is not a kind colour, so its "auto" is kept as plain
    // text.
    EXPECT_EQ(colors.definedColorEntries(),
              (Entries{{"backgroundWindow", "auto"}, {"textSecondary", "#FFFFFF"}, {"appActionColor", "#000000"}}));
    // The leading blank makes this a different text from "auto", so the accent is now listed, in
    // its place by field order between textSecondary and appActionColor.
    colors.accent = " auto";
    EXPECT_EQ(colors.definedColorEntries(), (Entries{{"backgroundWindow", "auto"}, {"textSecondary", "#FFFFFF"},
                                                     {"accent", " auto"}, {"appActionColor", "#000000"}}));
    EXPECT_TRUE(ThemeAppearanceColors{}.definedColorEntries().empty());
}

TEST(ThemeAppearanceColorsTest, ColourTextsCompareExactly) {
    // Equality is on the text, not the colour it stands for, so the same white in another case
    // makes the sets differ.
    EXPECT_NE(withAccent("#FFFFFF"), withAccent("#ffffff"));
    EXPECT_NE(withAccent(std::nullopt), withAccent(""));
}

}  // namespace
}  // namespace quorvale
