// A backup import as one change across its stores: the note kept from before its first record until its settings,
// and what the next start makes of a note a kill left: the import finished when every store holds all of it, else
// undone in every store.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backup/backup_import_journal.h"
#include "backup/setup_backup_rig.h"
#include "platform/sim/forwarding_scheduler.h"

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

// The names each store of `home` holds, the global space left out.
std::vector<std::string> heldBy(testing::Home& home) {
    std::vector<std::string> names;
    for (const WorkspaceSpace& space : home.spaces.storedSpaces()) {
        if (space.id != home.spaces.defaultFallbackSpace().id) names.push_back("space " + space.name);
    }
    for (const CustomLayoutTemplate& layout : home.layouts.layouts.get()) names.push_back("layout " + layout.name);
    for (const Workspace& workspace : home.workspaces.workspaces.get()) {
        names.push_back("workspace " + workspace.name);
    }
    return names;
}

BackupImportStores storesOf(testing::Home& home) {
    return BackupImportStores{home.defaults, home.registry, home.workspaces, home.spaces, home.layouts};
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

    BackupImportStores stores() { return storesOf(home); }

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


// Holds each store's load until the test lets it go, by the load's label,
// so that a test picks which store hands its list over last, as a large
// store does at a real start.
class LoadHoldingScheduler final : public sim::ForwardingScheduler {
public:
    using ForwardingScheduler::ForwardingScheduler;
    void runInBackgroundOnceStarted(std::function<void()> fn, std::string label) override {
        held_.emplace(std::move(label), std::move(fn));
    }
    bool holds(const std::string& label) const { return held_.contains(label); }
    void let(const std::string& label) {
        const auto load = held_.find(label);
        ASSERT_NE(load, held_.end()) << "no load labelled " << label;
        std::function<void()> fn = std::move(load->second);
        held_.erase(load);
        runInBackground(std::move(fn), label);
    }

private:
    std::map<std::string, std::function<void()>> held_;
};

// A home on disk that an import was cut off in: the user's own workspace
// and layout, the import's note, and as much of the import as the stores
// had taken.
struct CutImportOnDisk : ::testing::Test {
    static constexpr const char* spaceLoad = "space load";
    static constexpr const char* layoutLoad = "layout load";
    static constexpr const char* workspaceLoad = "workspace load";

    void writeCutImport(bool storesTookIt) {
        ImportHome source;
        import = source.import;
        testing::Home before(clock, log, scratch.path(), {.settingsOnDisk = true});
        before.workspaces.addWorkspace(workspaceIn("Mine", std::nullopt));
        before.layouts.addLayouts({layoutIn("My layout", std::nullopt)});
        ASSERT_EQ(BackupImportJournal::open(before.defaults, BackupImportJournal::of(import)), std::nullopt);
        // Cut, the workspaces, which the import writes last, never took theirs.
        before.spaces.insertSpacesIfMissing(import.spacesToCreate);
        before.layouts.addLayouts(import.layoutsToAdd);
        if (storesTookIt) before.workspaces.addWorkspaces(import.workspacesToAdd, false);
        clock.runUntilIdle();
        ASSERT_TRUE(before.defaults.synchronize());
    }

    // What the stores on disk hold, read by a start that settles nothing.
    std::vector<std::string> onDisk() {
        testing::Home reading(clock, log, scratch.path(), {.settingsOnDisk = true});
        return heldBy(reading);
    }

    static std::vector<std::string> mine() { return {"layout My layout", "workspace Mine"}; }
    static std::vector<std::string> mineAndImport() {
        return {"space From the file", "layout My layout", "layout Wide", "layout Tall", "workspace Mine",
                "workspace Desk", "workspace Studio"};
    }

    sim::SimScheduler clock;
    testing::LogCapture log;
    testing::ScratchFolder scratch;
    ResolvedImport import;
};

// A start reads its stores on tasks of their own, the largest last. The
// import is judged only once all of them are in: judged before, a store
// still loading looked as if it lacked the import, and a whole import was
// taken for cut and half undone.
TEST_F(CutImportOnDisk, TheNextStartJudgesAnImportOnlyOnceEveryStoreHasLoadedWhicheverLoadsLast) {
    struct Case {
        const char* lastLoad;
        bool storesTookIt;
    };
    const Case cases[] = {
        {layoutLoad, true}, {spaceLoad, true}, {workspaceLoad, true},
        {layoutLoad, false}, {spaceLoad, false}, {workspaceLoad, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lastLoad) + " last, " + (c.storesTookIt ? "every store took it" : "cut"));
        std::filesystem::remove_all(scratch.path());
        std::filesystem::create_directories(scratch.path());
        writeCutImport(c.storesTookIt);

        std::optional<std::string> said;
        {
            LoadHoldingScheduler loads(clock);
            testing::Home next(clock, log, scratch.path(), {.settingsOnDisk = true, .background = &loads});
            BackupImportJournal::settle(storesOf(next), [&](const std::string& line) { said = line; });
            for (const std::string load : {spaceLoad, layoutLoad, workspaceLoad}) {
                if (load == c.lastLoad) continue;
                loads.let(load);
                clock.runUntilIdle();
            }
            EXPECT_EQ(said, std::nullopt) << "judged with a store still loading";
            EXPECT_TRUE(BackupImportJournal::left(next.defaults)) << "the note went with a store still loading";
            loads.let(c.lastLoad);
            clock.runUntilIdle();
            next.workspaces.waitForSaves();
            next.layouts.waitForSaves();
            ASSERT_TRUE(next.defaults.synchronize());
            EXPECT_EQ(BackupImportJournal::left(next.defaults), std::nullopt) << "the note outlived its settling";
        }
        EXPECT_EQ(said, c.storesTookIt ? BackupImportJournal::finishedLine : BackupImportJournal::undoneLine);
        EXPECT_EQ(onDisk(), c.storesTookIt ? mineAndImport() : mine());
    }
}

// Taking a cut import out is a change like any other: a store that cannot
// write keeps what it holds on disk. The note then stays, the notice says
// the import is not undone, and a later start finishes the undoing.
TEST_F(CutImportOnDisk, AnUndoTheStoresRefuseKeepsTheNoteAndALaterStartFinishesIt) {
    writeCutImport(false);
    std::optional<std::string> said;
    {
        testing::Home refusing(clock, log, scratch.path(), {.settingsOnDisk = true});
        refusing.defaults.setBeforeRenameHookForTesting(
            [](const std::filesystem::path&) { throw std::runtime_error("the disk is full"); });
        BackupImportJournal::settle(storesOf(refusing), [&](const std::string& line) { said = line; });
        clock.runUntilIdle();
    }
    EXPECT_EQ(said, BackupImportJournal::notUndoneLine);
    {
        testing::Home later(clock, log, scratch.path(), {.settingsOnDisk = true});
        ASSERT_TRUE(BackupImportJournal::left(later.defaults)) << "the note went, with the import still in";
        said.reset();
        BackupImportJournal::settle(storesOf(later), [&](const std::string& line) { said = line; });
        clock.runUntilIdle();
        ASSERT_TRUE(later.defaults.synchronize());
    }
    EXPECT_EQ(said, BackupImportJournal::undoneLine);
    EXPECT_EQ(onDisk(), mine());
}

}  // namespace
}  // namespace quorvale
