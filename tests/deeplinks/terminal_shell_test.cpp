// Tests of telling from a terminal's processes whether its shell waits at its prompt, and with which keys its line empties.
#include "deeplinks/terminal_shell.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/sim/sim_process_table.h"

namespace quorvale {
namespace {

using sim::SimProcessTable;

// Each case fills a fresh simulated process table, asks shellAtPrompt about one terminal and
// compares both halves of the answer: the shell family with the keys that empty its line, or the
// reason nothing may be typed. A row fills in exactly one of the two.
TEST(ShellAtPrompt, ALineGoesOnlyToAShellWaitingAtItsPromptAfterTheKeysThatEmptyItsLine) {
    // The pid that ties a row's processes to the terminal asked about; it need not exist on the
    // machine, since the table is simulated.
    constexpr pid_t terminal = 77;
    const auto editing = SimProcessTable::lineEditor;
    // Rows that need another line-kill character build their TerminalModes themselves: 0x18 is
    // Ctrl+X, and 0x7F is DEL, which no Ctrl+letter key gives.
    const auto kernel = SimProcessTable::kernelEditing;
    struct Case {
        const char* what;
        std::function<void(SimProcessTable&)> processes;
        std::optional<ShellAtPrompt> shell;
        // Empty where a shell is expected, so an accepted shell that also carries a refusal fails
        // the case.
        std::string refusal;
    };
    // In the expected keys \x05 is Ctrl+E and \x15 is Ctrl+U. Ctrl+E comes first because Ctrl+U in
    // bash erases only what is before the cursor. Where the kernel edits the line, \x05 is one
    // more character on it, erased with the rest by the line-kill character.
    const Case cases[] = {
        {"bash", [&](SimProcessTable& p) { p.addShell(terminal, "bash", editing); },
         ShellAtPrompt{ShellFamily::bourne, "\x05\x15"}, {}},
        {"zsh", [&](SimProcessTable& p) { p.addShell(terminal, "zsh", editing); },
         ShellAtPrompt{ShellFamily::bourne, "\x05\x15"}, {}},
        {"fish", [&](SimProcessTable& p) { p.addShell(terminal, "fish", editing); },
         ShellAtPrompt{ShellFamily::fish, "\x05\x15"}, {}},
        {"tcsh", [&](SimProcessTable& p) { p.addShell(terminal, "tcsh", editing); },
         ShellAtPrompt{ShellFamily::csh, "\x05\x15"}, {}},
        // The kernel edits the line: its own line-kill character erases it.
        {"dash", [&](SimProcessTable& p) { p.addShell(terminal, "dash", kernel); },
         ShellAtPrompt{ShellFamily::bourne, "\x05\x15"}, {}},
        {"sh with stty kill ^X", [&](SimProcessTable& p) { p.addShell(terminal, "sh", TerminalModes{true, 0x18}); },
         ShellAtPrompt{ShellFamily::bourne, "\x05\x18"}, {}},
        {"csh without its editor", [&](SimProcessTable& p) { p.addShell(terminal, "csh", kernel); },
         ShellAtPrompt{ShellFamily::csh, "\x05\x15"}, {}},
        {"no line-kill character", [&](SimProcessTable& p) { p.addShell(terminal, "dash", TerminalModes{true, {}}); },
         std::nullopt, "its line-kill character (stty kill) is no Ctrl key"},
        {"DEL to erase the line", [&](SimProcessTable& p) { p.addShell(terminal, "dash", TerminalModes{true, 0x7F}); },
         std::nullopt, "its line-kill character (stty kill) is no Ctrl key"},
        {"a program in the foreground",
         [&](SimProcessTable& p) { p.startInForeground(p.addShell(terminal, "zsh", editing), "sleep"); }, std::nullopt,
         "'sleep' is running in it"},
        {"a foreground group whose leader has ended",
         [&](SimProcessTable& p) { p.addProcess(sim::SimProcess{"bash", {}, terminal, 0, 9999, editing}); },
         std::nullopt, "another program is running in the terminal"},
        {"a program started by the terminal itself", [&](SimProcessTable& p) { p.addShell(terminal, "vim", kernel); },
         std::nullopt, "it runs 'vim', not a shell Quorvale knows"},
        {"no process at all", [](SimProcessTable&) {}, std::nullopt, "the terminal runs no shell"},
        {"a terminal whose modes cannot be read",
         [&](SimProcessTable& p) { p.addProcess(sim::SimProcess{"bash", {}, terminal, 0, 0, std::nullopt}); },
         std::nullopt, "its settings cannot be read"},
        {"several shells, all at their prompts",
         [&](SimProcessTable& p) {
             // Both shells give the same family and the same keys, so one answer fits whichever of
             // them gets the line.
             p.addShell(terminal, "bash", editing);
             p.addShell(terminal, "zsh", editing);
         },
         ShellAtPrompt{ShellFamily::bourne, "\x05\x15"}, {}},
        {"several shells, one busy",
         [&](SimProcessTable& p) {
             // The idle bash does not make up for the busy one: the line could land in vim.
             p.addShell(terminal, "bash", editing);
             p.startInForeground(p.addShell(terminal, "bash", editing), "vim");
         },
         std::nullopt,
         "its 2 shells cannot be told apart, and 'vim' is running in it"},
        {"several shells that read a line differently",
         [&](SimProcessTable& p) {
             // Alone, these shells give the bourne and the csh family, so no single answer
             // describes both.
             p.addShell(terminal, "bash", editing);
             p.addShell(terminal, "tcsh", editing);
         },
         std::nullopt,
         "its 2 shells cannot be told apart and clear a line differently"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimProcessTable processes;
        // The table must be filled before the check, which learns of the terminal only through it.
        c.processes(processes);
        const PromptCheck check = shellAtPrompt(processes, terminal);
        // Comparing the optionals covers refusals too: a nullopt row fails if any shell comes
        // back.
        EXPECT_EQ(check.shell, c.shell);
        EXPECT_EQ(check.refusal, c.refusal);
    }
}

}  // namespace
}  // namespace quorvale
