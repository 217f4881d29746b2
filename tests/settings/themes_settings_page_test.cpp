// Tests of the Themes page: what it lists per appearance, the filter, the stored arrangement, the card actions
// and the delete confirmation.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/themes_settings_page.h"
#include "themes/theme_rig.h"

namespace quorvale {
namespace {

using testing::ThemeRig;

// Puts a ThemesSettingsPage over a real theme manager from ThemeRig and checks what the page
// lists, stores and passes on. A test first prepares themes and defaults through the rig, then
// calls page(), which builds the page on first use and returns the same one afterwards. Selecting
// and deleting go through the page to the manager, whose state is read back, while requests for
// the import window are recorded in importShown. Deleting needs the rig's scheduler to run before
// its result can be read.
struct PageRig {
    explicit PageRig(bool dark = true) {
        // The appearance is set before make(), so the manager is built under it and does not have
        // to follow a change.
        rig.appearance.setDark(dark);
        rig.make();
    }
    // Built on first call, not in the constructor, so that a test can still import themes or store
    // an arrangement the page will find when it is made.
    ThemesSettingsPage& page() {
        if (!page_) {
            page_ = std::make_unique<ThemesSettingsPage>(ThemesSettingsPageParts{
                .themes = *rig.manager,
                .appearance = rig.appearance,
                .defaults = rig.defaults,
                .showImportWindow = [this](std::optional<ThemeDefinition> theme) { importShown.push_back(theme); },
            });
        }
        return *page_;
    }
    std::vector<std::string> names(const std::vector<ThemeDefinition>& themes) const {
        std::vector<std::string> out;
        for (const auto& theme : themes) out.push_back(theme.name);
        return out;
    }
    const ThemeDefinition& installed(const std::string& name) const {
        for (const auto& theme : rig.manager->installedThemes.get()) {
            if (theme.name == name) return theme;
        }
        // The function returns a reference and has no way to say "none", so a missing theme ends
        // the test with its name.
        throw std::runtime_error("no theme " + name);
    }

