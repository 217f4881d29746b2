// The design prompt: fixed prose around the names of the built-in themes.
#include "themes/theme_design_prompt.h"

#include <string_view>

#include "themes/theme_definition.h"

namespace quorvale {

namespace {

// Room for the whole prompt with a typical list of names, so that it is
// built without growing.
constexpr std::size_t reservedLength = 4690;

// The program runs on a Linux desktop, and the assistant should design for it.
constexpr std::string_view opening =
    "Design a color theme for a Linux desktop app called Quorvale, a window and workspace manager, and return it "
    "as a single valid JSON object. Your answer must be that JSON object and nothing else: no Markdown code "
    "fences, no explanation, no text before or after the JSON.\n"
    "\n"
    "## What I want for this theme\n"
    "\n"
    "[Replace this line with the mood, inspiration or existing palette you want, for example: \"a warm autumn "
    "theme with burnt orange accents\", \"match the Nord color scheme\" or \"something calm and minimal in blues "
    "and greys\". You can also leave this line as it is, and the assistant will ask you first.]\n"
    "\n"
    "If the line above was left as it is, don't guess: first ask me whether I want a specific, well-known theme "
    "recreated (and which one) or something new designed. If I leave the choice to you, you may build on a known "
    "palette or design system such as Tailwind or Material Design rather than picking colors at random.\n"
    "\n"
    "## Themes Quorvale already has\n"
    "\n"
    "Quorvale already includes these built-in themes, so there's no need to recreate one of these: ";

// Starts with the full stop that ends the list of names and stops right after an opening quote
// mark, so the example that follows lands inside the quotes. `closing` begins with the mark that
// ends them; a change at either edge has to be matched in the other piece.
constexpr std::string_view beforeExample =
    ".\n"
    "\n"
    "If I want an existing, well-known theme instead (not in that list, like a light version of one of the "
    "dark-only ones, for example \"";

// Fills the quotes when no theme lacks a light variant, so that the sentence still reads on whole
// into `closing`.
constexpr std::string_view noLightlessExample = "a light version of one of them";

// The keys here are plain text that repeats the member names of ThemeAppearanceColors, so renaming
// or adding a colour there does not change the prompt. What the text says about left-out parts
// mirrors ThemeManager: a missing colour is filled from the default theme, and a theme with only a
// dark set gives way to the default theme while the desktop is light.
constexpr std::string_view closing =
    "\", or any other published editor/terminal theme), I'll just name it.\n"
    "\n"
    "## Getting a named theme's colors right\n"
    "\n"
    "When I name a theme, use its real published palette, not your own interpretation of it. If you can search "
    "the web, find the theme's actual source, preferring the author's own repository over someone else's "
    "recreation, and take the values from there. For terminal and editor schemes, look first at "
    "https://github.com/mbadolato/iTerm2-Color-Schemes, a collection of hundreds of named terminal color "
    "schemes. Use the official light and dark variants when both exist. When only one exists, give only that one "
    "and don't invent the other as if it were official: Quorvale hides a theme in the appearance it doesn't cover "
    "rather than faking it.\n"
    "\n"
    "## Colors that stay fixed no matter what\n"
    "\n"
    "Destructive actions (delete, remove) always use the system's standard red, and info, warning, error and "
    "success banners and notices always use their own fixed blue, orange, red and green, whatever the palette. "
    "You don't need to match these, but keep them in mind so that the palette, the accent above all, looks "
    "balanced next to them.\n"
    "\n"
    "## Mapping a palette onto Quorvale's UI\n"
    "\n"
    "Quorvale is a window and workspace manager, not a terminal: the source palette gives the theme its identity "
    "but doesn't dictate a one-to-one assignment. backgroundWindow, backgroundCard, borderCard and borderPanel form "
    "a visible layered hierarchy, not one color repeated. textPrimary and textSecondary must stay readable against "
    "the card and window colors you actually chose, not whatever the source calls its foreground. accent is for "
    "buttons, links and selection: recognizable, but not the dominant surface color unless I asked for something "
    "bold. The five content colors layoutColor, workspaceColor, hotkeyColor, spaceColor and appActionColor mark "
    "layouts, workspaces, hotkeys, spaces and app actions throughout the picker and the settings; they should read "
    "as one coordinated family, stay distinct from each other even at a small size, be visible against the card "
    "background, and come from the palette's own hues rather than from a color's position in a terminal scheme. "
    "Light and dark are two related but independently designed appearances, not a mechanical inversion of each "
    "other.\n"
    "\n"
    "## JSON output format\n"
    "\n"
    "{\n"
    "  \"name\": \"Theme Name\",\n"
    "  \"light\": {\n"
    "    \"backgroundWindow\": \"#RRGGBB\", \"backgroundCard\": \"#RRGGBB\",\n"
    "    \"borderCard\": \"#RRGGBB\", \"borderPanel\": \"#RRGGBB\",\n"
    "    \"textPrimary\": \"#RRGGBB\", \"textSecondary\": \"#RRGGBB\", \"accent\": \"#RRGGBB\",\n"
    "    \"layoutColor\": \"#RRGGBB\", \"workspaceColor\": \"#RRGGBB\", \"hotkeyColor\": \"#RRGGBB\", "
    "\"spaceColor\": \"#RRGGBB\", \"appActionColor\": \"#RRGGBB\"\n"
    "  },\n"
    "  \"dark\": { ...same keys... }\n"
    "}\n"
    "\n"
    "## Rules\n"
    "\n"
    "- name is required. Include light, dark or both, according to the appearances the theme really has: a theme "
    "given only dark shows up only when the desktop uses a dark style, so include only the appearances you mean "
    "to design.\n"
    "- Every color is a hex string, #RRGGBB or #RRGGBBAA.\n"
    "- Use exactly the key names above. Every key is optional and Quorvale falls back to its own default for any "
    "key left out, but a complete theme sets at least backgroundWindow, backgroundCard, textPrimary, textSecondary "
    "and accent for each appearance it includes.\n"
    "- No extra keys, comments or explanations inside the JSON.\n"
    "\n"
    "Once you know what I want, whether I told you or you asked, your answer is only the JSON object and nothing "
    "else.";

}  // namespace

// Joins the pieces in a fixed order: opening, names, beforeExample, example, closing. With the
// names Ash and Birch, and Birch the only lightless one, the list reads "Ash, Birch." and the
// quoted example reads "Birch Light". Names go in exactly as given, with no escaping.
std::string themeDesignPrompt(const std::vector<std::string>& builtInNames,
                              const std::vector<std::string>& lightlessNames) {
    std::string prompt;
    // Sets capacity only: the text is the same for any value, and a longer list of names just
    // makes the string grow.
    prompt.reserve(reservedLength);
    prompt += opening;
    for (std::size_t i = 0; i < builtInNames.size(); ++i) {
        // The separator goes before each name but the first, so the list has no trailing comma
        // ahead of the full stop. An empty list adds nothing, and the full stop then follows the
        // colon and space directly.
        if (i > 0) prompt += ", ";
        prompt += builtInNames[i];
    }
    prompt += beforeExample;
    // Calling front() on an empty vector is undefined behaviour, so the empty case has to be split
    // off before a name is read.
    if (lightlessNames.empty()) {
        prompt += noLightlessExample;
    } else {
        // Only the first name is used; the others in the list have no effect on the text.
        prompt += lightlessNames.front();
        prompt += " Light";
    }
    prompt += closing;
    return prompt;
}

std::string builtInThemeDesignPrompt() {
    std::vector<std::string> names;
    std::vector<std::string> lightless;
    // One pass fills both lists, so both keep the built-in order and the example comes from the
    // first built-in theme that lacks a light set.
    for (const ThemeDefinition& theme : ThemeDefinition::builtInThemes()) {
        names.push_back(theme.name);
        // What counts is whether a light set is present, not whether it holds any colour: a theme
        // with an empty light set is not listed here.
        if (!theme.light) lightless.push_back(theme.name);
    }
    return themeDesignPrompt(names, lightless);
}

}  // namespace quorvale
