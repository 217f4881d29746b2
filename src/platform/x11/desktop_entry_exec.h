// Turning a desktop entry's Exec line into an argument vector, and telling a valid desktop-entry id from a path.
#pragma once

#include <string>
#include <vector>

namespace quorvale {

// Whether the text can be a desktop-entry id that names an entry: not empty,
// only letters, digits, ".", "-" and "_", no "..", no "/" and not starting
// with "." or "-". Anything else could reach a file outside the application
// folders or read as an option, so a stored id that fails is never launched.
bool isValidDesktopEntryId(const std::string& id);

// The program and arguments of an Exec value, as the desktop entry format
// quotes them: blanks separate arguments outside double quotes, "\"", "\`",
// "\$" and "\\" stand for the character inside them, "%%" is "%", and the
// field codes (%f %F %u %U %i %c %k and the retired ones) are dropped, since
// the restore opens no files. Empty when the line is empty or malformed (an
// unterminated quote), so that nothing half-understood is ever run.
std::vector<std::string> desktopEntryExecArguments(const std::string& exec);
// The same with `target` (an address or a file path) as one argument where
// the first standing-alone %u, %U, %f or %F was, or appended when the line
// names none: the target stays one argument whatever it holds.
std::vector<std::string> desktopEntryExecArgumentsOpening(const std::string& exec, const std::string& target);

}  // namespace quorvale
