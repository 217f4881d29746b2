// Resolving a kit token: the theme store's cache, the per-appearance fallbacks and the contrast step.
#include "ui/theme_kit.h"

#include <optional>

#include "platform/appearance.h"
#include "platform/text.h"
#include "themes/app_color_utility.h"
#include "themes/color_arithmetic.h"
#include "themes/hex_color.h"
#include "themes/theme_color_service.h"
#include "themes/theme_manager.h"

namespace quorvale {

namespace {

// Resolves a token and an appearance to a finished colour. The two-argument color() drives it: it
// asks the theme store's cache first, then parses the text that entryOf picks from the theme, and
// falls back to fixedFallback when there is none or it does not parse. Text tokens are then
// adjusted against the card colour before the result is cached. The accent has its own branch,
// which can leave early with the desktop's colour.
std::optional<Color> parsed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return parseHexColor(*text);
}

const std::optional<std::string>& entryOf(const ThemeAppearanceColors& colors, KitToken token) {
    switch (token) {
        case KitToken::accent: return colors.accent;
        case KitToken::backgroundWindow: return colors.backgroundWindow;
        case KitToken::backgroundCard: return colors.backgroundCard;
        case KitToken::borderPanel: return colors.borderPanel;
        case KitToken::borderCard: return colors.borderCard;
        case KitToken::textPrimary: return colors.textPrimary;
        case KitToken::textSecondary: return colors.textSecondary;
    }
    return colors.accent;
}

Color fixedFallback(KitToken token, bool dark) {
    switch (token) {
        // color() never asks for this one, because a missing accent is answered with the desktop's
        // accent before any fixed colour is considered.
        case KitToken::accent: break;
        case KitToken::backgroundWindow:
            return dark ? Color::srgb(0.133, 0.129, 0.173) : Color::srgb(0.878, 0.874, 0.910);
        case KitToken::backgroundCard:
            return dark ? Color::srgb(0.161, 0.157, 0.196) : Color::srgb(0.847, 0.843, 0.878);
        case KitToken::borderPanel: return dark ? Color::white(1.0, 0.08) : Color::white(0.0, 0.08);
        case KitToken::borderCard: return ThemeKit::systemGrey().withAlpha(0.2);
        case KitToken::textPrimary: return ThemeKit::systemPrimaryText(dark);
        case KitToken::textSecondary: return ThemeKit::systemSecondaryText(dark);
    }
    return Color{};
}

}  // namespace

// The names have to stay distinct, since cacheKey builds on them: two tokens with one name would
// share a cached colour.
std::string_view kitTokenName(KitToken token) {
    switch (token) {
        case KitToken::accent: return "accent";
        case KitToken::backgroundWindow: return "backgroundWindow";
        case KitToken::backgroundCard: return "backgroundCard";
        case KitToken::borderPanel: return "borderPanel";
        case KitToken::borderCard: return "borderCard";
        case KitToken::textPrimary: return "textPrimary";
        case KitToken::textSecondary: return "textSecondary";
    }
    return "";
}

std::string ThemeKit::cacheKey(KitToken token, bool dark) {
    return std::string(kitTokenName(token)) + (dark ? "#dark" : "#light");
}

Color ThemeKit::systemPrimaryText(bool dark) { return ThemeColorService::systemPrimaryText(dark); }
Color ThemeKit::systemSecondaryText(bool dark) { return ThemeColorService::systemSecondaryText(dark); }
Color ThemeKit::systemGrey() { return ThemeColorService::systemGrey; }

// Asks for the appearance on every call, so a switch between light and dark simply selects the
// other cache key and needs no emptying of the cache.
Color ThemeKit::color(KitToken token) const { return color(token, appearance_.isDark()); }

Color ThemeKit::color(KitToken token, bool dark) const {
    const std::string key = cacheKey(token, dark);
    // A cached colour has already been through the fallback and contrast steps, so it is returned
    // as it is.
    if (const auto cached = themes_.cachedColor(key)) return *cached;

    const ThemeAppearanceColors& colors = themes_.colors(dark);
    const std::optional<std::string>& entry = entryOf(colors, token);
    Color result;
    if (token == KitToken::accent) {
        // "Auto" is lowercased to "auto" and gives no own colour, just like an absent entry or
        // text that does not parse.
        const std::optional<Color> own =
            entry && text::lowercased(*entry) != "auto" ? parseHexColor(*entry) : std::nullopt;
        // Returning here skips cacheColor below, which keeps the desktop's accent out of the
        // cache.
        if (!own) return systemAccentColor(appearance_);
        result = *own;
    } else {
        result = parsed(entry).value_or(fixedFallback(token, dark));
    }

    if (token == KitToken::textPrimary || token == KitToken::textSecondary) {
        // The card is resolved with the same `dark` and the same fallback as the backgroundCard
        // token itself, so text is measured against the card colour that views get. Fallback text
        // colours pass through this step too.
        const Color card = parsed(colors.backgroundCard).value_or(fixedFallback(KitToken::backgroundCard, dark));
        result = AppColorUtility::readableForeground(result, card, kit::textMinimumContrast);
    }

    // A cached text colour also depends on the theme's card colour, so it stays right only because
    // the store drops all entries together when a theme is applied.
    themes_.cacheColor(key, result);
    return result;
}

}  // namespace quorvale
