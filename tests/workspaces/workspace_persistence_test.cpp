// Tests of loading and saving the workspace list: damaged lists, the backup, quarantine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "workspace_service_rig.h"
#include "support/deep_json.h"

namespace quorvale {
namespace {

using testing::WorkspaceRig;
using testing::makeWorkspace;
using testing::namesOf;

const Uuid kMailId = *Uuid::parse("00000000-0000-4000-8000-0000000000AA");
const Uuid kCodeId = *Uuid::parse("00000000-0000-4000-8000-0000000000BB");
// The time in this name is the same in all tests that expect a quarantine, so it depends on the
// rig giving the service a fixed clock.
constexpr const char* kQuarantineName = "workspaces-quarantine-2025-03-01T14-05-09Z.json";

// Takes its workspace by value, so the caller's own stays without a shortcut. Both halves are set
// because a key code alone does not count as a shortcut.
Workspace withShortcut(Workspace w) {
    w.shortcutKeyCode = 46;
    w.shortcutModifiers = modifier::command | modifier::option;
    return w;
}

// Mail carries a shortcut; Code does not.
std::string goodList() {
    return testing::listText({withShortcut(makeWorkspace("Mail", kMailId)), makeWorkspace("Code", kCodeId)});
}
// Mail, plus one record that no longer decodes.
std::string partlyDamagedList() {
    Json list = Json::parse(goodList());
    // The text stays valid JSON and only the second record lacks a member it needs. That makes
    // this a list with one bad entry, unlike lostCommaList, which fails as a whole.
    list[1].erase("windowInfos");
    return list.dump(2);
}
// The list with one comma lost inside Code's record: the text is no longer
// JSON, though every other record reads on its own.
std::string lostCommaList() {
    std::string text = goodList();
    const std::string intact = "\"name\": \"Code\",";
    // This relies on the exact spacing that listText writes and on another member following the
    // name. If the text were not found, replace would throw for a position past the end, so a
    // change of format cannot quietly turn this into the good list.
    text.replace(text.find(intact), intact.size(), "\"name\": \"Code\"");
    return text;
}
const Uuid kBackupId = *Uuid::parse("00000000-0000-4000-8000-0000000000CC");
std::string backupList() { return testing::listText({makeWorkspace("FromBackup", kBackupId)}); }
std::string damagedBackupList() {
    Json list = Json::parse(backupList());
    // The added record has a name and nothing else, so it does not decode, while FromBackup before
    // it still does.
    list.push_back(Json{{"name", "broken"}});
    return list.dump(2);
}

// The valid list with an unknown member nested `depth` levels below the list.
std::string listNestedTo(std::size_t depth) {
    std::string text = goodList();
    // The list and the record take up two levels, so the arrays supply the rest: for a depth of 10
    // they are 8 deep. A depth below 2 would wrap around, as the type is unsigned.
    const std::string extra = R"("extra": )" + testing::nestedArrays(depth - 2) + ", ";
    text.insert(text.find('{') + 1, extra);
    return text;
}
// Serves both as stored list and as backup in the table. In either role it has to be refused as a
// whole, with nothing picked out of it.
std::string farTooDeep() { return "[" + testing::nestedArrays(testing::crashingDepth) + "]"; }

enum class Backup { absent, good, partlyDamaged, undecodable, unreadable, farTooDeep };
// backupBytes means the store receives the text of the backup file as it is, not a fresh encoding
// of the workspaces read from it. A damaged record in the backup is therefore carried over as
// well.
enum class StoredAfter { absent, unchanged, backupBytes };

// One row of the table: what is on disk before the load, what the load must leave behind, and what
// the backup holds once the list has been saved again. A stored value of nullopt means no entry at
// all, which differs from a stored empty list.
struct LoadCase {
    const char* what;
    std::optional<std::string> stored;
    Backup backup;
    std::vector<std::string> loaded;
    StoredAfter storedAfter;
    bool quarantined;
    // The migration flag set and the workspaces' shortcuts handed to the
    // registry: both happen only when the stored list itself was read.
    bool readStoredList;
    // What the backup file holds after the next save.
    std::vector<std::string> backupAfterSave;
};

// The names in the backup file; none when it is absent or does not decode.
std::vector<std::string> backupNames(const WorkspaceRig& rig) {
    // Decoding throws for text that is no list, and that is turned into the same empty answer as a
    // missing file. The table can then describe both with an empty list of names.
    try {
        if (const auto text = rig.backupText()) return namesOf(WorkspaceService::decodeWorkspaces(*text).workspaces);
    } catch (const std::exception&) {
    }
    return {};
}

class WorkspaceLoadStates : public ::testing::TestWithParam<LoadCase> {};

// The order matters: the store and backup are prepared first, because obtaining the service is
// what runs the load. The checks of the load come next, and only then is the list saved to see
// what that does to the backup.
TEST_P(WorkspaceLoadStates, LeaveWhatTheyShould) {
    const LoadCase& c = GetParam();
    WorkspaceRig rig(/*registersShortcutsAtLoad=*/true);
    if (c.stored) rig.storeText(*c.stored);
    switch (c.backup) {
        case Backup::absent: break;
        case Backup::good: rig.writeBackup(backupList()); break;
        case Backup::partlyDamaged: rig.writeBackup(damagedBackupList()); break;
        case Backup::undecodable: rig.writeBackup("{\"not\": \"a list\"}"); break;
        case Backup::farTooDeep: rig.writeBackup(farTooDeep()); break;
        // A folder where the file should be: it exists and cannot be read.
        case Backup::unreadable: std::filesystem::create_directories(rig.backupFile); break;
    }
    // A folder in place of the file has no text to compare, so reading is not attempted and the
    // comparisons further down are skipped for this state.
    const std::optional<std::string> backupBefore =
        c.backup == Backup::unreadable ? std::nullopt : rig.backupText();

    WorkspaceService& service = rig.service();

    EXPECT_EQ(namesOf(service.workspaces.get()), c.loaded);
    switch (c.storedAfter) {
        case StoredAfter::absent: EXPECT_FALSE(rig.storedText().has_value()); break;
        case StoredAfter::unchanged: EXPECT_EQ(rig.storedText(), c.stored); break;
        // Compared with the text read before the load, so even a change of formatting on the way
        // from backup to store would fail.
        case StoredAfter::backupBytes: EXPECT_EQ(rig.storedText(), backupBefore); break;
    }
    // The backup file is never changed by a load.
    if (c.backup != Backup::unreadable) {
        EXPECT_EQ(rig.backupText(), backupBefore);
    }
    // A quarantine file holds the stored bytes exactly as they were read.
    if (c.quarantined) {
        // Quarantine files are placed next to the backup file, in the same folder.
        const auto inConfig = std::filesystem::path(rig.backupFile).parent_path();
        ASSERT_TRUE(std::filesystem::exists(inConfig / kQuarantineName));
        EXPECT_EQ(atomicfile::read(inConfig / kQuarantineName), c.stored);
        // Exactly one, so a load that tries both the stored list and the backup must not set the
        // same damage aside twice.
        EXPECT_EQ(rig.log.count("Quarantined undecodable workspaces data ("), 1u);
    } else {
        EXPECT_EQ(rig.log.count("Quarantined"), 0u);
    }
    // The folder may not exist: with no backup and nothing to quarantine, no step has created it.
    if (std::filesystem::exists(rig.backupFile.parent_path())) {
        for (const auto& entry : std::filesystem::directory_iterator(rig.backupFile.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("workspaces-quarantine-")) {
                EXPECT_TRUE(c.quarantined) << name;
            }
            // Temporary files of an atomic write start with a dot, as the left-over one in a later
            // test does. None may remain once the load is done.
            EXPECT_FALSE(name.starts_with(".")) << "left behind: " << name;
        }
    }
    EXPECT_EQ(rig.store->boolValue(WorkspaceService::migrationFlagKey), c.readStoredList);
    // Mail is the only workspace with a shortcut. A list taken from the backup registers nothing,
    // and the check for an empty list comes before front(), which must not be called on one.
    EXPECT_EQ(rig.registered(kMailId).has_value(), c.readStoredList && !c.loaded.empty() && c.loaded.front() == "Mail");
    // Loading announces nothing.
    EXPECT_EQ(rig.saveNotifications, 0);

    // The next save must not cost the backup a record it still held.
    service.saveWorkspaces();
    // Reading back by name shows which records the save kept. With a folder in the backup's place
    // the save cannot write the file, so those rows expect no names.
    EXPECT_EQ(backupNames(rig), c.backupAfterSave);
    // An empty list leaves the backup alone, so its bytes must be the same as before the load,
    // even where they do not decode.
    if (c.loaded.empty() && c.backup != Backup::unreadable) {
        EXPECT_EQ(rig.backupText(), backupBefore);
    }
}

// The stored list wins whenever it is valid JSON and an array, even an empty one or one with bad
// records. Otherwise a readable backup takes over. With no usable backup, single records are still
// picked from the damaged text: the lost comma leaves Mail, while garbage leaves nothing. Damage
// in the stored text is quarantined either way, but damage in the backup alone is not.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkspaceLoadStates,
    ::testing::Values(
        LoadCase{"absent, no backup", std::nullopt, Backup::absent, {}, StoredAfter::absent, false, false, {}},
        LoadCase{"absent, unreadable backup", std::nullopt, Backup::unreadable, {}, StoredAfter::absent, false,
                 false, {}},
        LoadCase{"absent, good backup", std::nullopt, Backup::good, {"FromBackup"}, StoredAfter::backupBytes, false,
                 false, {"FromBackup"}},
        LoadCase{"absent, partly damaged backup", std::nullopt, Backup::partlyDamaged, {"FromBackup"},
                 StoredAfter::backupBytes, false, false, {"FromBackup"}},
        LoadCase{"absent, undecodable backup", std::nullopt, Backup::undecodable, {}, StoredAfter::absent, false,
                 false, {}},
        LoadCase{"empty array", std::string("[]"), Backup::good, {}, StoredAfter::unchanged, false, true,
                 {"FromBackup"}},
        LoadCase{"valid", goodList(), Backup::good, {"Mail", "Code"}, StoredAfter::unchanged, false, true,
                 {"Mail", "Code"}},
        LoadCase{"valid, no backup", goodList(), Backup::absent, {"Mail", "Code"}, StoredAfter::unchanged, false,
                 true, {"Mail", "Code"}},
        LoadCase{"valid, undecodable backup", goodList(), Backup::undecodable, {"Mail", "Code"},
                 StoredAfter::unchanged, false, true, {"Mail", "Code"}},
        LoadCase{"partly damaged", partlyDamagedList(), Backup::good, {"Mail"}, StoredAfter::unchanged, true, true,
                 {"Mail"}},
        LoadCase{"partly damaged, no backup", partlyDamagedList(), Backup::absent, {"Mail"}, StoredAfter::unchanged,
                 true, true, {"Mail"}},
        LoadCase{"partly damaged, undecodable backup", partlyDamagedList(), Backup::undecodable, {"Mail"},
                 StoredAfter::unchanged, true, true, {"Mail"}},
        // Text that is no longer JSON: the backup, not what can be picked
        // out of the damage, unless there is no backup to read.
        LoadCase{"lost comma, good backup", lostCommaList(), Backup::good, {"FromBackup"}, StoredAfter::backupBytes,
                 true, false, {"FromBackup"}},
        LoadCase{"lost comma, no backup", lostCommaList(), Backup::absent, {"Mail"}, StoredAfter::unchanged, true,
                 true, {"Mail"}},
        LoadCase{"lost comma, unreadable backup", lostCommaList(), Backup::unreadable, {"Mail"},
                 StoredAfter::unchanged, true, true, {}},
        LoadCase{"lost comma, undecodable backup", lostCommaList(), Backup::undecodable, {"Mail"},
                 StoredAfter::unchanged, true, true, {"Mail"}},
        LoadCase{"damaged, good backup", std::string("[{\"name\": "), Backup::good, {"FromBackup"},
                 StoredAfter::backupBytes, true, false, {"FromBackup"}},
        LoadCase{"not an array, good backup", std::string("{\"name\": \"Mail\"}"), Backup::good, {"FromBackup"},
                 StoredAfter::backupBytes, true, false, {"FromBackup"}},
        LoadCase{"damaged, no backup", std::string("garbage"), Backup::absent, {}, StoredAfter::unchanged, true,
                 false, {}},
        LoadCase{"damaged, unreadable backup", std::string("garbage"), Backup::unreadable, {},
                 StoredAfter::unchanged, true, false, {}},
        LoadCase{"damaged, undecodable backup", std::string("garbage"), Backup::undecodable, {},
                 StoredAfter::unchanged, true, false, {}},
        LoadCase{"nested too deep, good backup", farTooDeep(), Backup::good, {"FromBackup"},
                 StoredAfter::backupBytes, true, false, {"FromBackup"}},
        LoadCase{"nested too deep, no backup", farTooDeep(), Backup::absent, {}, StoredAfter::unchanged, true, false,
                 {}},
        LoadCase{"nested too deep, undecodable backup", farTooDeep(), Backup::undecodable, {},
                 StoredAfter::unchanged, true, false, {}},
        LoadCase{"nested one past the limit, good backup", listNestedTo(jsoncodec::maxNestingDepth + 1),
                 Backup::good, {"FromBackup"}, StoredAfter::backupBytes, true, false, {"FromBackup"}},
        LoadCase{"nested to the limit", listNestedTo(jsoncodec::maxNestingDepth), Backup::good, {"Mail", "Code"},
                 StoredAfter::unchanged, false, true, {"Mail", "Code"}},
        LoadCase{"absent, backup nested too deep", std::nullopt, Backup::farTooDeep, {}, StoredAfter::absent,
                 false, false, {}},
        LoadCase{"damaged, backup nested too deep", std::string("garbage"), Backup::farTooDeep, {},
                 StoredAfter::unchanged, true, false, {}}),
    [](const ::testing::TestParamInfo<LoadCase>& param) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so each other character
        // becomes an underscore: "valid, no backup" turns into valid__no_backup. The cast is
        // needed because isalnum is undefined for negative char values.
        for (const char* p = param.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(WorkspaceLoad, ALostCommaLoadsTheBackupThatStillHoldsTheDamagedRecord) {
    WorkspaceRig rig;
    // The backup holds both records intact, while the stored text would yield only Mail if its
    // readable parts were used.
    rig.writeBackup(goodList());
    rig.storeText(lostCommaList());

    WorkspaceService& service = rig.service();
    EXPECT_EQ(namesOf(service.workspaces.get()), (std::vector<std::string>{"Mail", "Code"}));
    // The backup's text has replaced the damaged one in the store, so the next start finds a valid
    // list. The damaged text lives on in the quarantine file.
    EXPECT_EQ(rig.storedText(), goodList());
    EXPECT_EQ(atomicfile::read(rig.backupFile.parent_path() / kQuarantineName), lostCommaList());
    EXPECT_FALSE(rig.store->boolValue(WorkspaceService::migrationFlagKey));

    service.saveWorkspaces();
    // Had the load settled for Mail alone, this save would have overwritten the last good copy of
    // Code.
    EXPECT_EQ(namesOf(WorkspaceService::decodeWorkspaces(*rig.backupText()).workspaces),
              (std::vector<std::string>{"Mail", "Code"}));
}

TEST(WorkspaceLoad, FirstLaunchLogsBothMissesAndWritesNothing) {
    WorkspaceRig rig;
    rig.service();
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "No data found in UserDefaults for key 'savedWorkspaces'."));
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "No backup file found at " + rig.backupFile.string()));
    // Not even the folder is created: a load with nothing to recover leaves the disk as it was.
    EXPECT_FALSE(std::filesystem::exists(rig.backupFile.parent_path()));
    // Asks whether the entry exists, not for its value, since a stored false would read the same
    // as no entry.
    EXPECT_FALSE(rig.store->contains(WorkspaceService::migrationFlagKey));
}

