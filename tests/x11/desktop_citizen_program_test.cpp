// The program as a desktop starts it and as its user reads it: launched from its menu entry, a launch while it runs
// showing its settings, and every combination it cannot have named once on standard error by its title.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "customlayouts/custom_layout_store.h"
#include "platform/json_codec.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_registry.h"
#include "workspaces/workspace.h"
#include "workspaces/workspace_service.h"
#include "x11/private_x_server.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// The modifiers as the settings file keeps them.
constexpr std::uint64_t kSuper = 0x100000;
constexpr std::uint64_t kControlAlt = 0x40000 | 0x80000;
// Key codes of the settings file: F1, F2 and T.
constexpr int kKeyF1 = 122;
constexpr int kKeyF2 = 120;
constexpr int kKeyT = 17;

class DesktopCitizenProgramTest : public ProgramTest {
protected:
    DesktopCitizenProgramTest() : ProgramTest("quorvale-citizen-test") {}

    // The command the desktop runs for the menu entry scripts/setup writes
    // for this build, its field codes left out as a launch from the menu
    // leaves them; empty when the entry cannot be read.
    std::vector<std::string> launcherCommand() {
        const auto entryFile = home_ / "quorvale.desktop";
        const pid_t writer = startProcess(
            {"bash", "-c", "source \"$0\" && quorvale_desktop_entry \"$1\"",
             std::string(QUORVALE_SOURCE_DIR) + "/scripts/lib/desktop_entry.sh", QUORVALE_PROGRAM},
            ProcessSetup{{}, {}, entryFile});
        const auto status = waitForEnd(writer);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return {};
        std::istringstream lines(contents(entryFile));
        std::string line;
        std::vector<std::string> command;
        while (std::getline(lines, line)) {
            if (line.starts_with("Icon=")) icon_ = line.substr(5);
            if (!line.starts_with("Exec=")) continue;
            std::istringstream words(line.substr(5));
            std::string word;
            while (words >> word) {
                if (!word.starts_with('%')) command.push_back(word);
            }
        }
        return command;
    }

    // The icon the entry names, once launcherCommand has read it.
    std::string icon_;
};

// From the menu, with no copy running, the entry starts the program; from
// the menu again, the running copy shows its settings and the second copy
// says so and ends.
TEST_F(DesktopCitizenProgramTest, TheLauncherStartsTheProgramAndALaunchWhileItRunsShowsItsSettings) {
    const std::vector<std::string> command = launcherCommand();
    ASSERT_EQ(command, std::vector<std::string>{QUORVALE_PROGRAM});
    // The icon it names is the one the build draws into the hicolor theme.
    const auto builtIcons = std::filesystem::path(QUORVALE_PROGRAM).parent_path() / "share" / "icons" / "hicolor";
    EXPECT_TRUE(std::filesystem::is_regular_file(builtIcons / "scalable" / "apps" / (icon_ + ".svg"))) << icon_;
    EXPECT_TRUE(std::filesystem::is_regular_file(builtIcons / "48x48" / "apps" / (icon_ + ".png"))) << icon_;

    program_ = startProcess(command, ProcessSetup{programEnvironment(), home_ / "first", {}});
    ASSERT_GT(program_, 0);
    const std::string display = std::getenv("DISPLAY");
    const auto socket = runtime_ / "quorvale" / ("instance-" + display + ".sock");
    ASSERT_TRUE(eventually([&] { return std::filesystem::is_socket(socket); }, 10000ms))
        << "the program did not start: " << contents(home_ / "first");
    EXPECT_FALSE(programWindowTitled(settingsTitle("General"))) << "a start shows no settings of its own";

    EXPECT_EQ(laterCopySays(command, "second"),
              "quorvale: Quorvale is already running (display " + display + "); it shows its settings\n");
    EXPECT_TRUE(settingsWindowInFront());

    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "first"), "");
}

