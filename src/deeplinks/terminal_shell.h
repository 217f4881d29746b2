// The shell a terminal runs, read from the process table: whether it waits at its prompt, and the keys that empty its line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/process_table.h"

namespace quorvale {

// The shells a restore types into, by the syntax their command lines share.
enum class ShellFamily {
    // sh, bash, dash and zsh.
    bourne,
    fish,
    // tcsh and csh.
    csh,
};
// The family of the program the kernel lists under `name`
// (ProcessStatus::name); none for a program that is no such shell.
std::optional<ShellFamily> shellFamilyNamed(std::string_view name);

// A terminal's shell that waits at its prompt.
struct ShellAtPrompt {
    ShellFamily family = ShellFamily::bourne;
    // Control characters (each typed as Ctrl and its letter) that leave the
    // shell's line empty, whatever the user left on it and wherever the
    // cursor stands: Ctrl+E, to the end of the line, then Ctrl+U where the
    // shell edits the line itself (readline, zle, fish's and tcsh's editors
    // all erase all before the cursor with it), the terminal's line-kill
    // character where the kernel edits it (dash, a shell without its
    // editor).
    std::string clearingKeys;

    friend bool operator==(const ShellAtPrompt&, const ShellAtPrompt&) = default;
};

// What typing into a terminal meets: its shell at the prompt, or why no
// line may be typed, as a clause for the user ("'vim' is running in the
// terminal").
struct PromptCheck {
    std::optional<ShellAtPrompt> shell;
    std::string refusal;
};

// Whether a line typed into the terminal process `terminal` now reaches a
// shell waiting at its prompt: the terminal runs a shell (its child), and
// that shell's own process group is the foreground group of its terminal
// (a program it started, a `vim` or a `sleep`, is not). A terminal that
// runs several shells (one process for many windows) shows none of them to
// be the focused one: the line is typed only when every one waits at its
// prompt and all read it alike, and the refusal says so otherwise. Reads a
// few small files per shell: cheap enough just before the keys.
PromptCheck shellAtPrompt(const ProcessTable& processes, pid_t terminal);

}  // namespace quorvale
