// Tests of the theme store: selection, appearance changes, imports, theme files, translucency.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "themes/custom_theme_import.h"
#include "theme_rig.h"

namespace quorvale {
namespace {

using testing::ThemeRig;
using testing::themeFileText;
using Ids = std::vector<std::string>;

// Drives the theme store through a fresh ThemeRig per scenario: prepare defaults, files or
// appearance, build the store with make, act on it, then compare its state, the saved defaults,
// the captured log and the folder's contents. The rig starts in the light appearance, so a
// dark-only theme can be selected while the default one shows, and tests that need it applied
// switch to dark first. Defaults and files outlive a store, which lets a second make on the same
// rig play a relaunch. The ids here are well-formed imported ids for theme files written by hand.
const std::string idA = "custom.00000000-0000-4000-8000-00000000000A";
const std::string idB = "custom.00000000-0000-4000-8000-00000000000B";
const std::string idC = "custom.00000000-0000-4000-8000-00000000000C";

// Matches the id exactly and throws on an unknown one, so a misspelt id fails the test at once
// instead of passing some other theme on to the assertions.
const ThemeDefinition& builtIn(const std::string& id) {
    for (const auto& theme : ThemeDefinition::builtInThemes()) {
        if (theme.id == id) return theme;
    }
    throw std::logic_error("no built-in theme " + id);
}

// With no light variant, an import of this text is selected but does not show until the appearance
// is dark.
const std::string darkOnlyJson = R"({"name":"Night","dark":{"accent":"#123456"}})";

// ---------------------------------------------------------------------------
// Creation and selection

TEST(ThemeManagerTest, FirstLaunchAppliesTheDefaultThemeAndWritesNothing) {
    // Nothing has been seeded: the defaults are empty and the data folder does not exist yet,
    // which is what makes the checks for no writes below meaningful.
    ThemeRig rig;
    ThemeManager& manager = rig.make();
    EXPECT_EQ(manager.current->id, "default");
    EXPECT_EQ(manager.installedThemes->size(), 20u);
    EXPECT_EQ(manager.vibrancyTranslucency().get(), 0.7);
    // Applying the default theme at start must not be saved as if the user had chosen it, nor be
    // logged or create the themes folder.
    EXPECT_EQ(rig.defaults.dictionaryRepresentation(), Json::object());
    EXPECT_TRUE(rig.log.messages(ThemeManager::serviceName).empty());
    EXPECT_FALSE(std::filesystem::exists(rig.themesFolder));
}

TEST(ThemeManagerTest, TheSavedSelectionIsAppliedWhereItHasAVariantForTheAppearance) {
    // An empty `selected` means that no choice was ever saved, which differs from a saved id that
    // no longer matches an installed theme, such as "gone".
    struct Case {
        std::optional<std::string> selected;
        bool dark;
        std::string applied;
    };
    // "nord" has a dark variant only, so in the light appearance "default" stands in for it.
    // "NORD" in the dark also gives "default", because saved ids are compared with their case.
    const Case cases[] = {
        {std::nullopt, false, "default"}, {std::nullopt, true, "default"},
        {"catppuccin", false, "catppuccin"}, {"catppuccin", true, "catppuccin"},
        {"nord", false, "default"},       {"nord", true, "nord"},
        {"gone", true, "default"},        {"NORD", true, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.selected ? *c.selected : "(none)") + (c.dark ? " dark" : " light"));
        ThemeRig rig;
        // Selection and appearance are both set before make, since this test is about what the
        // store resolves while it is being built.
        if (c.selected) rig.defaults.setString(ThemeManager::selectedThemeIDKey, *c.selected);
        rig.appearance.setDark(c.dark);
        ThemeManager& manager = rig.make();
        EXPECT_EQ(manager.current->id, c.applied);
        // The selection is kept even where another theme stands in for it.
        EXPECT_EQ(rig.defaults.string(ThemeManager::selectedThemeIDKey), c.selected);
    }
}

TEST(ThemeManagerTest, ADarkOnlySelectionFollowsTheAppearance) {
    ThemeRig rig;
    ThemeManager& manager = rig.make();
    // Selecting saves the id at once, even though the light appearance leaves "default" applied;
    // the later switch to dark relies on that saved choice.
    manager.selectTheme(builtIn("nord"));
    EXPECT_EQ(rig.defaults.string(ThemeManager::selectedThemeIDKey), "nord");
    EXPECT_EQ(manager.current->id, "default");

    // Declared before the subscription that writes into it, so the vector outlives the handle. The
    // recorded list starts with "nord", not "default", so subscribing does not replay the value
    // already held.
    std::vector<std::string> applied;
    const auto seen = manager.current.subscribe([&](const ThemeDefinition& t) { applied.push_back(t.id); });
    // Five steps with two repeats: dark, dark, light, light, dark. The repeats must add nothing,
    // which leaves three applied ids from five calls.
    const struct {
        bool dark;
        std::string current;
    } steps[] = {{true, "nord"}, {true, "nord"}, {false, "default"}, {false, "default"}, {true, "nord"}};
    for (const auto& step : steps) {
        rig.appearance.setDark(step.dark);
        EXPECT_EQ(manager.current->id, step.current);
    }
    // Re-resolution applies only when the theme to show changes.
    EXPECT_EQ(applied, (Ids{"nord", "default", "nord"}));
}

TEST(ThemeManagerTest, AnAppearanceChangeTellsObserversOnTheMainQueueAfterReResolving) {
    ThemeRig rig;
    ThemeManager& manager = rig.make();
    manager.selectTheme(builtIn("catppuccin"));
    int changes = 0;
    // The handle is kept in a variable for the whole test, so the subscription stays in place
    // while the scheduler runs.
    const auto seen = manager.subscribeChanges([&] { ++changes; });
    rig.appearance.setDark(true);
    // A theme with both variants is not applied again.
    EXPECT_EQ(changes, 0);
    // The notice to observers is queued by the appearance change, so the count goes from 0 to 1
    // only once the simulated scheduler has run. An observer reading the accent then gets the dark
    // variant's.
    rig.scheduler.runUntilIdle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(manager.accentHex(), "#CBA6F7");
}

TEST(ThemeManagerTest, SelectingReappliesEvenTheAppliedThemeAndIgnoresThemesNotInstalled) {
    ThemeRig rig;
    ThemeManager& manager = rig.make();
    manager.selectTheme(builtIn("solarized"));
    manager.selectTheme(builtIn("solarized"));
    // A copy of an installed theme under a foreign id: everything but the id is valid, so it is
    // the id lookup that turns it away.
    ThemeDefinition stranger = builtIn("solarized");
    stranger.id = "elsewhere";
    manager.selectTheme(stranger);
    EXPECT_EQ(manager.current->id, "solarized");
    // Three calls give two entries: the repeated selection is applied and logged again, while the
    // stranger leaves no trace. The entry form checked next also carries the category in front of
    // the message.
    EXPECT_EQ(rig.log.messages(ThemeManager::serviceName), (Ids{"Theme applied: solarized", "Theme applied: solarized"}));
    EXPECT_EQ(rig.log.entries(ThemeManager::serviceName).front(), "[userInterface] Theme applied: solarized");
}

TEST(ThemeManagerTest, ResolutionFillsGapsFromTheDefaultThemeOfTheSameAppearance) {
    ThemeRig rig;
    ThemeManager& manager = rig.make();
    const ThemeDefinition lightOnly = manager.importTheme(R"({"name":"Paper","light":{"accent":"#AA0000"}})");
    EXPECT_EQ(manager.current->id, lightOnly.id);
    EXPECT_EQ(manager.resolvedLight().accent, "#AA0000");
    // "Paper" sets no window colour, so the default theme's light value fills in. The dark
    // resolution below gets #22212C for the same gap, which shows that the filling goes by
    // appearance and not by the variant the theme happens to have.
    EXPECT_EQ(manager.resolvedLight().backgroundWindow, "#E0DFE8");
    // Its light colours serve the dark appearance too, the gaps from the default's dark set.
    EXPECT_EQ(manager.resolvedDark().accent, "#AA0000");
    EXPECT_EQ(manager.resolvedDark().backgroundWindow, "#22212C");
    EXPECT_EQ(manager.colors(true), manager.resolvedDark());
    EXPECT_FALSE(manager.resolvedDark().textPrimary);
}

TEST(ThemeManagerTest, AccentHexIsTheResolvedAccentUnlessAbsentOrAuto) {
    struct Case {
        std::string accent;  // empty: none
        std::string expected;
    };
    // The first case passes through as written. The others fall to the desktop accent: 0.5 × 255 =
    // 127.5 gives 80, 0.25 × 255 = 63.75 gives 40 and 1.0 gives FF, hence "#8040FF".
    const Case cases[] = {
        {"#ABCDEF", "#ABCDEF"}, {"AUTO", "#8040FF"}, {"Auto", "#8040FF"}, {"", "#8040FF"},
    };
    for (const Case& c : cases) {
        ThemeRig rig;
        rig.appearance.setAccentColor(Color{0.5, 0.25, 1.0});
        ThemeManager& manager = rig.make();
        // An empty accent becomes an empty dark object, not a missing one, because a theme without
        // any variant would be refused on import.
        const std::string dark = c.accent.empty() ? "{}" : R"({"accent":")" + c.accent + R"("})";
        manager.importTheme(R"({"name":"X","dark":)" + dark + "}");
        // The import was selected in the light appearance, where it has nothing to show; switching
        // to dark applies it, so accentHex reads its accent.
        rig.appearance.setDark(true);
        EXPECT_EQ(manager.accentHex(), c.expected) << c.accent;
    }
    // No desktop accent is set on this rig, so the last fallback is what comes back.
    ThemeRig rig;
    EXPECT_EQ(rig.make().accentHex(), "#007AFF");
}

TEST(ThemeManagerTest, TranslucencyIsStoredAsGivenAndReadBackOnlyAsANumber) {
    ThemeRig rig;
    // 1.5 is kept without clamping. The next make builds a new store over the same defaults, so
    // the value it reports was read back from them and not remembered.
    rig.make().setVibrancyTranslucency(1.5);
    EXPECT_EQ(rig.defaults.doubleValue(ThemeManager::vibrancyTranslucencyKey), 1.5);
    EXPECT_EQ(rig.make().vibrancyTranslucency().get(), 1.5);
    // Text that looks like a number is not converted: the stored "0.2" is passed over and the
    // initial 0.7 is used.
    rig.defaults.setString(ThemeManager::vibrancyTranslucencyKey, "0.2");
    EXPECT_EQ(rig.make().vibrancyTranslucency().get(), 0.7);
}

TEST(ThemeManagerTest, ApplyingEmptiesTheColourCache) {
    ThemeRig rig;
    ThemeManager& manager = rig.make();
    // The cached value is deliberately not the theme's real colour, so a hit proves the cache
    // answered. After a theme is applied the entry must be gone, or colours of the previous theme
    // would linger.
    manager.cacheColor("backgroundWindow#dark", Color{1, 0, 0});
    EXPECT_EQ(manager.cachedColor("backgroundWindow#dark"), (Color{1, 0, 0}));
    manager.selectTheme(builtIn("github"));
    EXPECT_EQ(manager.cachedColor("backgroundWindow#dark"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Import, edit, delete

TEST(ThemeManagerTest, ImportWritesTheFileAppendsSelectsAndNamesUniquely) {
    ThemeRig rig;
    ThemeManager& manager = rig.make();
    // Names are compared without regard to case and against the built-in themes too. "Night" is
    // free, then taken, giving "Night 2"; "NIGHT" finds both of those taken and becomes "NIGHT 3";
    // "nord" meets the built-in one and becomes "nord 2". The typed case is kept.
    const ThemeDefinition first = manager.importTheme(darkOnlyJson);
    const ThemeDefinition second = manager.importTheme(darkOnlyJson);
    const ThemeDefinition third = manager.importTheme(R"({"name":"NIGHT","dark":{}})");
    const ThemeDefinition nord = manager.importTheme(R"({"name":"nord","dark":{}})");
    EXPECT_EQ(rig.importedNames(), (Ids{"Night", "Night 2", "NIGHT 3", "nord 2"}));
    // The saved list holds the ids in the order of import, and the latest import is the saved
    // selection.
    EXPECT_EQ(rig.defaults.stringArray(ThemeManager::importedThemeIDsKey), (Ids{first.id, second.id, third.id, nord.id}));
    EXPECT_EQ(rig.defaults.string(ThemeManager::selectedThemeIDKey), nord.id);
    // Light appearance: the dark-only import is selected, the default shows.
    EXPECT_EQ(manager.current->id, "default");

    const std::string file = atomicfile::read(rig.fileOf(second.id)).value();
    // Decoding the file must give back the returned theme whole, including the name made unique
    // and the id assigned on import.
    EXPECT_EQ(decodeThemeFile(file), second);
    EXPECT_LT(file.find("\"dark\""), file.find("\"useVibrancy\""));  // sorted keys
    EXPECT_NE(file.find('\n'), std::string::npos);                    // pretty-printed
}

TEST(ThemeManagerTest, UniqueNamesCountUpAndMayLeaveOneThemeOut) {
    std::vector<ThemeDefinition> themes(3);
    themes[0].id = "a";
    themes[0].name = "Ocean";
    themes[1].id = "b";
    themes[1].name = "ocean 2";
    themes[2].id = "c";
    themes[2].name = "\u00C9T\u00C9";
    // "OCEAN" meets theme "a" and "OCEAN 2" meets "ocean 2" of theme "b", so counting stops at 3.
    EXPECT_EQ(ThemeManager::uniqueThemeName("OCEAN", themes), "OCEAN 3");
    // Leaving out theme "a" lets it keep its own name while being edited; without that, saving
    // unchanged would rename it to "Ocean 3".
    EXPECT_EQ(ThemeManager::uniqueThemeName("Ocean", themes, "a"), "Ocean");
    // The case comparison has to cover letters beyond ASCII: the capital and small accented forms
    // count as the same name.
    EXPECT_EQ(ThemeManager::uniqueThemeName("\u00E9t\u00E9", themes), "\u00E9t\u00E9 2");
    EXPECT_EQ(ThemeManager::uniqueThemeName("River", themes), "River");
}

TEST(ThemeManagerTest, ValidationErrorsReachTheCallerAndChangeNothing) {
    ThemeRig rig;
    ThemeManager& manager = rig.make();
    // A name without a light or dark set is no theme. The error must come before the list, the
    // saved ids or the folder are touched.
    EXPECT_THROW(manager.importTheme(R"({"name":"X"})"), ThemeImportError);
    EXPECT_EQ(manager.installedThemes->size(), 20u);
    EXPECT_FALSE(rig.defaults.contains(ThemeManager::importedThemeIDsKey));
    EXPECT_TRUE(rig.filesInThemesFolder().empty());
}

TEST(ThemeManagerTest, EditingKeepsIdPositionAndOwnNameButNotAnotherThemesName) {
    ThemeRig rig;
    ThemeManager& manager = rig.make();
    const ThemeDefinition first = manager.importTheme(darkOnlyJson);
    const ThemeDefinition other = manager.importTheme(R"({"name":"Other","dark":{}})");
    // Both themes are dark-only, so the dark appearance is needed for the edit below to show up in
    // `current`.
    rig.appearance.setDark(true);

    // Same id and same name: the theme's own entry is left out of the name check, so "Night" does
    // not become "Night 2".
    const ThemeDefinition edited = manager.updateImportedTheme(first, R"({"name":"Night","dark":{"accent":"#654321"}})");
    EXPECT_EQ(edited.id, first.id);
    EXPECT_EQ(edited.name, "Night");
    // The 20 built-in themes occupy positions 0 to 19, so the first import sits at 20 and must
    // stay there, ahead of the later "Other".
    EXPECT_EQ(rig.installedIds().at(20), first.id);
    EXPECT_EQ(manager.current.get(), edited);
    EXPECT_EQ(decodeThemeFile(atomicfile::read(rig.fileOf(first.id)).value()), edited);

    const ThemeDefinition renamed = manager.updateImportedTheme(edited, R"({"name":"other","dark":{}})");
    // Another theme's name still counts during an edit: "other" collides with "Other" whatever the
    // case, and gets the number.
    EXPECT_EQ(renamed.name, "other 2");
    EXPECT_EQ(rig.importedNames(), (Ids{"other 2", "Other"}));
    (void)other;
}

TEST(ThemeManagerTest, EditingABuiltInOrVanishedThemeImportsANewOne) {
    ThemeRig rig;
    ThemeManager& manager = rig.make();
    // Built-in themes are not edited in place; the text becomes a new import with an id of its
    // own.
    const ThemeDefinition fromBuiltIn = manager.updateImportedTheme(builtIn("nord"), darkOnlyJson);
    EXPECT_NE(fromBuiltIn.id, "nord");
    EXPECT_TRUE(isImportedThemeID(fromBuiltIn.id));
    ThemeDefinition vanished = fromBuiltIn;
    // A well-formed id that is not installed, as when a theme is deleted while its editor is open.
    // The edit must not bring the old id back.
    vanished.id = idC;
    const ThemeDefinition fresh = manager.updateImportedTheme(vanished, darkOnlyJson);
    EXPECT_NE(fresh.id, idC);
    // 20 built-in themes plus the two new imports; the untouched "nord" is still found at its
    // place.
    EXPECT_EQ(rig.installedIds().size(), 22u);
    EXPECT_EQ(manager.installedThemes->at(5), builtIn("nord"));
}

TEST(ThemeManagerTest, AFailedEditLeavesTheOldFileListAndSelectionAsTheyWere) {
    ThemeRig rig;
    // The hook captures this flag by reference, so the first import goes through and later writes
    // fail once it is set, without rebuilding the store.
    bool failWrites = false;
    ThemeManagerOptions options;
    options.beforeRenameForTesting = [&](const std::filesystem::path&) {
        // Throwing before the rename stops a write after its temporary file exists but before the
        // real file is replaced.
        if (failWrites) throw std::runtime_error("disk full");
    };
    ThemeManager& manager = rig.make(std::move(options));
    const ThemeDefinition original = manager.importTheme(darkOnlyJson);
    const std::string oldFile = atomicfile::read(rig.fileOf(original.id)).value();
    // Copies, not references: a reference into the store would follow a wrong change and compare
    // equal to itself.
    const auto installedBefore = manager.installedThemes.get();
    const ThemeDefinition currentBefore = manager.current.get();

    failWrites = true;
    // The write comes first and the list, selection and saved ids after it, so a failure here
    // leaves those as they were. Edit and new import are both tried, as one replaces a file and
    // the other adds one.
    EXPECT_THROW(manager.updateImportedTheme(original, R"({"name":"Changed","dark":{}})"), std::runtime_error);
    EXPECT_THROW(manager.importTheme(R"({"name":"New","dark":{}})"), std::runtime_error);

    EXPECT_EQ(atomicfile::read(rig.fileOf(original.id)), oldFile);
    EXPECT_EQ(manager.installedThemes.get(), installedBefore);
    EXPECT_EQ(manager.current.get(), currentBefore);
    EXPECT_EQ(rig.defaults.stringArray(ThemeManager::importedThemeIDsKey), (Ids{original.id}));
    // The temporary files of the interrupted writes stay (a crash leaves
    // them); no other file appeared.
    EXPECT_EQ(rig.filesInThemesFolder(/*hidden=*/false), (Ids{original.id + ".json"}));
}

TEST(ThemeManagerTest, DeletingTheAppliedImportedThemeFallsBackToTheDefault) {
    ThemeRig rig;
    // In the dark the dark-only imports really are applied. In the light "default" would already
    // be showing, and the fallback after the deletion would prove nothing.
    rig.appearance.setDark(true);
    ThemeManager& manager = rig.make();
    const ThemeDefinition kept = manager.importTheme(R"({"name":"Kept","dark":{}})");
    const ThemeDefinition gone = manager.importTheme(darkOnlyJson);
    EXPECT_EQ(manager.current->id, gone.id);
    manager.deleteImportedTheme(gone);
    EXPECT_EQ(manager.current->id, "default");
    // The fallback is saved as well, so the next launch does not look for the deleted id.
    EXPECT_EQ(rig.defaults.string(ThemeManager::selectedThemeIDKey), "default");
    EXPECT_EQ(rig.defaults.stringArray(ThemeManager::importedThemeIDsKey), (Ids{kept.id}));
    EXPECT_EQ(rig.filesInThemesFolder(), (Ids{kept.id + ".json"}));

    // A theme not applied goes without touching the selection.
    manager.selectTheme(builtIn("dracula"));
    manager.deleteImportedTheme(kept);
    EXPECT_EQ(manager.current->id, "dracula");
    EXPECT_EQ(rig.installedIds().size(), 20u);
    EXPECT_TRUE(rig.filesInThemesFolder().empty());
}

TEST(ThemeManagerTest, AnImportEditOrDeleteIsOneChangeToldWhenListAndSelectionAgree) {
    ThemeRig rig;
    // Set before the store exists, so the switch itself cannot add a notice to those counted
    // below.
    rig.appearance.setDark(true);
    ThemeManager& manager = rig.make();
    // What each observer call saw: the applied theme, and whether it is listed.
    std::vector<std::pair<std::string, bool>> seen;
    const auto observed = manager.subscribeChanges([&] {
        const std::vector<std::string> listed = rig.installedIds();
        // Looks the applied id up in the list at the moment of the call. A notice sent between the
        // change of the list and that of the selection would record false, or a second entry.
        seen.emplace_back(manager.current->id, std::ranges::find(listed, manager.current->id) != listed.end());
    });
    ThemeDefinition theme = manager.importTheme(R"({"name":"Tide","dark":{}})");
    // Exactly one entry, and without running the scheduler: the notice has arrived by the time the
    // import returns.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{theme.id, true}}));
    seen.clear();
    theme = manager.updateImportedTheme(theme, R"({"name":"Ebb","dark":{}})");
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{theme.id, true}}));
    seen.clear();
    manager.deleteImportedTheme(theme);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"default", true}}));
    seen.clear();
    // Changes after an operation are told each on their own again.
    manager.selectTheme(builtIn("nord"));
    manager.setVibrancyTranslucency(0.5);
    // One notice for the selection and one for the translucency; a store still gathering changes
    // from the deletion would give fewer.
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ThemeManagerTest, BuiltInThemesCannotBeDeletedEvenUnderAnImportedLabel) {
    ThemeRig rig;
    rig.appearance.setDark(true);
    ThemeManager& manager = rig.make();
    manager.selectTheme(builtIn("nord"));
    manager.deleteImportedTheme(builtIn("nord"));
    ThemeDefinition disguised = builtIn("nord");
    // The caller's copy claims to be imported while its id is a built-in one. The claim must not
    // decide, or a relabelled copy could remove a built-in theme.
    disguised.source = ThemeSource::imported;
    manager.deleteImportedTheme(disguised);
    EXPECT_EQ(manager.installedThemes.get(), ThemeDefinition::builtInThemes());
    EXPECT_EQ(manager.current->id, "nord");
}