    ThemeRig rig;
    std::vector<std::optional<ThemeDefinition>> importShown;

private:
    // Declared after the rig and the recorded requests, so it is destroyed before them: the page
    // was given references into the rig and a callback that writes to importShown.
    std::unique_ptr<ThemesSettingsPage> page_;
};

std::vector<std::string> builtInNamesWithVariant(bool dark) {
    std::vector<std::string> out;
    for (const auto& theme : ThemeDefinition::builtInThemes()) {
        if (theme.hasVariant(dark)) out.push_back(theme.name);
    }
    return out;
}

TEST(ThemesSettingsPageTest, ListsOnlyThemesWithASetForTheAppearanceInStoreOrder) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PageRig t(dark);
        t.rig.manager->importTheme(R"({"name":"Paper","light":{"accent":"#AA0000"}})");
        t.rig.manager->importTheme(R"({"name":"Night","dark":{"accent":"#00AA00"}})");
        // A present set counts although it holds no colour.
        t.rig.manager->importTheme(R"({"name":"Bare","light":{},"dark":{}})");
        // Imported themes follow the built-in ones in the order they were imported: the light list
        // ends in Paper, Bare and the dark one in Night, Bare.
        std::vector<std::string> expected = builtInNamesWithVariant(dark);
        if (!dark) expected.push_back("Paper");
        if (dark) expected.push_back("Night");
        expected.push_back("Bare");
        EXPECT_EQ(t.names(t.page().visibleThemes()), expected);
    }
    // Both appearances really differ: a dark-only built-in is not listed in the light.
    const auto light = builtInNamesWithVariant(false);
    // The loop takes its expected names from hasVariant(), so it would also pass if that answered
    // the same for both appearances. A fixed name rules this out.
    EXPECT_EQ(std::count(light.begin(), light.end(), "Nord"), 0);
}

TEST(ThemesSettingsPageTest, FilterMatchesNamesAsTypedIgnoringCaseOnly) {
    PageRig t(true);
    t.rig.manager->importTheme(R"({"name":"My nord","dark":{}})");
    struct Case {
        std::string filter;
        std::vector<std::string> expected;
    };
    // The blank in " nord" matches the one inside "My nord", while "Nord" has none before it.
    // Three blanks in a row occur in no listed name, so that filter finds nothing instead of
    // counting as empty.
    const Case cases[] = {
        {"nord", {"Nord", "My nord"}},
        {"NORD", {"Nord", "My nord"}},
        // Blanks are part of the filter, not trimmed away.
        {" nord", {"My nord"}},
        {"   ", {}},
        // Accents are not folded.
        {"frappe", {}},
        {"Frapp\u00E9", {"Catppuccin Frapp\u00E9"}},
        // The id is not searched.
        {"tokyo-night", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("filter '" + c.filter + "'");
        t.page().searchText.set(c.filter);
        EXPECT_EQ(t.names(t.page().filteredThemes()), c.expected);
    }
    t.page().searchText.set("zzz");
    EXPECT_TRUE(t.page().filteredThemes().empty());
    EXPECT_EQ(t.page().noResultsMessage(), "No themes match \"zzz\".");
    t.page().searchText.set("");
    EXPECT_EQ(t.names(t.page().filteredThemes()), t.names(t.page().visibleThemes()));
}

TEST(ThemesSettingsPageTest, ArrangementReadsExactlyGridAndTheSwitchStoresTheOther) {
    struct Case {
        std::optional<std::string> stored;
        ViewStyle shown;
        std::string afterToggle;
        std::string afterSecondToggle;
    };
    // Only the exact text "grid", or nothing stored, shows the grid. "GRID" therefore reads as a
    // list, the first switch stores "grid" over it and the second stores "list", so the odd text
    // does not come back.
    const Case cases[] = {
        {std::nullopt, ViewStyle::grid, "list", "grid"},
        {"grid", ViewStyle::grid, "list", "grid"},
        {"list", ViewStyle::list, "grid", "list"},
        {"GRID", ViewStyle::list, "grid", "list"},
        {"cards", ViewStyle::list, "grid", "list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(nothing)"));
        PageRig t;
        if (c.stored) t.rig.defaults.setString(ThemesSettingsPage::viewStyleKey, *c.stored);
        EXPECT_EQ(*t.page().viewStyle, c.shown);
        t.page().toggleViewStyle();
        EXPECT_EQ(t.rig.defaults.string(ThemesSettingsPage::viewStyleKey), c.afterToggle);
        EXPECT_EQ(*t.page().viewStyle, c.afterToggle == "grid" ? ViewStyle::grid : ViewStyle::list);
        t.page().toggleViewStyle();
        EXPECT_EQ(t.rig.defaults.string(ThemesSettingsPage::viewStyleKey), c.afterSecondToggle);
    }
}

TEST(ThemesSettingsPageTest, SelectingMarksExactlyTheAppliedThemeActive) {
    PageRig t(true);
    t.page().select(t.installed("Nord"));
    EXPECT_EQ(t.rig.manager->current.get().id, "nord");
    for (const auto& theme : t.page().visibleThemes()) {
        SCOPED_TRACE(theme.id);
        EXPECT_EQ(t.page().isActive(theme), theme.id == "nord");
    }
}

TEST(ThemesSettingsPageTest, EditAndImportOpenThePagesOneWindowAndOnlyImportedThemesEdit) {
    PageRig t(true);
    const ThemeDefinition mine = t.rig.manager->importTheme(R"({"name":"Mine","dark":{}})");
    t.page().edit(t.installed("Nord"));
    EXPECT_TRUE(t.importShown.empty());
    t.page().edit(mine);
    t.page().showImport();
    // Two entries, since the request to edit a built-in theme added none. The first carries the
    // theme to edit; the second is empty because a plain import starts from no theme.
    ASSERT_EQ(t.importShown.size(), 2u);
    EXPECT_EQ(t.importShown[0], mine);
    EXPECT_EQ(t.importShown[1], std::nullopt);
    EXPECT_TRUE(ThemesSettingsPage::isEditable(mine));
    EXPECT_FALSE(ThemesSettingsPage::isEditable(t.installed("Nord")));
}

TEST(ThemesSettingsPageTest, DeleteAsksFirstAndOnlyDeleteRemoves) {
    PageRig t(true);
    const ThemeDefinition ocean = t.rig.manager->importTheme(R"({"name":"Ocean Breeze","dark":{}})");
    // Importing made the theme the active one. The end of the test depends on this: deleting the
    // active theme has to bring back the default.
    ASSERT_TRUE(t.page().isActive(ocean));

    // Built-in themes are never asked about.
    t.page().requestDelete(t.installed("Nord"));
    EXPECT_EQ(*t.page().themeToDelete, std::nullopt);
    EXPECT_EQ(t.page().deleteConfirmTitle(), "Delete \u201C\u201D?");

    t.page().requestDelete(ocean);
    EXPECT_EQ(t.page().deleteConfirmTitle(), "Delete \u201COcean Breeze\u201D?");
    t.page().dismissDelete();
    EXPECT_EQ(*t.page().themeToDelete, std::nullopt);
    EXPECT_EQ(t.rig.importedNames(), std::vector<std::string>{"Ocean Breeze"});

    t.page().requestDelete(ocean);
    t.page().confirmDelete();
    // The removal is finished by work on the scheduler, so the list and the current theme are read
    // only after it has run.
    t.rig.scheduler.runUntilIdle();
    EXPECT_EQ(*t.page().themeToDelete, std::nullopt);
    EXPECT_TRUE(t.rig.importedNames().empty());
    EXPECT_EQ(t.rig.manager->current.get().id, ThemeDefinition::defaultThemeID);
    EXPECT_TRUE(t.page().isActive(t.installed("Default")));
}

}  // namespace
}  // namespace quorvale
