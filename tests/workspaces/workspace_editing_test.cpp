// Tests of editing workspaces: adding, updating, deleting with shortcuts, folders, spaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "workspace_service_rig.h"

namespace quorvale {
namespace {

using testing::WorkspaceRig;
using testing::makeWorkspace;
using testing::namesOf;
using testing::renameAnswer;

// Two different combinations let a test watch one hot key go while the other stays grabbed.
constexpr KeyCombination kCommandM{46, modifier::command};
constexpr KeyCombination kCommandN{45, modifier::command};

// Each TEST_F gets its own fixture object, so the rig, its log and its counters start afresh. The
// setup calls inside a test save too, so a test that counts saves takes a baseline after its setup
// and compares against that.
class WorkspaceEditing : public ::testing::Test {
protected:
    WorkspaceService& service() { return rig_.service(); }

    // Gives one entry per workspace in list order. An absent folder stays nullopt and is not
    // turned into an empty string, because the folder tests tell the two apart.
    std::vector<std::optional<std::string>> folders() {
        std::vector<std::optional<std::string>> out;
        for (const auto& w : service().workspaces.get()) out.push_back(w.folder);
        return out;
    }
    // What a later launch would load.
    std::vector<std::string> storedNames() {
        // Decodes the stored text instead of reading the live list, so an edit that changed only
        // memory would show. The optional is dereferenced unchecked: call this only after
        // something has been saved.
        return namesOf(WorkspaceService::decodeWorkspaces(*rig_.storedText()).workspaces);
    }
    // The workspace gets a shortcut, and a handler as the shortcut service
    // would add, so that its hot key is grabbed.
    void giveShortcut(const Uuid& id, const KeyCombination& combination) {
        // A grab needs all three steps: the registry enabled, a handler under the workspace's
        // name, and a combination. The update in the last step writes the combination to both the
        // record and the registry, which is why tests can look for it in either place.
        rig_.registry.setEnabled(true);
        rig_.registry.onKeyDown(ShortcutName::workspace(id), [] {});
        service().updateWorkspaceShortcut(id, combination.keyCode, combination.modifiers);
    }
    // Looks at the hot keys actually held, whereas rig_.registered() looks at the registry entry
    // under a workspace's name. The deletion tests check both, since clearing the entry alone
    // would leave the combination taken.
    bool grabbed(const KeyCombination& combination) {
        const auto all = rig_.hotKeys.registered();
        return std::find(all.begin(), all.end(), combination) != all.end();
    }

