// Tests of the workspace list loaded and saved on background tasks: the hand-over, changes asked for meanwhile, giving up, the latest save.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_scheduler.h"
#include "workspace_service_rig.h"

namespace quorvale {
namespace {

using testing::WorkspaceRig;
using testing::makeWorkspace;
using testing::namesOf;

// Drives a WorkspaceService whose load and writes run on a simulated scheduler, so a test chooses
// the moment at which background work happens. A test fills the store if it needs a list, asks for
// the service, acts while the load still waits, then calls runUntilIdle() and compares the list in
// memory, the stored text and the notification counts. Tests about saving a loaded list run the
// scheduler once beforehand, because a change asked for during the load waits for its end.
// Resetting rig.built stands for the program ending, and what has run by then decides what reaches
// the store.
const Uuid kMailWithShortcut = *Uuid::parse("00000000-0000-4000-8000-0000000000AA");

// Puts the service on a scheduler owned by the rig and counts changes of named shortcuts. The
// scheduler's address has to be in loadScheduler before the first service() call, so it is set in
// the constructor.
struct BackgroundRig : WorkspaceRig {
    explicit BackgroundRig(bool registersShortcutsAtLoad = false) : WorkspaceRig(registersShortcutsAtLoad) {
        loadScheduler = &scheduler;
        shortcutChanges = notifications.addObserver(notification_names::shortcutByNameDidChange,
                                                    [this](const Notification&) { ++shortcutNotifications; });
    }
    // The service lives in the base class, whose members outlast those declared here. Without this
    // reset the service would be destroyed after the scheduler it was given.
    ~BackgroundRig() { built.reset(); }

