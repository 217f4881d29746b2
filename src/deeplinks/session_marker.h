// Tagging a shell command line with the session marker in its last command's environment, so a later restore can find it running.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "deeplinks/terminal_shell.h"

namespace quorvale {

// The environment variable a tagged command carries, with the session id
// as its value.
inline constexpr std::string_view sessionMarkerName = "QUORVALE_SESSION_ID";

// The executable name of the command line's last command: the process a
// later restore looks for; empty when the last command has none (the line
// is then typed untagged).
std::string sessionExecutable(const std::string& command);
// The command line with the marker in its last command's environment, in
// the form the shell reads, or the line unchanged when the last command
// has no executable. The sh family and fish (since 3.1) take an assignment
// in front of the command, which holds for that command alone, builtins and
// functions too. The csh family has no such form: the last command runs in
// a subshell that sets the variable first, where aliases still work; one
// that starts with a builtin of the shell's (cd, set, alias, exec, …) is
// left untagged, as in a subshell its effect would be lost and it is no
// process a later restore could find.
std::string sessionTaggedCommand(const std::string& command, const std::string& sessionID, ShellFamily family);

// The byte offset where the last command of the text begins (after the last
// line feed, ";", "|", "|&", "||" or "&&" outside quotes, and the blanks after it); 0 for a
// line whose quote never closes, the line's length when it ends in a
// separator. Offsets always fall on character boundaries.
std::size_t lastCommandStart(std::string_view command);
// The file name of the command's executable, past environment assignments
// and the wrapper words time, exec, command and nohup; empty when none.
std::string commandExecutableName(std::string_view command);
// Split at runs of spaces and tabs; quotes are not read.
std::vector<std::string> splitShellWords(std::string_view text);

}  // namespace quorvale
