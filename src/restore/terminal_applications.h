// Which applications are terminals: typed keys reach a shell there, so the restore never sends them keys it would not type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/applications.h"

namespace quorvale {

// The terminal applications, in the order their delivery is looked up:
// the ids of the other desktop platform, then the desktop-entry ids of the
// same kind of program on Linux.
const std::vector<std::string>& terminalBundleIDs();
// Equal to a terminal's id, or its id followed by "." and more (a
// nightly or beta build). Exact and case-sensitive.
bool isTerminalBundleID(std::string_view bundleID);
// Whether the installed application says it is a terminal: its desktop
// entry's Categories names TerminalEmulator.
bool saysTerminalEmulator(const InstalledApplication& application);
// What an id names here: a terminal, by its id or by what the application
// installed under it says of itself (a distribution's own id such as
// "debian-xterm"); another installed application; or nothing installed.
enum class ApplicationKind { terminal, other, none };
ApplicationKind applicationKind(const std::string& bundleID, const Applications& applications);
// applicationKind is terminal.
bool isTerminalApplication(const std::string& bundleID, const Applications& applications);

}  // namespace quorvale
