// Restored commands typed into real interactive shells as a restore types them: each runs once at the prompt, never
// behind a half-typed line, and nothing is typed while another program holds the terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "deeplinks/deeplink_firing.h"
#include "deeplinks/login_shells.h"
#include "deeplinks/sim_firing_parts.h"
#include "platform/process_table.h"
#include "platform/shown_name.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_input_events.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct NoOpening final : DocumentOpener {
    bool openWithApplication(const std::string&, const std::string&) override { return false; }
    bool openWithDefault(const std::string&) override { return false; }
};

struct NoSpawning final : ProcessSpawner {
    Started spawn(const std::vector<std::string>&) override { return {0, "not here"}; }
    Started spawnDetached(const std::vector<std::string>&) override { return {0, "not here"}; }
    std::optional<int> tryReap(pid_t) override { return std::nullopt; }
};

// A shell on a terminal of its own, as a terminal emulator runs it: keys are
// written to it as a keyboard types them, and what it writes back is read
// and dropped, so that it never blocks on a full terminal.
class ShellOnTerminal {
public:
    // `lineKill`: the terminal's line-kill character (`stty kill`).
    ShellOnTerminal(const std::vector<std::string>& argv, const fs::path& start, const fs::path& home,
                    const std::string& term, char lineKill) {
        const std::string homeEntry = "HOME=" + home.string();
        const std::string termEntry = "TERM=" + term;
        // No profile of the machine's: a shell as a user's starts, minus their settings.
        const char* environment[] = {homeEntry.c_str(), termEntry.c_str(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                     nullptr};
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            termios modes{};
            if (::chdir(start.c_str()) != 0 || ::tcgetattr(STDIN_FILENO, &modes) != 0) ::_exit(126);
            modes.c_cc[VKILL] = static_cast<cc_t>(lineKill);
            if (::tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) ::_exit(126);
            ::execve(args[0], args.data(), const_cast<char* const*>(environment));
            ::_exit(127);
        }
    }
    ~ShellOnTerminal() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0) ::close(terminal_);
    }
    ShellOnTerminal(const ShellOnTerminal&) = delete;
    ShellOnTerminal& operator=(const ShellOnTerminal&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void type(const std::string& keys) {
        std::size_t written = 0;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (written < keys.size() && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = ::write(terminal_, keys.data() + written, keys.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            drain(10ms);
        }
    }
    // Reads and drops what the shell writes until `done` holds, for `limit`
    // at most; whether it held.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            drain(20ms);
        }
        return true;
    }
    // Has the shell write `file` and waits for it: whatever was typed before
    // has been read and run by then.
    bool synced(const fs::path& file) {
        type("echo > '" + file.string() + "'\r");
        return until([&] { return fs::exists(file); });
    }
    // Whether the shell ended once told to.
    bool exits() {
        type("exit\r");
        ended_ = until([this] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; });
        return ended_;
    }

private:
    void drain(std::chrono::milliseconds wait) {
        pollfd readable{terminal_, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(wait.count())) > 0) {
            char buffer[4096];
            [[maybe_unused]] const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
        }
    }

    int terminal_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
};

// The machine's own process table, where the simulated terminal started the
// shell on the test's terminal.
struct TableWithTheShell final : ProcessTable {
    TableWithTheShell(pid_t terminal, pid_t shell) : terminal_(terminal), shell_(shell) {}
    std::vector<pid_t> processesNamed(const std::string& name) const override { return real_.processesNamed(name); }
    std::optional<std::vector<std::string>> environment(pid_t pid) const override { return real_.environment(pid); }
    std::vector<pid_t> children(pid_t pid) const override {
        return pid == terminal_ ? std::vector<pid_t>{shell_} : real_.children(pid);
    }
    std::optional<ProcessStatus> status(pid_t pid) const override { return real_.status(pid); }
    std::optional<TerminalModes> terminalModes(pid_t pid) const override { return real_.terminalModes(pid); }

private:
    ProcProcessTable real_;
    pid_t terminal_;
    pid_t shell_;
};

// What a restore of the command deeplink `command` typed into an xterm
// whose window has the focus and whose shell is `shell`, written to the
// shell's terminal as xterm writes the keys; and the notices it gave.
struct Restored {
    std::vector<sim::SimTypedText> typed;
    std::vector<std::string> notices;
};
Restored restoreInto(ShellOnTerminal& shell, const std::string& command, const Uuid& workspace,
                     std::int64_t windowIndex) {
    sim::SimDesktop desk;
    testing::LogCapture log;
    sim::SimInputEvents input{desk.scheduler()};
    NoOpening opener;
    NoSpawning spawner;
    desk.addScreen(Rect(0, 0, 1440, 900));
    sim::SimApplication& xterm = desk.addApplication("xterm", "XTerm");
    xterm.addWindow(Rect(0, 0, 400, 300), "shell");
    TableWithTheShell processes(xterm.pid(), shell.pid());
    Restored restored;
    DeeplinkFiringParts parts = simFiringParts(desk, input, processes, opener, spawner, log);
    parts.failureNotice = [&restored](std::string text, double) { restored.notices.push_back(std::move(text)); };
    auto firing = DeeplinkFiring::make(std::move(parts));
    const std::string key = "xterm|" + std::to_string(windowIndex);
    firing->fireDeeplinks({DeeplinkEntry{key, "xterm", windowIndex, command}}, {}, workspace, "restored",
                          std::nullopt, 1.5, {});
    desk.scheduler().advance(DeeplinkFiring::focusRounds *
                             (DeeplinkFiring::capSeconds +
                              DeeplinkFiring::typingAttempts * DeeplinkFiring::keystrokeDelaySeconds));
    firing.reset();
    desk.scheduler().runUntilIdle();
    restored.typed = desk.typedTexts();
    for (const sim::SimTypedText& typed : restored.typed) {
        // xterm sends Return as a carriage return.
        std::string keys = typed.controlKeys + typed.text + "\n";
        std::replace(keys.begin(), keys.end(), '\n', '\r');
        shell.type(keys);
    }
    return restored;
}

