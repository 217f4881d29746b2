// Folder deeplinks typed into real interactive shells exactly as a restore types them: each enters its folder and
// runs nothing, and whatever a shell could read as more than a folder is asked about at import or never typed.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "deeplinks/deeplink_firing.h"
#include "deeplinks/login_shells.h"
#include "deeplinks/sim_firing_parts.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_input_events.h"
#include "platform/sim/sim_process_table.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct NoOpeningForShells final : DocumentOpener {
    bool openWithApplication(const std::string&, const std::string&) override { return false; }
    bool openWithDefault(const std::string&) override { return false; }
};

struct NoSpawningForShells final : ProcessSpawner {
    Started spawn(const std::vector<std::string>&) override { return {0, "not here"}; }
    Started spawnDetached(const std::vector<std::string>&) override { return {0, "not here"}; }
    std::optional<int> tryReap(pid_t) override { return std::nullopt; }
};

// What a restore types into a running terminal for the deeplink `text`,
// with `home` for "~": the text the terminal's window was sent, or nothing.
std::optional<std::string> typedByRestore(const std::string& text, const fs::path& home) {
    sim::SimDesktop desk;
    testing::LogCapture log;
    sim::SimInputEvents input{desk.scheduler()};
    sim::SimProcessTable processes;
    NoOpeningForShells opener;
    NoSpawningForShells spawner;
    desk.addScreen(Rect(0, 0, 1440, 900));
    sim::SimApplication& xterm = desk.addApplication("xterm");
    xterm.addWindow(Rect(0, 0, 400, 300), "shell");
    processes.addShell(xterm.pid());
    auto firing =
        DeeplinkFiring::make(testing::simFiringParts(desk, input, processes, opener, spawner, log, home.string()));
    firing->fireDeeplinks({DeeplinkEntry{"xterm|0", "xterm", 0, text}}, {}, std::nullopt, "restored", std::nullopt,
                          1.5, {});
    desk.scheduler().advance(DeeplinkFiring::focusRounds *
                             (DeeplinkFiring::capSeconds +
                              DeeplinkFiring::typingAttempts * DeeplinkFiring::keystrokeDelaySeconds));
    firing.reset();
    desk.scheduler().runUntilIdle();
    const auto typed = desk.typedTexts();
    if (typed.empty()) return std::nullopt;
    return typed.front().text;
}

