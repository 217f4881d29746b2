// Tagging a shell command line with the session marker in front of its last command, so a later restore can find it running.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvale {

// The environment assignment a tagged command carries: this, the session
// id, and one blank.
inline constexpr std::string_view sessionMarkerPrefix = "QUORVALE_SESSION_ID=";

// The command line with the marker in front of its last command, and that
// command's executable name; the line unchanged and an empty name when the
// last command has no executable (the caller then sends it untagged).
std::pair<std::string, std::string> sessionTaggedCommand(const std::string& command, const std::string& sessionID);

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
