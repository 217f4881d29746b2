// Telling from a terminal's processes whether its shell waits at its prompt, and which keys empty the shell's line.
#include "deeplinks/terminal_shell.h"

#include <vector>

#include "platform/shown_name.h"

namespace quorvale {

namespace {

constexpr char kCtrlE = 0x05;
constexpr char kCtrlU = 0x15;

// The shell `shell` as one of a terminal's: waiting at its prompt or why not.
PromptCheck checkShell(const ProcessTable& processes, pid_t shell, const ProcessStatus& status) {
    const auto family = shellFamilyNamed(status.name);
    if (!family) {
        return {std::nullopt, "it runs '" + shownName(status.name) + "', not a shell Quorvale knows"};
    }
    if (status.terminalForegroundGroup != status.processGroup) {
        // A group is led by the process whose id it has.
        const auto program = status.terminalForegroundGroup > 0 ? processes.status(status.terminalForegroundGroup)
                                                                 : std::nullopt;
        if (!program) return {std::nullopt, "another program is running in the terminal"};
        return {std::nullopt, "'" + shownName(program->name) + "' is running in it"};
    }
    const auto modes = processes.terminalModes(shell);
    if (!modes) return {std::nullopt, "its settings cannot be read"};
    if (!modes->canonical) return {ShellAtPrompt{*family, {kCtrlE, kCtrlU}}, {}};
    if (!modes->lineKill || *modes->lineKill < 0x01 || *modes->lineKill > 0x1A) {
        return {std::nullopt, "its line-kill character (stty kill) is no Ctrl key"};
    }
    // Ctrl+E first all the same: where the kernel edits the line it is
    // erased with the rest, and a shell that starts its editor meanwhile
    // takes it to the line's end.
    return {ShellAtPrompt{*family, {kCtrlE, static_cast<char>(*modes->lineKill)}}, {}};
}

}  // namespace

std::optional<ShellFamily> shellFamilyNamed(std::string_view name) {
    if (name == "sh" || name == "bash" || name == "dash" || name == "zsh") return ShellFamily::bourne;
    if (name == "fish") return ShellFamily::fish;
    if (name == "tcsh" || name == "csh") return ShellFamily::csh;
    return std::nullopt;
}

PromptCheck shellAtPrompt(const ProcessTable& processes, pid_t terminal) {
    std::vector<PromptCheck> checks;
    for (const pid_t child : processes.children(terminal)) {
        // One that ended meanwhile runs nothing the keys could reach.
        if (const auto status = processes.status(child)) checks.push_back(checkShell(processes, child, *status));
    }
    if (checks.empty()) return {std::nullopt, "the terminal runs no shell"};
    if (checks.size() == 1) return checks.front();
    // Which one has the focus cannot be told.
    const std::string several = "its " + std::to_string(checks.size()) + " shells cannot be told apart";
    for (const PromptCheck& check : checks) {
        if (!check.shell) return {std::nullopt, several + ", and " + check.refusal};
        if (check.shell != checks.front().shell) return {std::nullopt, several + " and clear a line differently"};
    }
    return checks.front();
}

}  // namespace quorvale