    WorkspaceRig rig_;
};

// The same object is added twice, so both records share one id. Adding does not look for an
// existing id: the second call appends, logs a total of 2 and saves again.
TEST_F(WorkspaceEditing, AddingKeepsDuplicatesAndReportsTheTotal) {
    const Workspace mail = makeWorkspace("Mail");
    service().addWorkspace(mail);
    service().addWorkspace(mail);
    EXPECT_EQ(namesOf(service().workspaces.get()), (std::vector<std::string>{"Mail", "Mail"}));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Mail", "Mail"}));
    EXPECT_TRUE(rig_.log.logged("WorkspaceService", "Added workspace: Mail (total: 2)"));
    EXPECT_EQ(rig_.saveNotifications, 2);
}

TEST_F(WorkspaceEditing, UpdateReplacesByIdOrWarnsAndSavesNothing) {
    const Uuid id = Uuid::random();
    service().addWorkspace(makeWorkspace("Mail", id));
    service().addWorkspace(makeWorkspace("Loose A", std::nullopt));
    service().addWorkspace(makeWorkspace("Loose B", std::nullopt));
    // The three additions above have saved as well, so the counts below are relative to this
    // point.
    const int saves = rig_.saveNotifications;

    Workspace renamed = makeWorkspace("Post", id);
    renamed.folder = "Daily";
    // The match is by id alone, so name and folder may both differ from the stored record. The
    // whole record is replaced in its place at index 0.
    service().updateWorkspace(renamed);
    EXPECT_EQ(service().workspaces->at(0).name, "Post");
    EXPECT_EQ(service().workspaces->at(0).folder, "Daily");
    EXPECT_TRUE(rig_.log.logged("WorkspaceService", "Updated workspace: Post"));

    // Without id: the first stored workspace without id.
    service().updateWorkspace(makeWorkspace("Loose C", std::nullopt));
    // Of the two records without an id only the first, Loose A at index 1, is replaced. Loose B
    // keeps its place and its content.
    EXPECT_EQ(namesOf(service().workspaces.get()), (std::vector<std::string>{"Post", "Loose C", "Loose B"}));
    EXPECT_EQ(rig_.saveNotifications, saves + 2);

    // An id that no record has: the update must not fall back to adding the workspace, nor to a
    // record without an id.
    const Uuid gone = Uuid::random();
    service().updateWorkspace(makeWorkspace("Ghost", gone));
    EXPECT_TRUE(rig_.log.logged("WorkspaceService", "Failed to update workspace: ID " + gone.uuidString() +
                                                        " not found."));
    // Still the two saves of the successful updates; the failed one added none.
    EXPECT_EQ(rig_.saveNotifications, saves + 2);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Post", "Loose C", "Loose B"}));
}

// An older store's records have no id: an edit finds its own by what the
// window was opened on, never another record without an id.
TEST_F(WorkspaceEditing, AnEditOfARecordWithoutAnIdWritesOverThatRecordOnly) {
    service().addWorkspace(makeWorkspace("Loose A", std::nullopt));
    service().addWorkspace(makeWorkspace("Loose B", std::nullopt));
    // A copy, as an editing window would hold it. A reference into the list would not survive the
    // save below, which replaces the list.
    const Workspace opened = service().workspaces->at(1);
    // The result is compared by address: editedRecord points at the record inside the live list,
    // here the second one, although neither record has an id to search by.
    ASSERT_EQ(service().editedRecord(opened), &service().workspaces->at(1));

    Workspace edited = opened;
    edited.name = "Loose B2";
    edited.folder = "Old";
    // Both states are passed: the opened one finds the record, the edited one is what gets
    // written. Searching by the edited state would fail, as its name, Loose B2, is not stored yet.
    service().updateEditedWorkspace(opened, edited);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Loose A", "Loose B2"}));
    EXPECT_EQ(service().workspaces->at(1).folder, "Old");

    // Opened on what is no longer stored: nothing is written over.
    const int saves = rig_.saveNotifications;
    // The opened copy still says Loose B while the record now says Loose B2, so nothing matches.
    // Loose A has no id either, but it must not be taken as a substitute.
    EXPECT_EQ(service().editedRecord(opened), nullptr);
    service().updateEditedWorkspace(opened, makeWorkspace("Ghost", std::nullopt));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Loose A", "Loose B2"}));
    EXPECT_EQ(rig_.saveNotifications, saves);
}

// The only stored record has an id, so an update without one finds no target. The log then prints
// nil where the id would stand, and the list stays as it was.
TEST_F(WorkspaceEditing, UpdateWithoutIdWhenNoneIsStoredWarnsWithNil) {
    service().addWorkspace(makeWorkspace("Mail"));
    service().updateWorkspace(makeWorkspace("Loose", std::nullopt));
    EXPECT_TRUE(rig_.log.logged("WorkspaceService", "Failed to update workspace: ID nil not found."));
    EXPECT_EQ(namesOf(service().workspaces.get()), std::vector<std::string>{"Mail"});
}

TEST_F(WorkspaceEditing, DeletingOneRemovesEveryCopyAndItsShortcutAndHotKey) {
    const Uuid id = Uuid::random();
    const Uuid other = Uuid::random();
    service().addWorkspace(makeWorkspace("Mail", id));
    service().addWorkspace(makeWorkspace("Code", other));
    // A second record under the id of the first, with another workspace between them. Deletion has
    // to go through the whole list and may not stop at the first match.
    service().addWorkspace(makeWorkspace("Mail copy", id));
    giveShortcut(id, kCommandM);
    giveShortcut(other, kCommandN);
    // Without this check the later expectation that the combination is free would also pass if it
    // had never been grabbed.
    ASSERT_TRUE(grabbed(kCommandM));
    const int saves = rig_.saveNotifications;

    // From Mail, Code, Mail copy only Code is left. Both removals, the shortcut and the hot key
    // are covered by a single save.
    service().deleteWorkspace(id);

    EXPECT_EQ(namesOf(service().workspaces.get()), std::vector<std::string>{"Code"});
    EXPECT_EQ(storedNames(), std::vector<std::string>{"Code"});
    EXPECT_TRUE(rig_.log.logged("WorkspaceService", "Deleted workspace with ID: " + id.uuidString()));
    EXPECT_EQ(rig_.saveNotifications, saves + 1);
    // The deleted workspace's combination is free again; the other stays.
    EXPECT_FALSE(rig_.registered(id).has_value());
    EXPECT_FALSE(grabbed(kCommandM));
    // Clearing must go by the deleted workspace's name; dropping every hot key would satisfy the
    // line above but fail here.
    EXPECT_TRUE(grabbed(kCommandN));
    EXPECT_TRUE(rig_.registered(other).has_value());
}

// The bridge's capture under a taken name: the store never holds neither
// record, and a capture that cannot be stored leaves the old one alone.
TEST_F(WorkspaceEditing, ReplacingTakesTheOldRecordAndItsHotKeyAwayAndAddsTheNewInOneSave) {
    const Uuid old = Uuid::random();
    const Uuid other = Uuid::random();
    service().addWorkspace(makeWorkspace("Mail", old));
    service().addWorkspace(makeWorkspace("Code", other));
    giveShortcut(old, kCommandM);
    ASSERT_TRUE(grabbed(kCommandM));

    Workspace broken = makeWorkspace("Mail", Uuid::random());
    // A coordinate that is not a number cannot be encoded, which makes this replacement one that
    // the service has to refuse.
    broken.windowInfos[0].frame.origin.x = std::numeric_limits<double>::quiet_NaN();
    const int saves = rig_.saveNotifications;
    service().replaceWorkspace(old, broken);
    // The refusal has to come before anything is removed. Were the old record deleted first, the
    // store would now hold Code alone.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Mail", "Code"}));
    EXPECT_EQ(service().workspaces->at(0).id, old);
    EXPECT_TRUE(grabbed(kCommandM)) << "a refused capture took the old workspace's hot key";
    EXPECT_EQ(rig_.saveNotifications, saves);

    const Uuid fresh = Uuid::random();
    // The revision shows how often the list was published. A save count alone would not reveal a
    // list that was briefly published without either record.
    const std::uint64_t revision = service().workspaces.revision();
    service().replaceWorkspace(old, makeWorkspace("Mail", fresh));
    // One step for removal and addition together, so a subscriber goes straight from the list with
    // the old record to the list with the new one.
    EXPECT_EQ(service().workspaces.revision(), revision + 1);
    EXPECT_EQ(rig_.saveNotifications, saves + 1);
    // The new record goes to the end and does not take over the old one's place: Mail, Code
    // becomes Code, Mail.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Code", "Mail"}));
    EXPECT_EQ(service().workspaces->at(1).id, fresh);
    // The shortcut belongs to the old id and is not handed on to the new record, even though both
    // are named Mail.
    EXPECT_FALSE(rig_.registered(old).has_value());
    EXPECT_FALSE(grabbed(kCommandM));
}

TEST_F(WorkspaceEditing, DeletingAnUnknownIdStillSavesAndLogs) {
    service().addWorkspace(makeWorkspace("Mail"));
    const Uuid gone = Uuid::random();
    service().deleteWorkspace(gone);
    // One save from adding and one from deleting, although the deletion found no record to remove.
    EXPECT_EQ(rig_.saveNotifications, 2);
    EXPECT_TRUE(rig_.log.logged("WorkspaceService", "Deleted workspace with ID: " + gone.uuidString()));

    service().deleteWorkspace(std::nullopt);
    // A missing id returns before the save, so the count stays at 2. It must not be read as a
    // request to delete the records that have no id.
    EXPECT_EQ(rig_.saveNotifications, 2);
    EXPECT_TRUE(rig_.log.logged("WorkspaceService", "Attempted to delete workspace with nil ID."));
}

// The ids passed cover three situations: a has a record and a hot key, b has a record only, and
// notStored has nothing but a registry entry.
TEST_F(WorkspaceEditing, BulkDeleteClearsEveryListedShortcutAndKeepsTheRest) {
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), notStored = Uuid::random();
    service().addWorkspace(makeWorkspace("A", a));
    service().addWorkspace(makeWorkspace("No id", std::nullopt));
    service().addWorkspace(makeWorkspace("B", b));
    service().addWorkspace(makeWorkspace("C", c));
    giveShortcut(a, kCommandM);
    giveShortcut(c, kCommandN);
    // A name left over from a workspace deleted long ago.
    rig_.registry.setShortcut(Shortcut(47, modifier::command), ShortcutName::workspace(notStored));
    const int saves = rig_.saveNotifications;