// ---------------------------------------------------------------------------
// Loading theme files

TEST(ThemeManagerTest, ADamagedThemeFileIsSetAsideWithAWarningWhileTheOthersLoad) {
    ThemeRig rig;
    rig.writeThemeFile(idA, themeFileText(idA, "First"));
    // The text breaks off after the name key, so it cannot be parsed at all.
    rig.writeThemeFile(idB, R"({"id":")" + idB + R"(","name":)");
    // The light variant is needed here: the rig is in the light appearance, and the saved
    // selection of this theme is expected to show.
    rig.writeThemeFile(idC, themeFileText(idC, "Third", true, "builtIn"));
    rig.listImported({idA, idB, idC});
    rig.defaults.setString(ThemeManager::selectedThemeIDKey, idC);
    ThemeManager& manager = rig.make();

    EXPECT_EQ(rig.importedNames(), (Ids{"First", "Third"}));
    // A file that says it is built in loads as imported.
    EXPECT_EQ(manager.installedThemes->back().source, ThemeSource::imported);
    EXPECT_EQ(manager.current->id, idC);
    const auto messages = rig.log.messages(ThemeManager::serviceName);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Skipping imported theme " + idB + ": ")) << messages[0];
    EXPECT_TRUE(rig.log.loggedEntry(ThemeManager::serviceName, "[userInterface] " + messages[0]));
    // The damaged bytes are kept beside, not in the way of a later write.
    const auto files = rig.filesInThemesFolder();
    ASSERT_EQ(files.size(), 3u);
    // The names are sorted and differ first in the last letter of the id, so the set-aside file of
    // idB falls between the two good ones at index 1.
    EXPECT_TRUE(files[1].starts_with(idB + ".json.damaged-")) << files[1];
    // The list keeps the id until the next change of the imported themes.
    EXPECT_EQ(rig.defaults.stringArray(ThemeManager::importedThemeIDsKey), (Ids{idA, idB, idC}));
    manager.importTheme(darkOnlyJson);
    // The import rewrites the list from the themes that are loaded: idA, idC and the new one make
    // 3, where keeping idB would make 4.
    EXPECT_EQ(rig.defaults.stringArray(ThemeManager::importedThemeIDsKey)->size(), 3u);
}

