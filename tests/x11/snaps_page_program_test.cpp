// The settings window's Snaps page on the real desktop: a combination
// recorded there for a snap position is the one the program holds from then
// on, in this run and the next, and the one it replaced goes back to the
// focused window. Worked from the keyboard as a person works it; what it
// changed is read from the settings file and the windows' frames.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/key_codes.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// The left half of the left monitor, the primary one at the origin; the
// test desktop has no panel.
const Rect kRecordedLeftHalf(0, 0, 960, 1080);
// Where the window waits between presses: no snap leaves it there.
const Rect kRecorderAside(600, 300, 500, 400);

// Ctrl+Alt+Shift+H: neither openbox nor xfwm4 binds it out of the box.
constexpr const char* kRecordedKeys = "ctrl+alt+shift+h";
constexpr xcb_keysym_t kRecordedKeysym = 0x68;

class SnapsPageProgramTest : public ProgramTest {
protected:
    SnapsPageProgramTest() : ProgramTest("quorvale-snaps-page-test") {}

    // Puts the window aside and gives it the focus again.
    void setAside(const Client& client) {
        ASSERT_EQ(setFrame(client.window(), kRecorderAside), AXError::success);
        ASSERT_TRUE(eventually([&] { return frame(client.window()) == kRecorderAside; })) << frame(client.window()).description();
        ASSERT_TRUE(desk_->applications().activate(client.pid));
        ASSERT_TRUE(eventually([&] {
            const auto front = desk_->applications().frontmostApplication();
            return front && front->pid == client.pid;
        })) << "the client did not get the focus back";
    }
};

// Snaps is the second entry of the sidebar, below General; entries are 38
// pixels apart, the first one's middle 41 down, as the Layouts click of the
// program test counts them. Tab from there passes the four entries below it,
// the page's scroll area and the list/grid switch, to the filter. With
// "left half" typed in, only that row shows: Tab passes the filter's clear
// button to its recorder.
TEST_F(SnapsPageProgramTest, ARecordedCombinationSnapsReleasesTheDefaultAndOutlivesARestart) {
    // The combinations, from the program's own tables: the key it stores for
    // H, and Left Half's default, as xdotool types it.
    const std::optional<std::uint16_t> keyH = keyCodeForKeysym(kRecordedKeysym);
    ASSERT_TRUE(keyH) << "the program's key table has no key for h";
    const std::uint64_t newModifiers = modifier::control | modifier::option | modifier::shift;
    const Json newStored{{"keyCode", *keyH}, {"_modifiers", newModifiers}};
    const std::optional<KeyCombination> old = ShortcutName::leftHalf().defaultShortcut();
    ASSERT_TRUE(old);
    ASSERT_EQ(ShortcutConverter::displayString(*old), "Ctrl+Alt+Left") << "Left Half's default changed";
    const std::string oldKeys = "ctrl+alt+Left";
    const std::string storageKey = std::string(ShortcutRegistry::userDefaultsKeyPrefix) + "leftHalf";

    const Client client = launch({"--title", "Editor", "--geometry", "500x400+600+300", "--record-keys"});
    ASSERT_FALSE(client.windows.empty());
    ASSERT_NO_FATAL_FAILURE(setAside(client));
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    // Up and holding its keys: the default still snaps.
    ASSERT_TRUE(pressUntil(oldKeys, client.window(), kRecordedLeftHalf)) << "the program never answered " << oldKeys;

    ASSERT_TRUE(openSettingsByAddress());
    const std::optional<std::uint32_t> settings = settingsWindowInFront();
    ASSERT_TRUE(settings);
    clickSidebarEntry(*settings, 1);
    ASSERT_TRUE(eventually([&] { return programWindowTitled("Snaps") == settings; }))
        << "a click on the Snaps entry did not retitle the window";
    const std::string way =
        "a click on the Snaps entry, 7 Tabs (past Workspaces, Layouts, Themes, Spaces, the scroll area and the "
        "list/grid switch) to the filter, \"left half\" typed, 2 Tabs (past the filter's clear button) to the "
        "Left Half recorder and Return";
    EXPECT_EQ(runToEnd({"xdotool", "key", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "type", "left half"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", "Tab", "Tab", "Return"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", kRecordedKeys}), 0);
    ASSERT_TRUE(eventuallyStored(storageKey, newStored))
        << "after " << way << ", " << kRecordedKeys << " was pressed; the settings file should hold " << newStored.dump()
        << " under " << storageKey << ", it holds " << storedSettings().value(storageKey, Json()).dump()
        << " and the window is titled \"" << programWindowTitle(*settings) << "\"";

    press("Escape");
    ASSERT_TRUE(eventually([&] { return programWindowTitle(*settings).empty(); }))
        << "Escape did not close the settings window";

    // The new combination snaps.
    ASSERT_NO_FATAL_FAILURE(setAside(client));
    press(kRecordedKeys);
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == kRecordedLeftHalf; }))
        << kRecordedKeys << " left the window at " << frame(client.window()).description() << ", not on the left half "
        << kRecordedLeftHalf.description();

    // The old one goes to the focused window, which stays where it is. Keys
    // arrive in order: once the window saw the old combination's key, a
    // grab of it would have taken it.
    ASSERT_NO_FATAL_FAILURE(setAside(client));
    X11Connection& x = desk_->connection();
    const xcb_keycode_t left = keycodeOf(x, 0xff51);
    ASSERT_NE(left, 0);
    const auto seen = [&] {
        return cardinalsOf(x, static_cast<xcb_window_t>(client.window().id), x11Atom(x, "_QUORVALE_TEST_KEY_PRESSES"));
    };
    const std::vector<std::uint32_t> earlier = seen();
    const auto before = std::count(earlier.begin(), earlier.end(), left);
    press(oldKeys);
    EXPECT_TRUE(eventually([&] {
        const auto now = seen();
        return std::count(now.begin(), now.end(), left) > before;
    })) << "the focused window never saw " << oldKeys << ", which the program should no longer hold";
    EXPECT_TRUE(frame(client.window()) == kRecorderAside)
        << oldKeys << " still moved the window, to " << frame(client.window()).description();

    // After a restart the file's combination is the one held.
    ASSERT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
    program_ = startInHome(home_ / "errors-again");
    ASSERT_GT(program_, 0);
    EXPECT_TRUE(pressUntil(kRecordedKeys, client.window(), kRecordedLeftHalf))
        << "after a restart " << kRecordedKeys << " left the window at " << frame(client.window()).description();
    EXPECT_TRUE(eventuallyStored(storageKey, newStored)) << storedSettings().value(storageKey, Json()).dump();
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors-again"), "");
}

}  // namespace
}  // namespace quorvale::testing
