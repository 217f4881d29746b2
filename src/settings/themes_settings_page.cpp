// Listing, filtering and acting on themes for the Themes settings page.
#include "settings/themes_settings_page.h"

#include <utility>

#include "platform/appearance.h"
#include "platform/shown_name.h"
#include "themes/theme_manager.h"
#include "ui/folder_groups.h"

namespace quorvale {

// Answers the page's questions from the theme store and the current appearance on each call, with
// filteredThemes() narrowing what visibleThemes() finds. Only the filter text, the view style and
// the theme awaiting deletion are kept here, as published values. Deletion takes two steps:
// requestDelete() records an imported theme, then confirmDelete() deletes it or dismissDelete()
// drops it. parts_ must stay declared before storedViewStyle_, whose initializer reads it.
ThemesSettingsPage::ThemesSettingsPage(ThemesSettingsPageParts parts)
    : parts_(std::move(parts)), storedViewStyle_(parts_.defaults, viewStyleKey, ViewStyle::grid) {
    viewStyle.set(storedViewStyle_.read());
}

std::vector<ThemeDefinition> ThemesSettingsPage::visibleThemes() const {
    const bool dark = parts_.appearance.isDark();
    std::vector<ThemeDefinition> visible;
    for (const ThemeDefinition& theme : parts_.themes.installedThemes.get()) {
        if (theme.hasVariant(dark)) visible.push_back(theme);
    }
    return visible;
}

std::vector<ThemeDefinition> ThemesSettingsPage::filteredThemes() const {
    return keptByName(visibleThemes(), *searchText);
}

std::string ThemesSettingsPage::noResultsMessage() const { return "No themes match \"" + *searchText + "\"."; }

bool ThemesSettingsPage::isActive(const ThemeDefinition& theme) const {
    return theme.id == parts_.themes.current.get().id;
}

void ThemesSettingsPage::toggleViewStyle() { viewStyle.set(storedViewStyle_.toggled(*viewStyle)); }

void ThemesSettingsPage::select(const ThemeDefinition& theme) { parts_.themes.selectTheme(theme); }

void ThemesSettingsPage::edit(const ThemeDefinition& theme) {
    // Checked here as well as in requestDelete(), so a built-in theme passed in by a caller does
    // nothing. An empty callback would throw if called.
    if (!isEditable(theme) || !parts_.showImportWindow) return;
    parts_.showImportWindow(theme);
}

void ThemesSettingsPage::showImport() {
    if (parts_.showImportWindow) parts_.showImportWindow(std::nullopt);
}

void ThemesSettingsPage::requestDelete(const ThemeDefinition& theme) {
    if (!isEditable(theme)) return;
    themeToDelete.set(theme);
}

void ThemesSettingsPage::confirmDelete() {
    // A copy, because clearing themeToDelete destroys the theme it held and the deletion below
    // still needs it.
    std::optional<ThemeDefinition> pending = *themeToDelete;
    // Cleared first: the store's change redraws the page, which must not
    // find the confirmation still pending for a theme that is gone.
    themeToDelete.set(std::nullopt);
    if (pending) parts_.themes.deleteImportedTheme(std::move(*pending));
}

void ThemesSettingsPage::dismissDelete() {
    // With nothing pending the value is not set again.
    if (themeToDelete->has_value()) themeToDelete.set(std::nullopt);
}

std::string ThemesSettingsPage::deleteConfirmTitle() const {
    const std::string name = themeToDelete->has_value() ? (*themeToDelete)->name : std::string();
    return "Delete \u201C" + shownName(name) + "\u201D?";
}

}  // namespace quorvale
