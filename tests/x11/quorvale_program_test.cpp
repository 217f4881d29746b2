// The program itself on the real desktop: started as users start it, it
// answers its default shortcuts by snapping the focused window.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

// Starts `argv` with HOME set to `home`; returns its process id.
pid_t start(std::vector<std::string> argv, const std::filesystem::path& home) {
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::execvp(raw[0], raw.data());
        ::_exit(127);
    }
    return pid;
}

int runToEnd(std::vector<std::string> argv) {
    const pid_t pid = start(std::move(argv), std::getenv("HOME") ? std::getenv("HOME") : "/tmp");
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class QuorvaleProgramTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        home_ = std::filesystem::temp_directory_path() / ("quorvale-program-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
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

    // Presses `keys` until the window reaches `expected`: the program grabs
    // its keys a moment after it starts, and a press before that goes to the
    // focused window and changes nothing.
    bool pressUntil(const std::string& keys, const AXElement& window, const Rect& expected) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            EXPECT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", keys}), 0);
            if (eventually([&] { return frame(window) == expected; }, 500ms)) return true;
        }
        return false;
    }

    std::filesystem::path home_;
    pid_t program_ = 0;
};

TEST_F(QuorvaleProgramTest, DefaultShortcutsSnapTheFocusedWindowAlsoWithNumLockOn) {
    const Client client = launch({"--title", "Editor", "--geometry", "600x400+300+200"});
    ASSERT_FALSE(client.windows.empty());
    ASSERT_TRUE(desk_->activate(client.pid));
    ASSERT_TRUE(eventually([&] { return desk_->frontmostApplication() && desk_->frontmostApplication()->pid == client.pid; }));

    program_ = start({QUORVALE_PROGRAM}, home_);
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

}  // namespace
}  // namespace quorvale::testing
