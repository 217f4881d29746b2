// The program's settings window on the real desktop, opened from the tray
// menu and worked from the keyboard as a person works it; what it changed is
// read from the files the program keeps, never from the window.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/login_item_manager.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

class SettingsProgramTest : public ProgramTest {
protected:
    SettingsProgramTest() : ProgramTest("quorvale-settings-test") {}

    // Where the program's home keeps autostart entries: XDG_CONFIG_HOME is
    // left to default to the home's .config.
    std::filesystem::path autostartEntry() const {
        return home_ / ".config" / "autostart" / LoginItemManager::entryFileName;
    }

    // Where the settings window's frame rests once its entrance has ended
    // (it is fully opaque) and the window manager has framed it: the same in
    // two looks a moment apart. Nothing while it does not show.
    std::optional<Rect> restingFrame() {
        X11Connection& x = desk_->connection();
        std::optional<Rect> last;
        std::optional<Rect> resting;
        eventually([&] {
            std::optional<Rect> now;
            if (const auto list = desk_->windowServer().onScreenWindows()) {
                for (const auto& entry : *list) {
                    if (entry.ownerPid != program_ || entry.title != settingsTitle("General")) continue;
                    if (fullyOpaque(x, entry.windowNumber)) now = entry.bounds;
                }
            }
            if (now && last && *now == *last) resting = now;
            last = now;
            return resting.has_value();
        }, 10000ms);
        return resting;
    }
};

// Space on the "Start at login" switch writes the autostart entry that runs
// this very program, marked as the program's own, and stores the switch;
// Space again removes the entry. The switch is reached from the keyboard:
// the first row of the page stands where fonts put it, so no click could
// find it without measuring them.
TEST_F(SettingsProgramTest, StartAtLoginSwitchedOnWritesTheAutostartEntryAndSwitchedOffRemovesIt) {
    startTray();
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(chooseSettingsInTrayMenu());
    const std::optional<std::uint32_t> settings = settingsWindowInFront();
    ASSERT_TRUE(settings);
    ASSERT_FALSE(std::filesystem::exists(autostartEntry()));

    const std::string way = tabToGeneralPageControl("Start at login");
    press("space");
    // Its whole text: Exec names the running program, and the marker line
    // makes it the program's own to remove.
    const std::string entry = LoginItemManager::entryText(std::filesystem::canonical(QUORVALE_PROGRAM));
    ASSERT_NE(entry.find(LoginItemManager::markerLine), std::string::npos);
    EXPECT_TRUE(eventually([&] { return contents(autostartEntry()) == entry; }))
        << "Space on the \"Start at login\" switch, reached by " << way << ", did not write the autostart entry "
        << autostartEntry() << " as\n" << entry << "it reads\n" << contents(autostartEntry())
        << "and the settings window is titled \"" << programWindowTitle(*settings) << "\"";
    EXPECT_TRUE(eventuallyStored(settings_keys::startAtLogin, true)) << storedSettings().dump(2);

    // The focus stays on the switch.
    press("space");
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(autostartEntry()); }))
        << "Space again on the \"Start at login\" switch left the autostart entry";
    EXPECT_TRUE(eventuallyStored(settings_keys::startAtLogin, false)) << storedSettings().dump(2);

    press("Escape");
    EXPECT_TRUE(eventually([&] { return programWindowTitle(*settings).empty(); }))
        << "Escape did not close the settings window";
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    // A tray runs: a notice that none does would be false.
    EXPECT_EQ(contents(home_ / "errors"), "");
}

// The first opening knows no title bar before the window manager frames the
// window, the later ones do: each must still land where the others do.
TEST_F(SettingsProgramTest, TheSettingsWindowOpensAgainWhereItFirstOpened) {
    startTray();
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(chooseSettingsInTrayMenu());
    ASSERT_TRUE(settingsWindowInFront());
    const std::optional<Rect> first = restingFrame();
    ASSERT_TRUE(first) << "the settings window did not come to rest";

    press("Escape");
    ASSERT_TRUE(eventually([&] { return !programWindowTitled(settingsTitle("General")); })) << "Escape did not close it";
    ASSERT_TRUE(chooseSettingsInTrayMenu());
    ASSERT_TRUE(settingsWindowInFront());
    const std::optional<Rect> again = restingFrame();
    ASSERT_TRUE(again) << "the settings window did not come to rest again";
    // A pixel of rounding either way, as the title bar's height halves.
    EXPECT_LE(std::abs(again->minX() - first->minX()), 2) << first->description() << " then " << again->description();
    EXPECT_LE(std::abs(again->minY() - first->minY()), 2) << first->description() << " then " << again->description();
    EXPECT_EQ(again->size, first->size) << first->description() << " then " << again->description();
}

// The Excluded Apps sheet lists the applications running when it opens:
// one whose window appeared seconds before (while the settings window was
// being opened) and one whose window appeared just before, while the
// settings window stood open; never the program itself. "Exclude All" and
// "Done" store the id of every row, so the stored list is the sheet's.
TEST_F(SettingsProgramTest, ExcludedAppsListsClientsWhoseWindowsAppearedJustBeforeTheSheetOpened) {
    startTray();
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    ASSERT_EQ(launch({"--title", "Excluded apps earlier", "--class", "ExcludedAppsEarlier"}).windows.size(), 1u);
    ASSERT_TRUE(chooseSettingsInTrayMenu());
    const std::optional<std::uint32_t> settings = settingsWindowInFront();
    ASSERT_TRUE(settings);

    ASSERT_EQ(launch({"--title", "Excluded apps newcomer", "--class", "ExcludedAppsNewcomer"}).windows.size(), 1u);
    // The person goes back to the settings window. The window manager may
    // hand the focus to the newcomer after the activation went out: activate
    // again until the focus stays.
    ASSERT_TRUE(eventually(
        [&] { return hasInputFocus(*settings) || (desk_->applications().activate(program_) && false); }))
        << "the settings window never took the keyboard back from the newcomer";
    const std::string way = tabToGeneralPageControl("Manage…");
    press("space");
    ASSERT_TRUE(focusedWindowTitled("Excluded Apps", "Space on the \"Manage…\" button, reached by " + way));
    // The sheet opens on Done; Cancel, "Clear All" and "Exclude All" stand
    // before it. Return presses the button it lands on, so Tab goes back to
    // Done first.
    EXPECT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", "shift+Tab", "shift+Tab", "shift+Tab", "space", "Tab",
                        "Tab", "Tab", "Return"}),
              0);
    ASSERT_TRUE(eventually([&] { return storedSettings().contains(settings_keys::userExcludedBundleIDs); }))
        << "\"Exclude All\" and Done stored nothing: " << storedSettings().dump(2);

    const Json stored = storedSettings()[settings_keys::userExcludedBundleIDs];
    const auto listed = [&](const std::string& id) {
        return std::find(stored.begin(), stored.end(), Json(id)) != stored.end();
    };
    EXPECT_TRUE(listed("ExcludedAppsEarlier")) << stored.dump();
    EXPECT_TRUE(listed("ExcludedAppsNewcomer")) << stored.dump();
    const std::vector<RunningApplication> running = desk_->applications().runningApplications();
    const auto self = std::find_if(running.begin(), running.end(),
                                   [&](const RunningApplication& app) { return app.pid == program_; });
    ASSERT_NE(self, running.end()) << "the program's windows are not seen as an application";
    EXPECT_FALSE(listed(self->bundleIdentifier)) << "the sheet lists the program itself: " << stored.dump();
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
}

}  // namespace
}  // namespace quorvale::testing
