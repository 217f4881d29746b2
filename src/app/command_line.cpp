// Reading the program's arguments, and the usage, version and refusal texts.
#include "app/command_line.h"

#include <cstddef>

namespace quorvale {

namespace {

constexpr const char* kUsage =
    "Usage: quorvale [ADDRESS]...\n"
    "Moves and resizes other applications' windows (halves, thirds, quarters,\n"
    "saved workspaces, layouts) by hot key, tray menu, command palette and\n"
    "quorvale:// addresses. It runs in an X11 session beside an EWMH window\n"
    "manager, one copy per display; stop it with Ctrl+C or SIGTERM.\n"
    "\n"
    "Each ADDRESS, such as quorvale://snap?position=leftHalf, is handled by the\n"
    "copy already running on the display (this one then exits, saying why an\n"
    "address was refused), or by this one once it has started. Started again\n"
    "without an address, it has the running copy show its settings.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n";

// The status of a command line that cannot be run, as command-line tools
// tell it apart from a failure of the program itself.
constexpr int kUsageError = 2;
constexpr const char* kTryHelp = "Try 'quorvale --help' for more information.\n";

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments, std::string_view version) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!argument.empty() && argument.front() != '-') {
            line.addresses.push_back(argument);
            continue;
        }
        line.addresses.clear();
        if (argument.empty()) {
            // Nothing to show of it but where it stands: an empty address
            // would reach the address handler as nothing at all.
            line.answer = CommandLine::Answer{
                {}, "quorvale: argument " + std::to_string(i + 1) +
                        " is empty; an address such as quorvale://settings was expected\n" + kTryHelp,
                kUsageError};
        } else if (argument == "--help" || argument == "-h") {
            line.answer = CommandLine::Answer{kUsage, {}, 0};
        } else if (argument == "--version") {
            line.answer = CommandLine::Answer{"quorvale " + std::string(version) + "\n", {}, 0};
        } else {
            line.answer = CommandLine::Answer{
                {}, "quorvale: unknown option '" + argument + "'\n" + kTryHelp, kUsageError};
        }
        return line;
    }
    return line;
}

}  // namespace quorvale