    // The record without an id must survive, since an absent id equals none of those listed. C
    // survives with its hot key because its id is not passed.
    service().deleteWorkspaces({a, b, notStored});

    EXPECT_EQ(namesOf(service().workspaces.get()), (std::vector<std::string>{"No id", "C"}));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"No id", "C"}));
    // One save for the whole batch, not one for each id.
    EXPECT_EQ(rig_.saveNotifications, saves + 1);
    EXPECT_FALSE(rig_.registered(a).has_value());
    // Clearing goes by the ids passed, not by the records removed; otherwise an entry with no
    // record behind it would stay in the registry.
    EXPECT_FALSE(rig_.registered(notStored).has_value());
    EXPECT_FALSE(grabbed(kCommandM));
    EXPECT_TRUE(grabbed(kCommandN));
}

// The records differ in where a shortcut is held: A and B in record and registry, Plain nowhere,
// Stale in the registry only. Not listed has one in both places but is not passed, so it must keep
// it.
TEST_F(WorkspaceEditing, ClearingShortcutsTakesRecordsAndGrabsAwayInOneSaveAndOnlyWhenThereIsSomething) {
    const Uuid a = Uuid::random(), b = Uuid::random(), plain = Uuid::random(), stale = Uuid::random(),
               notListed = Uuid::random();
    service().addWorkspace(makeWorkspace("A", a));
    service().addWorkspace(makeWorkspace("B", b));
    service().addWorkspace(makeWorkspace("Plain", plain));
    service().addWorkspace(makeWorkspace("Stale", stale));
    service().addWorkspace(makeWorkspace("Not listed", notListed));
    giveShortcut(a, kCommandM);
    giveShortcut(b, kCommandN);
    giveShortcut(notListed, KeyCombination{47, modifier::command});
    // Left in the registry behind a record that holds nothing.
    rig_.registry.setShortcut(Shortcut(48, modifier::command), ShortcutName::workspace(stale));
    const int saves = rig_.saveNotifications;
    const int refreshes = rig_.menuRefreshNotifications;
    int publications = 0;
    // The subscription is kept in a variable so that it lasts through both calls below. The
    // expected total of 1 leaves no room for a call at the moment of subscribing.
    const Subscription published = service().workspaces.subscribe([&](const auto&) { ++publications; });

    // The answer names the workspaces that really lost something, in list order. Plain had nothing
    // and is missing; Stale counts although only its registry entry was cleared.
    EXPECT_EQ(service().clearShortcuts({a, b, plain, stale}), (std::vector<std::string>{"A", "B", "Stale"}));

    EXPECT_EQ(rig_.saveNotifications, saves + 1);
    // Three workspaces were cleared, yet the list is published once. Publishing after each one
    // would show subscribers half-cleared lists.
    EXPECT_EQ(publications, 1);
    EXPECT_EQ(rig_.menuRefreshNotifications, refreshes + 1);
    for (const Workspace& stored : WorkspaceService::decodeWorkspaces(*rig_.storedText()).workspaces) {
        // True for one record only. Key code and modifiers are checked separately because a record
        // left with just one of them would hold half a shortcut.
        const bool keeps = stored.id == notListed;
        EXPECT_EQ(stored.shortcutKeyCode.has_value(), keeps) << stored.name;
        EXPECT_EQ(stored.shortcutModifiers.has_value(), keeps) << stored.name;
    }
    EXPECT_FALSE(rig_.registered(a).has_value());
    EXPECT_FALSE(rig_.registered(stale).has_value());
    EXPECT_FALSE(grabbed(kCommandM));
    EXPECT_FALSE(grabbed(kCommandN));
    EXPECT_TRUE(grabbed(KeyCombination{47, modifier::command}));

    // Nothing left to clear: no save, no publication, no refresh.
    EXPECT_TRUE(service().clearShortcuts({a, b, plain, stale, Uuid::random()}).empty());
    // The ids are the same as before plus an unknown one. The counters must stand where the first
    // call left them, so the service has to find out whether there is work before it saves or
    // announces.
    EXPECT_EQ(rig_.saveNotifications, saves + 1);
    EXPECT_EQ(publications, 1);
    EXPECT_EQ(rig_.menuRefreshNotifications, refreshes + 1);
}

