// The settings controls' presenters and colour rules.
#include "ui/kit_controls.h"

#include "platform/hot_keys.h"
#include "themes/color_arithmetic.h"
#include "themes/hex_color.h"
#include "themes/theme_manager.h"

namespace quorvale {

// Guards the actions and writes behind the settings controls: a click, edit, toggle or press takes
// effect only when its condition holds, and the bool results tell the caller whether it did.
bool performIfCommandHeld(const std::function<void()>& action, std::uint64_t heldModifiers) {
    if (!action || (heldModifiers & modifier::control) == 0) return false;
    action();
    return true;
}

AccentButtonColors accentButtonColors(const ThemeManager& themes, const Appearance& appearance,
                                      std::optional<Color> tint) {
    // An accent that does not parse as a hex colour falls through to the desktop's accent.
    Color fill = tint ? *tint : parseHexColor(themes.accentHex()).value_or(systemAccentColor(appearance));
    return {fill, foregroundOnFill(fill)};
}

void SearchFieldPresenter::edit(std::string text) {
    if (text != text_.get()) text_.set(std::move(text));
}

void SearchFieldPresenter::clear() { edit({}); }

bool ToggleRowPresenter::setOn(bool on) {
    // An unchanged value counts as not written.
    if (disabled_ || on == isOn_.get()) return false;
    isOn_.set(on);
    return true;
}

bool PlayButtonPresenter::press() {
    if (disabled_ || !action_) return false;
    action_();
    return true;
}

}  // namespace quorvale
