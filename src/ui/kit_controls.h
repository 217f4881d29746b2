// The settings controls' rules: the search field's clear button, the try-it
// button, the toggle row's enable rule, the selection-click test and the colours
// of the accent button.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/color.h"
#include "platform/published.h"

namespace quorvale {

class Appearance;
class ThemeManager;

// The selection click of the settings pages, Command-click on the original
// platform, is Ctrl-click here: a Super-click belongs to the window manager
// on most desktops. Runs `action` when it is present and Control is among
// `heldModifiers` (modifier:: bits; other keys held at the same time do not
// matter). Returns whether it ran.
bool performIfCommandHeld(const std::function<void()>& action, std::uint64_t heldModifiers);

// The fill of a form's primary button and the colour of its label: the given
// tint, else the theme's accent for the current appearance, else the
// desktop's accent; the label dark grey on a light fill, else white.
struct AccentButtonColors {
    Color fill;
    Color label;
};
AccentButtonColors accentButtonColors(const ThemeManager& themes, const Appearance& appearance,
                                      std::optional<Color> tint = std::nullopt);

// The filter field of a settings page, bound to the page's filter text.
class SearchFieldPresenter {
public:
    explicit SearchFieldPresenter(Published<std::string>& text) : text_(text) {}
    const std::string& text() const { return text_.get(); }
    bool showsClear() const { return !text_->empty(); }
    void edit(std::string text);
    void clear();

private:
    Published<std::string>& text_;
};

// A titled switch bound to a page's flag; a disabled row shows the flag but
// never changes it.
class ToggleRowPresenter {
public:
    ToggleRowPresenter(std::string title, std::optional<std::string> caption, Published<bool>& isOn, bool disabled)
        : title_(std::move(title)), caption_(std::move(caption)), isOn_(isOn), disabled_(disabled) {}
    const std::string& title() const { return title_; }
    const std::optional<std::string>& caption() const { return caption_; }
    bool isOn() const { return isOn_.get(); }
    Published<bool>& binding() { return isOn_; }
    bool isDisabled() const { return disabled_; }
    void setDisabled(bool disabled) { disabled_ = disabled; }
    // Returns whether the flag was written.
    bool setOn(bool on);

private:
    std::string title_;
    std::optional<std::string> caption_;
    Published<bool>& isOn_;
    bool disabled_;
};

// The round try-it button: runs its action unless disabled.
class PlayButtonPresenter {
public:
    static constexpr double disabledOpacity = 0.35;
    PlayButtonPresenter(std::function<void()> action, bool disabled, std::string helpText)
        : action_(std::move(action)), disabled_(disabled), helpText_(std::move(helpText)) {}
    bool isDisabled() const { return disabled_; }
    void setDisabled(bool disabled) { disabled_ = disabled; }
    const std::string& helpText() const { return helpText_; }
    double opacity() const { return disabled_ ? disabledOpacity : 1.0; }
    // Returns whether the action ran.
    bool press();

private:
    std::function<void()> action_;
    bool disabled_;
    std::string helpText_;
};

}  // namespace quorvale
