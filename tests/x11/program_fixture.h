// Runs the program itself in a home and runtime folder of the test's own, for the end-to-end tests, and works its
// tray menu and settings window as a person does.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/res.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/json_codec.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "shell/tray_absence_notice.h"
#include "x11/root_pixels.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {

// The whole of a file, as bytes; empty when there is none.
inline std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The wait status of `pid` once it ends, or nothing when it is still running
// after `limit` (it is then killed).
inline std::optional<int> waitForEnd(pid_t pid, std::chrono::milliseconds limit = 10000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    return status;
}

// How many times `part` occurs in `text`, none overlapping.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// What a program wrote to the standard error file `file`, without the
// notice that no tray shows its icon: the test desktops run no tray unless a
// test starts one, and the notice comes a few seconds after the start,
// within a longer test or not.
inline std::string errorsBesideTrayNotice(const std::filesystem::path& file) {
    const std::string headline = std::string("quorvale: ") + trayAbsenceHeadline + "\n";
    const std::string continued = "quorvale:   ";
    std::string text = contents(file);
    const auto at = text.find(headline);
    if (at == std::string::npos) return text;
    auto end = at + headline.size();
    while (text.compare(end, continued.size(), continued) == 0) {
        const auto lineEnd = text.find('\n', end);
        end = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    }
    return text.erase(at, end - at);
}

// The process that made `window`, as the server knows its client; 0 when it
// cannot tell.
inline pid_t ownerOf(xcb_connection_t* c, xcb_window_t window) {
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    X11Reply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!reply) return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 && it.data->length == 4) {
            return static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
        }
    }
    return 0;
}

inline xcb_atom_t x11Atom(X11Connection& x, const std::string& name) {
    X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        x.xcb(), xcb_intern_atom(x.xcb(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Where `window` lies on the root, and its size, in pixels; none once it is
// gone.
inline std::optional<Rect> rootAreaOf(X11Connection& x, xcb_window_t window) {
    xcb_connection_t* c = x.xcb();
    X11Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    X11Reply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x.root(), 0, 0), nullptr));
    if (!size || !place) return std::nullopt;
    return Rect(place->dst_x, place->dst_y, size->width, size->height);
}

// The key code that types `keysym` without modifiers; 0 when none does.
inline xcb_keycode_t keycodeOf(X11Connection& x, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(x.xcb());
    const int count = setup->max_keycode - setup->min_keycode + 1;
    X11Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        x.xcb(), xcb_get_keyboard_mapping(x.xcb(), setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
    if (!map || map->keysyms_per_keycode == 0) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int i = 0; i < count; ++i) {
        if (syms[i * map->keysyms_per_keycode] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + i);
    }
    return 0;
}

// A window's CARDINAL list property; empty when it has none.
inline std::vector<std::uint32_t> cardinalsOf(X11Connection& x, xcb_window_t window, xcb_atom_t property) {
    X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        x.xcb(), xcb_get_property(x.xcb(), 0, window, property, XCB_ATOM_CARDINAL, 0, 1024), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// Whether `window` has come in all the way: Qt writes the opacity it fades
// a window in with, and none is opaque.
inline bool fullyOpaque(X11Connection& x, xcb_window_t window) {
    const std::vector<std::uint32_t> opacity = cardinalsOf(x, window, x11Atom(x, "_NET_WM_WINDOW_OPACITY"));
    return opacity.empty() || opacity.front() == 0xFFFFFFFFu;
}

// Where the tray icon of process `pid` is on the root, once a tray host has
// taken it in (reparented into its panel) and shown it.
inline std::optional<Rect> trayIconOf(X11Connection& x, pid_t pid) {
    xcb_connection_t* c = x.xcb();
    std::vector<xcb_window_t> pending{x.root()};
    while (!pending.empty()) {
        const xcb_window_t parent = pending.back();
        pending.pop_back();
        X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr));
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            pending.push_back(window);
            if (parent == x.root() || ownerOf(c, window) != pid) continue;
            X11Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            if (const std::optional<Rect> area = rootAreaOf(x, window)) return area;
        }
    }
    return std::nullopt;
}

