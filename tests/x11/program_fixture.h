// Runs the program itself in a home and runtime folder of the test's own, for the end-to-end tests.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "x11/x11_fixture.h"

namespace quorvale::testing {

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

    // Types `keys` through XTest, as a person would.
    void press(const std::string& keys) { EXPECT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", keys}), 0); }

    std::filesystem::path home_;
    std::filesystem::path runtime_;
    // Killed when the test ends, unless the test ended it (and set this to 0).
    pid_t program_ = 0;

private:
    std::string homeName_;
};

}  // namespace quorvale::testing