TEST(WorkspaceLoad, StartRemovesBackupTemporariesLeftByAKilledWriter) {
    WorkspaceRig rig;
    rig.writeBackup(backupList());
    // The child exits at once and is waited for, which gives a process id that really existed and
    // no longer runs. A made-up number might belong to a live process.
    const pid_t child = ::fork();
    // _exit ends the child without running exit handlers or flushing output buffers copied from
    // the test process, which could otherwise print twice.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The name carries the id of the process that wrote it, which is how a start can tell an
    // abandoned file from one still being written.
    const std::filesystem::path leftOver =
        rig.backupFile.parent_path() / (".workspaces-backup.json.tmp-" + std::to_string(child) + "-0");
    atomicfile::write(leftOver, "half a write");

    rig.service();

    EXPECT_FALSE(std::filesystem::exists(leftOver));
    // Only the temporary goes; the backup beside it keeps its bytes.
    EXPECT_EQ(rig.backupText(), backupList());
}

TEST(WorkspaceLoad, ShortcutsGoToTheRegistryOnlyFromTheProgramsOwnService) {
    WorkspaceRig rig;  // say, an import preview
    rig.storeText(goodList());
    rig.service();
    EXPECT_FALSE(rig.registered(kMailId).has_value());
    // The flag is set because the stored list was read, whether or not this service hands
    // shortcuts to the registry.
    EXPECT_TRUE(rig.store->boolValue(WorkspaceService::migrationFlagKey));

    WorkspaceRig standard(/*registersShortcutsAtLoad=*/true);
    standard.storeText(goodList());
    standard.service();
    // Key code and modifiers arrive together, exactly as withShortcut put them into the record.
    EXPECT_EQ(standard.registered(kMailId), Shortcut(46, modifier::command | modifier::option));
    // Code has no shortcut; a key code without flags would not count either.
    EXPECT_FALSE(standard.registered(kCodeId).has_value());
}