    sim::SimScheduler scheduler;
    int shortcutNotifications = 0;
    // Declared after the counter, so the token is destroyed before the integer that its callback
    // increments.
    ObserverToken shortcutChanges;
};

// Mail comes first and has a fixed id and a shortcut, so tests can address it and see its loss or
// its registration. Tests that compare the store keep the text of one call and compare with that
// instead of building the list again.
std::vector<Workspace> backgroundStoredList() {
    Workspace mail = makeWorkspace("Mail", kMailWithShortcut);
    mail.shortcutKeyCode = 46;
    mail.shortcutModifiers = modifier::command | modifier::option;
    return {mail, makeWorkspace("Code"), makeWorkspace("Notes")};
}

TEST(WorkspaceBackgroundLoad, TheHandOverPublishesTheStoredListAndAnnouncesItOnce) {
    BackgroundRig rig;
    const std::string stored = testing::listText(backgroundStoredList());
    rig.storeText(stored);
    std::vector<std::size_t> published;
    WorkspaceService& service = rig.service();
    // Subscribing hands over no current value: the list is empty here, and the expected record
    // below is {3}, not {0, 3}. The subscription is declared after the vector it fills and after
    // the rig, so it ends before both.
    const Subscription watching =
        service.workspaces.subscribe([&](const std::vector<Workspace>& list) { published.push_back(list.size()); });
    EXPECT_TRUE(service.isLoading.get());
    EXPECT_TRUE(service.workspaces->empty());

    rig.scheduler.runUntilIdle();

    EXPECT_FALSE(service.isLoading.get());
    EXPECT_EQ(namesOf(service.workspaces.get()), (std::vector<std::string>{"Mail", "Code", "Notes"}));
    EXPECT_EQ(published, (std::vector<std::size_t>{3}));
    EXPECT_EQ(rig.saveNotifications, 1);
    // Loading announces the list through the save notification, yet it leaves the stored text byte
    // for byte as it was.
    EXPECT_EQ(rig.storedText(), stored);
}

// A rename or a copy answers at once, so during the load it is refused
// rather than judged against a list the load has not handed over.
TEST(WorkspaceBackgroundLoad, RenameAndCloneDuringTheLoadAreRefusedAndChangeNothing) {
    BackgroundRig rig;
    const std::string stored = testing::listText(backgroundStoredList());
    rig.storeText(stored);
    WorkspaceService& service = rig.service();
    // The id is in the stored list, so the answer must come from the loading state. A lookup in
    // the still empty list would report something other than stillLoadingMessage.
    EXPECT_EQ(testing::renameAnswer(service, kMailWithShortcut, "Post"), WorkspaceService::stillLoadingMessage);
    EXPECT_EQ(service.cloneWorkspace(kMailWithShortcut), std::nullopt);

    rig.scheduler.runUntilIdle();

    EXPECT_EQ(namesOf(service.workspaces.get()), (std::vector<std::string>{"Mail", "Code", "Notes"}));
    EXPECT_EQ(rig.storedText(), stored);
    // The same rename is accepted once the list is there: no message comes back. The callback runs
    // the scheduler so that work the rename queues can finish before the answer is read.
    EXPECT_EQ(testing::renameAnswer(service, kMailWithShortcut, "Post", [&] { rig.scheduler.runUntilIdle(); }),
              std::nullopt);
}

TEST(WorkspaceBackgroundLoad, ChangesAskedForDuringTheLoadWaitForItAndSaveOnTopOfTheStoredList) {
    BackgroundRig rig;
    const std::string stored = testing::listText(backgroundStoredList());
    rig.storeText(stored);
    WorkspaceService& service = rig.service();
    service.addWorkspace(makeWorkspace("Added"));
    // Mail is not in memory yet, so a delete carried out at once would find nothing and the load
    // would then bring Mail back. Kept until the hand-over, the add and the delete turn Mail,
    // Code, Notes into Code, Notes, Added.
    service.deleteWorkspace(kMailWithShortcut);
    // The list in memory is still empty at this point. Writing it now would replace three stored
    // workspaces with none.
    service.saveWorkspaces();
    // Nothing is written before the stored list is known.
    EXPECT_EQ(rig.storedText(), stored);

    rig.scheduler.runUntilIdle();

    const std::vector<std::string> expected{"Code", "Notes", "Added"};
    EXPECT_EQ(namesOf(service.workspaces.get()), expected);
    EXPECT_EQ(namesOf(WorkspaceService::decodeWorkspaces(*rig.storedText()).workspaces), expected);
}

// The scheduler has not run when the service goes, so the load is still outstanding and the add
// still waits for it. Both are dropped: store and backup keep their text and no notification is
// sent.
TEST(WorkspaceBackgroundLoad, AServiceGoneDuringTheLoadLeavesTheStoresAsTheyWere) {
    BackgroundRig rig;
    const std::string stored = testing::listText(backgroundStoredList());
    rig.storeText(stored);
    rig.writeBackup(stored);
    rig.service().addWorkspace(makeWorkspace("Asked for during the load"));
    rig.built.reset();  // the program ending while the load runs
    // Runs whatever the service left queued, which must cope with the service being gone. The
    // check for blocked tasks then shows that none is left waiting for it.
    rig.scheduler.runUntilIdle();

    EXPECT_EQ(rig.storedText(), stored);
    EXPECT_EQ(rig.backupText(), stored);
    EXPECT_EQ(rig.saveNotifications, 0);
    EXPECT_TRUE(rig.scheduler.blockedTasks().empty());
}

TEST(WorkspaceBackgroundLoad, ADecodeGivenUpStopsBetweenRecords) {
    const std::string stored = testing::listText(backgroundStoredList());
    // The flag is set before the call, so the decode has to look at it before it can return a
    // list. With the flag cleared, the same text gives its three records, which shows that the
    // exception came from the flag and not from the text.
    std::atomic<bool> cancelled{true};
    EXPECT_THROW(WorkspaceService::decodeWorkspaces(stored, &cancelled), WorkspaceService::LoadCancelled);
    cancelled = false;
    EXPECT_EQ(WorkspaceService::decodeWorkspaces(stored, &cancelled).workspaces.size(), 3u);
}

TEST(WorkspaceBackgroundLoad, ShortcutsTheRegistryHoldsAlreadyAreNotStoredAgain) {
    BackgroundRig rig(/*registersShortcutsAtLoad=*/true);
    rig.storeText(testing::listText(backgroundStoredList()));
    rig.registry.setShortcut(Shortcut(46, modifier::command | modifier::option), ShortcutName::workspace(kMailWithShortcut));
    // The observer has been counting since the rig was built, so a notice from the setShortcut
    // call above must not be taken for one from the load.
    rig.shortcutNotifications = 0;

    rig.service();
    rig.scheduler.runUntilIdle();

    // Storing Mail's shortcut again would raise the count even with an equal value. Zero means
    // that the load compared it with the registry first.
    EXPECT_EQ(rig.shortcutNotifications, 0);
    EXPECT_EQ(rig.registered(kMailWithShortcut), Shortcut(46, modifier::command | modifier::option));
}

TEST(WorkspaceBackgroundSave, ChangesBeforeTheWriteAreWrittenOnceAsTheLatestList) {
    BackgroundRig rig;
    const std::string stored = testing::listText(backgroundStoredList());
    rig.storeText(stored);
    WorkspaceService& service = rig.service();
    rig.scheduler.runUntilIdle();
    // The load's hand-over has already been announced, so the three changes are counted from here.
    const int before = rig.saveNotifications;

    service.addWorkspace(makeWorkspace("First"));
    service.renameWorkspaceFolder("", "");
    service.addWorkspace(makeWorkspace("Second"));
    // Announced on the main thread at once; written only by the queue.
    EXPECT_EQ(rig.saveNotifications, before + 3);
    // Three changes have been announced, yet the text still holds the three workspaces of the
    // load. A listener must not expect to find the change in the store when the notification
    // arrives.
    EXPECT_EQ(rig.storedText(), stored);

    rig.scheduler.runUntilIdle();
    const std::vector<std::string> latest{"Mail", "Code", "Notes", "First", "Second"};
    EXPECT_EQ(namesOf(WorkspaceService::decodeWorkspaces(*rig.storedText()).workspaces), latest);
    // Both copies hold the latest list after the queue has run, not the backup the state before
    // it.
    EXPECT_EQ(rig.backupText(), rig.storedText());
}

TEST(WorkspaceBackgroundSave, SavesAskedForBeforeTheServiceGoesAreOnDisk) {
    BackgroundRig rig;
    WorkspaceService& service = rig.service();
    // The load has to finish first. An add that still waits for the load is lost with the service,
    // as the test of a service gone during the load shows.
    rig.scheduler.runUntilIdle();
    service.addWorkspace(makeWorkspace("Last change"));
    // The scheduler does not run between the add and this reset, so destroying the service must
    // itself see the outstanding write through.
    rig.built.reset();  // the program ending right after a change
    EXPECT_EQ(namesOf(WorkspaceService::decodeWorkspaces(*rig.storedText()).workspaces),
              std::vector<std::string>{"Last change"});
}

TEST(WorkspaceBackgroundSave, AWorkspaceThatCannotBeEncodedLeavesTheListOnceWritten) {
    BackgroundRig rig;
    WorkspaceService& service = rig.service();
    rig.scheduler.runUntilIdle();
    Workspace broken = makeWorkspace("Broken");
    // JSON has no way to write NaN, so one such coordinate makes the whole workspace impossible to
    // encode.
    broken.windowInfos[0].frame.origin.x = std::numeric_limits<double>::quiet_NaN();
    // Sets the list directly, because addWorkspaces refuses such a record and it would not get as
    // far as the save.
    service.workspaces.set({makeWorkspace("Mail", kMailWithShortcut), broken});
    service.saveWorkspaces();
    rig.scheduler.runUntilIdle();

    // The save also takes the broken workspace out of the list in memory, so memory and store
    // agree again. Mail, in the same list, is written as usual.
    EXPECT_EQ(namesOf(service.workspaces.get()), std::vector<std::string>{"Mail"});
    EXPECT_EQ(namesOf(WorkspaceService::decodeWorkspaces(*rig.storedText()).workspaces),
              std::vector<std::string>{"Mail"});
    EXPECT_TRUE(rig.log.contains("Quarantined workspace 'Broken' that cannot be encoded"));
}

// An import's records: one change of the list and one save, each record
// checked for encoding where the caller found it (none given: here), and
// the shortcuts in the registry; asked during the load, after it.
TEST(WorkspaceBackgroundSave, AnImportIsOneChangeOneSaveAndItsShortcutsAfterTheLoad) {
    // The first pass leaves the problems empty, so the service checks the records itself; the
    // second hands over the result of encodingProblems. Both must end in the same list, counts and
    // log entry.
    for (const bool checkedElsewhere : {false, true}) {
        SCOPED_TRACE(checkedElsewhere);
        BackgroundRig rig;
        rig.storeText(testing::listText({makeWorkspace("Mail")}));
        WorkspaceService& service = rig.service();
        int publications = 0;
        const Subscription counting = service.workspaces.subscribe([&](const auto&) { ++publications; });
        const Uuid deskId = Uuid::random();
        Workspace desk = makeWorkspace("Desk", deskId);
        setShortcutFields(desk, Shortcut(46, modifier::command | modifier::option));
        Workspace broken = makeWorkspace("Broken");
        broken.windowInfos[0].frame.origin.x = std::numeric_limits<double>::quiet_NaN();
        // The broken record stands between two sound ones, so the result shows that it is left out
        // without ending the import. Mail plus three records less one gives the three expected
        // names.
        const SharedList<Workspace> added = {desk, broken, makeWorkspace("Code")};
        std::optional<WorkspaceService::EncodingProblems> problems;
        if (checkedElsewhere) problems = WorkspaceService::encodingProblems(added);

        service.addWorkspaces(added, true, problems);
        EXPECT_TRUE(service.workspaces->empty()) << "added before the stored list was known";
        rig.scheduler.runUntilIdle();

        // Adding Desk and Code one by one would publish three times, and listeners would see the
        // list with half of the import in it.
        EXPECT_EQ(publications, 2) << "the load's hand-over, then the import";
        EXPECT_EQ(rig.saveNotifications, 2);
        EXPECT_EQ(rig.menuRefreshNotifications, 1);
        const std::vector<std::string> names = {"Mail", "Desk", "Code"};
        EXPECT_EQ(namesOf(service.workspaces.get()), names);
        EXPECT_EQ(namesOf(WorkspaceService::decodeWorkspaces(*rig.storedText()).workspaces), names);
        // The shortcut travels in the workspace's own fields and is in the registry only after the
        // import has run.
        EXPECT_EQ(rig.registered(deskId), Shortcut(46, modifier::command | modifier::option));
        EXPECT_TRUE(rig.log.contains("Refusing to add workspace 'Broken': "));
    }
}

}  // namespace
}  // namespace quorvale
