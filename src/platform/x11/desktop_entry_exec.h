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

// What the field codes that describe the entry itself stand for.
struct DesktopEntryFields {
    // "Icon"; empty when the entry names none.
    std::string icon;
    // "Name", translated for the user's language where the entry has it.
    std::string name;
    // The entry file's path; empty when it is not known.
    std::string location;
};

// The program and arguments of an Exec value, as the desktop entry format
// quotes them: blanks separate arguments outside double quotes, "\"", "\`",
// "\$" and "\\" stand for the character inside them, and "%%" is "%".
// Of the field codes, a standing-alone %i is the two arguments "--icon" and
// the icon (none without an icon), %c the name and %k the location (inside
// a word too, and no argument when empty); the file and address codes
// (%f %F %u %U) and the retired ones are dropped, since a launch opens no
// files. The values go in as they are: nothing in them is read as quoting or
// as a field code. Empty when the line is empty or malformed (an
// unterminated quote), so that nothing half-understood is ever run.
std::vector<std::string> desktopEntryExecArguments(const std::string& exec, const DesktopEntryFields& fields);
// The same with `target` (an address or a file path) as one argument where
// the first standing-alone %u, %U, %f or %F was, or appended when the line
// names none: the target stays one argument whatever it holds.
std::vector<std::string> desktopEntryExecArgumentsOpening(const std::string& exec, const DesktopEntryFields& fields,
                                                          const std::string& target);

}  // namespace quorvale