TEST(WorkspaceLoad, AHalfShortcutIsNeitherRegisteredNorReported) {
    WorkspaceRig rig(/*registersShortcutsAtLoad=*/true);
    Workspace half = makeWorkspace("Half", kMailId);
    // Only the key code is set and the modifiers stay absent, so the record decodes but does not
    // hold a complete shortcut.
    half.shortcutKeyCode = 46;
    rig.storeText(testing::listText({half}));
    WorkspaceService& service = rig.service();
    EXPECT_FALSE(rig.registered(kMailId).has_value());
    // Whatever the load logged is dropped, so the line below must come from the save.
    rig.log.clear();
    service.saveWorkspaces();
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "    No shortcut assigned"));
}

TEST(WorkspaceLoad, TwoQuarantinesInOneSecondKeepBothFiles) {
    WorkspaceRig rig;
    // Three damaged texts are loaded one after the other. makeService builds a new service each
    // time, and with it a new load, whereas the reference from service() is used for a single one.
    rig.storeText("first damage");
    rig.makeService();
    rig.storeText("second damage");
    rig.makeService();
    rig.storeText("third damage");
    rig.makeService();

    const auto folder = rig.backupFile.parent_path();
    EXPECT_EQ(atomicfile::read(folder / kQuarantineName), "first damage");
    // The time in the name is the same, so a counter is added from the second file on. Writing
    // under the first name again would destroy the earlier damaged text.
    EXPECT_EQ(atomicfile::read(folder / "workspaces-quarantine-2025-03-01T14-05-09Z-2.json"), "second damage");
    EXPECT_EQ(atomicfile::read(folder / "workspaces-quarantine-2025-03-01T14-05-09Z-3.json"), "third damage");
    EXPECT_TRUE(rig.log.contains("Quarantined undecodable workspaces data ("));
    EXPECT_TRUE(rig.log.contains("to " + (folder / "workspaces-quarantine-2025-03-01T14-05-09Z-3.json").string()));
}

