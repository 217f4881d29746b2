// Runs the program itself in a home and runtime folder of the test's own, for the end-to-end tests, and finds its tray icon.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/res.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "shell/tray_absence_notice.h"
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
            X11Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
            X11Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, window, x.root(), 0, 0), nullptr));
            if (size && place) return Rect(place->dst_x, place->dst_y, size->width, size->height);
        }
    }
    return std::nullopt;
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

    // Starts the program in the test's home and runtime folder, with
    // `extra` added to its environment; returns at once.
    pid_t startInHome(const std::filesystem::path& standardError = {}, const std::filesystem::path& standardOutput = {},
                      const Environment& extra = {}) {
        Environment environment = programEnvironment();
        for (const auto& [name, value] : extra) environment[name] = value;
        return startProcess({QUORVALE_PROGRAM}, ProcessSetup{std::move(environment), standardError, standardOutput});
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

    std::filesystem::path home_;
    std::filesystem::path runtime_;
    // Set in the constructor for a home as a new user's, without settings.
    bool firstStart_ = false;
    // Killed when the test ends, unless the test ended it (and set this to 0).
    pid_t program_ = 0;

private:
    std::string homeName_;
};

}  // namespace quorvale::testing