TEST_F(WorkspaceEditing, FoldersAreSetAsGivenAndRenamedByExactName) {
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    service().addWorkspace(makeWorkspace("A", a));
    service().addWorkspace(makeWorkspace("B", b));
    service().addWorkspace(makeWorkspace("C", c));
    service().addWorkspace(makeWorkspace("No id", std::nullopt));
    using F = std::vector<std::optional<std::string>>;

    // Work and work differ only in case and are separate folders throughout this test.
    service().setFolderForWorkspaces("Work", {a, b});
    service().setFolderForWorkspaces("work", {c});
    EXPECT_EQ(folders(), (F{"Work", "Work", "work", std::nullopt}));

    // Setting a folder neither trims nor converts: two blanks stay two blanks, and the empty
    // string is stored as an empty string, which is not the same as no folder.
    service().setFolderForWorkspaces("  ", {b});
    EXPECT_EQ(folders(), (F{"Work", "  ", "work", std::nullopt}));
    service().setFolderForWorkspaces("", {b});
    EXPECT_EQ(folders(), (F{"Work", "", "work", std::nullopt}));
    // Only nullopt removes the folder. The random id matches no workspace and is passed over
    // without disturbing b.
    service().setFolderForWorkspaces(std::nullopt, {b, Uuid::random()});
    EXPECT_EQ(folders(), (F{"Work", std::nullopt, "work", std::nullopt}));

    // Only A is in Work. C, in work, stays behind, so the comparison respects case.
    service().renameWorkspaceFolder("Work", "Office");
    EXPECT_EQ(folders(), (F{"Office", std::nullopt, "work", std::nullopt}));
    // Renaming treats an empty new name differently from setting one: A ends up with no folder,
    // not with an empty string. A single blank, as in the next rename, is kept as a name.
    service().renameWorkspaceFolder("Office", "");
    EXPECT_EQ(folders(), (F{std::nullopt, std::nullopt, "work", std::nullopt}));
    service().renameWorkspaceFolder("work", " ");
    EXPECT_EQ(folders(), (F{std::nullopt, std::nullopt, " ", std::nullopt}));

    const int saves = rig_.saveNotifications;
    service().renameWorkspaceFolder("Nowhere", "Else");
    // A rename that matches no folder still saves once.
    EXPECT_EQ(rig_.saveNotifications, saves + 1);
    // What is shown is what is stored.
    const auto stored = WorkspaceService::decodeWorkspaces(*rig_.storedText()).workspaces;
    EXPECT_EQ(stored[2].folder, " ");
    EXPECT_FALSE(stored[0].folder.has_value());
}

