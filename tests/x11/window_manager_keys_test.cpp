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
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

constexpr std::uint64_t kWmControl = modifier::control;
constexpr std::uint64_t kWmAlt = modifier::option;
constexpr std::uint64_t kWmSuper = modifier::command;
constexpr std::uint64_t kWmShift = modifier::shift;

TEST(MutterAccelerator, ReadsModifiersAndTheKeysOurShortcutsUse) {
    struct Case {
        const char* text;
        std::optional<WindowManagerKey> expected;
    };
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
    const std::string listing =
        "org.gnome.desktop.wm.keybindings always-on-top @as []\n"
        "org.gnome.desktop.wm.keybindings switch-to-workspace-left ['<Super>Page_Up', '<Control><Alt>Left']\n"
        "org.gnome.desktop.wm.keybindings switch-input-source ['<Super>space', 'XF86Keyboard']\n"
        "org.gnome.settings-daemon.plugins.media-keys screensaver '<Super>l'\n"
        "org.gnome.mutter.keybindings toggle-tiled-left ['<Super>Left']";
    EXPECT_EQ(parseKeybindingListing(listing),
              (std::vector<WindowManagerKey>{{0xff55, kWmSuper},
                                             {0xff51, kWmControl | kWmAlt},
                                             {' ', kWmSuper},
                                             {'l', kWmSuper},
                                             {0xff51, kWmSuper}}));
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An X server of the test's own, without a window manager; its display
// number is the one the server picked and wrote out.
class PrivateXServer {
public:
    explicit PrivateXServer(const std::filesystem::path& folder) {
        const auto numberFile = folder / "display";
        pid_ = startProcess({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                            ProcessSetup{{}, folder / "xvfb.log", numberFile});
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string number = fileText(numberFile);
            if (!number.empty() && number.back() == '\n') {
                display_ = ":" + number.substr(0, number.size() - 1);
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    ~PrivateXServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Empty when it did not come up.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

xcb_atom_t atomNamed(xcb_connection_t* c, const std::string& name) {
    X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window a running window manager names itself by: a check window that
// points at itself, as the root window points at it, with the name.
void standUpCheckWindow(xcb_connection_t* c, const std::string& name) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t check = atomNamed(c, "_NET_SUPPORTING_WM_CHECK");
    for (const xcb_window_t on : {window, screen->root}) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, check, XCB_ATOM_WINDOW, 32, 1, &window);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atomNamed(c, "_NET_WM_NAME"), atomNamed(c, "UTF8_STRING"),
                        8, static_cast<std::uint32_t>(name.size()), name.data());
    xcb_flush(c);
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
        "quorvale: Ctrl+Alt+Left (leftHalf)" + held,
        "quorvale: Ctrl+Alt+Right (rightHalf)" + held,
        "quorvale: Ctrl+Alt+Up (topHalf)" + held,
        "quorvale: Ctrl+Alt+Down (bottomHalf)" + held,
    };
    const auto named = [&] { return fileText(home_ / "errors").find(expected.back()) != std::string::npos; };
    EXPECT_TRUE(eventually(named, 15000ms)) << fileText(home_ / "errors");
    ::kill(program_, SIGTERM);
    ::waitpid(program_, nullptr, 0);
    program_ = 0;

    const std::string errors = fileText(home_ / "errors");
    std::size_t at = 0;
    for (const std::string& line : expected) {
        const auto found = errors.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " is missing, or out of order, in:\n" << errors;
        if (found != std::string::npos) at = found;
    }
    std::size_t count = 0;
    for (auto i = errors.find(held); i != std::string::npos; i = errors.find(held, i + 1)) ++count;
    EXPECT_EQ(count, expected.size()) << errors;
}

// Under openbox, which grabs through the core protocol, nothing is asked of
// Mutter's settings at all.
TEST_F(WindowManagerKeysProgramTest, AnotherWindowManagerIsNotAskedForMuttersSettings) {
    int queries = 0;
    const auto keys = windowManagerKeys(desk_->connection(), [&](const std::vector<std::string>&) {
        ++queries;
        return std::optional<std::string>("org.gnome.desktop.wm.keybindings close ['<Alt>F4']\n");
    });
    EXPECT_EQ(windowManagerName(desk_->connection()), "Openbox");
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(queries, 0);
}

}  // namespace
}  // namespace quorvale::testing
