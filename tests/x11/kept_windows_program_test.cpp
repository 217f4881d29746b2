// The windows the program keeps (settings, About, Manage Workspaces, the forms, Import Theme) on the real desktop:
// each minimised through the window manager, as its title bar's button does, and asked for again (from the tray menu,
// by a second start as the menu's launcher makes one, by an address, by its shortcut, by the button that opened it)
// comes back as the same window, not minimised, on the desktop shown and active; one on another desktop, minimised or
// not, comes to the one the user is on.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

class KeptWindowsProgramTest : public ProgramTest {
protected:
    KeptWindowsProgramTest() : ProgramTest("quorvale-kept-windows-test") {}

    // ICCCM's WM_STATE values.
    static constexpr std::uint32_t normalState = 1;
    static constexpr std::uint32_t iconicState = 3;
    // _NET_WM_DESKTOP of a window on every desktop.
    static constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
    static constexpr const char* newLayoutKeys = "ctrl+alt+l";
    static constexpr const char* addSpaceKeys = "ctrl+alt+n";
    // Themes is the fifth entry of the settings window's sidebar; the page's
    // "Import Theme…" button ends its header row, its middle about 70 points
    // in from the window's right edge and 30 down.
    static constexpr int themesEntry = 4;
    static constexpr int pageImportInsetX = 70;
    static constexpr int pageImportY = 30;

    static std::string hex(std::uint32_t value) {
        char digits[8];
        const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
        return "0x" + std::string(digits, end);
    }

    // One kept window, how it first opens and one way the user asks for it
    // again.
    struct Request {
        std::string what;
        // Its title once it has opened.
        std::string title;
        // None: it shows already.
        std::function<void()> open;
        std::function<void()> askAgain;
    };

