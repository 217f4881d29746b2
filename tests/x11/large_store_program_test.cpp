// The program over a settings store of ten thousand workspaces, as the
// program itself writes it: ended with SIGTERM while the list still loads,
// it ends at once and leaves the stored list as it was, byte for byte. And
// over a settings file far larger than any it writes: set aside unread.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/user_defaults.h"
#include "support/memory_bounds.h"
#include "support/stored_workspaces.h"
#include "workspaces/workspace_service.h"
#include "x11/agent_line_client.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWorkspaces = 10000;

// Every file under `folder`, by its path, with its bytes.
std::map<fs::path, std::string> filesIn(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path()] = atomicfile::read(entry.path()).value_or("");
    }
    return files;
}

using Milliseconds = std::chrono::duration<double, std::milli>;

std::string describe(Milliseconds time) { return std::to_string(std::lround(time.count())) + " ms"; }

class LargeStoreProgramTest : public ProgramTest {
protected:
    LargeStoreProgramTest() : ProgramTest("quorvale-large-store-test") {}

    fs::path bridge() const { return home_ / ".local" / "share" / "quorvale" / "mcp.sock"; }

    // Starts the program in the test's home and waits until it serves its
    // agent bridge; the moment it does, or nothing when it did not within
    // `patience`.
    std::optional<std::chrono::steady_clock::time_point> startUntilServing(const fs::path& errors,
                                                                          std::chrono::milliseconds patience) {
        std::error_code ignored;
        fs::remove(bridge(), ignored);
        program_ = startInHome(errors);
        if (program_ <= 0) return std::nullopt;
        if (!eventually([&] { return fs::is_socket(bridge()); }, patience)) return std::nullopt;
        return std::chrono::steady_clock::now();
    }
};

// Ending at once is judged against the load it would otherwise wait for,
// timed in the same moment: the same program over the same store, from the
// moment it serves its bridge (when the SIGTERM is sent) until its bridge
// lists every workspace. A SIGTERM that waited for the load would take most
// of that; half of it, and never less than 3 s, leaves room for a busy
// machine, which slows the end and the load alike.
TEST_F(LargeStoreProgramTest, SigtermDuringTheLoadOfTenThousandWorkspacesEndsAtOnceAndKeepsTheStore) {
    const fs::path config = home_ / ".config" / "quorvale";
    // A first run writes the settings of a first start; the list comes after.
    ASSERT_TRUE(startUntilServing(home_ / "first", 15000ms));
    ASSERT_TRUE(terminateProgram());
    // Ten windows each, with titles and deeplinks: about 60 MB of JSON.
    ASSERT_TRUE(storeWorkspaceList(config / "defaults.json", kWorkspaces));
    const fs::path values = UserDefaults::valuesFolderFor(config / "defaults.json");
    const auto before = filesIn(values);
    ASSERT_EQ(before.size(), 1u);

    const auto serving = startUntilServing(home_ / "whole", 15000ms);
    ASSERT_TRUE(serving);
    LineClient agent(bridge());
    ASSERT_TRUE(agent.connected());
    ASSERT_TRUE(eventually([&] {
        const Json listed = agent.call("list_workspaces");
        return listed.is_array() && listed.size() == static_cast<std::size_t>(kWorkspaces);
    }, 300000ms)) << "the agent bridge never listed the " << kWorkspaces << " stored workspaces";
    const Milliseconds load = std::chrono::steady_clock::now() - *serving;
    ASSERT_TRUE(terminateProgram());
    const Milliseconds bound = std::max<Milliseconds>(3000ms, load / 2);

    // The agent bridge serves a few turns after the hot keys are live, well
    // before a list of this size is read and decoded on its background task.
    ASSERT_TRUE(startUntilServing(home_ / "second", 15000ms));
    const auto sent = std::chrono::steady_clock::now();
    ::kill(program_, SIGTERM);
    // Waited for far longer than allowed, to tell how long it took.
    const auto status = waitForEnd(program_, std::chrono::duration_cast<std::chrono::milliseconds>(bound * 10));
    const Milliseconds took = std::chrono::steady_clock::now() - sent;
    program_ = 0;
    std::cout << "ended " << describe(took) << " after SIGTERM; the load after serving took " << describe(load)
              << "\n";
    ASSERT_TRUE(status) << "the program did not end within " << describe(bound * 10) << " of SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_LT(took, bound) << "the program ended " << describe(took) << " after SIGTERM, the load it would have "
                           << "waited for took " << describe(load) << " after serving";

    EXPECT_EQ(filesIn(values), before);
    UserDefaults reopened(config / "defaults.json");
    EXPECT_EQ(reopened.data(WorkspaceService::userDefaultsKey)->size(), before.begin()->second.size());
    EXPECT_TRUE(reopened.loadProblems().empty());
}

TEST_F(LargeStoreProgramTest, AFiftyMegabyteSettingsFileIsSetAsideAndTheProgramStartsInLittleMemory) {
    const fs::path file = home_ / ".config" / "quorvale" / "defaults.json";
    // How soon the program serves over a settings file of its usual size, in
    // this moment: the start over the large file is judged against it.
    const auto usualStarted = std::chrono::steady_clock::now();
    const auto usualServing = startUntilServing(home_ / "usual", 60000ms);
    ASSERT_TRUE(usualServing);
    const Milliseconds usual = *usualServing - usualStarted;
    ASSERT_TRUE(terminateProgram());

    atomicfile::write(file, fiftyMegabytesOfZeros());
    const std::uint64_t size = fs::file_size(file);

    const fs::path errors = home_ / "errors";
    const auto started = std::chrono::steady_clock::now();
    const auto serving = startUntilServing(errors, 300000ms);
    ASSERT_TRUE(serving);
    const Milliseconds took = *serving - started;
    // Read while it runs: the kernel forgets a process's peak when it ends.
    const auto peak = peakResidentBytes(program_);
    ASSERT_TRUE(terminateProgram());

    ASSERT_TRUE(peak.has_value());
    EXPECT_LT(*peak, 100u * 1024 * 1024) << "the program held " << *peak / (1024 * 1024) << " MiB at its peak";
    // A generous bound, five times the usual start and never under 10 s: a
    // parse of the file took tens of seconds on a quiet machine.
    EXPECT_LT(took, std::max<Milliseconds>(10000ms, usual * 5))
        << "serving after " << describe(took) << " over the large file, after " << describe(usual) << " as usual";
    std::cout << "serving after " << describe(took) << " (as usual after " << describe(usual) << "), peak "
              << *peak / (1024 * 1024) << " MiB\n";

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with("defaults.json.oversized-")) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(atomicfile::read(aside[0]), fiftyMegabytesOfZeros());
    const std::string line = "quorvale: settings: " + file.string() + " is " + std::to_string(size) +
                             " bytes, more than the 8 MiB a file of its store may hold; it is kept as " +
                             aside[0].string() + " and the settings start empty\n";
    EXPECT_EQ(occurrences(errorsBesideTrayNotice(errors), line), 1u) << contents(errors);
    // The program's first settings take the file's place.
    EXPECT_LT(fs::file_size(file), UserDefaults::maxFileBytes);
}

}  // namespace
}  // namespace quorvale::testing