TEST(ThemeManagerTest, AThemeFileBeyondTheLimitIsSetAsideUnreadAndNoneIsWritten) {
    ThemeRig rig;
    // The name alone uses up the whole limit, so the JSON around it is certain to push the file
    // past it.
    const std::string longName(ThemeManager::maxThemeFileBytes, 'n');
    const std::string oversized = themeFileText(idA, longName);
    rig.writeThemeFile(idA, oversized);
    rig.listImported({idA});
    ThemeManager& manager = rig.make();

    EXPECT_EQ(rig.importedNames(), Ids{});
    const auto messages = rig.log.messages(ThemeManager::serviceName);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("more than the 1 MiB a file of its store may hold"), std::string::npos) << messages[0];
    const auto files = rig.filesInThemesFolder();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(files[0].starts_with(idA + ".json.damaged-")) << files[0];
    // Set aside means renamed with its bytes intact, so the user's data can still be recovered.
    EXPECT_EQ(atomicfile::read(rig.fileOf(idA).parent_path() / files[0]), oversized);

    // Nor is one made: the same theme imported fails before a file is written.
    EXPECT_THROW(manager.importTheme(R"({"name":")" + longName + R"(","dark":{}})"), ThemeImportError);
    EXPECT_EQ(rig.filesInThemesFolder(), files);
    EXPECT_EQ(rig.importedNames(), Ids{});
}

