// Tests of reading the program's arguments: help, version, a wrong option and an empty argument answered, addresses kept.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvale {
namespace {

// Each row goes through readCommandLine once, with a fixed version string, and both the kept
// addresses and the answer are compared.
TEST(CommandLine, TheFirstOptionIsAnsweredAndAnythingElseIsAnAddressToRunWith) {
    // Here nothing stands for an empty answer, the case where the addresses are kept.
    enum class Shows { nothing, usage, version, refusal };
    struct Case {
        std::vector<std::string> arguments;
        Shows shows;
        int exitStatus;
        std::vector<std::string> addresses;
        // Holds either the bare option or a whole message starting with "quorvale: "; the refusal
        // check below tells the two apart by that prefix.
        std::string refused = {};
    };
    // Positions count from 1, so the empty string in {snap, "", "--help"} is reported as argument
    // 2.
    const auto emptyRefused = [](int position) {
        return "quorvale: argument " + std::to_string(position) +
               " is empty; an address such as quorvale://settings was expected\n";
    };
    const std::string snap = "quorvale://snap?position=leftHalf";
    // Order decides: --help before --frobnicate shows the usage, the reverse is a refusal. Rows
    // with an answer expect no addresses, even where snap came first.
    const Case cases[] = {
        {{}, Shows::nothing, 0, {}},
        {{snap, "not an address"}, Shows::nothing, 0, {snap, "not an address"}},
        {{""}, Shows::refusal, 2, {}, emptyRefused(1)},
        {{"", "quorvale://nope"}, Shows::refusal, 2, {}, emptyRefused(1)},
        {{snap, "", "--help"}, Shows::refusal, 2, {}, emptyRefused(2)},
        {{"--help", ""}, Shows::usage, 0, {}},
        {{"--help"}, Shows::usage, 0, {}},
        {{"-h"}, Shows::usage, 0, {}},
        {{"--version"}, Shows::version, 0, {}},
        {{snap, "--version", "--help"}, Shows::version, 0, {}},
        {{"--help", "--frobnicate"}, Shows::usage, 0, {}},
        {{"--frobnicate", "--help"}, Shows::refusal, 2, {}, "--frobnicate"},
        {{snap, "-"}, Shows::refusal, 2, {}, "-"},
        {{"--"}, Shows::refusal, 2, {}, "--"},
        {{"--help=all"}, Shows::refusal, 2, {}, "--help=all"},
        {{"-version"}, Shows::refusal, 2, {}, "-version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine line = readCommandLine(c.arguments, "1.2.3");
        EXPECT_EQ(line.addresses, c.addresses);
        // Once this holds, a missing answer can only belong to a row that expects none, so the
        // skip below hides no failure.
        ASSERT_EQ(line.answer.has_value(), c.shows != Shows::nothing);
        if (!line.answer) continue;
        EXPECT_EQ(line.answer->exitStatus, c.exitStatus);
        switch (c.shows) {
            case Shows::usage:
                // With a start position of 0, rfind matches only at the very beginning, so this
                // checks a prefix.
                EXPECT_EQ(line.answer->standardOutput.rfind("Usage: quorvale [ADDRESS]...\n", 0), 0u);
                EXPECT_NE(line.answer->standardOutput.find("  -h, --help "), std::string::npos);
                EXPECT_NE(line.answer->standardOutput.find("      --version "), std::string::npos);
                EXPECT_EQ(line.answer->standardError, "");
                break;
            case Shows::version:
                EXPECT_EQ(line.answer->standardOutput, "quorvale 1.2.3\n");
                EXPECT_EQ(line.answer->standardError, "");
                break;
            case Shows::refusal:
                EXPECT_EQ(line.answer->standardOutput, "");
                // For "--frobnicate" the expected text is "quorvale: unknown option
                // '--frobnicate'" and then the hint line; a ready-made message gets only the hint
                // added.
                EXPECT_EQ(line.answer->standardError,
                          (c.refused.starts_with("quorvale: ") ? c.refused
                                                              : "quorvale: unknown option '" + c.refused + "'\n") +
                              "Try 'quorvale --help' for more information.\n");
                break;
            case Shows::nothing: break;
        }
    }
}

}  // namespace
}  // namespace quorvale
