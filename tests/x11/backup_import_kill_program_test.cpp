// A backup import of a space, workspaces, layouts and settings through the settings window, its program killed
// with SIGKILL at moments of it (right after Import, its note written, while the layouts or the workspace list are
// written, once they are) or ended with SIGTERM: the program started again holds every imported record in every
// store, and the imported settings, or none of them, and its notice says which. Once with many workspaces, whose
// list a start loads last, and once with tens of thousands of layouts, which a start loads last.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "backup/backup_import_journal.h"
#include "backup/setup_backup_file.h"
#include "customlayouts/custom_layout_store.h"
#include "platform/atomic_file.h"
#include "platform/user_defaults.h"
#include "spaces/space_manager.h"
#include "support/stored_workspaces.h"
#include "workspaces/workspace_service.h"
#include "x11/program_fixture.h"
#include "x11/settings_store_files.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWorkspacesBefore = 3;
constexpr const char* kSpaceName = "From the backup";
constexpr const char* kLayoutPrefix = "Backup layout ";
// A setting the backup changes: 7 points between snapped windows.
constexpr double kImportedSpacing = 7;

// How large a backup is: enough that the lists take a while to write, so
// that a kill can land in each write, and that a start loads the larger one
// last.
struct BackupSize {
    int workspaces;
    int layouts;
};
// As a failure names the case.
void PrintTo(const BackupSize& size, std::ostream* out) {
    *out << size.workspaces << " workspaces and " << size.layouts << " layouts";
}
constexpr BackupSize kManyWorkspaces{3000, 100};
constexpr BackupSize kManyLayouts{10, 30000};

// What a start found of the import in each store.
struct Found {
    std::size_t workspaces = 0;
    std::size_t layouts = 0;
    std::size_t spaces = 0;
    bool spacing = false;

    std::string description() const {
        return std::to_string(workspaces) + " of the workspaces, " + std::to_string(layouts) + " of the layouts, " +
               std::to_string(spaces) + " of the spaces, the settings " + (spacing ? "in" : "not in");
    }
};

class BackupImportKillProgramTest : public ProgramTest {
protected:
    BackupImportKillProgramTest() : ProgramTest("quorvale-backup-kill-test") {}

    fs::path settingsFile() const { return settingsFileIn(home_); }
    std::set<std::string> settingsFiles() const { return settingsFileNames(settingsFile()); }

    // The backup: a space holding ten of the workspaces, the workspaces and
    // layouts, and the settings with the spacing changed.
    fs::path writeBackup(const BackupSize& size) {
        WorkspaceExportData data;
        WorkspaceSpace space;
        space.id = Uuid::random();
        space.name = kSpaceName;
        data.spaces.push_back(space);
        data.workspaces = Json::parse(storedWorkspaceList(size.workspaces)).get<std::vector<Workspace>>();
        for (int i = 0; i < 10; ++i) data.workspaces[static_cast<std::size_t>(i)].spaceId = space.id;
        for (int i = 0; i < size.layouts; ++i) {
            CustomLayoutTemplate layout;
            layout.id = Uuid::random();
            layout.name = kLayoutPrefix + std::to_string(i);
            layout.templateDescription = "panes";
            layout.panes = {Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)};
            data.customLayouts.push_back(layout);
        }
        ExportedSettings settings;
        settings.layoutSpacing = kImportedSpacing;
        data.settings = settings;
        const fs::path file = home_ / "backup.json";
        atomicfile::write(file, encodeExportFile(data));
        return file;
    }

    // From the settings window's first focus to "Import Backups…", whose
    // file dialog comes up titled "Import Quorvale Setup".
    std::optional<std::uint32_t> openImportDialog() {
        std::vector<std::string> keys{"xdotool", "key", "--clearmodifiers"};
        keys.insert(keys.end(), kTabsToImportBackups, "Tab");
        keys.push_back("space");
        EXPECT_EQ(runToEnd(keys), 0);
        return focusedWindowTitled("Import Quorvale Setup",
                                   "after " + std::to_string(kTabsToImportBackups) +
                                       " Tabs and Space in the settings window (a General page that gained or lost a "
                                       "control before \"Import Backups…\" moves it)");
    }

    // What the program started on this home finds once it has settled a
    // note left behind: it is started, waited for, and ended; then each
    // store is read. Its log (on: see the start) goes to `said`.
    std::optional<Found> foundAfterRestart(const fs::path& said) {
        program_ = startInHome(home_ / "errors-after", said);
        if (program_ <= 0) return std::nullopt;
        if (!eventually([&] { return trayIconOf(desk_->connection(), program_).has_value(); }, 20000ms)) {
            ADD_FAILURE() << "the program started again showed no tray icon";
            return std::nullopt;
        }
        if (!eventually([&] { return !UserDefaults(settingsFile()).contains(BackupImportJournal::key); }, 30000ms)) {
            ADD_FAILURE() << "the program started again left the import's note as it was";
        }
        if (!terminateProgram()) ADD_FAILURE() << "the program started again did not end cleanly";

        Found found;
        UserDefaults stored(settingsFile());
        if (const auto data = stored.data(WorkspaceService::userDefaultsKey)) {
            const auto workspaces = WorkspaceService::decodeWorkspaces(std::string(data->begin(), data->end()));
            found.workspaces = workspaces.workspaces.size() - std::min<std::size_t>(kWorkspacesBefore, workspaces.workspaces.size());
        }
        if (const auto data = stored.data(CustomLayoutStore::key)) {
            for (const Json& layout : Json::parse(std::string(data->begin(), data->end()))) {
                if (layout.value("name", "").starts_with(kLayoutPrefix)) ++found.layouts;
            }
        }
        const Json spaces = Json::parse(contents(home_ / ".config" / "quorvale" / "spaces.json"), nullptr, false);
        if (spaces.is_object() && spaces.contains("spaces") && spaces["spaces"].is_array()) {
            for (const Json& space : spaces["spaces"]) found.spaces += space.value("name", "") == kSpaceName ? 1 : 0;
        }
        found.spacing = stored.doubleValue(settings_keys::layoutSpacing) == kImportedSpacing;
        return found;
    }

    // "Import Backups…" is 22 Tabs from the settings window's first focus
    // (the General page's first switch, as generalPageTabStops() counts).
    static constexpr int kTabsToImportBackups = 22;
};