// Runs `argv` as an interactive shell on a terminal of its own, started in
// `start`, and types `keys` into it as a keyboard would; returns once it has
// ended, or after `limit` (then it is killed). Whether it ended by itself.
bool runInteractively(const std::vector<std::string>& argv, const fs::path& start, const fs::path& home,
                      const std::string& keys, std::chrono::milliseconds limit = 20s) {
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) return false;
    if (pid == 0) {
        if (::chdir(start.c_str()) != 0) ::_exit(126);
        const std::string homeEntry = "HOME=" + home.string();
        // No profile of the machine's: a shell as a user's starts, minus their settings.
        const char* environment[] = {homeEntry.c_str(), "TERM=dumb", "PATH=/usr/bin:/bin", "LANG=C.UTF-8", nullptr};
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execve(args[0], args.data(), const_cast<char* const*>(environment));
        ::_exit(127);
    }
    std::size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (written < keys.size()) {
            const ssize_t n = ::write(terminal, keys.data() + written, keys.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
        }
        // What the shell echoes is read and dropped, so that it never
        // blocks on a full terminal.
        pollfd readable{terminal, POLLIN, 0};
        if (::poll(&readable, 1, 50) > 0) {
            char buffer[4096];
            if (::read(terminal, buffer, sizeof buffer) <= 0 && written == keys.size()) {
                ended = ::waitpid(pid, nullptr, 0) == pid;
                break;
            }
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(terminal);
    return ended;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

TEST(FolderDeeplinkShells, AFolderEntersItselfInEveryShellAndAnythingMoreIsAskedAboutOrNeverTyped) {
    testing::ScratchFolder scratch;
    const fs::path root = scratch.path();
    // The home holds a quote of its own: "~" is quoted with the rest.
    const fs::path home = root / "Bob's home";
    fs::create_directories(home);

    enum class Outcome { entersFolder, staysPut, askedAtImport, neverTyped };
    struct Case {
        const char* what;
        // "{root}" stands for the test's folder, "{ran}" for a file that
        // exists only when the shell ran something of the text.
        const char* text;
        Outcome outcome;
        // The folder entered, relative to {root}.
        const char* folder = "";
    };
    const Case cases[] = {
        {"an apostrophe", "~/it's here", Outcome::entersFolder, "Bob's home/it's here"},
        {"a backslash and a quote, read by fish as an escaped quote", "{root}/a\\'; touch {ran}; echo \\'",
         Outcome::entersFolder, "a\\'; touch {ran}; echo \\'"},
        {"a backslash at the end", "{root}/trail\\", Outcome::entersFolder, "trail\\"},
        {"two backslashes and quotes", "{root}/\\\\'\\''", Outcome::entersFolder, "\\\\'\\''"},
        {"double quotes and a variable", "{root}/\"quoted\" $HOME ${PATH}", Outcome::entersFolder,
         "\"quoted\" $HOME ${PATH}"},
        {"a command substitution", "{root}/$(touch {ran})", Outcome::entersFolder, "$(touch {ran})"},
        {"backticks", "{root}/`touch {ran}`", Outcome::entersFolder, "`touch {ran}`"},
        {"a semicolon", "{root}/x; touch {ran}", Outcome::entersFolder, "x; touch {ran}"},
        {"history marks", "{root}/again!! !touch", Outcome::entersFolder, "again!! !touch"},
        {"globs, braces, pipes and redirections", "{root}/{a,b}*?[x]~#%^&|<>", Outcome::entersFolder,
         "{a,b}*?[x]~#%^&|<>"},
        // Relative folders that cd would read as an option or a place in a
        // folder stack, quoted or not.
        {"an option of cd", "cd -P", Outcome::entersFolder, "-P"},
        {"the name cd gives the previous folder", "cd -", Outcome::entersFolder, "-"},
        {"the end of cd's options", "cd --", Outcome::entersFolder, "--"},
        {"an option and a folder in it", "cd -L/in", Outcome::entersFolder, "-L/in"},
        {"a place in zsh's folder stack", "cd +1", Outcome::entersFolder, "+1"},
        {"a place from the stack's other end", "cd -1", Outcome::entersFolder, "-1"},
        {"a place in tcsh's folder stack", "cd =1", Outcome::entersFolder, "=1"},
        {"another user's home, which is never expanded", "~nobody/x; touch {ran}", Outcome::staysPut},
        {"cd with a substitution", "cd $(touch {ran})", Outcome::staysPut},
        {"cd and a second command", "cd {root}; touch {ran}", Outcome::askedAtImport},
        {"a second line", "{root}/x\ntouch {ran}", Outcome::askedAtImport},
        {"a tab, which a shell completes", "{root}/a\tb", Outcome::neverTyped},
        {"an escape sequence", "{root}/a\x1b[31mb", Outcome::neverTyped},
    };

    const sim::SimDesktop terminals;
    // Per shell, what it is typed: each case's line, then where the shell is
    // written down, then back to the start.
    std::string keys;
    std::vector<std::size_t> typedCases;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path ran = root / ("ran-" + std::to_string(i));
        const std::string text = replaced(replaced(c.text, "{root}", root.string()), "{ran}", ran.string());
        const std::optional<std::string> typed = typedByRestore(text, home);
        switch (c.outcome) {
            case Outcome::askedAtImport:
                EXPECT_TRUE(mayRunAsCommand("xterm|0", text, terminals)) << text;
                continue;
            case Outcome::neverTyped:
                EXPECT_FALSE(mayRunAsCommand("xterm|0", text, terminals)) << text;
                EXPECT_EQ(typed, std::nullopt);
                continue;
            case Outcome::entersFolder:
            case Outcome::staysPut:
                EXPECT_FALSE(mayRunAsCommand("xterm|0", text, terminals)) << text;
                break;
        }
        ASSERT_TRUE(typed) << "the restore typed nothing for " << text;
        if (c.outcome == Outcome::entersFolder) {
            fs::create_directories(root / replaced(c.folder, "{ran}", ran.string()));
        }
        keys += *typed + "\r";
        keys += "pwd > '" + (root / ("pwd-" + std::to_string(i))).string() + "'\r";
        keys += "cd '" + root.string() + "'\r";
        typedCases.push_back(i);
    }
    keys += "exit\r";

    for (const testing::LoginShell& shell : testing::loginShells()) {
        SCOPED_TRACE(shell.name);
        if (!fs::exists(shell.argv.front())) {
            ADD_FAILURE() << shell.argv.front() << " is missing: install the test packages (scripts/lib/packages.sh)";
            continue;
        }
        EXPECT_TRUE(runInteractively(shell.argv, root, home, keys))
            << "the shell did not end at the last line: a quote was left open";
        for (const std::size_t i : typedCases) {
            const Case& c = cases[i];
            const fs::path ran = root / ("ran-" + std::to_string(i));
            EXPECT_FALSE(fs::exists(ran)) << shell.name << " ran part of " << c.what;
            fs::remove(ran);
            const fs::path expected =
                c.outcome == Outcome::entersFolder ? root / replaced(c.folder, "{ran}", ran.string()) : root;
            const fs::path written = root / ("pwd-" + std::to_string(i));
            EXPECT_EQ(fileText(written), expected.string() + "\n") << shell.name << ", " << c.what;
            fs::remove(written);
        }
    }
}

}  // namespace
}  // namespace quorvale
