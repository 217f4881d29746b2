// Starting processes and running the backend against the test X server and window manager.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xtest.h>

#include "platform/notification_center.h"
#include "platform/x11/x11_desktop.h"
#include "support/machine_time.h"
#include "x11/own_desktop.h"

namespace quorvale::testing {

using namespace std::chrono_literals;

// Variables to set (a value) or remove (nothing) in a started process.
using Environment = std::map<std::string, std::optional<std::string>>;

// A connection of a test's own to the server (to watch it or to act as the
// user), closed when it goes.
struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using OwnedXcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

struct ProcessSetup {
    Environment environment;
    // Where its standard error goes; the test's own when empty.
    std::filesystem::path standardError;
    // Where its standard output goes; the test's own when empty.
    std::filesystem::path standardOutput;
};

// Starts `argv` (a bare name is looked up on PATH); returns its process id at
// once, -1 when it could not be forked. A program that cannot be run exits
// with 127.
inline pid_t startProcess(std::vector<std::string> argv, const ProcessSetup& setup = {}) {
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A test that dies takes what it started with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const auto& [name, value] : setup.environment) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        for (const auto& [file, stream] : {std::pair{&setup.standardError, STDERR_FILENO},
                                           std::pair{&setup.standardOutput, STDOUT_FILENO}}) {
            if (file->empty()) continue;
            const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::dup2(fd, stream) < 0) ::_exit(126);
        }
        ::execvp(raw[0], raw.data());
        ::_exit(127);
    }
    return pid;
}

