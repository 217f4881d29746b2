// The keys a window manager holds without a core grab: Mutter's accelerator texts, its settings' listing, and the program naming what Mutter takes.
#include "platform/x11/window_manager_keys.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/hot_keys.h"
#include "x11/private_x_server.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// Checks which settings are asked for a given window manager name, how accelerator texts become
// pairs of key symbol and modifier bits, and what the program then reports at start. The plain
// tests need no X server: a lambda or a literal string stands in for the settings' output. The
// fixture tests work on real connections: one runs the program on a private server where the test
// itself poses as GNOME Shell, the other asks the fixture's own desktop, run by Openbox. The
// constants map Alt to the option bit and Super to the command bit, and the tables combine them
// with |.
constexpr std::uint64_t kWmControl = modifier::control;
constexpr std::uint64_t kWmAlt = modifier::option;
constexpr std::uint64_t kWmSuper = modifier::command;
constexpr std::uint64_t kWmShift = modifier::shift;

// The start reads the settings on a thread of its own only where there is
// something to read: Mutter's schemas, and GNOME Shell's two more.
TEST(WindowManagerSettings, OnlyMutterIsAskedAndOnlyForItsOwnSchemas) {
    struct Case {
        std::optional<std::string> name;
        bool keepsKeysOutsideGrabs;
        std::vector<std::string> schemas;
    };
    // The name must match exactly: "mutter" in lower case counts as another window manager and
    // gets no schemas. The order of the schemas matters too, since they are compared as a vector.
    const Case cases[] = {
        {"Mutter", true, {"org.gnome.desktop.wm.keybindings", "org.gnome.mutter.keybindings"}},
        {"GNOME Shell",
         true,
         {"org.gnome.desktop.wm.keybindings", "org.gnome.mutter.keybindings", "org.gnome.shell.keybindings",
          "org.gnome.settings-daemon.plugins.media-keys"}},
        {"Openbox", false, {}},
        {"Xfwm4", false, {}},
        {"mutter", false, {}},
        {std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        const std::string label = c.name.value_or("(no window manager)");
        EXPECT_EQ(keepsKeysOutsideCoreGrabs(c.name), c.keepsKeysOutsideGrabs) << label;
        std::vector<std::string> asked;
        // Stands in for the command that lists one schema. It records the last argument, so the
        // schema must come last in the command, and it answers with one valid line.
        const auto keys = windowManagerKeys(c.name, [&](const std::vector<std::string>& argv) {
            asked.push_back(argv.back());
            return std::optional<std::string>(argv.back() + " close ['<Alt>F4']\n");
        });
        EXPECT_EQ(asked, c.schemas) << label;
        // One key comes back per schema even though each answer holds the same Alt+F4: four for
        // GNOME Shell, so duplicates are not merged.
        EXPECT_EQ(keys.size(), c.schemas.size()) << label;
    }
}

TEST(MutterAccelerator, ReadsModifiersAndTheKeysOurShortcutsUse) {
    struct Case {
        const char* text;
        std::optional<WindowManagerKey> expected;
    };
    // Modifier names are read in either case and any order, and Primary and Ctrl mean the same as
    // Control. A capital letter gives the small letter's symbol, so Q becomes 'q'. Function keys
    // count up from one base: F4 is 0xffc1, so F20 is 16 higher, 0xffd1. F21, an unknown modifier,
    // an unclosed bracket and an empty text each give nothing rather than a key with a part
    // missing.
    const Case cases[] = {
        {"<Control><Alt>Left", WindowManagerKey{0xff51, kWmControl | kWmAlt}},
        {"<Super><Shift>Page_Up", WindowManagerKey{0xff55, kWmSuper | kWmShift}},
        {"<Primary><Alt>t", WindowManagerKey{'t', kWmControl | kWmAlt}},
        {"<Ctrl>Q", WindowManagerKey{'q', kWmControl}},
        {"<shift><super>Return", WindowManagerKey{0xff0d, kWmShift | kWmSuper}},
        {"<Alt>F4", WindowManagerKey{0xffc1, kWmAlt}},
        {"<Super>F20", WindowManagerKey{0xffd1, kWmSuper}},
        {"<Super>KP_5", WindowManagerKey{0xffb5, kWmSuper}},
        {"<Super>Above_Tab", WindowManagerKey{'`', kWmSuper}},
        {"<Super>space", WindowManagerKey{' ', kWmSuper}},
        {"<Super>1", WindowManagerKey{'1', kWmSuper}},
        {"Print", std::nullopt},
        {"XF86AudioMute", std::nullopt},
        {"<Super>F21", std::nullopt},
        {"<Meta>Left", std::nullopt},
        {"<Hyper>Left", std::nullopt},
        {"<Control><Alt", std::nullopt},
        {"disabled", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseAccelerator(c.text), c.expected) << c.text;
}

TEST(MutterSettingsListing, GivesEveryAcceleratorOfEveryLine) {
    // Covers the forms a value takes: a typed empty list, a list of several texts and a single
    // bare string. The last line has no newline and must still be read.
    const std::string listing =
        "org.gnome.desktop.wm.keybindings always-on-top @as []\n"
        "org.gnome.desktop.wm.keybindings switch-to-workspace-left ['<Super>Page_Up', '<Control><Alt>Left']\n"
        "org.gnome.desktop.wm.keybindings switch-input-source ['<Super>space', 'XF86Keyboard']\n"
        "org.gnome.settings-daemon.plugins.media-keys screensaver '<Super>l'\n"
        "org.gnome.mutter.keybindings toggle-tiled-left ['<Super>Left']";
    // Six texts give five keys, in the order of the listing: XF86Keyboard is dropped without
    // losing the <Super>space beside it.
    EXPECT_EQ(parseKeybindingListing(listing),
              (std::vector<WindowManagerKey>{{0xff55, kWmSuper},
                                             {0xff51, kWmControl | kWmAlt},
                                             {' ', kWmSuper},
                                             {'l', kWmSuper},
                                             {0xff51, kWmSuper}}));
}

class WindowManagerKeysProgramTest : public ProgramTest {
protected:
    WindowManagerKeysProgramTest() : ProgramTest("quorvale-window-manager-keys") {}
};

// GNOME on Xorg as it comes: Mutter switches workspaces on Ctrl+Alt and the
// arrows, through XInput 2, so a grab of ours would be granted and never
// pressed. The program names the four halves it cannot have at start, and
// nothing else, as it would any combination another program holds.
TEST_F(WindowManagerKeysProgramTest, UnderMutterWithItsDefaultKeysTheFourTakenCombinationsAreNamedAtStart) {
    PrivateXServer server(home_);
    ASSERT_FALSE(server.display().empty()) << fileText(home_ / "xvfb.log");
    // This connection has to stay open while the program runs, because the server destroys a
    // client's windows when it disconnects, and the check window would go with them.
    OwnedXcbConnection mutter(xcb_connect(server.display().c_str(), nullptr));
    ASSERT_EQ(xcb_connection_has_error(mutter.get()), 0);
    standUpCheckWindow(mutter.get(), "GNOME Shell");

    // Mutter's settings with nothing changed: the stock schemas' defaults.
    program_ = startInHome(home_ / "errors", {},
                           {{"DISPLAY", server.display()}, {"GSETTINGS_BACKEND", "memory"},
                            {"GSETTINGS_SCHEMA_DIR", std::nullopt}, {"XDG_DATA_DIRS", std::nullopt}});
    ASSERT_GT(program_, 0);
    const std::string held = " is held by another program; left to it\n";
    const std::vector<std::string> expected{
        "quorvale: Ctrl+Alt+Left (Left Half)" + held,
        "quorvale: Ctrl+Alt+Right (Right Half)" + held,
        "quorvale: Ctrl+Alt+Up (Top Half)" + held,
        "quorvale: Ctrl+Alt+Down (Bottom Half)" + held,
    };
    // Waits for the last expected line only, as the check below requires the four to be written in
    // this order.
    const auto named = [&] { return fileText(home_ / "errors").find(expected.back()) != std::string::npos; };
    // Does not stop the test on failure, so the program is still ended and reaped below.
    EXPECT_TRUE(eventually(named, 15000ms)) << fileText(home_ / "errors");
    ::kill(program_, SIGTERM);
    ::waitpid(program_, nullptr, 0);
    // The process has been reaped, so its id must not be signalled again.
    program_ = 0;

    const std::string errors = fileText(home_ / "errors");
    std::size_t at = 0;
    // Each search starts where the previous line was found, which enforces the order. A missing
    // line leaves the position alone, so the remaining ones are still checked.
    for (const std::string& line : expected) {
        const auto found = errors.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " is missing, or out of order, in:\n" << errors;
        if (found != std::string::npos) at = found;
    }
    // Counts every report by its common ending: a fifth combination named would make 5 against the
    // expected 4, which the search above would not notice.
    std::size_t count = 0;
    for (auto i = errors.find(held); i != std::string::npos; i = errors.find(held, i + 1)) ++count;
    EXPECT_EQ(count, expected.size()) << errors;
}

// Under openbox, which grabs through the core protocol, nothing is asked of
// Mutter's settings at all.
TEST_F(WindowManagerKeysProgramTest, AnotherWindowManagerIsNotAskedForMuttersSettings) {
    int queries = 0;
    // The answer holds a valid accelerator, so an empty result cannot come from an empty reply.
    const auto keys = windowManagerKeys(desk_->connection(), [&](const std::vector<std::string>&) {
        ++queries;
        return std::optional<std::string>("org.gnome.desktop.wm.keybindings close ['<Alt>F4']\n");
    });
    // Makes sure a window manager was recognised, since having none would also give no keys and no
    // queries.
    EXPECT_EQ(windowManagerName(desk_->connection()), "Openbox");
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(queries, 0);
}

}  // namespace
}  // namespace quorvale::testing
