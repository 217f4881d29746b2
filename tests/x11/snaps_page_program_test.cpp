// The settings window's Snaps page on the real desktop: a combination
// recorded there for a snap position is the one the program holds from then
// on, in this run and the next, and the one it replaced goes back to the
// focused window; one another snap has is refused; "Try it" moves the window
// used before the settings window. Worked from the keyboard as a person
// works it; what it changed is read from the settings file and the windows'
// frames.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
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
// The right half, the left third and the top left quarter of the same
// monitor.
const Rect kPageRightHalf(960, 0, 960, 1080);
const Rect kPageLeftThird(0, 0, 640, 1080);
const Rect kPageTopLeftQuarter(0, 0, 960, 540);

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

    // The program is up and holds its keys (Left Half's default snaps the
    // client), then the client is put aside with the focus, and the settings
    // window is opened over it on its Snaps page. Its X window.
    std::optional<std::uint32_t> openSnapsPageOver(const Client& client) {
        program_ = startInHome(home_ / "errors");
        if (program_ <= 0) return std::nullopt;
        if (!pressUntil("ctrl+alt+Left", client.window(), kRecordedLeftHalf)) {
            ADD_FAILURE() << "the program never answered ctrl+alt+Left";
            return std::nullopt;
        }
        setAside(client);
        if (HasFatalFailure() || !openSettingsByAddress()) return std::nullopt;
        const std::optional<std::uint32_t> settings = settingsWindowInFront();
        if (!settings) return std::nullopt;
        clickSidebarEntry(*settings, 1);
        if (!eventually([&] { return programWindowTitled(settingsTitle("Snaps")) == settings; })) {
            ADD_FAILURE() << "a click on the Snaps entry did not retitle the window: " << sidebarClick(*settings);
            return std::nullopt;
        }
        return settings;
    }

    // From the page's first focus, 6 Tabs to the filter (past Workspaces,
    // Layouts, Themes, Spaces and the list/grid switch),
    // `filter` typed so that one row shows, and 2 Tabs (past the filter's
    // clear button) to its recorder.
    void tabToRecorderOfRow(const std::string& filter) {
        EXPECT_EQ(runToEnd({"xdotool", "key", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}), 0);
        EXPECT_EQ(runToEnd({"xdotool", "type", filter}), 0);
        EXPECT_EQ(runToEnd({"xdotool", "key", "Tab", "Tab"}), 0);
    }

    void closeSettings(std::uint32_t settings) {
        press("Escape");
        ASSERT_TRUE(eventually([&] { return programWindowTitle(settings).empty(); }))
            << "Escape did not close the settings window";
    }
};

// Snaps is the second entry of the sidebar, below General; entries are 38
// pixels apart, the first one's middle 41 down, as the Layouts click of the
// program test counts them. Tab from there passes the four entries below it
// and the list/grid switch, to the filter. With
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
    ASSERT_TRUE(eventually([&] { return programWindowTitled(settingsTitle("Snaps")) == settings; }))
        << "a click on the Snaps entry did not retitle the window: " << sidebarClick(*settings);
    const std::string way =
        "a click on the Snaps entry, 6 Tabs (past Workspaces, Layouts, Themes, Spaces and the list/grid switch) "
        "to the filter, \"left half\" typed, 2 Tabs (past the filter's clear button) to the "
        "Left Half recorder and Return";
    EXPECT_EQ(runToEnd({"xdotool", "key", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}), 0);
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

