// The caret colour: ticks every 0.15 s on virtual time, follows the
// appearance within one tick, and stops with its field.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "themes/color_arithmetic.h"
#include "themes/theme_rig.h"
#include "ui/themed_caret.h"

namespace quorvale {
namespace {

// The steps straddle the tick times: 0.14 s is just short of the first, 0.16 s is past it, and
// 0.46 s has passed 0.15, 0.30 and 0.45, which makes three.
TEST(ThemedCaretTest, TicksEveryFifteenHundredthsAndStopsWhenItsFieldGoesAway) {
    testing::ThemeRig rig;
    ThemeManager& themes = rig.make();
    std::vector<Color> applied;
    auto caret = std::make_unique<CaretPresenter>(themes, rig.appearance, rig.scheduler,
                                                  [&](const Color& color) { applied.push_back(color); });
    rig.scheduler.advance(0.14);
    EXPECT_TRUE(applied.empty());
    rig.scheduler.advance(0.02);
    EXPECT_EQ(applied.size(), 1u);
    rig.scheduler.advance(0.30);
    EXPECT_EQ(applied.size(), 3u);
    EXPECT_TRUE(caret->isTicking());

    // Destroying the presenter has to end its ticks. Left running, the next second would bring six
    // more colours, from 0.60 to 1.35 s.
    caret.reset();
    rig.scheduler.advance(1.0);
    EXPECT_EQ(applied.size(), 3u);
}

TEST(ThemedCaretTest, AnAutoAccentIsTheDesktopsAndAnAppearanceChangeArrivesWithinOneTick) {
    testing::ThemeRig rig;
    rig.appearance.setAccentColor(Color::srgb(0.2, 0.6, 0.3));
    ThemeManager& themes = rig.make();
    std::vector<Color> applied;
    CaretPresenter caret(themes, rig.appearance, rig.scheduler, [&](const Color& color) { applied.push_back(color); });
    EXPECT_EQ(caret.caretColor(), systemAccentColor(rig.appearance));
    rig.appearance.setAccentColor(Color::srgb(0.9, 0.1, 0.1));
    // Exactly one tick passes, the longest a change may take to arrive. The presenter is told
    // nothing directly.
    rig.scheduler.advance(CaretPresenter::tickSeconds);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back(), systemAccentColor(rig.appearance));
}

}  // namespace
}  // namespace quorvale
