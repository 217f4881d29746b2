// Tests of the theme import sheet: titles and the button's rule, the preview read once typing pauses and its caption,
// the text's limit, saving with the store's errors in order, editing in place, copying the prompt, and ids that name
// no file in the themes folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "themes/custom_theme_import.h"
#include "themes/import_theme_sheet.h"
#include "themes/theme_design_prompt.h"
#include "themes/theme_rig.h"

namespace quorvale::testing {
namespace {

// Runs the import sheet over a real theme store whose scheduler the tests advance by hand. Text
// goes in through jsonText; a preview of it appears once previewPause has gone by, and save()
// either fills errorMessage or stores the theme and calls the dismiss callback. SheetRig holds the
// store, the sheet and a record of what it copied and closed, so loops that build a rig per case
// carry no state from one case to the next. Tests that need a theme in the store beforehand build
// the sheet over that store themselves.
const std::string darkOnly = R"({"name":"Moth Wing","dark":{"backgroundWindow":"#011627","accent":"#7E57C2"}})";
const std::string lightOnly = R"({"name":"Paper","light":{"backgroundWindow":"#F5F5F0"}})";
const std::string bothVariants = R"({"name":"  Twin  ","light":{"accent":"#0000FF"},"dark":{"accent":"#FF0000"}})";

// A sheet over a theme store of its own, with what it closed and copied.
struct SheetRig {
    // With a theme the sheet opens to edit it; with none it opens for an import. The callbacks set
    // up here capture this, so a rig has to stay at the address where it was built.
    explicit SheetRig(std::optional<ThemeDefinition> editing = std::nullopt) {
        // The next statement dereferences the manager, so the store has to exist first.
        if (!theme.manager) theme.make();
        sheet.emplace(ImportThemeSheetParts{*theme.manager, theme.appearance,
                                           [this](std::string text) { clipboard.push_back(std::move(text)); },
                                           theme.scheduler},
                      std::move(editing));
        sheet->setDismiss([this] { ++dismissals; });
    }