// Openbox configured to hold Ctrl+Alt+L, Super+F1 and Super+F2 (as a
// user's rc.xml may, and as it holds Super+F1 to F4 as it comes); a saved
// workspace on Super+F1, a layout on Super+F2 (bound once the layouts are
// loaded) and Next Space written into the settings file on Right Two
// Thirds' Ctrl+Alt+T: each is named once on standard error, by its title.
TEST_F(DesktopCitizenProgramTest, EveryCombinationItCannotHaveIsNamedOnceByItsTitle) {
    PrivateXServer server(home_);
    ASSERT_FALSE(server.display().empty()) << fileText(home_ / "xvfb.log");
    std::ofstream(home_ / "openbox-rc.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="C-A-l"><action name="Execute"><command>true</command></action></keybind>
    <keybind key="W-F1"><action name="Execute"><command>true</command></action></keybind>
    <keybind key="W-F2"><action name="Execute"><command>true</command></action></keybind>
  </keyboard>
</openbox_config>
)";
    // Openbox runs its startup command once it is up, its keys taken: a grab
    // of the test's own to find out could take a key from under it. It ends
    // when it finds no theme, so it looks where the system keeps them, not
    // in the tests' own data folders.
    const auto ready = home_ / "openbox-ready";
    startChild({"env", "-u", "XDG_DATA_DIRS", "-u", "XDG_DATA_HOME", "DISPLAY=" + server.display(),
                "HOME=" + home_.string(), "openbox", "--config-file", (home_ / "openbox-rc.xml").string(), "--startup",
                "touch " + ready.string()});
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ready); }, 10000ms)) << "openbox did not start";

    Workspace mail;
    mail.id = *Uuid::parse("7C0FFEE0-3333-4E8A-B6C5-2D1F0E9A8B7C");
    mail.name = "Mail";
    mail.shortcutKeyCode = kKeyF1;
    mail.shortcutModifiers = kSuper;
    CustomLayoutTemplate grid;
    grid.id = *Uuid::parse("6A1D0000-1111-4E8A-B6C5-2D1F0E9A8B7C");
    grid.name = "Grid";
    grid.panes = {Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)};
    grid.shortcutKeyCode = kKeyF2;
    grid.shortcutModifiers = kSuper;
    prepareSettings([&](UserDefaults& settings) {
        const std::string workspaces = Json(std::vector<Workspace>{mail}).dump();
        settings.setData(WorkspaceService::userDefaultsKey, UserDefaults::Data(workspaces.begin(), workspaces.end()));
        const std::string layouts = Json(std::vector<CustomLayoutTemplate>{grid}).dump();
        settings.setData(CustomLayoutStore::key, UserDefaults::Data(layouts.begin(), layouts.end()));
        settings.setObject(std::string(ShortcutRegistry::userDefaultsKeyPrefix) + "cycleSpaces",
                           Json(Shortcut(kKeyT, kControlAlt)));
    });

    program_ = startInHome(home_ / "errors", {}, {{"DISPLAY", server.display()}});
    ASSERT_GT(program_, 0);
    const std::string held = " is held by another program; left to it\n";
    const std::vector<std::string> expected{
        "quorvale: Ctrl+Alt+T (Next Space) is set for Right Two Thirds as well, which keeps it\n",
        "quorvale: Ctrl+Alt+L (New Layout)" + held,
        "quorvale: Super+F1 (workspace \u201CMail\u201D)" + held,
        "quorvale: Super+F2 (layout \u201CGrid\u201D)" + held,
    };
    const auto allNamed = [&] {
        const std::string errors = contents(home_ / "errors");
        for (const std::string& line : expected) {
            if (errors.find(line) == std::string::npos) return false;
        }
        return true;
    };
    EXPECT_TRUE(eventually(allNamed, 20000ms)) << contents(home_ / "errors");
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";

    const std::string errors = errorsBesideTrayNotice(home_ / "errors");
    for (const std::string& line : expected) EXPECT_EQ(occurrences(errors, line), 1u) << line << "in:\n" << errors;
    EXPECT_EQ(occurrences(errors, "quorvale: "), expected.size()) << errors;
}

}  // namespace
}  // namespace quorvale::testing