// A moment of the import at which the program is ended.
enum class ImportMoment { rightAfterImport, noted, layoutsWritten, listWritten, listDone };

struct ImportEnding {
    const char* name;
    ImportMoment moment;
    // SIGKILL; else SIGTERM, as a user quits.
    bool killed;
};

// One program per moment: each run takes a start, the settings window, the
// file dialog, the import and a second start.
class BackupImportEndedTest : public BackupImportKillProgramTest,
                              public ::testing::WithParamInterface<std::tuple<BackupSize, ImportEnding>> {
protected:
    // Whether `moment` has come, told the files there were before the
    // Return that imports.
    bool came(ImportMoment moment, const std::set<std::string>& before) const {
        const std::set<std::string> now = settingsFiles();
        switch (moment) {
            case ImportMoment::rightAfterImport: return true;
            case ImportMoment::noted: return newValueFileOf(before, now, BackupImportJournal::key);
            case ImportMoment::layoutsWritten:
                return writingValueOf(now, CustomLayoutStore::key) || newValueFileOf(before, now, CustomLayoutStore::key);
            case ImportMoment::listWritten:
                return writingValueOf(now, WorkspaceService::userDefaultsKey) ||
                       newValueFileOf(before, now, WorkspaceService::userDefaultsKey);
            case ImportMoment::listDone: return newValueFileOf(before, now, WorkspaceService::userDefaultsKey);
        }
        return true;
    }
};

