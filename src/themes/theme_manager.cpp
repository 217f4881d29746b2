// Theme selection and application, imported theme files loaded, set aside and saved, appearance follow-up.
#include "themes/theme_manager.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "logging/logging_service.h"
#include "platform/appearance.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "themes/color_arithmetic.h"
#include "themes/custom_theme_import.h"

namespace quorvale {

namespace {

// Each appearance: the theme's colours, gaps filled from the default theme's.
std::pair<ThemeAppearanceColors, ThemeAppearanceColors> resolve(const ThemeDefinition& theme) {
    const ThemeDefinition& fallback = ThemeDefinition::defaultTheme();
    // Both appearances are resolved at once, so a light/dark switch needs no new merge for the
    // same theme. A present "auto" counts as a value and is not filled in. For a dark-only theme,
    // colors(false) gives its dark set, whose gaps are then filled from the default theme's light
    // colours.
    return {theme.colors(false).merged(fallback.colors(false)), theme.colors(true).merged(fallback.colors(true))};
}

}  // namespace

ThemeManager::ThemeManager(UserDefaults& defaults, NotificationCenter& notifications, Appearance& appearance,
                           Scheduler& scheduler, const AppPaths& paths, LoggingService& logger,
                           ThemeManagerOptions options)
    : defaults_(defaults),
      notifications_(notifications),
      appearance_(appearance),
      scheduler_(scheduler),
      paths_(paths),
      logger_(logger),
      options_(std::move(options)) {
    // A stored value that is missing or not a number leaves the default of 0.7 in place. Integers
    // pass too, so a stored 1 becomes 1.0; no range is applied.
    if (const auto stored = defaults_.object(vibrancyTranslucencyKey); stored && stored->is_number()) {
        vibrancyTranslucency_.set(stored->get<double>());
    }

    std::vector<ThemeDefinition> installed = ThemeDefinition::builtInThemes();
    for (ThemeDefinition& theme : loadImportedThemes()) installed.push_back(std::move(theme));
    // Has to come before the selection is looked up, since findInstalled searches this published
    // list.
    installedThemes.set(std::move(installed));

    const ThemeDefinition* candidate = findInstalled(selectedThemeID());
    if (!candidate) candidate = &ThemeDefinition::defaultTheme();
    // The default theme only stands in here; the stored selection is left alone. A dark-only
    // selection on a light desktop is therefore still known when the desktop turns dark, and
    // reresolveForAppearance can bring it back.
    const ThemeDefinition& applied =
        candidate->hasVariant(isDarkAppearance()) ? *candidate : ThemeDefinition::defaultTheme();
    std::tie(resolvedLight_, resolvedDark_) = resolve(applied);
    current.set(applied);

    // From here on every published change is also a change for the observers.
    ownSubscriptions_.push_back(current.subscribe([this](const ThemeDefinition&) { notifyChanged(); }));
    ownSubscriptions_.push_back(
        installedThemes.subscribe([this](const std::vector<ThemeDefinition>&) { notifyChanged(); }));
    ownSubscriptions_.push_back(vibrancyTranslucency_.subscribe([this](double) { notifyChanged(); }));

    // Registered last, because the handler relies on the installed list and the applied theme
    // being set.
    appearanceObservation_ = notifications_.addObserver(notification_names::interfaceThemeChanged,
                                                        [this](const Notification&) { appearanceChanged(); });
}

// Destroying alive_, the only lasting owner of its flag, makes the weak pointer in a queued
// appearance task expire, so a task that runs later does not touch the store.
ThemeManager::~ThemeManager() = default;

void ThemeManager::setVibrancyTranslucency(double value) {
    // The constructor's own subscription turns this into a change for the observers, so
    // notifyChanged is not called here.
    vibrancyTranslucency_.set(value);
    defaults_.setDouble(vibrancyTranslucencyKey, value);
}

Subscription ThemeManager::subscribeChanges(std::function<void()> handler) {
    return changes_.subscribe([handler = std::move(handler)](std::uint64_t) { handler(); });
}

void ThemeManager::notifyChanged() {
    // While a group is open, a change only leaves a mark; however many arrive, asOneChange tells
    // them once at the end.
    if (heldChanges_ > 0) {
        changeHeld_ = true;
        return;
    }
    // The count carries no information for observers, since subscribeChanges drops it; setting a
    // new value is what calls their handlers.
    changes_.set(changes_.get() + 1);
}

// Groups may nest: heldChanges_ is a depth, and only the outermost release tells. Deleting the
// applied theme, for example, publishes both `current` and `installedThemes`, which sets the mark
// twice and gives one call.
void ThemeManager::asOneChange(const std::function<void()>& work) {
    const auto release = [this] {
        // The depth must drop to 0 before notifyChanged runs, or the call would be held back
        // again. The mark is cleared first, so a handler that opens a new group starts clean. With
        // nothing published, nobody is told.
        if (--heldChanges_ == 0 && std::exchange(changeHeld_, false)) notifyChanged();
    };
    ++heldChanges_;
    try {
        work();
    } catch (...) {
        // Without this release a throwing `work` would leave the depth above 0 and hold back later
        // changes for good. Changes made before the throw are still told.
        release();
        throw;
    }
    release();
}

std::string ThemeManager::accentHex() const { return accentHexOf(colors(isDarkAppearance()), appearance_); }

std::string ThemeManager::accentHexOf(const ThemeAppearanceColors& colors, const Appearance& appearance) {
    // Only the exact word counts, in any case: "AUTO" gives the system accent, while " auto" or an
    // empty text is returned as it stands.
    if (colors.accent && text::lowercased(*colors.accent) != "auto") return *colors.accent;
    return systemAccentHex(appearance);
}

std::optional<Color> ThemeManager::cachedColor(const std::string& key) const {
    std::lock_guard lock(colorCacheMutex_);
    const auto found = colorCache_.find(key);
    if (found == colorCache_.end()) return std::nullopt;
    // The colour is copied out while the lock is held; a reference could be left dangling by a
    // clear() on the main thread.
    return found->second;
}

void ThemeManager::cacheColor(std::string key, Color color) {
    std::lock_guard lock(colorCacheMutex_);
    colorCache_[std::move(key)] = color;
}

// --- selection and application ---

void ThemeManager::applyTheme(ThemeDefinition theme) {
    // The resolved colours and the emptied cache must be in place before `current` is published,
    // because its observers may read both at once. Cache keys name a field and an appearance but
    // no theme, so old entries would pass for the new theme's colours.
    std::tie(resolvedLight_, resolvedDark_) = resolve(theme);
    {
        // The lock ends with this block. std::mutex is not recursive, so an observer of `current`
        // calling cachedColor would otherwise block on its own thread.
        std::lock_guard lock(colorCacheMutex_);
        colorCache_.clear();
    }
    // Copied first because the theme is moved away on the next line, before the log text is built.
    const std::string id = theme.id;
    current.set(std::move(theme));
    logger_.info("Theme applied: " + id, serviceName);
}

void ThemeManager::selectTheme(ThemeDefinition theme) {
    // The list is checked for the id only; what gets applied is the value passed in, not the
    // list's entry.
    if (!findInstalled(theme.id)) return;
    // The user's choice is stored before the variant check, so a default theme standing in for it
    // does not replace it.
    defaults_.setString(selectedThemeIDKey, theme.id);
    if (!theme.hasVariant(isDarkAppearance())) {
        applyTheme(ThemeDefinition::defaultTheme());
    } else {
        applyTheme(std::move(theme));
    }
}

bool ThemeManager::isDarkAppearance() const { return appearance_.isDark(); }

void ThemeManager::appearanceChanged() {
    reresolveForAppearance();
    // Observers redraw once the change is complete, after this delivery.
    std::weak_ptr<bool> alive = alive_;
    // Needed even when nothing was re-applied: a theme with both variants stays `current` across
    // the switch and publishes nothing, yet colors(isDark) now gives views the other set.
    scheduler_.post([this, alive] {
        if (alive.lock()) notifyChanged();
    });
}

// Compares the stored selection with what is applied. With a dark-only selection, turning light
// applies the default theme and turning dark again finds a different id in `current` and applies
// the selection. A selection that is not installed leaves the applied theme as it is.
void ThemeManager::reresolveForAppearance() {
    const ThemeDefinition* saved = findInstalled(selectedThemeID());
    if (!saved) return;
    if (!saved->hasVariant(isDarkAppearance())) {
        if (current->id == ThemeDefinition::defaultThemeID) return;
        applyTheme(ThemeDefinition::defaultTheme());
        return;
    }
    // applyTheme has already resolved both appearances, so the same theme needs no second apply.
    if (current->id == saved->id) return;
    applyTheme(*saved);
}

std::string ThemeManager::selectedThemeID() const {
    return defaults_.string(selectedThemeIDKey).value_or(ThemeDefinition::defaultThemeID);
}

// Returns the first exact match or null. The pointer leads into the published list, so it must not
// be kept across a change of installedThemes.
const ThemeDefinition* ThemeManager::findInstalled(std::string_view id) const {
    for (const ThemeDefinition& theme : installedThemes.get()) {
        if (theme.id == id) return &theme;
    }
    return nullptr;
}

// --- import, edit, delete ---

std::string ThemeManager::uniqueThemeName(const std::string& name, const std::vector<ThemeDefinition>& themes,
                                          const std::optional<std::string>& excludingID) {
    std::set<std::string> taken;
    for (const ThemeDefinition& theme : themes) {
        // A theme being edited does not compete with its own present name, so it can keep it.
        if (excludingID && theme.id == *excludingID) continue;
        taken.insert(text::lowercased(theme.name));
    }
    if (!taken.contains(text::lowercased(name))) return name;
    // Ends because `taken` is finite. The number is added to the full original name: with "Nord"
    // and "nord 2" taken, "Nord" becomes "Nord 3", while "nord 2" itself becomes "nord 2 2".
    for (std::size_t n = 2;; ++n) {
        std::string candidate = name + " " + std::to_string(n);
        if (!taken.contains(text::lowercased(candidate))) return candidate;
    }
}

ThemeDefinition ThemeManager::importTheme(std::string json) {
    ThemeDefinition theme = CustomThemeImport::makeTheme(json);
    theme.name = uniqueThemeName(theme.name, installedThemes.get());
    // Written before the list changes, so a failure throws while the list and selection are
    // untouched. The other way round, the stored ids could name a theme without a file, which
    // loadImportedThemes skips.
    writeThemeFile(theme);
    upsertTheme(theme);
    return theme;
}

ThemeDefinition ThemeManager::updateImportedTheme(ThemeDefinition existing, std::string json) {
    if (existing.source != ThemeSource::imported || !findInstalled(existing.id)) return importTheme(std::move(json));
    // Passing the existing id on keeps the file name and list position, so the write replaces the
    // old file and upsertTheme replaces the old entry.
    ThemeDefinition theme = CustomThemeImport::makeTheme(json, existing.id);
    theme.name = uniqueThemeName(theme.name, installedThemes.get(), existing.id);
    writeThemeFile(theme);
    upsertTheme(theme);
    return theme;
}

void ThemeManager::writeThemeFile(const ThemeDefinition& theme) {
    const std::string data = encodeThemeFile(theme);
    const std::filesystem::path folder = themesDirectory();
    const auto file = themeFile(folder, theme.id);
    if (!file) throw ThemeImportError::writeFailed("\"" + theme.id + "\" is not the id of an imported theme");
    try {
        // Checked against the same limit that loadImportedThemes reads with; a larger file would
        // be written now and set aside at the next start.
        atomicfile::requireWithin(*file, data, maxThemeFileBytes);
    } catch (const atomicfile::TooLarge& error) {
        throw ThemeImportError::writeFailed(error.what());
    }
    atomicfile::write(*file, data, options_.beforeRenameForTesting);
}

void ThemeManager::upsertTheme(ThemeDefinition theme) {
    // Set here because saveImportedThemeIDs and deleteImportedTheme go by the source to tell
    // imported themes from built-in ones.
    theme.source = ThemeSource::imported;
    std::vector<ThemeDefinition> installed = installedThemes.get();
    const auto found =
        std::find_if(installed.begin(), installed.end(), [&](const ThemeDefinition& t) { return t.id == theme.id; });
    if (found != installed.end()) {
        // A built-in theme is never replaced, even when the ids match; nothing is published or
        // stored then.
        if (found->source == ThemeSource::builtIn) return;
        *found = theme;
    } else {
        installed.push_back(theme);
    }
    asOneChange([&] {
        // The order matters: saveImportedThemeIDs reads the published list, and selectTheme
        // ignores an id that is not yet in it.
        installedThemes.set(std::move(installed));
        saveImportedThemeIDs();
        selectTheme(std::move(theme));
    });
}

void ThemeManager::deleteImportedTheme(ThemeDefinition theme) {
    if (theme.source != ThemeSource::imported) return;
    asOneChange([&] {
        // Only imported entries go: a theme value that merely claims to be
        // imported never takes a built-in theme with it.
        if (current->id == theme.id && current->source == ThemeSource::imported) {
            applyTheme(ThemeDefinition::defaultTheme());
            defaults_.setString(selectedThemeIDKey, ThemeDefinition::defaultThemeID);
        }
        std::vector<ThemeDefinition> installed = installedThemes.get();
        std::erase_if(installed, [&](const ThemeDefinition& t) {
            return t.id == theme.id && t.source == ThemeSource::imported;
        });
        installedThemes.set(std::move(installed));
        saveImportedThemeIDs();
    });

    // Comes after the id has left the stored list. If the removal fails, the file that stays
    // behind is not loaded, since loading goes by listed ids and not by the folder's contents.
    try {
        const std::filesystem::path folder = themesDirectory();
        const auto file = themeFile(folder, theme.id);
        if (file && std::filesystem::exists(*file)) std::filesystem::remove(*file);
    } catch (const std::filesystem::filesystem_error& error) {
        logWarning("Failed to delete imported theme file for " + theme.id + ": " + error.what());
    }
}

// --- files ---

std::filesystem::path ThemeManager::themesDirectory() const {
    const std::filesystem::path support = paths_.applicationSupport();
    AppPaths::ensureFolder(support, true);
    const std::filesystem::path folder = support / themesFolderName;
    AppPaths::ensureFolder(folder);
    return folder;
}

std::optional<std::filesystem::path> ThemeManager::themeFile(const std::filesystem::path& folder,
                                                             std::string_view id) const {
    // The id becomes part of a path, so its form is checked before the path is built.
    if (!isImportedThemeID(id)) return std::nullopt;
    return folder / (std::string(id) + ".json");
}

std::vector<ThemeDefinition> ThemeManager::loadImportedThemes() {
    const std::vector<std::string> ids = defaults_.stringArray(importedThemeIDsKey).value_or(std::vector<std::string>{});
    // Leaves before themesDirectory(), which would create the folder even though there is nothing
    // to load.
    if (ids.empty()) return {};
    std::filesystem::path folder;
    try {
        folder = themesDirectory();
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    }

    std::vector<ThemeDefinition> loaded;
    for (const std::string& id : ids) {
        const auto skip = [&](const std::string& reason) {
            logWarning("Skipping imported theme " + id + ": " + reason);
        };
        const auto file = themeFile(folder, id);
        if (!file) {
            skip("the id is not that of an imported theme, so it names no file");
            continue;
        }
        std::optional<std::string> bytes;
        // Together the two optionals tell the cases apart: `bytes` set means the file was read,
        // `undecodable` set means it must be set aside, and neither means there is no file.
        std::optional<std::string> undecodable;
        try {
            bytes = atomicfile::read(*file, maxThemeFileBytes);
        } catch (const atomicfile::TooLarge& error) {
            undecodable = error.what();
        } catch (const std::system_error& error) {
            // Unlike a file that is too large or cannot be decoded, one that fails to read stays
            // where it is.
            skip(error.what());
            continue;
        }
        if (!bytes && !undecodable) {
            skip("The file \"" + file->filename().string() + "\" doesn't exist.");
            continue;
        }
        ThemeDefinition theme;
        try {
            if (bytes) theme = decodeThemeFile(*bytes);
        } catch (const DecodingError& error) {
            undecodable = error.what();
        } catch (const nlohmann::json::exception& error) {
            undecodable = error.what();
        }
        if (undecodable) {
            // The bytes are kept beside the file's place, as with every file
            // the program cannot read.
            std::string reason = *undecodable;
            // A failure to set the file aside only lengthens the warning; the loop goes on to the
            // next id.
            try {
                const auto kept = atomicfile::setAside(*file, damagedFileLabel);
                reason += " (set aside as " + kept.filename().string() + ")";
            } catch (const std::system_error& setAsideError) {
                reason += std::string(" (could not be set aside: ") + setAsideError.what() + ")";
            }
            skip(reason);
            continue;
        }
        // File names and stored ids both derive from theme.id. If a file listed under one id were
        // loaded with another, later edits and deletions would go to a different file.
        if (theme.id != id) {
            skip("the file holds the theme \"" + theme.id + "\"");
            continue;
        }
        // Overrides what the file says. A file claiming to be built-in would otherwise drop out of
        // the saved ids and be refused by deleteImportedTheme.
        theme.source = ThemeSource::imported;
        loaded.push_back(std::move(theme));
    }
    return loaded;
}

// Rebuilds the whole stored list from the published one, in the same order, so installedThemes
// must be set before this is called.
void ThemeManager::saveImportedThemeIDs() {
    std::vector<std::string> ids;
    for (const ThemeDefinition& theme : installedThemes.get()) {
        if (theme.source == ThemeSource::imported) ids.push_back(theme.id);
    }
    defaults_.setStringArray(importedThemeIDsKey, ids);
}

void ThemeManager::logWarning(const std::string& message) const { logger_.warning(message, serviceName); }

}  // namespace quorvale
