// The one store of themes: built-in and imported ones, the applied theme and the translucency setting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/color.h"
#include "platform/notification_center.h"
#include "platform/paths.h"
#include "platform/published.h"
#include "platform/settings_keys.h"
#include "themes/theme_definition.h"

namespace quorvale {

class Appearance;
class LoggingService;
class Scheduler;
class UserDefaults;

// What the service container or a test may set beyond the services.
struct ThemeManagerOptions {
    // Tests: stands for a crash between writing a theme file and its rename.
    atomicfile::BeforeRenameHook beforeRenameForTesting;
};

// The one store of themes: the built-in themes followed by the user's
// imported ones, the applied theme (`current`) with its colours resolved for
// both appearances, and the background translucency setting.
//
// Persists "selectedThemeID", "importedThemeIDs" and settings_keys::vibrancyTranslucency
// in the user defaults and one file per imported theme,
// "<application support>/Themes/<id>.json". A theme file is written
// atomically, so a failed write leaves the old one whole. Only ids of the form
// "custom.<UUID>" ever become file names: a listed id of another form, or a
// file whose own id differs from the one it is listed under, is skipped with a
// warning and never used as a path; a file that cannot be decoded is set
// aside (its bytes kept) and skipped with a warning, the others still load.
//
// Follows the desktop's appearance: on a light/dark change it re-applies the
// selection (or the default theme where the selection has no variant for the
// new appearance) and then, on the main queue, tells its change observers.
//
// Main thread only; the colour cache alone may be used from any thread.
class ThemeManager {
public:
    static constexpr const char* serviceName = "ThemeManager";
    static constexpr const char* selectedThemeIDKey = "selectedThemeID";
    static constexpr const char* importedThemeIDsKey = "importedThemeIDs";
    static constexpr const char* vibrancyTranslucencyKey = settings_keys::vibrancyTranslucency;
    static constexpr double defaultVibrancyTranslucency = 0.7;
    static constexpr const char* themesFolderName = "Themes";
    // The label a theme file that cannot be decoded is set aside under.
    static constexpr const char* damagedFileLabel = "damaged";
    // The most an imported theme's file may hold: its colours take a few
    // KiB. A larger file is set aside unread, as one that cannot be decoded
    // is, and none is written; the import window's editor takes no more.
    static constexpr std::uint64_t maxThemeFileBytes = 1024 * 1024;

    // Loads the imported themes and applies the selection for the current
    // appearance. Writes nothing and logs only about theme files it skips.
    ThemeManager(UserDefaults& defaults, NotificationCenter& notifications, Appearance& appearance,
                 Scheduler& scheduler, const AppPaths& paths, LoggingService& logger,
                 ThemeManagerOptions options = {});
    ~ThemeManager();
    ThemeManager(const ThemeManager&) = delete;
    ThemeManager& operator=(const ThemeManager&) = delete;

    // The applied theme; set by every apply, also of the same theme.
    Published<ThemeDefinition> current;
    // Built-in themes in their order, then the imported ones in list order.
    Published<std::vector<ThemeDefinition>> installedThemes;
    const Published<double>& vibrancyTranslucency() const { return vibrancyTranslucency_; }
    // Publishes, then stores the value as given.
    void setVibrancyTranslucency(double value);

    // Called after any published property changed, and after an appearance
    // change once the store has re-resolved (a bare change: re-read
    // everything). An import, edit or deletion that publishes both the list
    // and the applied theme is one change, told when both are set.
    [[nodiscard]] Subscription subscribeChanges(std::function<void()> handler);

    // The applied theme's colours for each appearance, gaps filled from the
    // default theme's colours for the same appearance.
    const ThemeAppearanceColors& resolvedLight() const { return resolvedLight_; }
    const ThemeAppearanceColors& resolvedDark() const { return resolvedDark_; }
    const ThemeAppearanceColors& colors(bool isDark) const { return isDark ? resolvedDark_ : resolvedLight_; }
    // The resolved accent of the current appearance as stored, or the system
    // accent as "#RRGGBB" when it is absent or "auto" (any case).
    std::string accentHex() const;
    // The same rule for any colour set: its accent as stored, or the system
    // accent when it is absent or "auto" (any case).
    static std::string accentHexOf(const ThemeAppearanceColors& colors, const Appearance& appearance);

    // Colours the views made from resolved hex texts, keyed like
    // "backgroundWindow#dark". Emptied at every apply. Any thread.
    std::optional<Color> cachedColor(const std::string& key) const;
    void cacheColor(std::string key, Color color);

    // Makes an installed theme (matched by id) the selection and applies it,
    // or the default theme while it has no variant for the appearance. An id
    // not installed: nothing happens.
    void selectTheme(ThemeDefinition theme);
    // Validates the JSON (ThemeImportError), names the theme uniquely,
    // writes its file, appends and selects it. File errors propagate
    // (std::system_error, std::filesystem::filesystem_error); then nothing
    // has changed.
    ThemeDefinition importTheme(std::string json);
    // Replaces an installed imported theme under its id (the name may stay);
    // anything else imports a new theme.
    ThemeDefinition updateImportedTheme(ThemeDefinition existing, std::string json);
    // Removes an imported theme, its id from the list and its file (a
    // failure there is a warning). Built-in themes: nothing happens.
    void deleteImportedTheme(ThemeDefinition theme);

    // The name, or the name with " 2", " 3" … added: the first whose
    // lower-cased form no theme of `themes` (other than `excludingID`) has.
    static std::string uniqueThemeName(const std::string& name, const std::vector<ThemeDefinition>& themes,
                                       const std::optional<std::string>& excludingID = std::nullopt);

    // "<application support>/Themes", created when missing. Throws
    // std::filesystem::filesystem_error.
    std::filesystem::path themesDirectory() const;
    // The file of an imported theme; none for an id that may not become a
    // file name (see isImportedThemeID).
    std::optional<std::filesystem::path> themeFile(const std::filesystem::path& folder, std::string_view id) const;

private:
    void applyTheme(ThemeDefinition theme);
    void upsertTheme(ThemeDefinition theme);
    void writeThemeFile(const ThemeDefinition& theme);
    std::vector<ThemeDefinition> loadImportedThemes();
    void saveImportedThemeIDs();
    bool isDarkAppearance() const;
    void reresolveForAppearance();
    void appearanceChanged();
    void notifyChanged();
    // Runs `work`, holding back the changes it publishes until it is done
    // (or throws), then tells them as one.
    void asOneChange(const std::function<void()>& work);
    const ThemeDefinition* findInstalled(std::string_view id) const;
    std::string selectedThemeID() const;
    void logWarning(const std::string& message) const;

    UserDefaults& defaults_;
    NotificationCenter& notifications_;
    Appearance& appearance_;
    Scheduler& scheduler_;
    AppPaths paths_;
    LoggingService& logger_;
    ThemeManagerOptions options_;

    Published<double> vibrancyTranslucency_{defaultVibrancyTranslucency};
    ThemeAppearanceColors resolvedLight_;
    ThemeAppearanceColors resolvedDark_;
    Published<std::uint64_t> changes_{0};
    int heldChanges_ = 0;
    bool changeHeld_ = false;
    std::vector<Subscription> ownSubscriptions_;
    ObserverToken appearanceObservation_;

    mutable std::mutex colorCacheMutex_;
    std::map<std::string, Color> colorCache_;

    // Work queued on the main queue checks this before touching the store.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvale
