// The program itself on the real desktop, started as users start it: it
// answers its default shortcuts by snapping the focused window and a space's
// shortcut by switching to that space, says why when it cannot start, runs
// once per display and names the combinations it could not take.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// The wait status of `pid` once it ends, or nothing when it is still running
// after `limit` (it is then killed).
std::optional<int> waitForEnd(pid_t pid, std::chrono::milliseconds limit = 10000ms) {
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

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A display number no X server answers on.
std::string unusedDisplay() {
    for (int n = 250; n < 400; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock")) {
            return ":" + number;
        }
    }
    return ":399";
}

// Without a display the program says so in one line and fails, before Qt
// gets a chance to abort it. Qt is left to pick its usual platform, as on a
// user's machine.
TEST(QuorvaleProgramWithoutDisplayTest, SaysWhyInOneLineAndExitsWithStatusOne) {
    const auto home = std::filesystem::temp_directory_path() / ("quorvale-no-display-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    const std::string nowhere = unusedDisplay();
    struct Case {
        std::optional<std::string> display;
        std::string message;
    };
    const Case cases[] = {
        {std::nullopt, "quorvale: DISPLAY is not set; it needs an X11 session\n"},
        {"", "quorvale: DISPLAY is not set; it needs an X11 session\n"},
        {nowhere, "quorvale: cannot open the X display \"" + nowhere + "\"; it needs an X11 session\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.value_or("(unset)"));
        const auto errors = home / "stderr";
        Environment environment = ownHome(home);
        environment["DISPLAY"] = c.display;
        environment["QT_QPA_PLATFORM"] = std::nullopt;
        const pid_t pid = startProcess({QUORVALE_PROGRAM}, ProcessSetup{environment, errors});
        ASSERT_GT(pid, 0);
        const auto status = waitForEnd(pid);
        ASSERT_TRUE(status) << "the program kept running without a display";
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_EQ(contents(errors), c.message);
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

class QuorvaleProgramTest : public ProgramTest {
protected:
    QuorvaleProgramTest() : ProgramTest("quorvale-program-test") {}

    // Presses `keys` until the window reaches `expected`: the program grabs
    // its keys a moment after it starts, and a press before that goes to the
    // focused window and changes nothing.
    bool pressUntil(const std::string& keys, const AXElement& window, const Rect& expected) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            press(keys);
            if (eventually([&] { return frame(window) == expected; }, 500ms)) return true;
        }
        return false;
    }

    // Starts the program in the test's home and runtime folder, its standard
    // error going to the file `errors` in the home.
    pid_t startProgram(const std::string& errors) { return startInHome(home_ / errors); }

    // Ends the program with SIGTERM, as a user would; true when it exited
    // cleanly with status 0.
    bool terminateProgram() {
        ::kill(program_, SIGTERM);
        const auto status = waitForEnd(program_);
        program_ = 0;
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    Client focusedClient(const std::vector<std::string>& arguments) {
        const Client client = launch(arguments);
        EXPECT_FALSE(client.windows.empty());
        EXPECT_TRUE(desk_->applications().activate(client.pid));
        EXPECT_TRUE(eventually([&] {
            return desk_->applications().frontmostApplication() &&
                   desk_->applications().frontmostApplication()->pid == client.pid;
        }));
        return client;
    }

    static std::string display() { return std::getenv("DISPLAY"); }
};

TEST_F(QuorvaleProgramTest, DefaultShortcutsSnapTheFocusedWindowAlsoWithNumLockOn) {
    const Client client = launch({"--title", "Editor", "--geometry", "600x400+300+200"});
    ASSERT_FALSE(client.windows.empty());
    ASSERT_TRUE(desk_->applications().activate(client.pid));
    ASSERT_TRUE(eventually([&] {
        return desk_->applications().frontmostApplication() &&
               desk_->applications().frontmostApplication()->pid == client.pid;
    }));

    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);

    // The left monitor is 1920 × 1080 with nothing reserved on it.
    EXPECT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    ASSERT_EQ(runToEnd({"xdotool", "key", "Num_Lock"}), 0);
    EXPECT_TRUE(pressUntil("ctrl+alt+Right", client.window(), Rect(960, 0, 960, 1080)));
    ASSERT_EQ(runToEnd({"xdotool", "key", "Num_Lock"}), 0);

    // Next display: the right monitor, keeping the right half's place.
    EXPECT_TRUE(pressUntil("ctrl+alt+super+Right", client.window(), Rect(2880, 0, 960, 1080)));

    ::kill(program_, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(program_, &status, 0), program_);
    program_ = 0;
    EXPECT_TRUE(WIFEXITED(status)) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(QuorvaleProgramTest, ASecondCopySaysTheFirstRunsAndLeavesItWorking) {
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("first");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    const pid_t second = startProgram("second");
    ASSERT_GT(second, 0);
    const auto status = waitForEnd(second);
    ASSERT_TRUE(status) << "the second copy kept running";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(contents(home_ / "second"), "quorvale: Quorvale is already running (display " + display() + ")\n");

    // The first still holds its keys.
    EXPECT_TRUE(pressUntil("ctrl+alt+Right", client.window(), Rect(960, 0, 960, 1080)));

    // A copy that dies leaves its socket behind; the next copy starts all the
    // same and holds the keys.
    const auto socket = runtime_ / "quorvale" / ("instance-" + display() + ".sock");
    EXPECT_EQ(std::filesystem::status(runtime_ / "quorvale").permissions() & std::filesystem::perms::mask,
              std::filesystem::perms::owner_all);
    ::kill(program_, SIGKILL);
    ASSERT_EQ(::waitpid(program_, nullptr, 0), program_);
    program_ = 0;
    ASSERT_TRUE(std::filesystem::is_socket(socket)) << "the killed copy left no socket behind";

    program_ = startProgram("third");
    ASSERT_GT(program_, 0);
    EXPECT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(contents(home_ / "third").find("quorvale:"), std::string::npos) << contents(home_ / "third");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)))
        << "a clean exit leaves no socket behind";
}

TEST_F(QuorvaleProgramTest, ACombinationAnotherProgramHoldsIsNamedOnceOnStandardError) {
    // The holder grabs ⌃⌥← for itself, as a desktop that owns the shortcut does.
    const Client holder = focusedClient(
        {"--title", "Holder", "--geometry", "600x400+300+200", "--grab-key", "Left+control+alt"});
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);

    // The other combinations are the program's.
    EXPECT_TRUE(pressUntil("ctrl+alt+Right", holder.window(), Rect(960, 0, 960, 1080)));
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";

    const std::string errors = contents(home_ / "errors");
    EXPECT_EQ(occurrences(errors, "quorvale: ⌃⌥← (leftHalf) is held by another program; left to it\n"), 1u)
        << errors;
    EXPECT_EQ(occurrences(errors, "quorvale: "), 1u) << errors;
}

TEST_F(QuorvaleProgramTest, ASpacesShortcutSwitchesToThatSpace) {
    // A space "Work" with ⌃⌥P (key code 35, Control + Option), as the
    // spaces settings write it.
    const std::string id = "3F2C1A7E-9B4D-4E8A-B6C5-2D1F0E9A8B7C";
    const auto config = home_ / ".config" / "quorvale";
    std::filesystem::create_directories(config);
    {
        std::ofstream spaces(config / "spaces.json");
        spaces << R"({"spaces": [{"id": ")" << id
               << R"(", "name": "Work", "shortcutKeyCode": 35, "shortcutModifiers": 786432}]})";
    }
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    // The program's keys are grabbed once ⌃⌥← works.
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    // The active space is kept in the settings file, which is written after
    // every change.
    const auto settings = config / "defaults.json";
    const std::string stored = "\"activeWorkspaceSpaceIdV2\": \"" + id + "\"";
    EXPECT_EQ(contents(settings).find(stored), std::string::npos) << contents(settings);
    press("ctrl+alt+p");
    EXPECT_TRUE(eventually([&] { return contents(settings).find(stored) != std::string::npos; }))
        << contents(settings);
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(contents(home_ / "errors"), "");
}

}  // namespace
}  // namespace quorvale::testing
