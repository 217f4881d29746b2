// Recomputes the six colour tokens from the current theme and accent on every trigger.
#include "themes/theme_color_service.h"

#include <cmath>
#include <optional>
#include <string>

#include "platform/appearance.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "themes/color_arithmetic.h"
#include "themes/hex_color.h"
#include "themes/theme_manager.h"

namespace quorvale {

namespace {

// Turns the theme's colours for the current appearance into six published colours. The constructor
// seeds them with the system accent, computes them once, then listens for its triggers; each
// trigger posts a refresh to the scheduler rather than computing on the spot. A refresh resolves
// one accent hex, derives further hexes from it, and lets kindColor choose between the theme's
// entry, the derived hex and a fixed fallback.
bool isAuto(const std::string& value) { return text::lowercased(value) == "auto"; }

std::string derivedSpaceHex(const std::string& accentHex) {
    const auto hsl = hexToHSL(accentHex);
    if (!hsl) return ThemeColorService::fixedSpaceHex;
    // Hue is in degrees and wraps at 360: an accent hue of 330 gives 390, hence 30. A saturation
    // of 0.8 becomes 0.44.
    return hslToHex(std::fmod(hsl->hue + ThemeColorService::spaceHueOffset, 360.0),
                    hsl->saturation * ThemeColorService::derivedSaturationScale,
                    std::min(hsl->lightness * ThemeColorService::derivedLightnessScale, 1.0));
}

}  // namespace

Color ThemeColorService::kindColor(const std::optional<std::string>& themeEntry, const std::string& derivedHex,
                                   const Color& fallback) {
    // "auto" and hex text that does not parse both fall through to the derived colour.
    if (themeEntry && !isAuto(*themeEntry)) {
        if (const auto own = parseHexColor(*themeEntry)) return *own;
    }
    if (const auto derived = parseHexColor(derivedHex)) return *derived;
    return fallback;
}

ThemeColorService::ThemeColorService(ThemeManager& themes, Appearance& appearance, NotificationCenter& notifications,
                                     Scheduler& scheduler)
    : themes_(themes), appearance_(appearance), scheduler_(scheduler) {
    const Color platformAccent = systemAccentColor(appearance_);
    layoutColor.set(platformAccent);
    workspaceColor.set(platformAccent);
    hotkeyColor.set(platformAccent);
    spaceColor.set(platformAccent);
    appActionColor.set(platformAccent);
    accentForeground.set(Color::white(1.0));

    // Runs synchronously, so the tokens hold theme colours before the constructor returns and
    // before any queued refresh.
    refresh();

    // Each assignment of the theme, and once for the theme as it stands now.
    themeSubscription_ = themes_.current.subscribe([this](const ThemeDefinition&) { scheduleRefresh(); });
    scheduleRefresh();

    for (const char* name : {notification_names::systemColorsDidChange,
                             notification_names::colorPreferencesChanged,
                             notification_names::applicationDidBecomeActive,
                             notification_names::interfaceThemeChanged}) {
        observers_.push_back(notifications.addObserver(name, [this](const Notification&) { scheduleRefresh(); }));
    }
}

ThemeColorService::~ThemeColorService() = default;

void ThemeColorService::scheduleRefresh() {
    // A queued task can outlive the service. The weak pointer expires with alive_, so the task
    // touches `this` only while the service exists; the lock does not extend its life, which is
    // why both must stay on one thread.
    std::weak_ptr<bool> alive = alive_;
    scheduler_.post([this, alive] {
        if (alive.lock()) refresh();
    });
}

void ThemeColorService::refresh() {
    const ThemeAppearanceColors& resolved = themes_.colors(appearance_.isDark());
    const std::string accentHex = ThemeManager::accentHexOf(resolved, appearance_);
    const auto palette = derivedPalette(accentHex, derivedSaturationScale, derivedLightnessScale);

    layoutColor.set(kindColor(resolved.layoutColor, palette[0], systemOrange));
    workspaceColor.set(kindColor(resolved.workspaceColor, palette[1], systemTeal));
    hotkeyColor.set(kindColor(resolved.hotkeyColor, palette[2], systemIndigo));
    spaceColor.set(kindColor(resolved.spaceColor, derivedSpaceHex(accentHex), systemPurple));
    appActionColor.set(kindColor(resolved.appActionColor, accentHex, systemPink));

    // The text colour is chosen against a real fill even when the accent hex does not parse: the
    // system accent then stands in.
    const Color accent = parseHexColor(accentHex).value_or(systemAccentColor(appearance_));
    accentForeground.set(foregroundOnFill(accent));
}

}  // namespace quorvale
