// Tests of the design prompt: the built-in names and the example where they go, its sections in order, its answer format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "themes/custom_theme_import.h"
#include "themes/theme_definition.h"
#include "themes/theme_design_prompt.h"

namespace quorvale {
namespace {

// Checks the design prompt purely as text. Fixed phrases around the inserted theme names serve as
// markers, and what lies between them is compared with the expected insertion; the last test also
// cuts out the JSON example and decodes it as an import. The three phrases must match the prompt's
// wording exactly, so rewording those sentences means changing them here too.
const std::string listLead = "so there's no need to recreate one of these: ";
const std::string exampleLead = "like a light version of one of the dark-only ones, for example \"";
const std::string exampleTail = "\", or any other published editor/terminal theme), I'll just name it.";

// The text between the list's lead-in and the example's end.
std::string insertions(const std::string& prompt) {
    const auto from = prompt.find(listLead);
    const auto to = prompt.find(exampleTail);
    // Returns a readable text that matches no expected insertion, so a reworded prompt fails the
    // comparison instead of making substr throw.
    if (from == std::string::npos || to == std::string::npos) return "(lead or tail missing)";
    return prompt.substr(from + listLead.size(), to - from - listLead.size());
}

TEST(ThemeDesignPromptTest, TheNamesEndTheSentenceAndTheFirstLightlessOneMakesTheExample) {
    const std::string middle = ".\n\nIf I want an existing, well-known theme instead (not in that list, " + exampleLead;
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> lightless;
        std::string inserted;
    };
    // The example is the first lightless name plus " Light", so "Nord" gives "Nord Light" and
    // "Dracula" goes unused. Without a lightless name a general phrase takes its place, and
    // without any names the sentence ends straight at its full stop.
    const Case cases[] = {
        {{"Default", "Nord", "Dracula"}, {"Nord", "Dracula"}, "Default, Nord, Dracula" + middle + "Nord Light"},
        {{"Default"}, {}, "Default" + middle + "a light version of one of them"},
        {{}, {}, middle + "a light version of one of them"},
    };
    for (const Case& c : cases) {
        const std::string prompt = themeDesignPrompt(c.names, c.lightless);
        EXPECT_EQ(insertions(prompt), c.inserted);
        EXPECT_EQ(prompt, themeDesignPrompt(c.names, c.lightless)) << "the same inputs give the same text";
    }
}

TEST(ThemeDesignPromptTest, TheBuiltInPromptListsEveryBuiltInThemeInOrder) {
    std::string names;
    std::string firstLightless;
    for (const ThemeDefinition& theme : ThemeDefinition::builtInThemes()) {
        names += (names.empty() ? "" : ", ") + theme.name;
        if (!theme.light && firstLightless.empty()) firstLightless = theme.name;
    }
    ASSERT_FALSE(firstLightless.empty()) << "the built-in list has a dark-only theme";
    const std::string prompt = builtInThemeDesignPrompt();
    // One character more than the names, to take in the full stop: this shows that the list ends
    // there and no further theme follows.
    EXPECT_EQ(insertions(prompt).substr(0, names.size() + 1), names + ".");
    EXPECT_NE(prompt.find(exampleLead + firstLightless + " Light" + exampleTail), std::string::npos);
}

TEST(ThemeDesignPromptTest, SectionsComeInOrderAndItsExampleIsTheImportFormat) {
    const std::string prompt = themeDesignPrompt({"Default"}, {});
    EXPECT_TRUE(prompt.starts_with("Design a color theme for ")) << prompt.substr(0, 80);
    std::size_t at = 0;
    for (const std::string heading :
         {"What I want for this theme", "Themes Quorvale already has", "Getting a named theme's colors right",
          "Colors that stay fixed no matter what", "Mapping a palette onto Quorvale's UI", "JSON output format",
          "Rules"}) {
        const auto found = prompt.find("\n\n## " + heading + "\n\n", at);
        ASSERT_NE(found, std::string::npos) << "\"" << heading << "\" missing or out of order";
        // The next search starts past this heading, so a heading that comes too early is not found
        // and is reported as out of order.
        at = found + 1;
    }
    EXPECT_NE(prompt.find("- Every color is a hex string, #RRGGBB or #RRGGBBAA.\n"), std::string::npos);

    // The example object, with the variant written out once, is an import
    // object with every colour key, in the model's field order.
    const auto open = prompt.find("{\n  \"name\"");
    // Looks for a brace at the very start of a line, which passes over the indented braces that
    // close the variants.
    const auto close = prompt.find("\n}\n", open);
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    // close is at the newline before the brace, so adding 2 takes in the newline and the brace but
    // not the newline after it.
    std::string example = prompt.substr(open, close + 2 - open);
    const std::string sameKeys = "{ ...same keys... }";
    // The shorthand for the second variant isn't JSON, so an empty object replaces it before
    // parsing.
    example.replace(example.find(sameKeys), sameKeys.size(), "{}");
    // With exceptions off, bad JSON yields a value that is not an object, and the assertion below
    // can print the example.
    const Json parsed = Json::parse(example, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << example;
    std::size_t from = example.find("\"light\"");
    for (const auto& field : ThemeAppearanceColors::fields()) {
        // Each search starts where the last key was found, so the keys have to appear in the order
        // of fields(). After a miss, from is npos and the later keys are reported as well.
        from = example.find(std::string("\"") + field.name + "\": \"#RRGGBB\"", from);
        EXPECT_NE(from, std::string::npos) << field.name << " missing or out of order";
    }
    EXPECT_TRUE(CustomThemeImport::decode(example).has_value());
}

}  // namespace
}  // namespace quorvale