TEST_F(WorkspaceEditing, ARenameTakesTheGroupWhicheverWayItsAccentWasTyped) {
    // "e" with a combining acute accent, the precomposed "é", and look-alikes
    // of other groups.
    const std::vector<std::string> given = {"Cafe\xCC\x81", "Caf\xC3\xA9", "Cafe", "CAF\xC3\x89"};
    // Each workspace is named after the folder it will be given, and ids[i] belongs to given[i],
    // which the loops below rely on.
    std::vector<Uuid> ids;
    for (const std::string& folder : given) {
        ids.push_back(Uuid::random());
        service().addWorkspace(makeWorkspace(folder, ids.back()));
    }
    for (const std::string& group : {given[0], given[1]}) {
        SCOPED_TRACE(group);
        // The folders are put back before each pass, because the previous rename has turned the
        // first two into Bar and the second spelling would find nothing.
        for (std::size_t i = 0; i < given.size(); ++i) service().setFolderForWorkspaces(given[i], {ids[i]});
        service().renameWorkspaceFolder(group, "Bar");
        // Both spellings of the accented name are one group, whichever of them was passed. Cafe
        // without the accent and the capital form stay, so neither accent nor case is ignored.
        EXPECT_EQ(folders(), (std::vector<std::optional<std::string>>{"Bar", "Bar", "Cafe", "CAF\xC3\x89"}));
    }
}