// A window a program shows outside the window manager's care (override
// redirect), as the server has it mapped.
struct Overlay {
    std::string title;
    int width = 0;
    int height = 0;
};

// The mapped override-redirect windows of process `pid`, bottom to top.
inline std::vector<Overlay> overlaysOf(X11Connection& x, pid_t pid) {
    xcb_connection_t* c = x.xcb();
    std::vector<Overlay> out;
    X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr));
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t window = children[i];
        X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (ownerOf(c, window) != pid) continue;
        X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        X11Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
        if (!geometry) continue;
        Overlay overlay;
        overlay.width = geometry->width;
        overlay.height = geometry->height;
        if (name) {
            overlay.title.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                                 static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
        }
        out.push_back(std::move(overlay));
    }
    return out;
}

// A program whose home is `home`: the XDG folders that default to places in
// it are left to default there, so that no setting of the developer's leaks
// in.
inline Environment ownHome(const std::filesystem::path& home) {
    return {{"HOME", home.string()}, {"XDG_CONFIG_HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}};
}

// Runs the program itself in a home and runtime folder of the test's own:
// the copy a developer may run on their desktop never meets the one under
// test, and every test starts without settings.
class ProgramTest : public X11DesktopTest {
protected:
    // The home is `homeName`, with this process's id, in the temporary
    // folder: the same tests on other desktops run in other processes at once.
    explicit ProgramTest(std::string homeName) : homeName_(std::move(homeName)) {}

    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        home_ = std::filesystem::temp_directory_path() / (homeName_ + "-" + std::to_string(::getpid()));
        runtime_ = home_ / "runtime";
        std::filesystem::create_directories(runtime_);
        // As XDG asks of a runtime folder: its owner's alone.
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        // A user who has walked through onboarding: its window would take
        // the focus from the test's own windows. The first start's test
        // starts without it.
        if (!firstStart_) {
            UserDefaults settings(home_ / ".config" / "quorvale" / "defaults.json");
            settings.setBool(settings_keys::hasCompletedOnboarding, true);
            ASSERT_TRUE(settings.synchronize());
        }
    }

    void TearDown() override {
        if (program_ > 0) {
            ::kill(program_, SIGKILL);
            ::waitpid(program_, nullptr, 0);
        }
        X11DesktopTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

    std::filesystem::path configFolder() const { return home_ / ".config" / "quorvale"; }

    // The settings file before the first launch, written by the settings
    // store itself.
    void prepareSettings(const std::function<void(UserDefaults&)>& fill) {
        std::filesystem::create_directories(configFolder());
        UserDefaults settings(configFolder() / "defaults.json");
        fill(settings);
        ASSERT_TRUE(settings.synchronize());
    }

    // Starts the program in the test's home and runtime folder, with
    // `extra` added to its environment; returns at once.
    pid_t startInHome(const std::filesystem::path& standardError = {}, const std::filesystem::path& standardOutput = {},
                      const Environment& extra = {}) {
        Environment environment = programEnvironment();
        for (const auto& [name, value] : extra) environment[name] = value;
        return startProcess({QUORVALE_PROGRAM}, ProcessSetup{std::move(environment), standardError, standardOutput});
    }

    // Runs `command` (the program, as a later copy) in the test's home, with
    // `extra` changed in its environment, to its end: what it wrote to
    // standard error, once it exited with status 0; else why it did not, in
    // brackets.
    std::string laterCopySays(std::vector<std::string> command, const std::string& errors,
                              const Environment& extra = {}) {
        Environment environment = programEnvironment();
        for (const auto& [name, value] : extra) environment[name] = value;
        const pid_t pid = startProcess(std::move(command), ProcessSetup{std::move(environment), home_ / errors, {}});
        if (pid <= 0) return "(not started)";
        const auto status = waitForEnd(pid);
        if (!status) return "(kept running)";
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
            return "(ended with status " + std::to_string(*status) + ": " + contents(home_ / errors) + ")";
        }
        return contents(home_ / errors);
    }

    // The environment of a program started in the test's home and runtime
    // folder.
    Environment programEnvironment() const {
        Environment environment = ownHome(home_);
        environment["XDG_RUNTIME_DIR"] = runtime_.string();
        // Qt picks its platform as on a user's machine (the test run sets the
        // offscreen one for the view tests), so the program's windows and
        // tray icon are on the display.
        environment["QT_QPA_PLATFORM"] = std::nullopt;
        return environment;
    }

    // Ends the program with SIGTERM, as a user would; true when it exited
    // cleanly with status 0.
    bool terminateProgram() {
        ::kill(program_, SIGTERM);
        const auto status = waitForEnd(program_);
        program_ = 0;
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    // Types `keys` through XTest, as a person would.
    void press(const std::string& keys) { EXPECT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", keys}), 0); }

    // Presses `keys` until `done` holds, waiting up to `each` after every
    // press: the program grabs its keys a moment after it starts, and a
    // press before that goes to the focused window and changes nothing.
    bool pressUntil(const std::string& keys, const std::function<bool()>& done, std::chrono::milliseconds each) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            press(keys);
            if (eventually(done, each)) return true;
        }
        return false;
    }

    // Presses `keys` until the window reaches `expected`.
    bool pressUntil(const std::string& keys, const AXElement& window, const Rect& expected) {
        return pressUntil(keys, [&] { return frame(window) == expected; }, 500ms);
    }

    // Presses `keys` until the program shows a managed window titled
    // `title`; that window, or nothing.
    std::optional<std::uint32_t> pressUntilWindowTitled(const std::string& keys, const std::string& title) {
        std::optional<std::uint32_t> window;
        pressUntil(keys, [&] { return (window = programWindowTitled(title)).has_value(); }, 1000ms);
        return window;
    }

    // The program's override-redirect windows now.
    std::vector<Overlay> overlays() { return overlaysOf(desk_->connection(), program_); }
    bool showsOverlay(const std::function<bool(const Overlay&)>& matches) {
        const auto shown = overlays();
        return std::any_of(shown.begin(), shown.end(), matches);
    }

    // Where the program's menus (its override-redirect windows) are on the
    // root now.
    std::vector<Rect> menuAreas() {
        X11Connection& x = desk_->connection();
        std::vector<Rect> areas;
        X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.xcb(), xcb_query_tree(x.xcb(), x.root()), nullptr));
        if (!tree) return areas;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            X11Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(x.xcb(), xcb_get_window_attributes(x.xcb(), children[i]), nullptr));
            if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            if (ownerOf(x.xcb(), children[i]) != program_) continue;
            if (const std::optional<Rect> area = rootAreaOf(x, children[i])) areas.push_back(*area);
        }
        return areas;
    }

    // Whether a system tray owns the screen's tray selection.
    bool trayRuns() {
        xcb_connection_t* c = desk_->connection().xcb();
        X11Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, desk_->connection().traySelection()), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

    void startTray() {
        // The tray host runs first, as a panel does in a session; it
        // reserves no room, so the halves stay those of the whole monitor.
        // On a busy machine it takes seconds to claim the tray: the program
        // starts once it has.
        ASSERT_GT(startChild({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                              "24", "--SetDockType", "true", "--SetPartialStrut", "false"}),
                  0);
        ASSERT_TRUE(eventually([&] { return trayRuns(); }, 60000ms)) << "trayer never claimed the tray";
    }

    // Clicks the program's icon in the tray until the whole status menu is
    // open: window-management section first, far taller than the short menu
    // shown without a window manager.
    bool openTrayMenu() {
        std::optional<Rect> icon;
        if (!eventually([&] { return (icon = trayIconOf(desk_->connection(), program_)).has_value(); }, 10000ms)) {
            ADD_FAILURE() << "no tray icon of the program appeared in trayer";
            return false;
        }
        const auto menuOpen = [&] {
            return showsOverlay([](const Overlay& overlay) { return overlay.height > 400; });
        };
        // trayer may lay its panel out again just after taking the icon in;
        // a click that opened nothing is made again where the icon is then.
        // A loaded machine (tests run side by side) may take seconds to show
        // the menu, and a click made again while it is on its way closes it
        // once the program gets to it, the menu seen open in between: the
        // keys chosen then reach nothing. So a click is made again early
        // only when the icon has moved away from under it, else only once
        // the first has surely opened nothing.
        // What each click met, for a failure to name: a short menu, another
        // window under the pointer, an icon gone or a program ended.
        std::string attempts;
        for (int attempt = 0; attempt < 5; ++attempt) {
            icon = trayIconOf(desk_->connection(), program_).value_or(*icon);
            const Rect clicked = *icon;
            EXPECT_EQ(runToEnd({"xdotool", "mousemove", std::to_string(static_cast<int>(clicked.midX())),
                                std::to_string(static_cast<int>(clicked.midY())), "click", "1"}),
                      0);
            const auto moved = [&] {
                const std::optional<Rect> now = trayIconOf(desk_->connection(), program_);
                return now && !now->contains(Point{clicked.midX(), clicked.midY()});
            };
            int tallest = 0;
            const auto tallestOverlay = [&] {
                for (const Overlay& overlay : overlays()) tallest = std::max(tallest, overlay.height);
            };
            if (eventually([&] { tallestOverlay(); return menuOpen() || moved(); }, 10000ms) && menuOpen()) {
                return true;
            }
            const std::optional<Rect> now = trayIconOf(desk_->connection(), program_);
            attempts += "\n  click " + std::to_string(attempt + 1) + " on the icon at " + clicked.description() +
                        " over a window of process " +
                        std::to_string(ownerOf(desk_->connection().xcb(), topLevelUnderPointer())) +
                        " (the program is " + std::to_string(program_) + "): the tallest overlay " +
                        std::to_string(tallest) + " px, the icon then " +
                        (now ? "at " + now->description() : std::string("not shown"));
        }
        ADD_FAILURE() << "a click on the tray icon opened no menu (the program "
                      << (::kill(program_, 0) == 0 ? "runs" : "has ended") << ")" << attempts;
        return false;
    }

    // Where the pointer is and the top-level window under it, as the server
    // has them.
    X11Reply<xcb_query_pointer_reply_t> pointerNow() {
        X11Connection& x = desk_->connection();
        return X11Reply<xcb_query_pointer_reply_t>(
            xcb_query_pointer_reply(x.xcb(), xcb_query_pointer(x.xcb(), x.root()), nullptr));
    }
    xcb_window_t topLevelUnderPointer() {
        const auto pointer = pointerNow();
        return pointer ? pointer->child : xcb_window_t{XCB_WINDOW_NONE};
    }

    // Whether the X keyboard focus is on `window`: keys typed now reach it.
    bool hasInputFocus(std::uint32_t window) {
        xcb_connection_t* c = desk_->connection().xcb();
        X11Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return focus && focus->focus == window;
    }

    // Waits for the program's window titled `title` to show and take the
    // keyboard; that window, or nothing once a failure has said which did
    // not happen (`after`: what the test did just before).
    std::optional<std::uint32_t> focusedWindowTitled(const std::string& title, const std::string& after) {
        std::optional<std::uint32_t> window;
        if (!eventually([&] { return (window = programWindowTitled(title)).has_value(); }, 10000ms)) {
            ADD_FAILURE() << after << ", no window titled \"" << title << "\" showed";
            return std::nullopt;
        }
        if (!eventually([&] { return hasInputFocus(*window); })) {
            ADD_FAILURE() << after << ", the window titled \"" << title << "\" never took the keyboard";
            return std::nullopt;
        }
        return window;
    }

    // The settings window's title while `page` shows ("Quorvale — General").
    static std::string settingsTitle(const std::string& page) { return "Quorvale \u2014 " + page; }

    // The program's managed window titled `title`, if one shows.
    std::optional<std::uint32_t> programWindowTitled(const std::string& title) const {
        if (const auto list = desk_->windowServer().onScreenWindows()) {
            for (const auto& entry : *list) {
                if (entry.ownerPid == program_ && entry.layer == 0 && entry.title == title) return entry.windowNumber;
            }
        }
        return std::nullopt;
    }

    // The title of the program's managed window `window`; empty when it shows no more.
    std::string programWindowTitle(std::uint32_t window) const {
        if (const auto list = desk_->windowServer().onScreenWindows()) {
            for (const auto& entry : *list) {
                if (entry.ownerPid == program_ && entry.windowNumber == window) return entry.title;
            }
        }
        return {};
    }

    // Chooses Settings in the tray menu: from the bottom, Quit, Check for
    // Updates, Help, then Settings.
    bool chooseSettingsInTrayMenu() { return chooseFromTrayMenuBottom(4); }
    // Chooses Manage Workspaces in the tray menu: from the bottom, Quit,
    // Check for Updates, Help, Settings, then Manage Workspaces.
    bool chooseManageWorkspacesInTrayMenu() { return chooseFromTrayMenuBottom(5); }
    // The item `upward` steps up from the menu's bottom.
    bool chooseFromTrayMenuBottom(int upward) {
        if (!openTrayMenu()) return false;
        for (int i = 0; i < upward; ++i) press("Up");
        press("Return");
        return true;
    }

    // Hands `address` to the running program through a second copy started
    // in `environment`, as the desktop does for a link.
    bool handOverAddress(const std::string& address, const Environment& environment) {
        const pid_t second =
            startProcess({QUORVALE_PROGRAM, address}, ProcessSetup{environment, home_ / "second", {}});
        const auto status = second > 0 ? waitForEnd(second) : std::nullopt;
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
            ADD_FAILURE() << "the copy handing over " << address << " failed: " << contents(home_ / "second");
            return false;
        }
        return true;
    }

    bool openSettingsByAddress() { return handOverAddress("quorvale://settings", programEnvironment()); }

    // Clicks the settings window's sidebar entry at `index` (General 0,
    // Snaps 1, Workspaces 2, Layouts 3, …, while Snaps is listed): the
    // entries' middles run 38 points apart from 41 down the window, 90 across.
    // It clicks once the window has come to rest, as a person clicks what
    // has stopped moving; `sidebarClick()` then tells where the window and
    // the pointer were, for a failure to name.
    void clickSidebarEntry(std::uint32_t settingsWindow, int index) {
        const std::optional<Rect> resting = restingArea(settingsWindow);
        EXPECT_TRUE(resting) << "the settings window did not come to rest";
        EXPECT_EQ(runToEnd({"xdotool", "mousemove", "--window", std::to_string(settingsWindow), "90",
                            std::to_string(41 + 38 * index), "click", "1"}),
                  0);
        const auto pointer = pointerNow();
        sidebarClick_ = "the window rested at " + (resting ? resting->description() : std::string("no place")) +
                        ", the pointer clicked at " +
                        (pointer ? std::to_string(pointer->root_x) + ", " + std::to_string(pointer->root_y)
                                 : std::string("an unknown place"));
    }
    // Where the last sidebar click went, and where the window stands now.
    std::string sidebarClick(std::uint32_t settingsWindow) const {
        const std::optional<Rect> now = rootAreaOf(desk_->connection(), settingsWindow);
        return sidebarClick_ + "; the window now stands at " + (now ? now->description() : std::string("no place"));
    }

    // Where `window` rests once its entrance has ended: fully opaque, and at
    // the same place in two looks a moment apart. Nothing when it does not
    // come to rest.
    std::optional<Rect> restingArea(std::uint32_t window, std::chrono::milliseconds limit = 10000ms) {
        X11Connection& x = desk_->connection();
        std::optional<Rect> last;
        std::optional<Rect> resting;
        eventually([&] {
            const std::optional<Rect> now = fullyOpaque(x, window) ? rootAreaOf(x, window) : std::nullopt;
            if (now && last && *now == *last) resting = now;
            last = now;
            return resting.has_value();
        }, limit);
        return resting;
    }

    // Waits until the settings window shows, titled after its first page,
    // and is in front; its X window, or nothing once a failure has said
    // which of the two did not happen.
    std::optional<std::uint32_t> settingsWindowInFront() {
        std::optional<std::uint32_t> settings;
        if (!eventually([&] { return (settings = programWindowTitled(settingsTitle("General"))).has_value(); },
                        10000ms)) {
            ADD_FAILURE() << "no settings window titled after its first page (General) came";
            return std::nullopt;
        }
        if (!eventually([&] {
                const auto front = desk_->applications().frontmostApplication();
                return front && front->pid == program_;
            })) {
            ADD_FAILURE() << "the settings window did not come to the front";
            return std::nullopt;
        }
        return settings;
    }

    // A control of the General page: its label, and what it is.
    struct PageControl {
        std::string label;
        std::string kind;
        std::string description() const { return "\"" + label + "\" " + kind; }
    };

    // The controls of the General page in the order Tab reaches them; the
    // first has the settings window's first focus, and the control at index
    // i is i Tabs away from it. As far as the tests go.
    static const std::vector<PageControl>& generalPageTabStops() {
        static const std::vector<PageControl> stops{
            {"Start at login", "switch"},
            {"Window Snapping", "switch"},
            {"Show Window Menu", "switch"},
            {"Notifications", "switch"},
            {"Auto-Restore on Display Changes", "switch"},
            {"Show Active Space in Tray", "switch"},
            {"Background Translucency", "slider"},
            {"Manage…", "button of Excluded Apps"},
            {"Drag to snap", "switch"},
        };
        return stops;
    }

    // Presses Tab from the settings window's first focus until the keyboard
    // focus is on the control labelled `label`, one of
    // generalPageTabStops(); says the way there, for failure messages.
    std::string tabToGeneralPageControl(const std::string& label) {
        const auto& stops = generalPageTabStops();
        const auto at = std::find_if(stops.begin(), stops.end(), [&](const PageControl& c) { return c.label == label; });
        if (at == stops.end()) {
            ADD_FAILURE() << "\"" << label << "\" is not among the General page's Tab stops";
            return {};
        }
        const auto tabs = static_cast<std::size_t>(at - stops.begin());
        std::string way = std::to_string(tabs) + (tabs == 1 ? " Tab" : " Tabs") +
                          " from the settings window's first focus (the " + stops.front().description() + ")";
        for (auto stop = stops.begin(); stop != at; ++stop) {
            way += (stop == stops.begin() ? ", past the " : ", the ") + stop->description();
        }
        way += ", to the " + at->description();
        if (tabs == 0) return way;
        std::vector<std::string> keys{"xdotool", "key", "--clearmodifiers"};
        keys.insert(keys.end(), tabs, "Tab");
        EXPECT_EQ(runToEnd(keys), 0);
        return way;
    }

    // Clicks the General page's switch that Tab has just brought up from
    // below the page's first screen. Qt scrolls a control that Tab reaches
    // below the visible part just far enough to show it with 50 pixels to
    // spare, so its bottom edge ends 50 pixels above the page's, which is
    // the 60-pixel footer above the window's bottom. The page's switches, 32
    // × 18, stand in one column, their middles 63 pixels in from the
    // window's right edge: the scroll bar (14), the page's margin (20), the
    // section's border (1), the row's padding (12) and half the switch.
    // None of it depends on fonts; the caller checks what the click did.
    void clickSwitchBroughtUpByTab(std::uint32_t settingsWindow) {
        X11Connection& x = desk_->connection();
        X11Reply<xcb_get_geometry_reply_t> size(
            xcb_get_geometry_reply(x.xcb(), xcb_get_geometry(x.xcb(), settingsWindow), nullptr));
        ASSERT_TRUE(size) << "the settings window is gone";
        const int across = size->width - 63;
        const int down = size->height - 60 - 50 - 18 / 2;
        EXPECT_EQ(runToEnd({"xdotool", "mousemove", "--window", std::to_string(settingsWindow), std::to_string(across),
                            std::to_string(down), "click", "1"}),
                  0);
    }

    // The settings file as the program last wrote it; null when there is
    // none or it cannot be read.
    Json storedSettings() const {
        return Json::parse(contents(home_ / ".config" / "quorvale" / "defaults.json"), nullptr, false);
    }

    // Waits until the settings file holds `value` under `key`.
    bool eventuallyStored(const std::string& key, const Json& value) {
        return eventually([&] {
            const Json stored = storedSettings();
            return stored.is_object() && stored.contains(key) && stored.at(key) == value;
        }, 10000ms);
    }

    std::filesystem::path home_;
    std::filesystem::path runtime_;
    // Set in the constructor for a home as a new user's, without settings.
    bool firstStart_ = false;
    // Killed when the test ends, unless the test ended it (and set this to 0).
    pid_t program_ = 0;

private:
    std::string homeName_;
    std::string sidebarClick_;
};

}  // namespace quorvale::testing