TEST_P(BackupImportEndedTest, LeavesAllOfTheImportInEveryStoreOrNoneAndSaysWhich) {
    const auto& [size, ending] = GetParam();
    const fs::path backup = writeBackup(size);
    {
        UserDefaults settings(settingsFile());
        settings.setBool(settings_keys::hasCompletedOnboarding, true);
        // The notice of a settled import is logged too, where the test reads it.
        settings.setBool("Tallywick.isEnabled", true);
        ASSERT_TRUE(settings.synchronize());
    }
    ASSERT_TRUE(storeWorkspaceList(settingsFile(), kWorkspacesBefore));

    startTray();
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    // Up once its tray icon shows: a copy started before would take the
    // address for itself.
    ASSERT_TRUE(eventually([&] { return trayIconOf(desk_->connection(), program_).has_value(); }, 20000ms))
        << "the program showed no tray icon";
    ASSERT_TRUE(openSettingsByAddress());
    ASSERT_TRUE(settingsWindowInFront());
    ASSERT_TRUE(openImportDialog());
    press("ctrl+a");
    EXPECT_EQ(runToEnd({"xdotool", "type", "--delay", "20", backup.string()}), 0);
    press("Return");
    ASSERT_TRUE(focusedWindowTitled("Ready to Import", "after the backup's path in the file dialog"));

    const std::set<std::string> before = settingsFiles();
    press("Return");
    const bool due = eventually([&] { return came(ending.moment, before); }, 30000ms);
    if (ending.killed) {
        ::kill(program_, SIGKILL);
        ::waitpid(program_, nullptr, 0);
        program_ = 0;
    } else {
        EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    }

    const bool noted = UserDefaults(settingsFile()).contains(BackupImportJournal::key);
    const fs::path said = home_ / "said-after";
    const std::optional<Found> found = foundAfterRestart(said);
    ASSERT_TRUE(found);
    std::printf("%s%s, the note %s: %s\n", ending.name, due ? "" : " (the moment never seen: 30 s after Return)",
                noted ? "left" : "not left", found->description().c_str());
    const bool all = found->workspaces == static_cast<std::size_t>(size.workspaces) &&
                     found->layouts == static_cast<std::size_t>(size.layouts) && found->spaces == 1 && found->spacing;
    const bool none = found->workspaces == 0 && found->layouts == 0 && found->spaces == 0 && !found->spacing;
    EXPECT_TRUE(all || none) << "after a restart the stores hold " << found->description();
    // A quit once the stores have written lets the import end whole.
    if (!ending.killed && ending.moment == ImportMoment::listDone) {
        EXPECT_TRUE(all) << "the import did not go in whole: " << found->description();
    }
    // A note left behind is settled with a notice of what became of the
    // import; without one there is nothing to tell.
    const std::string log = contents(said);
    const bool finished = log.find(BackupImportJournal::finishedLine) != std::string::npos;
    const bool undone = log.find(BackupImportJournal::undoneLine) != std::string::npos;
    if (!noted) {
        EXPECT_FALSE(finished || undone) << "a notice with no note left behind; the log:\n" << log;
    } else if (all) {
        EXPECT_TRUE(finished && !undone) << "all of the import is in, and the log says:\n" << log;
    } else if (none) {
        EXPECT_TRUE(undone && !finished) << "none of the import is in, and the log says:\n" << log;
    }
}

void PrintTo(const ImportEnding& ending, std::ostream* out) { *out << ending.name; }

std::string endingName(const ::testing::TestParamInfo<std::tuple<BackupSize, ImportEnding>>& param) {
    return std::get<1>(param.param).name;
}

// The moments around the workspace list, the store such a backup writes
// longest.
INSTANTIATE_TEST_SUITE_P(
    ManyWorkspaces, BackupImportEndedTest,
    ::testing::Combine(::testing::Values(kManyWorkspaces),
                       ::testing::Values(ImportEnding{"KilledRightAfterImport", ImportMoment::rightAfterImport, true},
                                         ImportEnding{"KilledOnceItsNoteIsWritten", ImportMoment::noted, true},
                                         ImportEnding{"KilledWhileTheWorkspaceListIsWritten",
                                                      ImportMoment::listWritten, true},
                                         ImportEnding{"KilledOnceTheWorkspaceListIsWritten", ImportMoment::listDone,
                                                      true},
                                         ImportEnding{"QuitOnceTheWorkspaceListIsWritten", ImportMoment::listDone,
                                                      false})),
    endingName);
// The moments around the layouts; a quit during the import lets every
// store finish its write but leaves the note to the next start, which then
// loads the layouts last.
INSTANTIATE_TEST_SUITE_P(
    ManyLayouts, BackupImportEndedTest,
    ::testing::Combine(::testing::Values(kManyLayouts),
                       ::testing::Values(ImportEnding{"KilledWhileTheLayoutsAreWritten", ImportMoment::layoutsWritten,
                                                      true},
                                         ImportEnding{"KilledOnceTheWorkspaceListIsWritten", ImportMoment::listDone,
                                                      true},
                                         ImportEnding{"QuitOnceItsNoteIsWritten", ImportMoment::noted, false},
                                         ImportEnding{"QuitOnceTheWorkspaceListIsWritten", ImportMoment::listDone,
                                                      false})),
    endingName);

}  // namespace
}  // namespace quorvale::testing