// The client was used last, then the settings window: ▶ on Right Half
// (Space on the button after the row's recorder) moves the client, and the
// settings window stays where it is.
TEST_F(SnapsPageProgramTest, TryItMovesTheWindowUsedBeforeTheSettingsWindow) {
    const Client client = launch({"--title", "Editor", "--geometry", "500x400+600+300"});
    ASSERT_FALSE(client.windows.empty());
    ASSERT_NO_FATAL_FAILURE(setAside(client));
    const std::optional<std::uint32_t> settings = openSnapsPageOver(client);
    ASSERT_TRUE(settings);
    const AXElement settingsWindow{program_, *settings};
    tabToRecorderOfRow("right half");
    // Read once the window has settled where the window manager put it.
    const Rect settingsBefore = frame(settingsWindow);
    ASSERT_FALSE(settingsBefore.isNull());

    EXPECT_EQ(runToEnd({"xdotool", "key", "Tab", "space"}), 0);
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == kPageRightHalf; }))
        << "the try-it button of Right Half left the client at " << frame(client.window()).description();
    // The window managers nudge a new window by its frame a moment after it
    // shows; a snap moves it to the right edge.
    const Rect settingsAfter = frame(settingsWindow);
    EXPECT_TRUE(settingsAfter.isClose(settingsBefore, 10))
        << "the try-it button moved the settings window from " << settingsBefore.description() << " to "
        << settingsAfter.description();
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

// Ctrl+Alt+D is Left Third's; recorded for Top Left Quarter it is refused:
// Top Left Quarter keeps Ctrl+Alt+U, and Ctrl+Alt+D gives the left third at
// every press.
TEST_F(SnapsPageProgramTest, ACombinationAnotherSnapHasIsRefusedAndTheEarlierOneKept) {
    const std::string storageKey = std::string(ShortcutRegistry::userDefaultsKeyPrefix) + "topLeftQuarter";
    const std::optional<KeyCombination> kept = ShortcutName::topLeftQuarter().defaultShortcut();
    ASSERT_TRUE(kept);
    ASSERT_EQ(ShortcutConverter::displayString(*kept), "Ctrl+Alt+U") << "Top Left Quarter's default changed";
    ASSERT_EQ(ShortcutConverter::displayString(*ShortcutName::leftThird().defaultShortcut()), "Ctrl+Alt+D")
        << "Left Third's default changed";

    const Client client = launch({"--title", "Editor", "--geometry", "500x400+600+300"});
    ASSERT_FALSE(client.windows.empty());
    ASSERT_NO_FATAL_FAILURE(setAside(client));
    const std::optional<std::uint32_t> settings = openSnapsPageOver(client);
    ASSERT_TRUE(settings);
    tabToRecorderOfRow("top left");
    // Typed while the program is held up, as on a busy machine: the press
    // reaches the program's grab and Return its window, both waiting to be
    // read, and it must still take them in the order they were typed.
    ASSERT_EQ(::kill(program_, SIGSTOP), 0);
    const int typed = runToEnd({"xdotool", "key", "Return", "ctrl+alt+d"});
    ASSERT_EQ(::kill(program_, SIGCONT), 0);
    EXPECT_EQ(typed, 0);
    // Escape closes the window only once the recording has ended.
    ASSERT_NO_FATAL_FAILURE(closeSettings(*settings));
    const Json keptStored{{"keyCode", kept->keyCode}, {"_modifiers", kept->modifiers}};
    Json stored;
    EXPECT_TRUE(eventually([&] {
        stored = storedSettings().value(storageKey, Json());
        return stored.is_null() || stored == keptStored;
    })) << "Top Left Quarter's combination is stored as " << stored.dump();

    for (int round = 0; round < 2; ++round) {
        ASSERT_NO_FATAL_FAILURE(setAside(client));
        press("ctrl+alt+d");
        EXPECT_TRUE(eventually([&] { return frame(client.window()) == kPageLeftThird; }))
            << "press " << round + 1 << " of ctrl+alt+d left the window at " << frame(client.window()).description();
    }
    ASSERT_NO_FATAL_FAILURE(setAside(client));
    press("ctrl+alt+u");
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == kPageTopLeftQuarter; }))
        << "the kept ctrl+alt+u left the window at " << frame(client.window()).description();
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

}  // namespace
}  // namespace quorvale::testing