    // The first value of `window`'s 32-bit property `property` of `type`;
    // none when it carries none.
    std::optional<std::uint32_t> valueOf(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        X11Connection& x = desk_->connection();
        X11Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(x.xcb(), xcb_get_property(x.xcb(), 0, window, property, type, 0, 1), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    }
    std::optional<std::uint32_t> currentDesktop() {
        X11Connection& x = desk_->connection();
        return valueOf(x.root(), x.ewmh()->_NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL);
    }
    std::optional<std::uint32_t> desktopOf(xcb_window_t window) {
        return valueOf(window, desk_->connection().ewmh()->_NET_WM_DESKTOP, XCB_ATOM_CARDINAL);
    }
    xcb_window_t activeWindow() {
        X11Connection& x = desk_->connection();
        return valueOf(x.root(), x.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW).value_or(XCB_WINDOW_NONE);
    }

    // What keeps `window` from showing to the user in front; empty when
    // nothing does.
    std::string whyNotShown(xcb_window_t window) {
        X11Connection& x = desk_->connection();
        const X11WindowState state = readWindowState(x, window, X11WindowState::states);
        if (state.error != AXError::success) return "it is gone";
        if (state.icccmState != normalState) {
            return "its WM_STATE is " + (state.icccmState ? std::to_string(*state.icccmState) : std::string("unset")) +
                   " (1 is Normal, 3 Iconic)";
        }
        if (state.hasState(x.ewmh()->_NET_WM_STATE_HIDDEN)) return "its _NET_WM_STATE holds _NET_WM_STATE_HIDDEN";
        const std::optional<std::uint32_t> own = desktopOf(window);
        const std::optional<std::uint32_t> shown = currentDesktop();
        if (own && shown && *own != allDesktops && *own != *shown) {
            return "it is on desktop " + std::to_string(*own) + " while desktop " + std::to_string(*shown) + " shows";
        }
        if (const xcb_window_t active = activeWindow(); active != window) {
            const std::string title = readWindowState(x, active, X11WindowState::title).titleText();
            return "the active window is " + hex(active) + " (\"" + title + "\"), not it";
        }
        return {};
    }

    // Minimises `window` as its title bar's button does, through the window
    // manager (ICCCM's WM_CHANGE_STATE); true once the window manager has.
    bool minimise(xcb_window_t window) {
        X11Connection& x = desk_->connection();
        x.sendToWindowManager(window, x.atoms().wmChangeState, {iconicState, 0, 0, 0, 0});
        x.flush();
        return eventually([&] {
            return readWindowState(x, window, X11WindowState::states).icccmState == iconicState;
        });
    }

    // Makes `window` the active window, as a click on it does.
    void activate(xcb_window_t window) {
        X11Connection& x = desk_->connection();
        x.sendToWindowManager(window, x.ewmh()->_NET_ACTIVE_WINDOW, {2, XCB_CURRENT_TIME, 0, 0, 0});
        x.flush();
        EXPECT_TRUE(eventually([&] { return activeWindow() == window; }))
            << "the window manager did not make " << hex(window) << " active";
    }

    void click(std::uint32_t window, int x, int y) {
        EXPECT_EQ(runToEnd({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                            std::to_string(y), "click", "1"}),
                  0);
    }

    // Clicks "Import Theme…" on the Themes page that the settings window
    // `settings` shows.
    void clickImportTheme(std::uint32_t settings) {
        const std::optional<Rect> area = rootAreaOf(desk_->connection(), settings);
        ASSERT_TRUE(area) << "the settings window is gone";
        click(settings, static_cast<int>(area->width()) - pageImportInsetX, pageImportY);
    }

    // Waits until a second copy could hand the running one an address: the
    // one-copy socket is there.
    bool takesAddresses() {
        const auto socket = runtime_ / "quorvale" / ("instance-" + std::string(std::getenv("DISPLAY")) + ".sock");
        return eventually([&] { return std::filesystem::is_socket(socket); }, 10000ms);
    }

    // Starts a second copy without addresses, as the menu's launcher does;
    // it has the running one show its settings, and says so.
    void startAgain() {
        EXPECT_EQ(laterCopySays({QUORVALE_PROGRAM}, "second"),
                  "quorvale: Quorvale is already running (display " + std::string(std::getenv("DISPLAY")) +
                      "); it shows its settings\n");
    }

    // Minimises the window `request` opens, makes `elsewhere` the active
    // window and asks for it again: it must show, the same window, in front.
    void minimiseAndAskAgain(const Request& request, xcb_window_t elsewhere) {
        SCOPED_TRACE(request.what);
        if (request.open) request.open();
        std::optional<std::uint32_t> found;
        if (!eventually([&] { return (found = programWindowTitled(request.title)).has_value(); }, 10000ms)) {
            ADD_FAILURE() << request.what << ": no window titled \"" << request.title << "\" showed";
            return;
        }
        const auto window = static_cast<xcb_window_t>(*found);
        // Minimised once its entrance has ended, as a person reaches for the
        // button of a window that has come.
        if (!restingArea(window)) {
            ADD_FAILURE() << request.what << ": \"" << request.title << "\" did not come to rest";
            return;
        }
        if (!minimise(window)) {
            ADD_FAILURE() << request.what << ": the window manager did not minimise \"" << request.title << "\"";
            return;
        }
        activate(elsewhere);
        request.askAgain();
        std::string why;
        EXPECT_TRUE(eventually([&] { return (why = whyNotShown(window)).empty(); }, 10000ms))
            << request.what << ": \"" << request.title << "\" (" << hex(window)
            << "), minimised and asked for again, does not show in front: " << why;
    }
};

TEST_F(KeptWindowsProgramTest, EveryKeptWindowMinimisedAndAskedForAgainShowsInFrontAsTheSameWindow) {
    startTray();
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(takesAddresses()) << "the program did not start: " << contents(home_ / "errors");
    const Client elsewhere = launch({"--title", "Elsewhere", "--geometry", "500x300+40+60"});
    ASSERT_FALSE(elsewhere.windows.empty());

    const auto address = [this](std::string link) {
        return [this, link] { handOverAddress(link, programEnvironment()); };
    };
    // The tray menu's item `upward` steps up from its bottom: Quit, Check
    // for Updates, Help, Settings (4), Manage Workspaces (5), the command
    // palette, About (7).
    const auto trayItem = [this](int upward) { return [this, upward] { chooseFromTrayMenuBottom(upward); }; };
    const auto shortcut = [this](std::string keys, std::string title) {
        return [this, keys, title] { pressUntilWindowTitled(keys, title); };
    };

    const std::vector<Request> requests{
        {"the settings window, from the tray menu", settingsTitle("General"), address("quorvale://settings"),
         trayItem(4)},
        {"the settings window, by a second start", settingsTitle("General"), {}, [this] { startAgain(); }},
        {"the settings window, by its address", settingsTitle("General"), {}, address("quorvale://settings")},
        {"About, from the tray menu", "About Quorvale", trayItem(7), trayItem(7)},
        {"Manage Workspaces, from the tray menu", "Manage Workspaces", trayItem(5), trayItem(5)},
        {"Save Workspace, by its address", "Save Workspace", address("quorvale://workspace/save"),
         address("quorvale://workspace/save")},
        {"New Layout, by its shortcut", "New Layout", shortcut(newLayoutKeys, "New Layout"),
         [this] { press(newLayoutKeys); }},
        {"Add Space, by its shortcut", "Add Space", shortcut(addSpaceKeys, "Add Space"),
         [this] { press(addSpaceKeys); }},
        // The user goes back to the settings window and clicks the button
        // again.
        {"Import Theme, from the Themes page", "Import Theme",
         [&] {
             const std::optional<std::uint32_t> settings = programWindowTitled(settingsTitle("General"));
             ASSERT_TRUE(settings) << "the settings window does not show";
             activate(*settings);
             clickSidebarEntry(*settings, themesEntry);
             ASSERT_TRUE(eventually([&] { return programWindowTitled(settingsTitle("Themes")) == settings; }))
                 << "a click on the Themes entry did not retitle the settings window: " << sidebarClick(*settings);
             clickImportTheme(*settings);
         },
         [&] {
             const std::optional<std::uint32_t> settings = programWindowTitled(settingsTitle("Themes"));
             ASSERT_TRUE(settings) << "the settings window does not show its Themes page";
             activate(*settings);
             clickImportTheme(*settings);
         }},
    };
    for (const Request& request : requests) {
        minimiseAndAskAgain(request, static_cast<xcb_window_t>(elsewhere.window().id));
    }
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
}

// On a desktop of the test's own, which it gives a second virtual desktop.
class KeptWindowsOnTwoDesktopsProgramTest : public KeptWindowsProgramTest {
protected:
    KeptWindowsOnTwoDesktopsProgramTest() { useOwnDesktop(); }
};

TEST_F(KeptWindowsOnTwoDesktopsProgramTest, TheSettingsWindowOnAnotherDesktopComesToTheOneShownMinimisedOrNot) {
    X11Connection& x = desk_->connection();
    x.sendToWindowManager(x.root(), x.ewmh()->_NET_NUMBER_OF_DESKTOPS, {2, 0, 0, 0, 0});
    x.flush();
    ASSERT_TRUE(eventually([&] {
        return valueOf(x.root(), x.ewmh()->_NET_NUMBER_OF_DESKTOPS, XCB_ATOM_CARDINAL) == 2u;
    })) << "the window manager did not make a second desktop";
    ASSERT_EQ(currentDesktop(), 0u);

    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(takesAddresses()) << "the program did not start: " << contents(home_ / "errors");
    ASSERT_TRUE(openSettingsByAddress());
    const std::optional<std::uint32_t> found = settingsWindowInFront();
    ASSERT_TRUE(found);
    const auto settings = static_cast<xcb_window_t>(*found);
    ASSERT_TRUE(restingArea(settings)) << "the settings window did not come to rest";
    ASSERT_TRUE(minimise(settings)) << "the window manager did not minimise the settings window";
    x.sendToWindowManager(settings, x.ewmh()->_NET_WM_DESKTOP, {1, 2, 0, 0, 0});
    x.flush();
    ASSERT_TRUE(eventually([&] { return desktopOf(settings) == 1u; }))
        << "the window manager did not move the settings window to the second desktop";
    ASSERT_EQ(currentDesktop(), 0u);

    ASSERT_TRUE(openSettingsByAddress());
    std::string why;
    EXPECT_TRUE(eventually([&] { return (why = whyNotShown(settings)).empty(); }, 10000ms))
        << "minimised on the second desktop while the first shows and asked for by its address, the settings "
           "window does not show in front: "
        << why;
    EXPECT_EQ(currentDesktop(), 0u) << "the settings window took the user to its desktop instead of coming to theirs";

    // Left open on the first desktop while the user goes to the second, it
    // comes there when a second start asks for it.
    x.sendToWindowManager(x.root(), x.ewmh()->_NET_CURRENT_DESKTOP, {1, XCB_CURRENT_TIME, 0, 0, 0});
    x.flush();
    ASSERT_TRUE(eventually([&] { return currentDesktop() == 1u; }))
        << "the window manager did not show the second desktop";
    startAgain();
    EXPECT_TRUE(eventually([&] { return (why = whyNotShown(settings)).empty(); }, 10000ms))
        << "open on the first desktop while the second shows and asked for by a second start, the settings window "
           "does not show in front: "
        << why;
    EXPECT_EQ(currentDesktop(), 1u) << "the settings window took the user to its desktop instead of coming to theirs";

    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
}

}  // namespace
}  // namespace quorvale::testing
