// The program's arguments: the options answered before anything starts, and the addresses it runs with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

// What the arguments ask of the program.
struct CommandLine {
    // An answer given without starting: no display is opened, no file
    // written, no copy looked for.
    struct Answer {
        std::string standardOutput;
        std::string standardError;
        int exitStatus = 0;
    };

    // The "quorvale" addresses to handle once it runs, in their order.
    std::vector<std::string> addresses;
    // Set when the arguments are answered instead; `addresses` is then empty.
    std::optional<Answer> answer;
};

// Reads the arguments after the program's name. Every argument that does
// not start with "-" and is not empty is an address, whatever it holds (the
// address handler judges it). The options are read in order and the first
// one decides: "--help" or "-h" answers with the usage on standard output,
// "--version" with "quorvale <version>", both with status 0; any other
// argument that starts with "-", and an empty one (named by its position),
// is refused on standard error with status 2.
CommandLine readCommandLine(const std::vector<std::string>& arguments, std::string_view version);

}  // namespace quorvale
