// A backup import as one change across its stores: the note kept from before its first record until its settings,
// and what the next start makes of a note a kill left: the import finished when every store holds all of it, else
// undone in every store.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backup/backup_import_journal.h"
#include "backup/setup_backup_rig.h"

namespace quorvale {
namespace {

Workspace workspaceIn(const std::string& name, std::optional<Uuid> spaceId) {
    return testing::makeWorkspace(name, Uuid::random(), spaceId);
}

CustomLayoutTemplate layoutIn(const std::string& name, std::optional<Uuid> spaceId) {
    CustomLayoutTemplate layout;
    layout.id = Uuid::random();
    layout.name = name;
    layout.templateDescription = "panes";
    layout.panes = {Rect(0, 0, 1, 1)};
    layout.spaceId = spaceId;
    return layout;
}

// A home with records of its own, and an import of a space, two layouts
// (one in the space), two workspaces (one in the space) and a setting.
struct ImportHome {
    ImportHome() {
        import.spacesToCreate = {WorkspaceSpace{}};
        import.spacesToCreate[0].id = Uuid::random();
        import.spacesToCreate[0].name = "From the file";
        const Uuid space = import.spacesToCreate[0].id;
        import.layoutsToAdd = {layoutIn("Wide", space), layoutIn("Tall", std::nullopt)};
        import.workspacesToAdd = SharedList<Workspace>(
            std::vector<Workspace>{workspaceIn("Desk", space), workspaceIn("Studio", std::nullopt)});
        ExportedSettings settings;
        settings.layoutSpacing = 12;
        import.settings = settings;
        // The user's own, before the import.
        home.workspaces.addWorkspace(workspaceIn("Mine", std::nullopt));
        home.layouts.addLayouts({layoutIn("My layout", std::nullopt)});
    }

    BackupImportStores stores() {
        return BackupImportStores{home.defaults, home.registry, home.workspaces, home.spaces, home.layouts};
    }

    std::vector<std::string> workspaceNames() {
        std::vector<std::string> names;
        for (const Workspace& workspace : home.workspaces.workspaces.get()) names.push_back(workspace.name);
        return names;
    }
    std::vector<std::string> layoutNames() {
        std::vector<std::string> names;
        for (const CustomLayoutTemplate& layout : home.layouts.layouts.get()) names.push_back(layout.name);
        return names;
    }
    std::vector<std::string> spaceNames() {
        std::vector<std::string> names;
        for (const WorkspaceSpace& space : home.spaces.storedSpaces()) {
            if (space.id != home.spaces.defaultFallbackSpace().id) names.push_back(space.name);
        }
        return names;
    }

    // What settle says, run until every store is written.
    std::optional<std::string> settle() {
        std::optional<std::string> said;
        BackupImportJournal::settle(stores(), [&](const std::string& line) { said = line; });
        clock.runUntilIdle();
        return said;
    }

