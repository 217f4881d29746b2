// The look every window draws with: seven colour tokens resolved from the
// applied theme per appearance, and the kit's fixed weights, shadows and
// animation.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/color.h"

namespace quorvale {

class Appearance;
class ThemeManager;

// The colour tokens, in their fixed order. Each one's name is both the key it
// reads in a theme's colour set and the stem of its colour-cache key.
enum class KitToken { accent, backgroundWindow, backgroundCard, borderPanel, borderCard, textPrimary, textSecondary };

inline constexpr std::array<KitToken, 7> allKitTokens{KitToken::accent,      KitToken::backgroundWindow,
                                                      KitToken::backgroundCard, KitToken::borderPanel,
                                                      KitToken::borderCard,  KitToken::textPrimary,
                                                      KitToken::textSecondary};

std::string_view kitTokenName(KitToken token);

// Font weights on the CSS scale (400 regular, 500 medium, 600 semibold, 700
// bold), which Qt's QFont::Weight shares.
enum class KitWeight : int { regular = 400, medium = 500, semibold = 600, bold = 700 };

// A drop shadow; lengths in logical pixels, y down.
struct KitShadow {
    Color color;
    double radius = 0.0;
    double xOffset = 0.0;
    double yOffset = 0.0;
    friend bool operator==(const KitShadow&, const KitShadow&) = default;
};

enum class KitCurve { easeInOut };

struct KitAnimation {
    KitCurve curve = KitCurve::easeInOut;
    double seconds = 0.0;
    friend bool operator==(const KitAnimation&, const KitAnimation&) = default;
};

namespace kit {
inline constexpr KitWeight semiboldWeight = KitWeight::semibold;
inline constexpr KitWeight mediumWeight = KitWeight::medium;
inline constexpr KitWeight regularWeight = KitWeight::regular;
inline constexpr KitShadow cardShadow{Color::white(0.0, 0.15), 8.0, 0.0, 4.0};
inline constexpr KitShadow subtleShadow{Color::white(0.0, 0.2), 2.0, 0.0, 1.0};
inline constexpr KitAnimation standardAnimation{KitCurve::easeInOut, 0.2};
// The smallest luminance difference between a text token and its card.
inline constexpr double textMinimumContrast = 0.45;
}  // namespace kit

// Resolves tokens for the views. Holds no colours of its own: the finished
// colour of a token per appearance lives in the theme store's colour cache
// under "<name>#light" / "<name>#dark", which the store empties whenever it
// applies a theme, so a token never outlives its theme.
//
// Fallbacks when the theme's text is absent or does not parse: fixed colours
// per appearance, and the desktop's accent for the accent (also for "auto" in
// any case). Text tokens are then pulled toward black or white when they sit
// too close to the card colour of the same appearance.
//
// An accent that comes from the desktop is not cached: the desktop may change
// it while the theme stays, and nothing would empty the entry then.
//
// Main thread (the cache itself is safe anywhere).
class ThemeKit {
public:
    ThemeKit(ThemeManager& themes, const Appearance& appearance) : themes_(themes), appearance_(appearance) {}

    // The token for the desktop's current appearance.
    Color color(KitToken token) const;
    Color color(KitToken token, bool dark) const;
    // The token's cache key for an appearance, e.g. "textPrimary#dark".
    static std::string cacheKey(KitToken token, bool dark);

    // Stand-ins for the desktop's own colours behind the text and border
    // tokens, per appearance.
    static Color systemPrimaryText(bool dark);
    static Color systemSecondaryText(bool dark);
    static Color systemGrey();

private:
    ThemeManager& themes_;
    const Appearance& appearance_;
};

}  // namespace quorvale