TEST(WorkspaceLoad, AQuarantineThatCannotBeWrittenIsLoggedAndLoadingGoesOn) {
    WorkspaceRig rig;
    // The backup's folder is a file: nothing can be created in it.
    atomicfile::write(rig.scratch.path() / "blocked", "file");
    // Set before the service is made, because the load already needs the path for its quarantine.
    // Nothing can be created below a plain file, so that write is bound to fail.
    rig.backupFile = rig.scratch.path() / "blocked" / "workspaces-backup.json";
    rig.storeText(partlyDamagedList());
    WorkspaceService& service = rig.service();
    // The copy could not be made, but the readable record is loaded all the same; a failed
    // quarantine must not cost the user the rest of the list.
    EXPECT_EQ(namesOf(service.workspaces.get()), std::vector<std::string>{"Mail"});
    EXPECT_TRUE(rig.log.contains("Failed to quarantine workspaces data: "));
}

TEST(WorkspaceLoad, ARecoveredBackupWithADamagedRecordIsQuarantinedAtTheNextStart) {
    WorkspaceRig rig;
    rig.writeBackup(damagedBackupList());
    // The first start finds no stored list and takes the backup. Its text goes into the store
    // unchanged, with the broken record still in it.
    EXPECT_EQ(namesOf(rig.makeService()->workspaces.get()), std::vector<std::string>{"FromBackup"});
    EXPECT_TRUE(rig.log.logged("WorkspaceService",
                               "Backup recovery skipped 1 undecodable entries (original backup file preserved on disk)"));
    // No copy is needed yet, as the backup file itself still holds the broken record.
    EXPECT_EQ(rig.log.count("Quarantined"), 0u);

    // Now the stored list is the damaged one, so this start treats it like any partly damaged
    // list: FromBackup is loaded and the full text is set aside. The next save can then drop the
    // broken record without losing it.
    EXPECT_EQ(namesOf(rig.makeService()->workspaces.get()), std::vector<std::string>{"FromBackup"});
    EXPECT_EQ(atomicfile::read(rig.backupFile.parent_path() / kQuarantineName), damagedBackupList());
}