std::string textOf(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TerminalShell {
    testing::LoginShell shell;
    // What xterm sets, or "dumb", where tcsh leaves the editing to the kernel.
    const char* term;
    char lineKill;
};

std::vector<TerminalShell> terminalShells() {
    std::vector<TerminalShell> shells;
    for (const testing::LoginShell& shell : testing::loginShells()) shells.push_back({shell, "xterm", 0x15});
    shells.push_back({testing::loginShells()[1], "xterm", 0x18});
    shells.push_back({testing::loginShells()[4], "dumb", 0x15});
    return shells;
}

// Restores commands into the shell on a terminal of its own in `root`, in
// turn: at an empty prompt, behind a half-typed line, a builtin, and while
// another program reads the terminal.
void restoreCommandsInto(const TerminalShell& terminal, const fs::path& root, const Uuid& workspace) {
    fs::create_directories(root / "sub");
    ShellOnTerminal shell(terminal.shell.argv, root, root, terminal.term, terminal.lineKill);
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.synced(root / "started")) << "the shell never came up";
    // The command writes the session marker it was given, so each run
    // leaves one line.
    const auto marked = [&](const fs::path& out) {
        return "sh -c 'echo \"[$QUORVALE_SESSION_ID]\"' >> '" + out.string() + "'";
    };

    // At an empty prompt.
    Restored restored = restoreInto(shell, marked(root / "once"), workspace, 0);
    EXPECT_THAT(restored.notices, IsEmpty());
    ASSERT_EQ(restored.typed.size(), 1u);
    ASSERT_TRUE(shell.synced(root / "after-once"));
    EXPECT_EQ(textOf(root / "once"), "[" + deeplinkSessionID(workspace, 0) + "]\n");

    // Behind a half-typed line with the cursor moved back into it: the
    // line is gone, and the command runs once.
    shell.type("touch '" + (root / "partial").string() + "' \x02\x02\x02");
    restored = restoreInto(shell, marked(root / "after-partial"), workspace, 1);
    ASSERT_EQ(restored.typed.size(), 1u);
    ASSERT_TRUE(shell.synced(root / "after-partial-synced"));
    EXPECT_EQ(textOf(root / "after-partial"), "[" + deeplinkSessionID(workspace, 1) + "]\n");
    EXPECT_FALSE(fs::exists(root / "partial")) << "the half-typed line ran";

    // A builtin last keeps its effect on the shell.
    restored = restoreInto(shell, "true && cd '" + (root / "sub").string() + "'", workspace, 2);
    ASSERT_EQ(restored.typed.size(), 1u);
    shell.type("pwd > '" + (root / "where").string() + "'\r");
    ASSERT_TRUE(shell.synced(root / "after-where"));
    EXPECT_EQ(textOf(root / "where"), (root / "sub").string() + "\n");

    // Another program reads the terminal: nothing is typed, and the
    // notice names the command and the program.
    shell.type("cat\r");
    ProcProcessTable machine;
    ASSERT_TRUE(shell.until([&] {
        const auto status = machine.status(shell.pid());
        const auto foreground = status ? machine.status(status->terminalForegroundGroup) : std::nullopt;
        return foreground && foreground->name == "cat";
    })) << "cat never took the terminal";
    const std::string command = "touch '" + (root / "into-cat").string() + "'";
    restored = restoreInto(shell, command, workspace, 3);
    EXPECT_THAT(restored.typed, IsEmpty());
    EXPECT_THAT(restored.notices,
                ElementsAre("\"" + shownCommand(command.substr(0, DeeplinkFiring::noticeCommandLength)) +
                            "\u2026\" not typed into XTerm: 'cat' is running in it"));
    // Ctrl+D ends cat; the shell then reads on.
    shell.type("\x04");
    ASSERT_TRUE(shell.synced(root / "after-cat"));
    EXPECT_FALSE(fs::exists(root / "into-cat"));

    EXPECT_TRUE(shell.exits()) << "the shell did not end when told to";
}

TEST(TerminalCommandShells, ACommandRunsOnceAtThePromptNeverBehindAHalfTypedLineAndNeverIntoAnotherProgram) {
    testing::ScratchFolder scratch;
    const Uuid workspace = Uuid::random();
    for (const TerminalShell& terminal : terminalShells()) {
        SCOPED_TRACE(std::string(terminal.shell.name) + " with TERM=" + terminal.term +
                     (terminal.lineKill == 0x15 ? "" : " and stty kill ^X"));
        if (!fs::exists(terminal.shell.argv.front())) {
            ADD_FAILURE() << terminal.shell.argv.front()
                          << " is missing: install the test packages (scripts/lib/packages.sh)";
            continue;
        }
        restoreCommandsInto(terminal, scratch.path() / (std::string(terminal.shell.name) + "-" + terminal.term + "-" +
                                                        std::to_string(static_cast<int>(terminal.lineKill))),
                            workspace);
    }
}

}  // namespace
}  // namespace quorvale