    sim::SimScheduler clock;
    testing::LogCapture log;
    testing::ScratchFolder scratch;
    testing::Home home{clock, log, scratch.path()};
    ResolvedImport import;
};

struct BackupImportJournalTest : ::testing::Test, ImportHome {};

TEST_F(BackupImportJournalTest, TheNoteHoldsEveryRecordTheImportAddsAndItsSettings) {
    // A workspace that cannot be stored never goes in, so a whole import lacks it.
    import.workspaceProblems = std::vector<std::optional<std::string>>{std::nullopt, std::string("not finite")};
    const BackupImportJournal::Entry entry = BackupImportJournal::of(import);
    EXPECT_EQ(entry.spaces, std::vector<Uuid>{import.spacesToCreate[0].id});
    EXPECT_EQ(entry.layouts, (std::vector<Uuid>{import.layoutsToAdd[0].id, import.layoutsToAdd[1].id}));
    EXPECT_EQ(entry.workspaces, std::vector<Uuid>{*import.workspacesToAdd[0].id});
    EXPECT_EQ(entry.settings, import.settings);

    EXPECT_EQ(BackupImportJournal::left(home.defaults), std::nullopt);
    EXPECT_EQ(BackupImportJournal::open(home.defaults, entry), std::nullopt);
    EXPECT_EQ(BackupImportJournal::left(home.defaults), entry);

    // The commit writes the settings and takes the note away, together.
    WorkspaceImportExportService::ApplyReport report;
    BackupImportJournal::commit(entry.settings, report, stores());
    EXPECT_TRUE(report.settingsApplied);
    EXPECT_EQ(home.defaults.doubleValue(settings_keys::layoutSpacing), 12);
    EXPECT_EQ(BackupImportJournal::left(home.defaults), std::nullopt);
    EXPECT_EQ(settle(), std::nullopt) << "a whole import left nothing to settle";
}

// Every moment a kill can cut an import at: after its note and before or
// between the stores' writes, or after them all but before the settings.
TEST_F(BackupImportJournalTest, TheNextStartFinishesAnImportEveryStoreHoldsAndUndoesAnyOther) {
    struct Case {
        const char* moment;
        bool spaces, layouts, workspaces;
        bool finished;
    };
    const Case cases[] = {
        {"before any store took a record", false, false, false, false},
        {"after the spaces", true, false, false, false},
        {"after the spaces and layouts", true, true, false, false},
        {"after every store, before the settings", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        ImportHome fresh;
        ResolvedImport& cut = fresh.import;
        ASSERT_EQ(BackupImportJournal::open(fresh.home.defaults, BackupImportJournal::of(cut)), std::nullopt);
        if (c.spaces) fresh.home.spaces.insertSpacesIfMissing(cut.spacesToCreate);
        if (c.layouts) fresh.home.layouts.addLayouts(cut.layoutsToAdd);
        if (c.workspaces) fresh.home.workspaces.addWorkspaces(cut.workspacesToAdd, false);

        const std::optional<std::string> said = fresh.settle();
        EXPECT_EQ(said, c.finished ? BackupImportJournal::finishedLine : BackupImportJournal::undoneLine);
        EXPECT_EQ(BackupImportJournal::left(fresh.home.defaults), std::nullopt) << "the note outlived its settling";
        if (c.finished) {
            EXPECT_EQ(fresh.workspaceNames(), (std::vector<std::string>{"Mine", "Desk", "Studio"}));
            EXPECT_EQ(fresh.layoutNames(), (std::vector<std::string>{"My layout", "Wide", "Tall"}));
            EXPECT_EQ(fresh.spaceNames(), std::vector<std::string>{"From the file"});
            EXPECT_EQ(fresh.home.defaults.doubleValue(settings_keys::layoutSpacing), 12);
        } else {
            EXPECT_EQ(fresh.workspaceNames(), std::vector<std::string>{"Mine"});
            EXPECT_EQ(fresh.layoutNames(), std::vector<std::string>{"My layout"});
            EXPECT_TRUE(fresh.spaceNames().empty());
            EXPECT_FALSE(fresh.home.defaults.contains(settings_keys::layoutSpacing)) << "the settings went in";
        }
    }
}

// JSON holds no number that is not finite; the import refuses such a value,
// and so does a finished one, from the note.
TEST_F(BackupImportJournalTest, ASettingThatIsNotFiniteIsNotedAsOneTheImportRefusesAlike) {
    import.settings->sizeOffset = INFINITY;
    const BackupImportJournal::Entry entry = BackupImportJournal::of(import);
    ASSERT_EQ(BackupImportJournal::open(home.defaults, entry), std::nullopt);
    ASSERT_TRUE(BackupImportJournal::left(home.defaults));
    EXPECT_EQ(BackupImportJournal::left(home.defaults)->settings->sizeOffset, -1);
    WorkspaceImportExportService::ApplyReport report;
    BackupImportJournal::commit(BackupImportJournal::left(home.defaults)->settings, report, stores());
    EXPECT_EQ(report.refusedSettings, std::vector<std::string>{"sizeOffset: negative"});
    EXPECT_FALSE(home.defaults.contains("sizeOffset"));
}

// A note that cannot be written stops the import before anything goes in.
TEST_F(BackupImportJournalTest, ANoteThatCannotBeWrittenSaysWhy) {
    UserDefaults onDisk(scratch.path() / "defaults.json");
    onDisk.setBeforeRenameHookForTesting([](const std::filesystem::path&) { throw std::runtime_error("disk full"); });
    const std::optional<std::string> failure = BackupImportJournal::open(onDisk, BackupImportJournal::of(import));
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("disk full"), std::string::npos) << *failure;
    EXPECT_EQ(BackupImportJournal::left(onDisk), std::nullopt) << "a note the disk does not hold";
}

TEST_F(BackupImportJournalTest, ANoteThatCannotBeReadIsNoImport) {
    const std::string broken = "{\"spaces\": [";
    home.defaults.setData(BackupImportJournal::key, UserDefaults::Data(broken.begin(), broken.end()));
    EXPECT_EQ(BackupImportJournal::left(home.defaults), std::nullopt);
    EXPECT_EQ(settle(), std::nullopt);
    EXPECT_EQ(workspaceNames(), std::vector<std::string>{"Mine"});
}

}  // namespace
}  // namespace quorvale