// Runs `argv` to its end; its exit status, or -1 when it did not exit (a
// signal ended it, or it could not be forked).
// A data folder of the test's own as XDG_DATA_HOME, with desktop entries
// in its "applications" folder, for as long as it lives: the variable goes
// back to what it was (or away), and the folder is removed. A backend reads
// the entries when it opens, so open it after adding them.
class ScratchDataHome {
public:
    explicit ScratchDataHome(const std::string& name)
        : folder_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "applications");
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    }
    ~ScratchDataHome() {
        if (saved_) {
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    ScratchDataHome(const ScratchDataHome&) = delete;
    ScratchDataHome& operator=(const ScratchDataHome&) = delete;

    // Writes the entry `<id>.desktop` with `body` after its group line.
    void addEntry(const std::string& id, const std::string& body) const {
        std::ofstream(folder_ / "applications" / (id + ".desktop")) << "[Desktop Entry]\n" << body;
    }

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::optional<std::string> saved_;
};

inline int runToEnd(std::vector<std::string> argv) {
    const pid_t pid = startProcess(std::move(argv));
    if (pid < 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fixed command line of the test's own, run by the shell (the tests'
// xrandr calls): its output and error text; its exit status in `status`.
inline std::string runCommandLine(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int code = ::pclose(pipe);
    if (status) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return out;
}

// Runs the backend against the X server and window manager that scripts/test
// starts (two 1920 × 1080 monitors side by side, "left" the primary one).
// Without a display the tests skip, except under CI, where they fail: a CI
// run that silently skipped them would prove nothing.
//
// Tests registered once more for another desktop (xfwm4) name, in
// QUORVALE_TEST_DISPLAY_FROM, the variable that holds its display; DISPLAY is
// set from it, so that every program a test starts meets that desktop too.
class X11DesktopTest : public ::testing::Test {
protected:
    struct Client {
        pid_t pid = 0;
        // Its windows, front to back.
        std::vector<AXElement> windows;
        // The front window; for a client whose window never came, an element
        // that answers invalid-element, so the test fails instead of crashing.
        AXElement window() const { return windows.empty() ? AXElement{pid, 1} : windows.front(); }
    };

    void SetUp() override {
        if (const char* from = std::getenv("QUORVALE_TEST_DISPLAY_FROM"); from && *from) {
            const char* chosen = std::getenv(from);
            if (!chosen || !*chosen) {
                if (std::getenv("CI")) FAIL() << from << " is not set: this test needs the desktop scripts/test starts";
                GTEST_SKIP() << from << " is not set; scripts/test starts that desktop";
            }
            ::setenv("DISPLAY", chosen, 1);
        }
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            if (std::getenv("CI")) FAIL() << "DISPLAY is not set: the X11 tests need the X server scripts/test starts";
            GTEST_SKIP() << "DISPLAY is not set; scripts/test runs these tests against Xvfb";
        }
        if (ownDesktopWanted_) {
            ownDesktop_.emplace(OwnDesktop::kindLike(display));
            ASSERT_FALSE(ownDesktop_->display().empty()) << ownDesktop_->failure();
            display = std::getenv("DISPLAY");
        }
        std::string error;
        desk_ = X11Desktop::open(notifications_, {}, &error);
        ASSERT_TRUE(desk_) << error;
        ASSERT_TRUE(desk_->accessibility().isProcessTrusted()) << "no EWMH window manager on " << display;
        releaseHeldInput();
    }

    void TearDown() override {
        if (barrier_ != XCB_WINDOW_NONE && desk_) {
            xcb_destroy_window(desk_->connection().xcb(), barrier_);
            desk_->connection().flush();
        }
        for (pid_t pid : children_) stop(pid);
        children_.clear();
        // For the tests of their own (TEST) on the same desktop, which do
        // not start from this fixture.
        if (desk_) releaseHeldInput();
    }

    // Returns once the window manager has handled everything the server sent
    // it so far, with every event that caused on the way recorded but not yet
    // acted on (that is processPendingEvents's part). The window manager
    // handles its events in order and answers a frame-extents request by
    // setting the property on the asking window, after whatever it did for
    // the events before; the property is deleted first, so that only this
    // request's answer counts.
    bool windowManagerCaughtUp() {
        X11Connection& c = desk_->connection();
        const xcb_atom_t extents = c.ewmh()->_NET_FRAME_EXTENTS;
        if (barrier_ == XCB_WINDOW_NONE) {
            barrier_ = xcb_generate_id(c.xcb());
            const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_create_window(c.xcb(), XCB_COPY_FROM_PARENT, barrier_, c.root(), -10, -10, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        }
        xcb_delete_property(c.xcb(), barrier_, extents);
        c.sendToWindowManager(barrier_, c.ewmh()->_NET_REQUEST_FRAME_EXTENTS, {0, 0, 0, 0, 0});
        c.flush();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            c.waitForEvents(50ms);
            X11Reply<xcb_get_property_reply_t> answer(xcb_get_property_reply(
                c.xcb(), xcb_get_property(c.xcb(), 0, barrier_, extents, XCB_ATOM_ANY, 0, 4), nullptr));
            if (answer && answer->type != XCB_ATOM_NONE) {
                // The reply may have brought the last events along.
                c.readEvents();
                return true;
            }
        }
        return false;
    }

    // Starts the test client; returns at once. Processes of one class are
    // one application, so each client whose class the test does not name
    // is an application of its own: the first keeps the client's class
    // "QuorvaleTestClient", the next ones are "QuorvaleTestClient2" and on.
    pid_t spawn(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{QUORVALE_X11_TEST_CLIENT};
        all.insert(all.end(), arguments.begin(), arguments.end());
        if (std::find(arguments.begin(), arguments.end(), "--class") == arguments.end() && ++unnamedClients_ > 1) {
            all.insert(all.end(), {"--class", "QuorvaleTestClient" + std::to_string(unnamedClients_)});
        }
        return startChild(std::move(all));
    }

    // Starts `argv`, which the test stops when it ends; returns at once.
    pid_t startChild(std::vector<std::string> argv) {
        const pid_t pid = startProcess(std::move(argv));
        if (pid > 0) children_.push_back(pid);
        return pid;
    }

    // Starts the test client and waits until the window manager shows its
    // `windowCount` windows.
    Client launch(const std::vector<std::string>& arguments, std::size_t windowCount = 1) {
        Client client;
        client.pid = spawn(arguments);
        const bool shown = eventually([&] {
            client.windows.clear();
            const auto list = desk_->windowServer().onScreenWindows();
            if (!list) return false;
            for (const auto& entry : *list) {
                if (entry.ownerPid == client.pid) client.windows.push_back(AXElement{client.pid, entry.windowNumber});
            }
            return client.windows.size() == windowCount;
        });
        EXPECT_TRUE(shown) << "the test client's windows did not appear";
        return client;
    }

    // Checks `condition` until it holds, for `limit` as a quiet machine
    // counts it (a busy one's waits stretch); events are handled in between,
    // as the program's event loop would.
    bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
        MachineDeadline deadline = MachineDeadline::forWait(limit);
        while (true) {
            desk_->processPendingEvents();
            if (condition()) return true;
            if (deadline.hasExpired()) return false;
            std::this_thread::sleep_for(10ms);
        }
    }

    bool onScreen(const std::vector<AXElement>& windows) const {
        const auto list = desk_->windowServer().onScreenWindows();
        if (!list) return false;
        for (const AXElement& w : windows) {
            bool found = false;
            for (const auto& entry : *list) found = found || entry.windowNumber == w.id;
            if (!found) return false;
        }
        return true;
    }

    // The frame in accessibility space, or the null rectangle when it cannot
    // be read.
    Rect frame(const AXElement& window) const {
        AXAttributeValue position, size;
        if (desk_->accessibility().copyAttributeValue(window, ax::position, position) != AXError::success ||
            desk_->accessibility().copyAttributeValue(window, ax::size, size) != AXError::success) {
            return Rect::null();
        }
        return Rect(std::get<Point>(*position.asWrapped()), std::get<Size>(*size.asWrapped()));
    }

    // As the program moves windows: size, position, then size again.
    AXError setFrame(const AXElement& window, const Rect& target) {
        for (const auto& [attribute, value] :
             std::vector<std::pair<const char*, AXAttributeValue>>{{ax::size, target.size},
                                                                   {ax::position, target.origin},
                                                                   {ax::size, target.size}}) {
            if (const AXError code = desk_->accessibility().setAttributeValue(window, attribute, value);
                code != AXError::success) {
                return code;
            }
        }
        return AXError::success;
    }

    bool readBool(const AXElement& element, const char* attribute) const {
        AXAttributeValue value;
        EXPECT_EQ(desk_->accessibility().copyAttributeValue(element, attribute, value), AXError::success) << attribute;
        return value.asBool() && *value.asBool();
    }

    // Asks the window manager for a _NET_WM_STATE change, as another program
    // (or the user) would.
    void requestState(const AXElement& window, bool add, xcb_atom_t first, xcb_atom_t second = XCB_ATOM_NONE) {
        X11Connection& c = desk_->connection();
        c.sendToWindowManager(static_cast<xcb_window_t>(window.id), c.ewmh()->_NET_WM_STATE,
                              {add ? 1u : 0u, first, second, 2, 0});
        c.flush();
    }

    bool hasState(const AXElement& window, xcb_atom_t state) const {
        const X11WindowState s =
            readWindowState(desk_->connection(), static_cast<xcb_window_t>(window.id), X11WindowState::states);
        return s.hasState(state);
    }

    // The modifier mask the server gives the key that types `keysym`; 0
    // when no key of a modifier types it.
    std::uint16_t modifierMaskOf(xcb_keysym_t keysym) const {
        xcb_connection_t* c = desk_->connection().xcb();
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        X11Reply<xcb_get_keyboard_mapping_reply_t> keys(xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
        X11Reply<xcb_get_modifier_mapping_reply_t> modifiers(
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
        if (!keys || !modifiers) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keys.get());
        const xcb_keycode_t* held = xcb_get_modifier_mapping_keycodes(modifiers.get());
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < modifiers->keycodes_per_modifier; ++i) {
                const xcb_keycode_t key = held[modifier * modifiers->keycodes_per_modifier + i];
                if (key < setup->min_keycode || key > setup->max_keycode) continue;
                const xcb_keysym_t* typed = syms + (key - setup->min_keycode) * keys->keysyms_per_keycode;
                if (std::find(typed, typed + keys->keysyms_per_keycode, keysym) != typed + keys->keysyms_per_keycode) {
                    return static_cast<std::uint16_t>(1u << modifier);
                }
            }
        }
        return 0;
    }

    // The modifiers and locks the server has on now.
    std::uint16_t modifiersOn() const {
        xcb_connection_t* c = desk_->connection().xcb();
        X11Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, desk_->connection().root()), nullptr));
        return pointer ? pointer->mask : 0;
    }

    // Every test desktop starts with no key or button held and Caps Lock
    // and Num Lock off, and each test starts and ends so: the server keeps
    // them for every client, and a test that ended between pressing and
    // letting go (XTest's keydown, a drag's mousedown) or turning a lock on
    // and off again (an abort runs no clean-up) would leave a modifier, a
    // held button or capitals to every test after it.
    void releaseHeldInput() {
        xcb_connection_t* c = desk_->connection().xcb();
        X11Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
        ASSERT_TRUE(keymap) << "the keyboard's state could not be read";
        bool released = false;
        for (int key = 8; key < 256; ++key) {
            if ((keymap->keys[key / 8] & (1u << (key % 8))) == 0) continue;
            xcb_test_fake_input(c, XCB_KEY_RELEASE, static_cast<std::uint8_t>(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                                0);
            released = true;
        }
        const std::uint16_t buttons = modifiersOn();
        for (int button = 1; button <= 5; ++button) {
            if ((buttons & (XCB_BUTTON_MASK_1 << (button - 1))) == 0) continue;
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE,
                                0, 0, 0);
            released = true;
        }
        if (released) {
            xcb_flush(c);
            const std::uint16_t anyButton = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                            XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
            ASSERT_TRUE(eventually([&] {
                X11Reply<xcb_query_keymap_reply_t> now(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
                return now && (modifiersOn() & anyButton) == 0 &&
                       std::all_of(std::begin(now->keys), std::end(now->keys), [](std::uint8_t b) { return b == 0; });
            })) << "a key or button held before the test stays held";
        }
        const struct {
            xcb_keysym_t keysym;
            const char* key;
        } locks[] = {{0xffe5, "Caps_Lock"}, {0xff7f, "Num_Lock"}};
        for (const auto& lock : locks) {
            const std::uint16_t mask = modifierMaskOf(lock.keysym);
            if (mask == 0 || (modifiersOn() & mask) == 0) continue;
            ASSERT_EQ(runToEnd({"xdotool", "key", lock.key}), 0);
            ASSERT_TRUE(eventually([&] { return (modifiersOn() & mask) == 0; })) << lock.key << " stays on";
        }
    }

    void stop(pid_t pid) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    // A fixture whose tests change what every test on a desktop meets (X
    // resources, monitors, the keyboard map) asks for a desktop of their
    // own, like the one they are registered for, by setting this in its
    // constructor; their changes then end with them. Not for the view
    // tests, whose Qt has opened the shared display before any fixture.
    void useOwnDesktop() { ownDesktopWanted_ = true; }

    bool ownDesktopWanted_ = false;
    // Declared before the backend, which is connected to it, so that it
    // outlives the backend.
    std::optional<OwnDesktop> ownDesktop_;
    NotificationCenter notifications_;
    std::unique_ptr<X11Desktop> desk_;
    // The window windowManagerCaughtUp asks through.
    xcb_window_t barrier_ = XCB_WINDOW_NONE;
    std::vector<pid_t> children_;
    int unnamedClients_ = 0;
};

}  // namespace quorvale::testing
