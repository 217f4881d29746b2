// Tests of importing pasted themes: each error, valid themes, whole theme files, imported ids.
#include <gtest/gtest.h>

#include <string>

#include "themes/custom_theme_import.h"

namespace quorvale {
namespace {

// Follows a pasted theme text through CustomThemeImport::makeTheme, which either throws a
// ThemeImportError or returns a theme marked as imported. The JSON's shape is judged first, then
// the name, then whether a variant is present; inside the variants unknown keys are reported
// before colour values are parsed. The messages below are compared in full, so rewording one in
// the program means rewording it here. Further tests cover what a successful import keeps and what
// it replaces, and which ids count as imported.
const std::string invalidFormat =
    "This text isn't a valid Quorvale theme. Make sure it's JSON matching the Quorvale theme format.";
const std::string missingName = "The theme text is missing a required \"name\" value.";
const std::string missingVariant = "The theme must define at least one of \"light\" or \"dark\".";
// The message carries the key but not the text found there, so different bad values of one colour
// read the same.
std::string badColor(const std::string& key) {
    return "The color \"" + key + "\" isn't a valid hex color (expected a format like #RRGGBB or #RRGGBBAA).";
}

const std::string allowedColors =
    "A \"light\" or \"dark\" set may hold: backgroundWindow, backgroundCard, borderCard, borderPanel, textPrimary, "
    "textSecondary, accent, layoutColor, workspaceColor, hotkeyColor, spaceColor, appActionColor.";

// Turns the outcome into text, so one table can compare it. An import that succeeds gives a marker
// that matches no message, and the case then fails readably; an exception of another type is not
// caught and fails the test by itself.
std::string importFailure(const std::string& json) {
    try {
        CustomThemeImport::makeTheme(json);
    } catch (const ThemeImportError& error) {
        return error.localizedDescription();
    }
    return "(imported)";
}

TEST(CustomThemeImportTest, TheFirstFailingCheckNamesTheError) {
    struct Case {
        std::string json;
        std::string message;
    };
    // A name that is absent, null or a number breaks the format, while a blank one is a missing
    // name. A null variant counts as absent. The word auto is accepted for accent but not for
    // textPrimary, and not with a space before it. Among several bad colours the order in the text
    // doesn't decide: borderCard is reported although spaceColor is written first, and light comes
    // before dark. Unknown keys are sorted within a set, capitals first, so Accent precedes
    // textprimary, and dark adds just fg because textprimary was already named.
    const Case cases[] = {
        {"not json", invalidFormat},
        {"[]", invalidFormat},
        {R"({"dark":{}})", invalidFormat},
        {R"({"name":null,"dark":{}})", invalidFormat},
        {R"({"name":3,"dark":{}})", invalidFormat},
        {R"({"name":"X","light":"#FFFFFF"})", invalidFormat},
        {R"({"name":"X","dark":{"accent":1}})", invalidFormat},
        // The format is checked before the name, the name before the variants.
        {R"({"name":"   ","light":{"accent":1}})", invalidFormat},
        {R"({"name":"   ","dark":{"accent":"#FFFFFF"}})", missingName},
        {R"({"name":" \n\t","light":null})", missingName},
        {R"({"name":"X"})", missingVariant},
        {R"({"name":"X","light":null,"dark":null})", missingVariant},
        {R"({"name":"X","light":{"textPrimary":"auto"}})", badColor("textPrimary")},
        {R"({"name":"X","light":{"layoutColor":"bad"},"dark":{"backgroundWindow":"bad"}})", badColor("layoutColor")},
        {R"({"name":"X","light":{"spaceColor":"bad","borderCard":"#FFF"}})", badColor("borderCard")},
        {R"({"name":"X","dark":{"appActionColor":""}})", badColor("appActionColor")},
        {R"({"name":"X","dark":{"accent":" auto"}})", badColor("accent")},
        // A key that names no colour would import as no colour at all; it is
        // named before any colour is parsed, light's before dark's, each once.
        {R"({"name":"Mine","light":{"background":"#112233"}})",
         "The color \"background\" isn't a Quorvale theme color. " + allowedColors},
        {R"({"name":"X","light":{"textprimary":"bad","Accent":"#FFF"},"dark":{"textprimary":"#FFF","fg":"#000"}})",
         "The colors \"Accent\", \"textprimary\", \"fg\" aren't Quorvale theme colors. " + allowedColors},
        // Only inside a colour set: a whole theme file's own keys stay welcome.
        {R"({"name":"X","id":"nord","dark":{"accent":"#FFF","schemaVersion":1}})",
         "The color \"schemaVersion\" isn't a Quorvale theme color. " + allowedColors},
    };
    for (const Case& c : cases) EXPECT_EQ(importFailure(c.json), c.message) << c.json;
}

TEST(CustomThemeImportTest, TheRemainingErrorsHaveTheirTexts) {
    EXPECT_EQ(std::string(ThemeImportError::readFailed("gone").what()), "The file couldn't be read: gone");
    EXPECT_EQ(std::string(ThemeImportError::writeFailed("full").what()), "The theme couldn't be saved: full");
    EXPECT_EQ(std::string(ThemeImportError::userCancelled().what()), "Import was cancelled.");
    // The payload holds the bare detail without the sentence around it; several unknown keys are
    // joined with a comma and a space.
    EXPECT_EQ(ThemeImportError::invalidColorValue("accent").payload(), "accent");
    EXPECT_EQ(ThemeImportError::missingVariant().kind(), ThemeImportError::Kind::missingVariant);
    EXPECT_EQ(ThemeImportError::unknownColorKeys({"a", "b"}).payload(), "a, b");
}

TEST(CustomThemeImportTest, AValidThemeKeepsItsColoursAsWrittenAndGetsANewId) {
    // The name is trimmed, but colours are stored untouched: the spaces around #FFFFFF and the odd
    // capitals of Auto pass the check and survive it. Code that reads an imported colour must
    // therefore cope with both.
    const std::string json =
        R"({"name":"  Mine \n","light":{"accent":"Auto","backgroundWindow":" #FFFFFF "},"dark":{"accent":"AUTO"}})";
    const ThemeDefinition first = CustomThemeImport::makeTheme(json);
    const ThemeDefinition second = CustomThemeImport::makeTheme(json);
    EXPECT_EQ(first.name, "Mine");
    EXPECT_EQ(first.light->accent, "Auto");
    EXPECT_EQ(first.light->backgroundWindow, " #FFFFFF ");
    EXPECT_EQ(first.dark->accent, "AUTO");
    EXPECT_EQ(first.source, ThemeSource::imported);
    EXPECT_EQ(first.schemaVersion, 1);
    EXPECT_TRUE(first.useVibrancy);
    EXPECT_TRUE(isImportedThemeID(first.id)) << first.id;
    // The prefix has 7 characters and a UUID with its hyphens 36, so an id is 43 long.
    EXPECT_EQ(first.id.size(), std::string("custom.").size() + 36);
    // The id doesn't depend on the content: importing the same text twice makes two themes.
    EXPECT_NE(first.id, second.id);
    // An id passed in is used as it stands, without a check that a UUID follows the prefix.
    EXPECT_EQ(CustomThemeImport::makeTheme(json, "custom.kept").id, "custom.kept");
}

TEST(CustomThemeImportTest, AnEmptyDarkVariantIsAVariant) {
    // An empty object gives a colour set with nothing in it, which is different from no set and is
    // enough to meet the rule that one variant must exist.
    const ThemeDefinition theme = CustomThemeImport::makeTheme(R"({"name":"X","dark":{}})");
    EXPECT_EQ(theme.dark, ThemeAppearanceColors{});
    EXPECT_FALSE(theme.light);
}

TEST(CustomThemeImportTest, AWholeThemeFileImportsAsANewTheme) {
    // Of a whole theme file the name and colours count. The id, source, vibrancy flag and schema
    // version are accepted but replaced, so a text can't pass for a built-in theme or claim
    // version 9.
    const std::string file =
        R"({"id":"nord","name":"Copy","source":"builtIn","useVibrancy":false,"schemaVersion":9,"dark":{"accent":"#88C0D0"}})";
    const ThemeDefinition theme = CustomThemeImport::makeTheme(file);
    EXPECT_NE(theme.id, "nord");
    EXPECT_EQ(theme.source, ThemeSource::imported);
    EXPECT_TRUE(theme.useVibrancy);
    EXPECT_EQ(theme.schemaVersion, 1);
}

TEST(CustomThemeImportTest, EncodesNameAndPresentVariantsOnly) {
    CustomThemeImport value;
    value.name = "X";
    value.dark = ThemeAppearanceColors{};
    value.dark->accent = "#FFFFFF";
    // Keys come out sorted, not in the order the fields were set, and the unset light leaves no
    // key. Reading the text back must give an equal value, so absent stays distinct from empty.
    EXPECT_EQ(Json(value).dump(), R"({"dark":{"accent":"#FFFFFF"},"name":"X"})");
    EXPECT_EQ(Json(value).get<CustomThemeImport>(), value);
}

// The prefix has to match in case, while the hex digits may be in either. One digit too few or too
// many is refused, and so is a hyphen moved by one place, which leaves the length right. Slashes
// and dots fail as non-hex characters, which keeps path parts out of a file name built from the
// id.
TEST(ImportedThemeIdTest, OnlyCustomDotUuidNamesAFile) {
    struct Case {
        std::string id;
        bool accepted;
    };
    const Case cases[] = {
        {"custom.E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"custom.e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
        {"custom.E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},
        {"custom.E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", false},
        {"custom.E621E1F8C-36C-495A-93FC-0C247A3E6E5F", false},
        {"custom.../../../../etc/passwd-0C247A3E6E5F", false},
        {"custom./E621E1F8-C36C-495A-93FC-0C247A3E6E", false},
        {"Custom.E621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {"nord", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isImportedThemeID(c.id), c.accepted) << c.id;
}

}  // namespace
}  // namespace quorvale
