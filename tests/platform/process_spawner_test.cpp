// Tests of a short query's output read from a real child process: what it wrote, and nothing for any failure.
#include "platform/process_spawner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quorvale {
namespace {

using namespace std::chrono_literals;

TEST(PosixProcessSpawnerReadOutput, AnswersWhatTheQueryWroteOrNothingWhenItFailed) {
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"its standard output", {"printf", "a b\nc"}, "a b\nc"},
        {"no output", {"true"}, ""},
        // More than a pipe holds at once: read while it writes.
        {"a long output", {"head", "-c", "300000", "/dev/zero"}, std::string(300000, '\0')},
        {"its standard error is not part of it", {"sh", "-c", "echo out; echo err >&2"}, "out\n"},
        {"an exit status other than 0", {"sh", "-c", "echo half; exit 3"}, std::nullopt},
        {"a program that is not there", {"quorvale-no-such-program"}, std::nullopt},
        {"no program", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PosixProcessSpawner::readOutput(c.argv, 10s), c.expected) << c.what;
    }
}

// A tool that hangs (a settings service that never answers) must not hold up
// the caller: it is ended at the limit.
TEST(PosixProcessSpawnerReadOutput, AQueryStillRunningAtTheLimitIsKilledAndAnswersNothing) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(PosixProcessSpawner::readOutput({"sh", "-c", "echo early; exec sleep 30"}, 100ms), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

}  // namespace
}  // namespace quorvale
