// A workspace import through the manager window killed with SIGKILL, right after it is asked for or while its list
// is written: the program started again finds every imported workspace or none (and all of them after a clean quit).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/user_defaults.h"
#include "support/stored_workspaces.h"
#include "workspaces/workspace_service.h"
#include "x11/program_fixture.h"
#include "x11/settings_store_files.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kStored = 3;
// Enough that writing the list takes a while, so that a kill can land in it.
constexpr int kImported = 3000;

class ImportKillProgramTest : public ProgramTest {
protected:
    ImportKillProgramTest() : ProgramTest("quorvale-import-kill-test") {}

    fs::path settingsFile() const { return settingsFileIn(home_); }
    std::set<std::string> settingsFiles() const { return settingsFileNames(settingsFile()); }

    // How many workspaces the program started on this home lists: it is
    // started, left to load and save, and ended; then its store is read.
    std::optional<std::size_t> countAfterRestart() {
        program_ = startInHome(home_ / "errors-after");
        if (program_ <= 0) return std::nullopt;
        // Up once its tray icon shows: by then its store is loaded.
        if (!eventually([&] { return trayIconOf(desk_->connection(), program_).has_value(); }, 20000ms)) {
            ADD_FAILURE() << "the program started again showed no tray icon";
            return std::nullopt;
        }
        if (!terminateProgram()) ADD_FAILURE() << "the program started again did not end cleanly";
        UserDefaults reopened(settingsFile());
        const auto data = reopened.data(WorkspaceService::userDefaultsKey);
        if (!data) return std::size_t{0};
        return WorkspaceService::decodeWorkspaces(std::string(data->begin(), data->end())).workspaces.size();
    }
};

TEST_F(ImportKillProgramTest, AnImportKilledAtAnyMomentLeavesAllOfItsWorkspacesOrNone) {
    const fs::path importFile = home_ / "import-workspaces.json";
    atomicfile::write(importFile, storedWorkspaceList(kImported));

    struct Moment {
        const char* what;
        // True once the end is due, told the files there were before the
        // Return that imports; polled from that Return on.
        std::function<bool(const std::set<std::string>& before)> due;
        // SIGKILL; else SIGTERM, as a user quits, after which the whole
        // import must be there: the import did run.
        bool killed;
    };
    // The list's write seen under way, else seen done (its new value file in
    // place, the settings not yet pointing at it, or just so): the last
    // moments the import can be cut.
    const auto listWritten = [&](const std::set<std::string>& before) {
        const std::set<std::string> now = settingsFiles();
        return writingValueOf(now, WorkspaceService::userDefaultsKey) ||
               newValueFileOf(before, now, WorkspaceService::userDefaultsKey);
    };
    const Moment moments[] = {
        {"killed right after Return in the import dialog", [](const std::set<std::string>&) { return true; }, true},
        {"killed while the workspace list is written", listWritten, true},
        {"quit once the workspace list is written", listWritten, false},
    };
    startTray();
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.what);
        fs::remove_all(settingsFile().parent_path());
        {
            UserDefaults settings(settingsFile());
            settings.setBool(settings_keys::hasCompletedOnboarding, true);
            ASSERT_TRUE(settings.synchronize());
        }
        ASSERT_TRUE(storeWorkspaceList(settingsFile(), kStored));

        program_ = startInHome(home_ / "errors");
        ASSERT_GT(program_, 0);
        ASSERT_TRUE(chooseManageWorkspacesInTrayMenu());
        std::optional<std::uint32_t> manager;
        ASSERT_TRUE(eventually([&] { return (manager = programWindowTitled("Manage Workspaces")).has_value(); },
                               10000ms))
            << "\"Manage Workspaces...\" in the tray menu opened no window titled \"Manage Workspaces\"";
        ASSERT_TRUE(eventually([&] { return hasInputFocus(*manager); }))
            << "the workspace manager window never took the keyboard";
        // Escape in the window opens the import dialog.
        press("Escape");
        ASSERT_TRUE(focusedWindowTitled("Import Workspaces", "after Escape in the workspace manager window"));
        press("ctrl+a");
        EXPECT_EQ(runToEnd({"xdotool", "type", "--delay", "20", importFile.string()}), 0);

        const std::set<std::string> before = settingsFiles();
        press("Return");
        const bool due = eventually([&] { return moment.due(before); }, 30000ms);
        if (moment.killed) {
            ::kill(program_, SIGKILL);
            ::waitpid(program_, nullptr, 0);
            program_ = 0;
        } else {
            EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
        }

        const std::optional<std::size_t> count = countAfterRestart();
        ASSERT_TRUE(count);
        std::printf("%s%s: %zu workspaces after a restart\n", moment.what,
                    due ? "" : " (the moment never seen: 30 s after Return)", *count);
        if (moment.killed) {
            EXPECT_TRUE(*count == kStored || *count == kStored + kImported)
                << "after a restart the store lists " << *count << " workspaces: neither the " << kStored
                << " stored before the import nor those and all " << kImported << " imported";
        } else {
            EXPECT_EQ(*count, kStored + kImported) << "the import did not store its workspaces";
        }
    }
}

}  // namespace
}  // namespace quorvale::testing
