// The Themes settings page's rules: which themes it lists, the filter, grid or compact list, selecting, editing and deleting.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/published.h"
#include "themes/theme_definition.h"
#include "ui/stored_view_style.h"

namespace quorvale {

class Appearance;
class ThemeManager;
class UserDefaults;

struct ThemesSettingsPageParts {
    ThemeManager& themes;
    const Appearance& appearance;
    UserDefaults& defaults;
    // Opens or raises the page's import window: for a new import with no
    // theme, for editing with an imported one.
    std::function<void(std::optional<ThemeDefinition>)> showImportWindow;
};

// What the Themes page shows and does. It lists the installed themes that
// have a colour set of their own for the appearance shown now, in the
// store's order, narrowed by a filter on their names, as a grid of previews
// or a compact list (kept under "themesViewStyle"). The page holds no copy
// of the list: each read asks the store, so an import, edit or deletion
// shows as soon as the store publishes it.
//
// Main thread only.
class ThemesSettingsPage {
public:
    static constexpr const char* title = "Themes";
    static constexpr const char* viewStyleKey = "themesViewStyle";
    static constexpr const char* filterPlaceholder = "Filter themes\u2026";
    static constexpr const char* importButtonTitle = "Import Theme\u2026";
    static constexpr const char* noResultsTitle = "No Results";
    static constexpr const char* noResultsIcon = "Search";
    static constexpr const char* deleteMessage =
        "This removes it from your theme list. You can always import it again from the same JSON.";
    static constexpr const char* deleteActionTitle = "Delete";
    // The switch's tooltip while the grid shows.
    static constexpr const char* compactViewHelp = "Switch to compact view";

    explicit ThemesSettingsPage(ThemesSettingsPageParts parts);
    ThemesSettingsPage(const ThemesSettingsPage&) = delete;
    ThemesSettingsPage& operator=(const ThemesSettingsPage&) = delete;

    const ThemesSettingsPageParts& parts() const { return parts_; }

    // --- view state, fresh with every page ---

    // Used exactly as typed: not trimmed, and blanks are a real filter.
    Published<std::string> searchText{""};
    // Read from the user defaults when the page is made: exactly "grid" is
    // the grid (also when nothing is stored), anything else the list.
    Published<ViewStyle> viewStyle{ViewStyle::grid};
    // The imported theme whose delete confirmation is on screen.
    Published<std::optional<ThemeDefinition>> themeToDelete;

    // --- what is listed ---

    // The installed themes with a set of their own for the current
    // appearance (an empty set counts), in the store's order. The applied
    // theme is no exception.
    std::vector<ThemeDefinition> visibleThemes() const;
    // The visible ones whose name contains the filter (case-insensitive, in
    // the current locale); all of them for an empty filter.
    std::vector<ThemeDefinition> filteredThemes() const;
    // No themes match "<filter>".
    std::string noResultsMessage() const;

    // The applied theme, by exact id.
    bool isActive(const ThemeDefinition& theme) const;
    // Only imported themes can be edited and deleted.
    static bool isEditable(const ThemeDefinition& theme) { return theme.source == ThemeSource::imported; }

    void toggleViewStyle();

    // --- actions of the cards and the header ---

    void select(const ThemeDefinition& theme);
    void edit(const ThemeDefinition& theme);
    void showImport();
    // Asks first: sets the pending theme and deletes nothing. Built-in
    // themes are never pending.
    void requestDelete(const ThemeDefinition& theme);
    // Deletes the pending theme, if any, and clears it.
    void confirmDelete();
    // Any other way out of the confirmation: deletes nothing.
    void dismissDelete();
    // Delete “<name>”?
    std::string deleteConfirmTitle() const;

private:
    ThemesSettingsPageParts parts_;
    StoredViewStyle storedViewStyle_;
};

}  // namespace quorvale