// B is moved into the space and then out again, so the test covers setting a space as well as
// clearing it with nullopt.
TEST_F(WorkspaceEditing, MovingToASpaceTouchesOnlyTheListedWorkspaces) {
    const Uuid a = Uuid::random(), b = Uuid::random();
    const Uuid space = Uuid::random();
    service().addWorkspace(makeWorkspace("A", a));
    service().addWorkspace(makeWorkspace("B", b));
    service().addWorkspace(makeWorkspace("No id", std::nullopt));

    service().moveWorkspacesToSpace(space, {a, b});
    service().moveWorkspacesToSpace(std::nullopt, {b});
    EXPECT_EQ(namesOf(service().workspacesInSpace(space)), std::vector<std::string>{"A"});
    // Asking for no space returns the records that have none: B after its second move, and the one
    // without an id, which was never in a space.
    EXPECT_EQ(namesOf(service().workspacesInSpace(std::nullopt)), (std::vector<std::string>{"B", "No id"}));
    EXPECT_EQ(WorkspaceService::decodeWorkspaces(*rig_.storedText()).workspaces[0].spaceId, space);
}

TEST_F(WorkspaceEditing, RenameTrimsRefusesBlankOrTakenNamesAndKeepsEverythingElse) {
    const Uuid space = Uuid::random(), other = Uuid::random();
    const Uuid work = Uuid::random(), inSpace = Uuid::random(), global = Uuid::random(), elsewhere = Uuid::random();
    service().addWorkspace(makeWorkspace("Work", work, space));
    service().addWorkspace(makeWorkspace("Mail", inSpace, space));
    service().addWorkspace(makeWorkspace("Notes", global));
    service().addWorkspace(makeWorkspace("Away", elsewhere, other));

    // A refusal of nullopt means the rename is accepted. storedName is what the record with this
    // id must be called afterwards; it stays empty for the id that has no record.
    struct Case {
        const char* what;
        Uuid id;
        std::string name;
        std::optional<std::string> refusal;
        std::string storedName;
    };
    // The rows share one service and run in order, so an accepted rename carries over. Work keeps
    // its name through three refusals, then becomes Away; Notes becomes notes after the comparison
    // with NOTES.
    const Case cases[] = {
        {"blank", work, " \t ", WorkspaceService::nameRequiredMessage, "Work"},
        {"taken in its space, other case", work, " mail ", WorkspaceService::nameTakenMessage(true), "Work"},
        {"taken by a global one", work, "NOTES", WorkspaceService::nameTakenMessage(true), "Work"},
        {"a global one against another global one", global, "notes ", std::nullopt, "notes"},
        {"a name only another space has", work, "  Away ", std::nullopt, "Away"},
        {"gone", Uuid::random(), "Fresh", WorkspaceService::workspaceGoneMessage, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(renameAnswer(service(), c.id, c.name), c.refusal);
        for (const Workspace& stored : service().workspaces.get()) {
            // For the unknown id no record matches, so that row checks the refusal alone.
            if (stored.id == c.id) {
                EXPECT_EQ(stored.name, c.storedName);
            }
        }
    }
    // The stored record is renamed as it stands: a folder given to it after
    // a caller copied it stays.
    const Workspace stale = service().workspaces->front();
    // The folder is set after the copy was taken, so the copy no longer agrees with the stored
    // record.
    service().setFolderForWorkspaces("Jobs", {work});
    const int writes = rig_.saveNotifications;
    // Only the id is taken from the old copy. If the rename wrote the copy back, the folder Jobs
    // would be lost.
    EXPECT_EQ(renameAnswer(service(), *stale.id, "Desk"), std::nullopt);
    EXPECT_EQ(service().workspaces->front().folder, "Jobs");
    EXPECT_EQ(WorkspaceService::decodeWorkspaces(*rig_.storedText()).workspaces[0].name, "Desk");
    EXPECT_EQ(rig_.saveNotifications, writes + 1);
    // The same name again writes nothing.
    EXPECT_EQ(renameAnswer(service(), work, " Desk"), std::nullopt);
    // The blank is trimmed first, which leaves Desk, the name already stored. The count shows that
    // this is noticed before saving.
    EXPECT_EQ(rig_.saveNotifications, writes + 1);
    // Nor is it refused where another workspace of its space shares it.
    service().addWorkspace(makeWorkspace("desk", Uuid::random(), space));
    // The space now also holds desk, which would count as taken for a new name. An unchanged name
    // is accepted before that check, so a workspace that already shares its name can still be
    // confirmed.
    EXPECT_EQ(renameAnswer(service(), work, "Desk"), std::nullopt);
}

// An unknown id gives nullopt in place of a new id, and neither the list nor the store is touched.
TEST_F(WorkspaceEditing, CloneOfAnUnknownIdChangesNothing) {
    service().addWorkspace(makeWorkspace("Work", Uuid::random()));
    const int writes = rig_.saveNotifications;
    EXPECT_EQ(service().cloneWorkspace(Uuid::random()), std::nullopt);
    EXPECT_EQ(namesOf(service().workspaces.get()), std::vector<std::string>{"Work"});
    EXPECT_EQ(rig_.saveNotifications, writes);
}

// A caller may hand over a piece of the list itself (the editor passes the
// selected row); each change must hold its own copy, because saving replaces
// the list the argument came from.
TEST(WorkspaceEditingFromTheList, EveryChangeAcceptsAnArgumentTakenFromTheLiveList) {
    // Fixed ids, because the lambdas and the expected log lines in the table refer to them before
    // any service exists.
    const Uuid mailId = *Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    const Uuid notesId = *Uuid::parse("9B2D4A2E-0C3B-4E4B-8F25-2A8E6E1C5D10");
    const Uuid spaceId = *Uuid::parse("5C0E3A7B-1D2F-4A6B-9C8D-7E6F5A4B3C2D");
    // Name(folder, space) for each workspace, "-" for none.
    const auto summary = [&](const std::vector<Workspace>& list) {
        // Mail in folder Work and in the known space reads "Mail(Work,S) ". A question mark stands
        // for a space other than the known one, so a wrong space cannot pass for a right or a
        // missing one.
        std::string out;
        for (const Workspace& w : list) {
            out += w.name + "(" + w.folder.value_or("-") + "," +
                   (w.spaceId == spaceId ? "S" : w.spaceId ? "?" : "-") + ") ";
        }
        return out;
    };
    // An empty logLine means that no log line is checked for this method.
    struct Case {
        const char* method;
        std::function<void(WorkspaceService&)> change;
        std::string after;
        std::string logLine;
    };
    // Each lambda passes something out of front(), which is Mail in every row. Some pass the
    // record itself and some a member such as its folder or id, so an argument read after the list
    // was replaced would be a reference to something gone.
    const Case cases[] = {
        {"addWorkspace", [](WorkspaceService& s) { s.addWorkspace(s.workspaces->front()); },
         "Mail(Work,S) Notes(-,-) Mail(Work,S) ", "Added workspace: Mail (total: 3)"},
        {"updateWorkspace", [](WorkspaceService& s) { s.updateWorkspace(s.workspaces->front()); },
         "Mail(Work,S) Notes(-,-) ", "Updated workspace: Mail"},
        {"deleteWorkspace", [](WorkspaceService& s) { s.deleteWorkspace(s.workspaces->front().id); },
         "Notes(-,-) ", "Deleted workspace with ID: " + mailId.uuidString()},
        {"deleteWorkspaces", [](WorkspaceService& s) { s.deleteWorkspaces({*s.workspaces->front().id}); },
         "Notes(-,-) ", ""},
        {"setFolderForWorkspaces",
         [&](WorkspaceService& s) { s.setFolderForWorkspaces(s.workspaces->front().folder, {notesId}); },
         "Mail(Work,S) Notes(Work,-) ", ""},
        {"renameWorkspaceFolder",
         [](WorkspaceService& s) { s.renameWorkspaceFolder(*s.workspaces->front().folder, "Home"); },
         "Mail(Home,S) Notes(-,-) ", ""},
        {"moveWorkspacesToSpace",
         [&](WorkspaceService& s) { s.moveWorkspacesToSpace(s.workspaces->front().spaceId, {notesId}); },
         "Mail(Work,S) Notes(-,S) ", ""},
        {"reassignWorkspacesOfDeletedSpace",
         [](WorkspaceService& s) { s.reassignWorkspacesOfDeletedSpace(*s.workspaces->front().spaceId); },
         "Mail(Work,-) Notes(-,-) ", "Reassigned children of deleted space " + spaceId.uuidString() + " to Default"},
        {"updateWorkspaceShortcut",
         [](WorkspaceService& s) { s.updateWorkspaceShortcut(*s.workspaces->front().id, 46, modifier::command); },
         "Mail(Work,S) Notes(-,-) ", "  Shortcut name: workspace_" + mailId.uuidString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // A new rig for each row, so that every change starts from the same two workspaces and the
        // expected texts do not depend on the order of the rows.
        WorkspaceRig rig;
        WorkspaceService& service = rig.service();
        Workspace mail = makeWorkspace("Mail", mailId, spaceId);
        mail.folder = "Work";
        // Mail has to be added first, since the lambdas take their arguments from front().
        service.addWorkspace(mail);
        service.addWorkspace(makeWorkspace("Notes", notesId));
        // The additions above have logged too. Clearing makes sure that a line found below was
        // written by the change under test.
        rig.log.clear();

        c.change(service);

        // Live list and stored text are both compared, because an argument could be spoiled
        // between updating one and writing the other.
        EXPECT_EQ(summary(service.workspaces.get()), c.after);
        EXPECT_EQ(summary(WorkspaceService::decodeWorkspaces(*rig.storedText()).workspaces), c.after);
        if (!c.logLine.empty()) {
            EXPECT_TRUE(rig.log.logged("WorkspaceService", c.logLine));
        }
    }
}

TEST(WorkspaceNameUniqueness, PerSpaceWithTheGlobalSpaceVisibleEverywhere) {
    const Uuid work = Uuid::random(), home = Uuid::random();
    WorkspaceRig rig;
    WorkspaceService& service = rig.service();
    // The list is set directly, without the adding methods, so nothing is saved and the records
    // keep the spelling and blanks given here.
    service.workspaces.set({
        makeWorkspace("mail", Uuid::random(), work),
        makeWorkspace(" Notes ", Uuid::random()),
        makeWorkspace("Caf\xC3\xA9", Uuid::random(), home),  // é precomposed
        // Two records of an older store, which has no ids.
        makeWorkspace("Legacy", std::nullopt),
        makeWorkspace("Old", std::nullopt),
    });
    // The records themselves: editing names one by its place in the list.
    const SharedList<Workspace>& stored = service.workspaces.get();
    // These point into the live list and hold only while it is not replaced. That suits this test,
    // as asking about a name changes nothing.
    const Workspace* mailInWork = &stored[0];
    const Workspace* notes = &stored[1];
    const Workspace* legacy = &stored[3];

    // A null editing pointer means a new workspace. Otherwise it marks the record to leave out of
    // the comparison, by its place and not by its id, which two of the records lack.
    struct Case {
        const char* what;
        std::string name;
        const Workspace* editing;
        std::optional<Uuid> space;
        bool unique;
    };
    // A name conflicts with records of the space asked about and with global ones. The rule works
    // one way: notes is refused in home because of the global Notes, but Mail is free globally
    // although work has mail.
    const Case cases[] = {
        {"same name, same space, other case and blanks", "  Mail\t", nullptr, work, false},
        {"same name in another space", "Mail", nullptr, home, true},
        {"a space's name does not block the global space", "Mail", nullptr, std::nullopt, true},
        {"a global name blocks every space", "notes", nullptr, home, false},
        {"a global name blocks the global space", "NOTES", nullptr, std::nullopt, false},
        {"the workspace being edited never conflicts with itself", "Mail", mailInWork, work, true},
        {"another workspace being edited does not excuse a conflict", "Mail", notes, work, false},
        {"one without an id never conflicts with itself", " legacy", legacy, std::nullopt, true},
        {"one without an id still conflicts with another without one", "OLD", legacy, std::nullopt, false},
        {"one without an id still conflicts with one with an id", "Notes", legacy, std::nullopt, false},
        {"a new workspace conflicts with one without an id", "Legacy", nullptr, home, false},
        {"canonically equal texts conflict", "CAFE\xCC\x81", nullptr, home, false},  // E + combining acute
        {"a name of blanks is never unique", " \t\n", nullptr, Uuid::random(), false},
        {"the empty name is never unique", "", nullptr, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(service.isWorkspaceNameUnique(c.name, c.editing, c.space), c.unique);
    }
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "Workspace name 'Mail' conflicts with existing workspace 'mail'"));
    // The stored name is logged with its blanks, while the comparison ignored them along with
    // case.
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "Workspace name 'notes' conflicts with existing workspace ' Notes '"));
    EXPECT_TRUE(rig.log.logged("WorkspaceService", "Workspace name 'Mail' is unique"));
    // Asking is a pure query: after all the rows nothing has been saved.
    EXPECT_EQ(rig.saveNotifications, 0);
}

}  // namespace
}  // namespace quorvale