TEST(WorkspaceSave, WritesTheListAndTheBackupAndAnnouncesIt) {
    WorkspaceRig rig;
    WorkspaceService& service = rig.service();
    service.addWorkspace(makeWorkspace("Mail", kMailId));

    const auto stored = rig.storedText();
    ASSERT_TRUE(stored.has_value());
    // Store and backup receive the same text, not two separate encodings.
    EXPECT_EQ(rig.backupText(), stored);
    EXPECT_EQ(rig.saveNotifications, 1);
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "Backup written to " + rig.backupFile.string()));
    // A new service over the same store reads back what was written.
    EXPECT_EQ(namesOf(rig.makeService()->workspaces.get()), std::vector<std::string>{"Mail"});
}

TEST(WorkspaceSave, AnEmptyListKeepsTheBackup) {
    WorkspaceRig rig;
    WorkspaceService& service = rig.service();
    service.addWorkspace(makeWorkspace("Mail", kMailId));
    // Taken while Mail is still listed; this is the copy that the deletion below must not
    // overwrite.
    const auto backup = rig.backupText();
    service.deleteWorkspace(kMailId);

    // The store does become an empty list, so the next start shows no workspaces. Only the backup
    // keeps the deleted one.
    EXPECT_EQ(Json::parse(*rig.storedText()), Json::array());
    EXPECT_EQ(rig.backupText(), backup);
    EXPECT_TRUE(rig.log.logged("WorkspaceService",
                               "Skipping backup write: workspaces empty, preserving existing backup."));
    // One for adding and one for deleting: skipping the backup does not skip the announcement.
    EXPECT_EQ(rig.saveNotifications, 2);

    // After a damaged store, the untouched backup brings the list back.
    rig.storeText("damaged");
    // The damaged text cannot be read, so the load turns to the backup, which also brings back the
    // workspace deleted above.
    EXPECT_EQ(namesOf(rig.makeService()->workspaces.get()), std::vector<std::string>{"Mail"});
}

