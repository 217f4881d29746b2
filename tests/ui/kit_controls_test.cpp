// The settings controls' rules: the selection click, the accent button's colours,
// the search field's clear button, the toggle row's and try-it button's
// enable rules.
#include <gtest/gtest.h>

#include "platform/hot_keys.h"
#include "themes/color_arithmetic.h"
#include "themes/theme_rig.h"
#include "ui/kit_controls.h"

namespace quorvale {
namespace {

// Checks the rules behind the settings controls without drawing any. The click helper gets its
// modifier mask as an argument, and the accent colours come from a theme manager and an appearance
// that the test sets up. The search field and the toggle row write through to a Published value
// owned by the test, so each test reads that value to see what an input really did.
TEST(KitControlsTest, TheSelectionClickIsCtrlClickWhateverElseIsHeld) {
    struct Case {
        const char* name;
        std::uint64_t held;
        bool withAction;
        bool runs;
    };
    // Only the control bit counts: further modifiers neither help nor hinder, and command alone
    // does not run the action despite the function's name.
    const Case cases[] = {{"control", modifier::control, true, true},
                          {"control and shift", modifier::control | modifier::shift, true, true},
                          {"control and super", modifier::control | modifier::command, true, true},
                          {"super only: the window manager's", modifier::command, true, false},
                          {"alt only", modifier::option, true, false},
                          {"nothing", 0, true, false},
                          {"control without action", modifier::control, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        // An empty function has to be turned down with false; calling it would throw.
        const std::function<void()> action = c.withAction ? std::function<void()>([&] { ++runs; }) : nullptr;
        EXPECT_EQ(performIfCommandHeld(action, c.held), c.runs);
        EXPECT_EQ(runs, c.runs ? 1 : 0);
    }
}

TEST(KitControlsTest, TheAccentButtonTakesTheTintElseTheThemeElseTheDesktopAccent) {
    testing::ThemeRig rig;
    rig.appearance.setAccentColor(Color::srgb(0.1, 0.2, 0.9));
    ThemeManager& themes = rig.make();
    // The default theme follows the desktop's accent.
    const AccentButtonColors automatic = accentButtonColors(themes, rig.appearance);
    EXPECT_NEAR(automatic.fill.blue, 0.9, 0.003);
    EXPECT_EQ(automatic.label, Color::white(1.0));

    // A tint passed in beats the theme. The label follows the fill's lightness: this yellow has a
    // luminance of about 0.87 and gets dark text, the blue above about 0.08 and gets white.
    const AccentButtonColors tinted = accentButtonColors(themes, rig.appearance, Color::srgb(1.0, 0.95, 0.5));
    EXPECT_EQ(tinted.fill, Color::srgb(1.0, 0.95, 0.5));
    EXPECT_EQ(tinted.label, Color::white(0.12));
}

TEST(KitControlsTest, TheSearchFieldShowsClearOnlyWithTextAndClearEmptiesIt) {
    Published<std::string> filter;
    SearchFieldPresenter field(filter);
    EXPECT_FALSE(field.showsClear());
    field.edit("a");
    EXPECT_TRUE(field.showsClear());
    field.clear();
    // The text lives in the shared filter, so clearing empties it for whoever else reads it.
    EXPECT_EQ(filter.get(), "");
    EXPECT_FALSE(field.showsClear());
}

TEST(KitControlsTest, DisabledRowsAndButtonsShowTheirStateButRefuseInput) {
    Published<bool> flag{true};
    ToggleRowPresenter row("Title", std::nullopt, flag, true);
    EXPECT_TRUE(row.isOn());
    // The return value tells whether the input was taken. The row is built disabled, so the flag
    // stays true until setDisabled(false).
    EXPECT_FALSE(row.setOn(false));
    EXPECT_TRUE(flag.get());
    row.setDisabled(false);
    EXPECT_TRUE(row.setOn(false));
    EXPECT_FALSE(flag.get());

    int plays = 0;
    PlayButtonPresenter play([&] { ++plays; }, true, "Try it");
    // A refused press must not reach the callback: the count is 1 after both presses.
    EXPECT_FALSE(play.press());
    EXPECT_EQ(play.opacity(), 0.35);
    play.setDisabled(false);
    EXPECT_TRUE(play.press());
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(play.opacity(), 1.0);
}

}  // namespace
}  // namespace quorvale