    ThemeRig theme;
    // Optional because it can be built only in the constructor's body, after the store exists.
    // Being declared after theme, it is also destroyed before the store it was built over.
    std::optional<ImportThemeSheet> sheet;
    std::vector<std::string> clipboard;
    int dismissals = 0;
};

TEST(ImportThemeSheetTest, AnImportStartsEmptyWithItsTitlesAndTheButtonWaitsForText) {
    SheetRig rig;
    ImportThemeSheet& sheet = *rig.sheet;
    EXPECT_EQ(*sheet.jsonText, "");
    EXPECT_EQ(sheet.windowTitle(), "Import Theme");
    EXPECT_EQ(sheet.saveTitle(), "Import");
    EXPECT_EQ(sheet.copyButtonTitle(), "Copy Prompt");
    EXPECT_EQ(*sheet.errorMessage, std::nullopt);

    struct Case {
        std::string text;
        bool disabled;
    };
    // The button only asks whether there is something other than blanks; it does not check the
    // JSON, so "not json" enables it and the error is left to save(). The third text has an x
    // between its Unicode blanks, so it counts as text.
    const Case cases[] = {{"", true}, {" \n\t\r\n ", true}, {"\u2028x\u00a0", false}, {"not json", false}, {darkOnly, false}};
    for (const Case& c : cases) {
        sheet.jsonText.set(c.text);
        EXPECT_EQ(sheet.isSaveDisabled(), c.disabled) << '"' << c.text << '"';
    }
}

TEST(ImportThemeSheetTest, ThePreviewFollowsTheTextAndItsCaptionSaysWhatAppearanceItNeeds) {
    struct Case {
        std::string text;
        bool dark;
        std::optional<std::string> previewName;  // none: no preview theme
        std::string caption;
    };
    // The first seven rows give no preview for different reasons: blank text, JSON cut short, no
    // name, no variant, variants that are null, and a name that isn't UTF-8. An empty variant such
    // as "dark":{} is enough for a theme, as the " \n " row shows.
    const Case cases[] = {
        {"", false, std::nullopt, "No theme yet"},
        {"  \n ", false, std::nullopt, "No theme yet"},
        {"{\"name\":", false, std::nullopt, "No theme yet"},
        {R"({"dark":{}})", false, std::nullopt, "No theme yet"},
        {R"({"name":"Bare"})", false, std::nullopt, "No theme yet"},
        {R"({"name":"Nulls","light":null,"dark":null})", false, std::nullopt, "No theme yet"},
        {"{\"name\":\"\xFF\",\"dark\":{}}", false, std::nullopt, "No theme yet"},
        {darkOnly, false, "Moth Wing", "Moth Wing (needs Dark style)"},
        {darkOnly, true, "Moth Wing", "Moth Wing"},
        {lightOnly, true, "Paper", "Paper (needs Light style)"},
        {lightOnly, false, "Paper", "Paper"},
        // The name is kept as typed; only the caption trims it.
        {"\n" + bothVariants + "\n", true, "  Twin  ", "Twin"},
        {R"({"name":" \n ","dark":{}})", true, " \n ", "Untitled theme"},
        // Colours are not checked here: the palette falls back for them.
        {R"({"name":"Odd","dark":{"accent":"not a colour"}})", true, "Odd", "Odd"},
    };
    for (const Case& c : cases) {
        SheetRig rig;
        rig.theme.appearance.setDark(c.dark);
        ImportThemeSheet& sheet = *rig.sheet;
        sheet.jsonText.set(c.text);
        // The preview is read on the scheduler, not inside set(), so the clock has to move by the
        // whole pause before preview() reflects the text.
        rig.theme.scheduler.advance(ImportThemeSheet::previewPause);
        const ImportThemePreview shown = sheet.preview();
        const std::optional<ThemeDefinition>& preview = shown.theme;
        // Stops the test on a mismatch, which also makes it sound to dereference previewName below
        // whenever there is a preview.
        ASSERT_EQ(preview.has_value(), c.previewName.has_value()) << c.text;
        EXPECT_EQ(shown.caption, c.caption) << c.text << (c.dark ? " (dark)" : " (light)");
        EXPECT_EQ(shown.isGrey(), !preview.has_value());
        if (preview) {
            EXPECT_EQ(preview->name, *c.previewName);
            // The preview carries a fixed id of its own, since text being typed has no id from the
            // store yet.
            EXPECT_EQ(preview->id, "preview");
            EXPECT_EQ(preview->source, ThemeSource::imported);
            EXPECT_EQ(shown.mockupTheme(), *preview);
        } else {
            // With nothing to preview the mockup still needs colours to draw, so it takes the
            // default theme while isGrey() marks it as a placeholder.
            EXPECT_EQ(shown.mockupTheme(), ThemeDefinition::defaultTheme());
        }
    }
}

TEST(ImportThemeSheetTest, ThePreviewWaitsForTypingToPauseAndDropsTheReadingOfTextThatChangedSince) {
    SheetRig rig;
    ImportThemeSheet& sheet = *rig.sheet;
    sim::SimScheduler& clock = rig.theme.scheduler;
    const Duration pause = ImportThemeSheet::previewPause;

    // Each keystroke starts the pause again.
    sheet.jsonText.set(lightOnly);
    // One millisecond short of the pause, twice: by the check below, nearly two pauses have passed
    // since the first text, yet neither text has been left alone for a full one. One more
    // millisecond completes the pause of darkOnly, and lightOnly is never shown.
    clock.advance(pause - std::chrono::milliseconds(1));
    sheet.jsonText.set(darkOnly);
    clock.advance(pause - std::chrono::milliseconds(1));
    EXPECT_EQ(sheet.preview().caption, "No theme yet") << "the preview read the text while typing went on";
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(sheet.preview().caption, "Moth Wing (needs Dark style)");

    // The text changes while its reading is under way (a key due at the
    // moment the pause ends, after the reading has started): that reading
    // is never shown, the newer text's is, a pause later.
    sheet.jsonText.set(lightOnly);
    // Posted after the text was set, so it is due at the same moment as the sheet's own timer but
    // behind it. Posting it earlier would change the text before the reading began and test only
    // the restarted pause.
    const TimerHandle key = clock.postAfter(pause, [&] { sheet.jsonText.set("{"); });
    clock.advance(pause);
    // The caption of the last finished reading stays up meanwhile; the preview does not go blank
    // while a newer text waits.
    EXPECT_EQ(sheet.preview().caption, "Moth Wing (needs Dark style)") << "a stale reading was shown";
    clock.advance(pause);
    EXPECT_EQ(sheet.preview().caption, "No theme yet");
}

TEST(ImportThemeSheetTest, TextPastTheThemeFileLimitIsRefusedWithItsSizeAndTheTextStays) {
    // The field and the store share one limit, so text the field admits is not too big to be a
    // theme file.
    EXPECT_EQ(ImportThemeSheet::textLimit.maximum, ThemeManager::maxThemeFileBytes);
    struct Case {
        std::size_t bytes;
        std::optional<std::string> message;
    };
    const std::size_t limit = ThemeManager::maxThemeFileBytes;
    // The limit itself is admitted and one byte more is refused. That row spells out exact bytes,
    // because rounded sizes would read 1 MB against 1 MB. The last row is 5,452,595 bytes after
    // integer division, just under 5.2 MB, and is shown rounded to one decimal.
    const Case cases[] = {
        {0, std::nullopt},
        {limit, std::nullopt},
        {limit + 1, "That text is 1,048,577 bytes; this field takes at most 1,048,576 bytes. The field is unchanged."},
        {5 * limit, "That text is 5 MB; this field takes at most 1 MB. The field is unchanged."},
        {limit * 52 / 10, "That text is 5.2 MB; this field takes at most 1 MB. The field is unchanged."},
    };
    for (const Case& c : cases) {
        SheetRig rig;
        // Gives the field known text first, so the check after the refusal can tell "unchanged"
        // from "emptied".
        rig.sheet->jsonText.set(darkOnly);
        // Takes only the byte count, so no huge string has to be built here. A refusal also sets
        // errorMessage, which is why the message is checked after this call.
        EXPECT_EQ(rig.sheet->admitsText(c.bytes), !c.message) << c.bytes;
        EXPECT_EQ(*rig.sheet->errorMessage, c.message) << c.bytes;
        EXPECT_EQ(*rig.sheet->jsonText, darkOnly);
    }
}

TEST(ImportThemeSheetTest, ASaveShowsTheStoresFirstErrorKeepsTheTextAndLeavesTheStoreAlone) {
    const std::string badColor =
        "The color \"accent\" isn't a valid hex color (expected a format like #RRGGBB or #RRGGBBAA).";
    struct Case {
        std::string text;
        std::string message;
    };
    // Texts with two faults fix the order of the checks: a blank name is reported before the bad
    // accent beside it, and the light variant's accent before the dark variant's backgroundCard.
    // Only one message is shown at a time.
    const Case cases[] = {
        {"{", "This text isn't a valid Quorvale theme. Make sure it's JSON matching the Quorvale theme format."},
        {R"({"name":"  ","light":{"accent":"nope"}})", "The theme text is missing a required \"name\" value."},
        {R"({"name":"X"})", "The theme must define at least one of \"light\" or \"dark\"."},
        {R"({"name":"X","light":{"accent":"nope"},"dark":{"backgroundCard":"nope"}})", badColor},
        {"{\"name\":\"\xC3\",\"dark\":{}}", "Couldn't read that as text."},
    };
    for (const Case& c : cases) {
        SheetRig rig;
        rig.sheet->jsonText.set(c.text);
        rig.sheet->save();
        EXPECT_EQ(*rig.sheet->errorMessage, c.message) << c.text;
        EXPECT_EQ(*rig.sheet->jsonText, c.text);
        EXPECT_EQ(rig.dismissals, 0) << c.text;
        // Both the list and the folder are checked, since a failed save must leave neither an
        // entry without a file nor a file without an entry.
        EXPECT_TRUE(rig.theme.importedNames().empty()) << c.text;
        EXPECT_TRUE(rig.theme.filesInThemesFolder().empty()) << c.text;
    }
}

TEST(ImportThemeSheetTest, AFailedSaveThenAFixedOneClearsTheErrorImportsSelectsAndCloses) {
    SheetRig rig;
    ImportThemeSheet& sheet = *rig.sheet;
    sheet.jsonText.set(R"({"name":"Moth Wing"})");
    sheet.save();
    ASSERT_TRUE(sheet.errorMessage->has_value());

    std::vector<std::optional<std::string>> seen;
    const Subscription watching = sheet.errorMessage.subscribe([&](const auto& message) { seen.push_back(message); });
    // Drops whatever was recorded so far, so seen holds only what the typing and the second save
    // cause.
    seen.clear();
    sheet.jsonText.set(darkOnly);
    sheet.save();
    // Exactly one change, to no message: the successful save does not pass through another error
    // or publish the cleared state twice.
    EXPECT_EQ(seen, std::vector<std::optional<std::string>>{std::nullopt});
    EXPECT_EQ(rig.dismissals, 1);
    EXPECT_EQ(rig.theme.importedNames(), std::vector<std::string>{"Moth Wing"});
    const ThemeDefinition& imported = rig.theme.manager->installedThemes->back();
    EXPECT_EQ(rig.theme.manager->current->id, ThemeDefinition::defaultThemeID)
        << "a dark-only theme selected in the light appearance shows the default";
    rig.theme.appearance.setDark(true);
    // The store follows the appearance through the scheduler, so current is read only after the
    // queued work has run.
    rig.theme.scheduler.runUntilIdle();
    EXPECT_EQ(rig.theme.manager->current->id, imported.id);
    EXPECT_EQ(rig.theme.filesInThemesFolder(), std::vector<std::string>{imported.id + ".json"});
}

// A red error said of older text must not stand against text that imports,
// nor wait for the next press of Import to say what is wrong now; before any
// save, typing shows no error at all.
TEST(ImportThemeSheetTest, AShownErrorFollowsTheTextOnceTypingPauses) {
    SheetRig rig;
    ImportThemeSheet& sheet = *rig.sheet;
    // Advancing by the pause starts the reading; running until idle then lets any work it queued
    // finish before the checks.
    const auto typed = [&](const std::string& text) {
        sheet.jsonText.set(text);
        rig.theme.scheduler.advance(ImportThemeSheet::previewPause);
        rig.theme.scheduler.runUntilIdle();
    };
    typed("{");
    EXPECT_EQ(*sheet.errorMessage, std::nullopt) << "no error before a save";
    sheet.save();
    ASSERT_TRUE(sheet.errorMessage->has_value());

    struct Case {
        std::string text;
        std::optional<std::string> message;
    };
    // These rows share one sheet and their order matters: the first two replace the message left
    // by the save, and darkOnly clears it. After that the sheet is back to showing no errors while
    // typing, as the "{" below confirms.
    const Case cases[] = {
        {R"({"name":"X"})", "The theme must define at least one of \"light\" or \"dark\"."},
        {"{\"name\":\"\xC3\",\"dark\":{}}", "Couldn't read that as text."},
        {darkOnly, std::nullopt},
    };
    for (const Case& c : cases) {
        typed(c.text);
        EXPECT_EQ(*sheet.errorMessage, c.message) << c.text;
    }
    typed("{");
    EXPECT_EQ(*sheet.errorMessage, std::nullopt) << "a cleared error comes back only with a save";
    EXPECT_EQ(rig.dismissals, 0);
    EXPECT_TRUE(rig.theme.importedNames().empty());
}

TEST(ImportThemeSheetTest, AnEditOpensWithTheThemesJsonAndSavingReplacesItUnderItsId) {
    // Uses the store without SheetRig because the theme has to be imported before a sheet can open
    // on it.
    ThemeRig store;
    store.make();
    const ThemeDefinition original = store.manager->importTheme(bothVariants);

    ImportThemeSheet sheet(ImportThemeSheetParts{*store.manager, store.appearance, {}, store.scheduler}, original);
    int closed = 0;
    sheet.setDismiss([&] { ++closed; });
    EXPECT_EQ(sheet.windowTitle(), "Edit Theme");
    EXPECT_EQ(sheet.saveTitle(), "Save");
    // The text holds only the parts an import has, so the id and source stay out of the user's
    // hands. Keys come in alphabetical order, and the name is "Twin" because importing trimmed the
    // blanks of "  Twin  ".
    EXPECT_EQ(*sheet.jsonText, "{\n"
                               "  \"dark\": {\n"
                               "    \"accent\": \"#FF0000\"\n"
                               "  },\n"
                               "  \"light\": {\n"
                               "    \"accent\": \"#0000FF\"\n"
                               "  },\n"
                               "  \"name\": \"Twin\"\n"
                               "}");
    EXPECT_EQ(CustomThemeImport::decode(*sheet.jsonText),
              (CustomThemeImport{original.name, original.light, original.dark}));

    sheet.jsonText.set(R"({"name":"Twin Renamed","light":{"accent":"#00FF00"}})");
    sheet.save();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(*sheet.errorMessage, std::nullopt);
    EXPECT_EQ(store.importedNames(), std::vector<std::string>{"Twin Renamed"});
    // Renaming keeps the id, and so the same single file; a theme that is applied stays applied
    // with its new colours.
    EXPECT_EQ(store.manager->current->id, original.id);
    EXPECT_EQ(store.manager->current->light->accent, "#00FF00");
    EXPECT_EQ(store.filesInThemesFolder(), std::vector<std::string>{original.id + ".json"});
}

TEST(ImportThemeSheetTest, AThemeWhoseTextCannotBeWrittenOpensEmpty) {
    ThemeDefinition theme;
    theme.id = "custom.00000000-0000-0000-0000-000000000000";
    // The byte \xFF is not valid UTF-8, so the theme can't be written as JSON. The sheet then
    // opens with an empty field and a disabled button instead of failing to open.
    theme.name = "Bad \xFF name";
    theme.dark = ThemeAppearanceColors{};
    EXPECT_EQ(ImportThemeSheet::prefillJSON(theme), "");
    SheetRig rig(theme);
    EXPECT_EQ(*rig.sheet->jsonText, "");
    EXPECT_TRUE(rig.sheet->isSaveDisabled());
}

TEST(ImportThemeSheetTest, CopyPromptPutsOnlyThePromptOnTheClipboardAndTheButtonSaysCopied) {
    SheetRig rig;
    rig.sheet->copyPrompt();
    EXPECT_EQ(rig.clipboard, std::vector<std::string>{builtInThemeDesignPrompt()});
    EXPECT_TRUE(*rig.sheet->didCopyPrompt);
    EXPECT_EQ(rig.sheet->copyButtonTitle(), "Copied");
    // Nothing turns it back but a new sheet.
    rig.sheet->jsonText.set(darkOnly);
    // Even a save that succeeds leaves the button's title alone.
    rig.sheet->save();
    EXPECT_EQ(rig.sheet->copyButtonTitle(), "Copied");
}

TEST(ImportThemeSheetTest, NoIdWritesOutsideTheThemesFolderAndARefusalShowsInTheSheet) {
    // A relative path, an absolute path, a path behind the imported prefix, and a built-in theme's
    // id, which has no path in it but must not become a file either.
    const std::vector<std::string> ids{"../outside", "/tmp/quorvale-outside", "custom.../../outside", "default"};
    for (const std::string& id : ids) {
        SheetRig rig;
        ThemeManager& store = *rig.theme.manager;
        ThemeDefinition claimed;
        claimed.id = id;
        claimed.name = "Claimed";
        claimed.dark = ThemeAppearanceColors{};
        // Joining with an absolute id discards the folder on the left, so for the second id this
        // is /tmp/quorvale-outside.json itself.
        const std::filesystem::path outside = rig.theme.themesFolder / (id + ".json");

        // Not installed (a built-in theme always is): the edit becomes an
        // import under an id of the store's own.
        if (id != ThemeDefinition::defaultThemeID) {
            SheetRig notInstalled(claimed);
            notInstalled.sheet->jsonText.set(darkOnly);
            notInstalled.sheet->save();
            EXPECT_EQ(notInstalled.dismissals, 1) << id;
            ASSERT_EQ(notInstalled.theme.importedNames(), std::vector<std::string>{"Moth Wing"}) << id;
            EXPECT_TRUE(isImportedThemeID(notInstalled.theme.manager->installedThemes->back().id)) << id;
        }

        // Installed, or listed as installed anyway: the store refuses to make a file of it, and the sheet says so.
        std::vector<ThemeDefinition> installed = store.installedThemes.get();
        // Put into the list directly, since importing would give the theme an id of the store's
        // own and the refusal could not be reached.
        installed.push_back(claimed);
        store.installedThemes.set(installed);
        ImportThemeSheet sheet(ImportThemeSheetParts{store, rig.theme.appearance, {}, rig.theme.scheduler}, claimed);
        int closed = 0;
        sheet.setDismiss([&] { ++closed; });
        sheet.jsonText.set(darkOnly);
        sheet.save();
        EXPECT_EQ(closed, 0) << id;
        EXPECT_EQ(*sheet.errorMessage, "The theme couldn't be saved: \"" + id + "\" is not the id of an imported theme")
            << id;
        EXPECT_EQ(*sheet.jsonText, darkOnly);
        EXPECT_FALSE(std::filesystem::exists(outside)) << id;
        // Looked up directly as well, because a path that goes through ".." of a folder that isn't
        // there counts as missing even when its target exists.
        EXPECT_FALSE(std::filesystem::exists(rig.theme.folder / "data" / "quorvale" / "outside.json")) << id;
        EXPECT_FALSE(std::filesystem::exists("/tmp/quorvale-outside.json")) << id;
    }
}

}  // namespace
}  // namespace quorvale::testing