TEST(WorkspaceSave, ADamagedRecordSurvivesOnlyInTheQuarantineAfterTheNextSave) {
    WorkspaceRig rig;
    rig.storeText(partlyDamagedList());
    WorkspaceService& service = rig.service();
    // The save writes the list in memory, which is Mail alone, over the stored text. From here on
    // the broken record exists only in the file made during the load.
    service.saveWorkspaces();
    EXPECT_EQ(namesOf(WorkspaceService::decodeWorkspaces(*rig.storedText()).workspaces),
              std::vector<std::string>{"Mail"});
    EXPECT_EQ(atomicfile::read(rig.backupFile.parent_path() / kQuarantineName), partlyDamagedList());
}

TEST(WorkspaceSave, AWorkspaceThatCannotBeEncodedNeverCostsTheOthers) {
    WorkspaceRig rig;
    WorkspaceService& service = rig.service();
    service.addWorkspace(makeWorkspace("Mail", kMailId));
    // Counted after the first addition, so the refused edits below must leave it unchanged.
    const int savesBefore = rig.saveNotifications;

    Workspace broken = makeWorkspace("Broken", kCodeId);
    broken.windowInfos[0].frame.origin.x = std::numeric_limits<double>::quiet_NaN();

    // Through the editing operations: refused, nothing changes.
    service.addWorkspace(broken);
    EXPECT_EQ(namesOf(service.workspaces.get()), std::vector<std::string>{"Mail"});
    EXPECT_EQ(rig.saveNotifications, savesBefore);
    EXPECT_TRUE(rig.log.contains("Refusing to add workspace 'Broken': Refusing to encode a non-finite"));
    // It carries Mail's id, so an update that skipped the check would overwrite the good record
    // with one that cannot be stored.
    Workspace brokenMail = makeWorkspace("Mail 2", kMailId);
    brokenMail.windowInfos[0].frame.size.width = std::numeric_limits<double>::infinity();
    service.updateWorkspace(brokenMail);
    EXPECT_EQ(namesOf(service.workspaces.get()), std::vector<std::string>{"Mail"});
    EXPECT_EQ(rig.saveNotifications, savesBefore);

    // A list replaced from outside: the others are saved, the bad one is
    // left out of both the store and the list.
    service.workspaces.set({makeWorkspace("Mail", kMailId), broken, makeWorkspace("Notes")});
    // Setting the list directly goes round the refusal shown above, so the save itself has to cope
    // with the bad record in the middle. Records before and after it must both come through.
    service.saveWorkspaces();
    EXPECT_EQ(namesOf(service.workspaces.get()), (std::vector<std::string>{"Mail", "Notes"}));
    EXPECT_EQ(namesOf(WorkspaceService::decodeWorkspaces(*rig.storedText()).workspaces),
              (std::vector<std::string>{"Mail", "Notes"}));
    EXPECT_EQ(rig.backupText(), rig.storedText());
    // A number that is not finite must not slip into the store as null, which could not be read
    // back as a coordinate.
    EXPECT_EQ(rig.storedText()->find("null"), std::string::npos);
    EXPECT_TRUE(rig.log.contains("Error encoding workspaces: "));
    // The save counts as done and is announced once, although one record was left out.
    EXPECT_EQ(rig.saveNotifications, savesBefore + 1);
}

