// The program over a settings store of ten thousand workspaces, as the
// program itself writes it: ended with SIGTERM while the list still loads,
// it ends at once and leaves the stored list as it was, byte for byte. And
// over a settings file far larger than any it writes: set aside unread.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/user_defaults.h"
#include "support/memory_bounds.h"
#include "support/stored_workspaces.h"
#include "workspaces/workspace_service.h"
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

class LargeStoreProgramTest : public ProgramTest {
protected:
    LargeStoreProgramTest() : ProgramTest("quorvale-large-store-test") {}
};

TEST_F(LargeStoreProgramTest, SigtermDuringTheLoadOfTenThousandWorkspacesEndsAtOnceAndKeepsTheStore) {
    const fs::path config = home_ / ".config" / "quorvale";
    // A first run writes the settings of a first start; the list comes after.
    program_ = startInHome(home_ / "first");
    ASSERT_GT(program_, 0);
    const fs::path bridge = home_ / ".local" / "share" / "quorvale" / "mcp.sock";
    ASSERT_TRUE(eventually([&] { return fs::is_socket(bridge); }, 15000ms));
    ASSERT_TRUE(terminateProgram());
    // Ten windows each, with titles and deeplinks: about 60 MB of JSON.
    ASSERT_TRUE(storeWorkspaceList(config / "defaults.json", kWorkspaces));
    const fs::path values = UserDefaults::valuesFolderFor(config / "defaults.json");
    const auto before = filesIn(values);
    ASSERT_EQ(before.size(), 1u);

    std::error_code ignored;
    fs::remove(bridge, ignored);
    program_ = startInHome(home_ / "second");
    ASSERT_GT(program_, 0);
    // The agent bridge serves a few turns after the hot keys are live, well
    // before a list of this size is read and decoded on its background task.
    ASSERT_TRUE(eventually([&] { return fs::is_socket(bridge); }, 15000ms));
    const auto sent = std::chrono::steady_clock::now();
    ::kill(program_, SIGTERM);
    const auto status = waitForEnd(program_, 3000ms);
    program_ = 0;
    ASSERT_TRUE(status) << "the program did not end within 3 s of SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 3000ms);

    EXPECT_EQ(filesIn(values), before);
    UserDefaults reopened(config / "defaults.json");
    EXPECT_EQ(reopened.data(WorkspaceService::userDefaultsKey)->size(), before.begin()->second.size());
    EXPECT_TRUE(reopened.loadProblems().empty());
}

TEST_F(LargeStoreProgramTest, AFiftyMegabyteSettingsFileIsSetAsideAndTheProgramStartsInLittleMemory) {
    const fs::path file = home_ / ".config" / "quorvale" / "defaults.json";
    atomicfile::write(file, fiftyMegabytesOfZeros());
    const std::uint64_t size = fs::file_size(file);

    const fs::path errors = home_ / "errors";
    const auto started = std::chrono::steady_clock::now();
    program_ = startInHome(errors);
    ASSERT_GT(program_, 0);
    const fs::path bridge = home_ / ".local" / "share" / "quorvale" / "mcp.sock";
    ASSERT_TRUE(eventually([&] { return fs::is_socket(bridge); }, 15000ms));
    const auto serving = std::chrono::steady_clock::now() - started;
    // Read while it runs: the kernel forgets a process's peak when it ends.
    const auto peak = peakResidentBytes(program_);
    ASSERT_TRUE(terminateProgram());

    ASSERT_TRUE(peak.has_value());
    EXPECT_LT(*peak, 100u * 1024 * 1024) << "the program held " << *peak / (1024 * 1024) << " MiB at its peak";
    // A generous bound: a parse of the file took tens of seconds.
    EXPECT_LT(serving, 10000ms);
    std::cout << "serving after " << std::chrono::duration_cast<std::chrono::milliseconds>(serving).count()
              << " ms, peak " << *peak / (1024 * 1024) << " MiB\n";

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
