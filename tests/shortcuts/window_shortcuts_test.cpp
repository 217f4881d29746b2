// Tests that the window shortcuts snap the focused window, with defaults and recorded combinations.
#include "shortcuts/window_shortcuts.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_hot_keys.h"
#include "shortcuts/shortcut_registry.h"
#include "support/window_rig.h"

namespace quorvale {
namespace {

// Presses simulated hot keys and checks where the focused window ends up. The fixture puts one
// window on the first of two screens, binds the window shortcuts and then switches the registry
// on. A press goes from the simulated keyboard through the registry to the snapping code, and the
// scheduler is drained before a frame is compared.
constexpr std::uint64_t kControlOption = modifier::control | modifier::option;

struct WindowShortcutsTest : ::testing::Test {
    testing::WindowRig rig;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry{hotKeys, rig.defaults, rig.desk.notifications(), rig.log.service()};
    sim::SimWindow* window = nullptr;

    void SetUp() override {
        // The second rectangle is 25 shorter than the first, so frames snapped here are at most
        // 875 high; the next screen is given one rectangle and fills its full 900.
        rig.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        rig.desk.addScreen(Rect(1440, 0, 1440, 900));
        auto& editor = rig.desk.addApplication("org.example.Editor");
        window = &editor.addWindow(Rect(100, 100, 500, 400));
        rig.desk.setFrontmost(editor);
        bindWindowShortcuts(registry, rig.snapping, rig.desk.scheduler());
        registry.setEnabled(true);
    }

    bool press(std::uint16_t keyCode, std::uint64_t modifiers) {
        const bool handled = hotKeys.press(KeyCombination{keyCode, modifiers});
        rig.desk.scheduler().runUntilIdle();
        return handled;
    }
};

TEST_F(WindowShortcutsTest, DefaultCombinationsSnapTheFocusedWindow) {
    struct Case {
        std::uint16_t keyCode;
        std::uint64_t modifiers;
        Rect expected;
    };
    // 875 does not halve evenly: the top-left quarter starts at 437 and is 438 high, so it still
    // ends at 875.
    const Case cases[] = {
        {123, kControlOption, Rect(0, 0, 720, 875)},                    // ⌃⌥← left half
        {124, kControlOption, Rect(720, 0, 720, 875)},                  // ⌃⌥→ right half
        {36, kControlOption, Rect(0, 0, 1440, 875)},                    // ⌃⌥⏎ fullscreen
        {2, kControlOption, Rect(0, 0, 480, 875)},                      // ⌃⌥D left third
        {32, kControlOption, Rect(0, 437, 720, 438)},                   // ⌃⌥U top-left quarter
        {124, kControlOption | modifier::command, Rect(1440, 0, 480, 900)},  // ⌃⌥⌘→ next display
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_TRUE(press(c.keyCode, c.modifiers));
        EXPECT_EQ(window->screenFrame(), c.expected);
        // Puts the window back in the left third. The last case relies on it: the third carries
        // over to the second screen as 480 by 900.
        window->setScreenFrame(Rect(0, 0, 480, 875));
    }
}

TEST_F(WindowShortcutsTest, AnUnboundCombinationDoesNothing) {
    EXPECT_FALSE(press(123, modifier::control));
    // No frame was written at all, which is stricter than finding the window where it was.
    EXPECT_TRUE(window->writes().empty());
}

TEST_F(WindowShortcutsTest, ARecordedCombinationReplacesTheDefault) {
    registry.setShortcut(Shortcut{0, modifier::command | modifier::shift}, ShortcutName::leftHalf());  // ⇧⌘A
    EXPECT_FALSE(press(123, kControlOption));
    EXPECT_TRUE(press(0, modifier::command | modifier::shift));
    EXPECT_EQ(window->screenFrame(), Rect(0, 0, 720, 875));
}

}  // namespace
}  // namespace quorvale