TEST(WorkspaceSave, AWorkspaceThatCannotBeEncodedIsQuarantinedBeforeItIsLeftOut) {
    WorkspaceRig rig;
    WorkspaceService& service = rig.service();
    Workspace broken = makeWorkspace("Broken", kCodeId);
    broken.windowInfos[0].frame.origin.x = std::numeric_limits<double>::quiet_NaN();
    // Two kinds of non-finite value in one frame show that each is recorded as what it was, not
    // just the first one found.
    broken.windowInfos[0].frame.size.width = -std::numeric_limits<double>::infinity();
    broken.folder = "Work";
    // adding the record through the service would be refused, so the list is set directly to get
    // it as far as the save.
    service.workspaces.set({makeWorkspace("Mail", kMailId), broken});
    service.saveWorkspaces();

    EXPECT_EQ(namesOf(WorkspaceService::decodeWorkspaces(*rig.storedText()).workspaces),
              std::vector<std::string>{"Mail"});
    const auto quarantine = rig.backupFile.parent_path() / kQuarantineName;
    ASSERT_TRUE(std::filesystem::exists(quarantine));
    // The file is an object with a reason and the record itself, not a copy of the stored text as
    // in a quarantine during loading. It has to parse although the record could not be encoded
    // normally.
    const Json copy = Json::parse(*atomicfile::read(quarantine));
    EXPECT_NE(copy["reason"].get<std::string>().find("non-finite"), std::string::npos) << copy.dump();
    const Json& record = copy["workspace"];
    EXPECT_EQ(record["name"], "Broken");
    EXPECT_EQ(record["id"], kCodeId.uuidString());
    EXPECT_EQ(record["folder"], "Work");
    // The frame is written as origin, then size. The non-finite values become strings, which keeps
    // the file valid JSON, and the finite ones stay numbers: x is NaN beside y of 0, the width is
    // -Infinity beside a height of 1.
    EXPECT_EQ(record["windowInfos"][0]["frame"], Json::parse(R"([["NaN", 0], ["-Infinity", 1]])"));
    EXPECT_EQ(record["windowInfos"][0]["appBundleIdentifier"], "com.example.Broken");
    EXPECT_TRUE(rig.log.contains("Quarantined workspace 'Broken' that cannot be encoded ("));
}