TEST(ThemeManagerTest, OnlyWellFormedIdsMatchingTheirFileAreEverUsedAsPaths) {
    struct Case {
        std::string listed;
        std::string reason;  // the end of the warning
    };
    // The first three ids fail on their form alone. idB is well formed but its file names another
    // theme, and idC is well formed with no file behind it; each gets a warning of its own.
    const Case cases[] = {
        {"../outside", "the id is not that of an imported theme, so it names no file"},
        {"custom.../../outside", "the id is not that of an imported theme, so it names no file"},
        {"nord", "the id is not that of an imported theme, so it names no file"},
        {idB, "the file holds the theme \"../outside\""},
        {idC, "The file \"" + idC + ".json\" doesn't exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        ThemeRig rig;
        // Readable theme files at the places a bad id would lead to.
        atomicfile::write(rig.themesFolder.parent_path() / "outside.json", themeFileText("../outside", "Evil"));
        rig.writeThemeFile("nord", themeFileText("nord", "Fake"));
        rig.writeThemeFile(idB, themeFileText("../outside", "Evil"));
        rig.writeThemeFile(idA, themeFileText(idA, "Good"));
        // The bad id comes before the good one, so "Good" loading shows that a refused entry does
        // not end the loop over the list.
        rig.listImported({c.listed, idA});
        ThemeManager& manager = rig.make();
        EXPECT_EQ(rig.importedNames(), (Ids{"Good"}));
        EXPECT_EQ(rig.log.messages(ThemeManager::serviceName),
                  (Ids{"Skipping imported theme " + c.listed + ": " + c.reason}));
        manager.deleteImportedTheme(manager.installedThemes->back());
        // Deleting must not reach beyond the themes folder, so the file next to it has to survive.
        EXPECT_TRUE(std::filesystem::exists(rig.themesFolder.parent_path() / "outside.json"));
    }
}

TEST(ThemeManagerTest, AThemesFolderThatCannotBeMadeLoadsNoImportedThemesAndKeepsTheList) {
    ThemeRig rig;
    // A plain file takes the folder's path, so creating the directory fails. The saved ids must be
    // kept, since the themes may be readable again at a later launch.
    atomicfile::write(rig.themesFolder, "a file where the folder belongs");
    rig.listImported({idA});
    ThemeManager& manager = rig.make();
    EXPECT_EQ(manager.installedThemes->size(), 20u);
    EXPECT_TRUE(rig.log.messages(ThemeManager::serviceName).empty());
    EXPECT_EQ(rig.defaults.stringArray(ThemeManager::importedThemeIDsKey), (Ids{idA}));
    // Loading copes quietly with the blocked folder, but an import the user asked for reports the
    // error, and the list stays at the 20 built-in themes.
    EXPECT_THROW(manager.importTheme(darkOnlyJson), std::filesystem::filesystem_error);
    EXPECT_EQ(manager.installedThemes->size(), 20u);
}

}  // namespace
}  // namespace quorvale
