// The banner's looks and the presenter that keeps its dismissal.
#include "ui/kit_banner.h"

#include <cmath>

#include "platform/user_defaults.h"

namespace quorvale {

// Turns a banner style into its colours, icon and measurements, and carries a banner's dismissal
// between its published state and the user defaults. The look table gives a hue per style, which
// is resolved for a light or dark appearance unless the look overrides the icon's colour. A
// presenter reads its key once when it is made and writes it on dismissal. Bringing the tips back
// removes stored keys only, so presenters that already exist keep their state.
Color systemHueColor(SystemHue hue, bool dark) {
    switch (hue) {
        case SystemHue::blue:
            return dark ? Color::srgb(10 / 255.0, 132 / 255.0, 1.0) : Color::srgb(0.0, 122 / 255.0, 1.0);
        case SystemHue::yellow:
            return dark ? Color::srgb(1.0, 214 / 255.0, 10 / 255.0) : Color::srgb(1.0, 204 / 255.0, 0.0);
        case SystemHue::orange:
            return dark ? Color::srgb(1.0, 159 / 255.0, 10 / 255.0) : Color::srgb(1.0, 149 / 255.0, 0.0);
        case SystemHue::red:
            return dark ? Color::srgb(1.0, 69 / 255.0, 58 / 255.0) : Color::srgb(1.0, 59 / 255.0, 48 / 255.0);
        case SystemHue::green:
            return dark ? Color::srgb(48 / 255.0, 209 / 255.0, 88 / 255.0) : Color::srgb(52 / 255.0, 199 / 255.0, 89 / 255.0);
        case SystemHue::gray:
            return dark ? Color::srgb(152 / 255.0, 152 / 255.0, 157 / 255.0) : Color::srgb(142 / 255.0, 142 / 255.0, 147 / 255.0);
    }
    return Color::white(0.5);
}

Color colorFromHsb(double hue, double saturation, double brightness, double alpha) {
    // Only the fractional part of the hue counts, so 1.0 gives the same colour as 0. The tip's hue
    // 0.13 scales to 0.78, which is sector 0 with f = 0.78; with saturation 0.9 and brightness
    // 0.72 the result is about (0.72, 0.577, 0.072).
    const double scaled = (hue - std::floor(hue)) * 6.0;
    // A tiny negative hue can round to a full 1.0 above, making scaled 6.0; the remainder brings
    // that back to sector 0.
    const int sector = static_cast<int>(scaled) % 6;
    const double f = scaled - std::floor(scaled);
    const double p = brightness * (1.0 - saturation);
    const double q = brightness * (1.0 - saturation * f);
    const double t = brightness * (1.0 - saturation * (1.0 - f));
    const double v = brightness;
    switch (sector) {
        case 0: return Color::srgb(v, t, p, alpha);
        case 1: return Color::srgb(q, v, p, alpha);
        case 2: return Color::srgb(p, v, t, alpha);
        case 3: return Color::srgb(p, q, v, alpha);
        case 4: return Color::srgb(t, p, v, alpha);
        default: return Color::srgb(v, p, q, alpha);
    }
}

const BannerLook& bannerLook(BannerStyle style) {
    static const BannerLook info{"InfoFilled", SystemHue::blue, std::nullopt, 0.07, 0.25, 12, 13, 1};
    static const BannerLook tip{"LightBulbFilled", SystemHue::yellow, colorFromHsb(0.13, 0.9, 0.72), 0.08, 0.40, 12, 13, 1};
    static const BannerLook warning{"WarningFilled", SystemHue::orange, std::nullopt, 0.10, 1.0, 15, 16, 0};
    static const BannerLook error{"ExclamationMarkCircleFilled", SystemHue::red, std::nullopt, 0.07, 0.40, 12, 13, 1};
    static const BannerLook success{"CheckmarkCircleFilled", SystemHue::green, std::nullopt, 0.07, 0.40, 12, 13, 1};
    switch (style) {
        case BannerStyle::info: return info;
        case BannerStyle::tip: return tip;
        case BannerStyle::warning: return warning;
        case BannerStyle::error: return error;
        case BannerStyle::success: return success;
    }
    return info;
}

Color bannerIconColor(BannerStyle style, bool dark) {
    const BannerLook& look = bannerLook(style);
    // The override ignores the appearance, so a tip's icon has one colour in light and dark.
    return look.iconColorOverride.value_or(systemHueColor(look.hue, dark));
}

void showTipsAgain(UserDefaults& defaults) {
    for (const char* key : bannerKeys::tipsShownAgain) defaults.removeObject(key);
}

BannerPresenter::BannerPresenter(UserDefaults& defaults, BannerStyle style, std::optional<std::string> dismissKey)
    : defaults_(defaults), style_(style), dismissKey_(std::move(dismissKey)) {
    // Without a key there is nothing to read, and the banner starts out shown.
    if (dismissKey_) dismissed.set(defaults_.boolValue(*dismissKey_));
}

void BannerPresenter::dismiss() {
    if (!dismissKey_ || dismissed.get()) return;
    defaults_.setBool(*dismissKey_, true);
    // Cleared first, so that whoever reacts to the dismissal finds the hover already gone.
    hoveringDismiss.set(false);
    dismissed.set(true);
}

void BannerPresenter::setHoveringDismiss(bool hovering) {
    if (hoveringDismiss.get() != hovering) hoveringDismiss.set(hovering);
}

}  // namespace quorvale