TEST(WorkspaceSave, TextThatIsNotUtf8DoesNotFailTheSave) {
    WorkspaceRig rig;
    WorkspaceService& service = rig.service();
    Workspace w = makeWorkspace("Term");
    // The byte E9 on its own is no valid UTF-8: it opens a longer sequence that never follows.
    // Window titles come from other programs, so such text can turn up.
    w.windowInfos[0].windowTitle = std::string("caf\xe9");
    service.addWorkspace(w);
    // Held by value, so the checks below do not depend on how long the new service lives.
    const auto reloaded = rig.makeService()->workspaces.get();
    ASSERT_EQ(reloaded.size(), 1u);
    // The bad byte comes back as the three bytes of U+FFFD, the replacement character. The valid
    // letters before it are unchanged.
    EXPECT_EQ(reloaded[0].windowInfos[0].windowTitle, "caf\xEF\xBF\xBD");
}

TEST(WorkspaceSave, ABackupThatCannotBeWrittenStillSavesAndAnnounces) {
    WorkspaceRig rig;
    atomicfile::write(rig.scratch.path() / "blocked", "file");
    // As in the quarantine test, a path below a plain file makes each write there fail.
    rig.backupFile = rig.scratch.path() / "blocked" / "workspaces-backup.json";
    WorkspaceService& service = rig.service();
    service.addWorkspace(makeWorkspace("Mail", kMailId));
    EXPECT_TRUE(rig.storedText().has_value());
    // The failure is only logged. The list in the store is what counts as saved, so the success
    // line and the one announcement still follow.
    EXPECT_TRUE(rig.log.contains("Failed to write workspace backup: "));
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "Successfully encoded and saved workspaces to UserDefaults."));
    EXPECT_EQ(rig.saveNotifications, 1);
}

TEST(WorkspaceSave, ReportsEachWorkspacesShortcutAndWhatTheRegistryHolds) {
    WorkspaceRig rig;
    WorkspaceService& service = rig.service();
    service.addWorkspace(withShortcut(makeWorkspace("Mail", kMailId)));
    // The modifiers are logged as one number, the command and option flags from withShortcut
    // joined by a bitwise or.
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "    Shortcut: keyCode=46, modifiers=1572864"));
    // The display string lists the modifiers before the key: option is shown as Alt, command as
    // Super, and key code 46 as M.
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "    Display string: Alt+Super+M"));
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "  Workspace ID: " + kMailId.uuidString()));
    // Saving only reads the registry.
    EXPECT_FALSE(rig.registered(kMailId).has_value());
}

}  // namespace
}  // namespace quorvale
