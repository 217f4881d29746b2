// Tests of the workspace service's spaces and of what a service built over its own store touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_names.h"
#include "platform/paths.h"
#include "workspace_service_rig.h"

namespace quorvale {
namespace {

using testing::WorkspaceRig;
using testing::makeWorkspace;
using testing::namesOf;

const Uuid kWork = *Uuid::parse("10000000-0000-4000-8000-000000000001");
const Uuid kHome = *Uuid::parse("10000000-0000-4000-8000-000000000002");
// The id of a workspace, not of a space: the fixture gives it to one global workspace and to one
// in kWork.
const Uuid kShared = *Uuid::parse("20000000-0000-4000-8000-000000000001");

class WorkspaceServiceSpaces : public ::testing::Test {
protected:
    // The text is stored before the first call of service(), which builds the service over it. The
    // seven entries are three global ones, three in kWork and one in kHome; "No id" covers an
    // entry whose id is missing.
    WorkspaceServiceSpaces() {
        // Stored order: global and space workspaces interleaved; "Twin" has
        // the same id globally and in Work.
        rig_.storeText(testing::listText({
            makeWorkspace("Global 1"),
            makeWorkspace("Work 1", Uuid::random(), kWork),
            makeWorkspace("Twin global", kShared),
            makeWorkspace("Home 1", Uuid::random(), kHome),
            makeWorkspace("No id", std::nullopt),
            makeWorkspace("Twin work", kShared, kWork),
            makeWorkspace("Work 2", Uuid::random(), kWork),
        }));
    }
    WorkspaceService& service() { return rig_.service(); }

    WorkspaceRig rig_;
};

// An empty space id asks for the global workspaces. Each answer keeps the stored order, and an
// unknown space gives an empty list rather than falling back to the global one.
TEST_F(WorkspaceServiceSpaces, WorkspacesInSpaceNeverMixGlobalAndSpaceWorkspaces) {
    EXPECT_EQ(namesOf(service().workspacesInSpace(std::nullopt)),
              (std::vector<std::string>{"Global 1", "Twin global", "No id"}));
    EXPECT_EQ(namesOf(service().workspacesInSpace(kWork)),
              (std::vector<std::string>{"Work 1", "Twin work", "Work 2"}));
    EXPECT_TRUE(service().workspacesInSpace(Uuid::random()).empty());
}

// Duplicates are told by id, not by name. With kWork active, its three come first and "Twin
// global" drops out because "Twin work" already brought kShared, so 3 + 3 - 1 = 5 remain. "No id"
// has nothing to match and stays.
TEST_F(WorkspaceServiceSpaces, TheActiveSpaceListsItsOwnFirstThenTheGlobalOnesNotAlreadyListed) {
    EXPECT_EQ(namesOf(service().workspacesForActiveSpace()),
              (std::vector<std::string>{"Global 1", "Twin global", "No id"}));
    service().setActiveSpaceId(kWork);
    EXPECT_EQ(namesOf(service().workspacesForActiveSpace()),
              (std::vector<std::string>{"Work 1", "Twin work", "Work 2", "Global 1", "No id"}));
}

TEST_F(WorkspaceServiceSpaces, SettingTheActiveSpaceStoresPublishesAndAnnouncesOnlyChanges) {
    std::vector<std::optional<Uuid>> published;
    const Subscription subscription =
        service().activeSpaceId.subscribe([&](const std::optional<Uuid>& id) { published.push_back(id); });

    service().setActiveSpaceId(std::nullopt);  // already the global space
    EXPECT_EQ(rig_.spaceNotifications, 0);
    // The global space is stored as a missing key, so a call that changes nothing must not create
    // one.
    EXPECT_FALSE(rig_.store->contains(WorkspaceService::activeSpaceIdKeyV2));

    service().setActiveSpaceId(kWork);
    EXPECT_EQ(rig_.store->string(WorkspaceService::activeSpaceIdKeyV2), kWork.uuidString());
    // Setting the same space again leaves the count at 1, the announcement of the call before.
    service().setActiveSpaceId(kWork);
    EXPECT_EQ(rig_.spaceNotifications, 1);

    service().setActiveSpaceId(std::nullopt);
    EXPECT_FALSE(rig_.store->contains(WorkspaceService::activeSpaceIdKeyV2));
    EXPECT_EQ(rig_.spaceNotifications, 2);
    // Four calls made two real changes. The list starts with kWork, so subscribing did not deliver
    // the value held at that moment.
    EXPECT_EQ(published, (std::vector<std::optional<Uuid>>{kWork, std::nullopt}));
    // Switching spaces is no change of the list.
    EXPECT_EQ(rig_.saveNotifications, 0);
}

TEST_F(WorkspaceServiceSpaces, TheStoredActiveSpaceIsReadBackAndBadTextIsKept) {
    rig_.store->setString(WorkspaceService::activeSpaceIdKeyV2, "1000000a-0000-4000-8000-000000000001");
    // Each makeService() builds a fresh service, which reads the key anew; the one kept by the rig
    // would still hold its earlier value. The stored id has a lower-case "a" and the expected one
    // an upper-case "A", so case must not matter.
    EXPECT_EQ(rig_.makeService()->activeSpaceId.get(), Uuid::parse("1000000A-0000-4000-8000-000000000001"));

    rig_.store->setString(WorkspaceService::activeSpaceIdKeyV2, "work");
    // Text that is no id counts as the global space, but loading leaves it in the store instead of
    // erasing it.
    EXPECT_EQ(rig_.makeService()->activeSpaceId.get(), std::nullopt);
    EXPECT_EQ(rig_.store->string(WorkspaceService::activeSpaceIdKeyV2), "work");
}

TEST_F(WorkspaceServiceSpaces, DeletingTheActiveSpaceMovesItsWorkspacesInOneSaveThenLeavesIt) {
    service().setActiveSpaceId(kWork);
    rig_.spaceNotifications = 0;
    // std::find below takes the first match, so a save logged before the deletion would pass for
    // the one under test.
    rig_.log.clear();
    std::vector<std::string> order;
    // Both observers write to one list, which shows the order across the two notifications; the
    // rig's separate counters could not. They are added after kWork was made active, so that
    // switch is not recorded.
    const ObserverToken saves = rig_.notifications.addObserver(notification_names::workspacesDidChange,
                                                               [&](const Notification&) { order.push_back("save"); });
    const ObserverToken spaces = rig_.notifications.addObserver(notification_names::spaceDidChange,
                                                                [&](const Notification&) { order.push_back("space"); });

    service().reassignWorkspacesOfDeletedSpace(kWork);

    EXPECT_TRUE(service().workspacesInSpace(kWork).empty());
    // The moved workspaces keep their places in the stored order: "Work 1" stays between "Global
    // 1" and "Twin global" instead of going to the end. Both twins remain, although they now share
    // an id within one space.
    EXPECT_EQ(namesOf(service().workspacesInSpace(std::nullopt)),
              (std::vector<std::string>{"Global 1", "Work 1", "Twin global", "No id", "Twin work", "Work 2"}));
    EXPECT_EQ(order, (std::vector<std::string>{"save", "space"}));
    EXPECT_EQ(service().activeSpaceId.get(), std::nullopt);
    EXPECT_FALSE(rig_.store->contains(WorkspaceService::activeSpaceIdKeyV2));
    const auto messages = rig_.log.messages("WorkspaceService");
    const std::string line = "Reassigned children of deleted space " + kWork.uuidString() + " to Default";
    const auto saved = std::find(messages.begin(), messages.end(),
                                 "Successfully encoded and saved workspaces to UserDefaults.");
    const auto reassigned = std::find(messages.begin(), messages.end(), line);
    ASSERT_NE(reassigned, messages.end());
    // This also covers a missing save line: the search would then give the end, which is not
    // before the reassignment.
    EXPECT_LT(saved, reassigned);
}

TEST_F(WorkspaceServiceSpaces, DeletingAnEmptyInactiveSpaceChangesNothing) {
    // The service is first built in the next statement, so its loading is logged after this clear.
    // That is why the log is searched for one word and not expected to be empty.
    rig_.log.clear();
    service().reassignWorkspacesOfDeletedSpace(Uuid::random());
    EXPECT_EQ(rig_.saveNotifications, 0);
    EXPECT_EQ(rig_.spaceNotifications, 0);
    EXPECT_FALSE(rig_.log.contains("Reassigned"));
}

TEST(WorkspaceServiceConstruction, AServiceOverItsOwnStoreTouchesNothingShared) {
    // The standard store is shared by the whole process, so it is compared with a snapshot instead
    // of being expected empty.
    const Json standardBefore = UserDefaults::standard().dictionaryRepresentation();
    WorkspaceRig rig;
    Workspace mail = makeWorkspace("Mail");
    // Mail carries a shortcut so that loading has something it could register. This rig leaves
    // registration at load off, and the registry's own store must therefore stay empty.
    mail.shortcutKeyCode = 46;
    mail.shortcutModifiers = modifier::command;
    rig.storeText(testing::listText({mail}));
    WorkspaceService& service = rig.service();
    service.addWorkspace(makeWorkspace("Notes"));

    EXPECT_EQ(UserDefaults::standard().dictionaryRepresentation(), standardBefore);
    EXPECT_TRUE(rig.registryDefaults.dictionaryRepresentation().empty());
    EXPECT_FALSE(std::filesystem::exists(AppPaths().homeConfigFolder() / "workspaces-backup.json"));
    EXPECT_TRUE(std::filesystem::exists(rig.backupFile));
    EXPECT_EQ(service.isRestoring.get(), false);
    EXPECT_EQ(service.restorationStatusMessage.get(), "");
}

TEST(WorkspaceServiceConstruction, WithoutALocationTheBackupLivesInTheHomeConfigFolder) {
    WorkspaceRig rig;
    // Built directly, without the rig's options, so that no backup location is passed and the
    // default one is used.
    WorkspaceService service(nullptr, rig.ownDefaults, rig.notifications, rig.registry, rig.log.service());
    EXPECT_EQ(service.workspacesBackupFileURL(), AppPaths().homeConfigFolder() / "workspaces-backup.json");
    EXPECT_EQ(AppPaths().homeConfigFolder(), AppPaths().home() / ".config" / "quorvale");
}

TEST(WorkspaceServiceConstruction, ObserversSeeEachChangeOfTheList) {
    WorkspaceRig rig;
    WorkspaceService& service = rig.service();
    std::vector<std::size_t> sizes;
    const Subscription subscription =
        service.workspaces.subscribe([&](const std::vector<Workspace>& list) { sizes.push_back(list.size()); });
    service.addWorkspace(makeWorkspace("One"));
    service.addWorkspace(makeWorkspace("Two"));
    // Deleting an empty set still publishes the list, hence the second 2 in the sizes. There is no
    // leading 0 because subscribing alone delivers nothing.
    service.deleteWorkspaces({});
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 2}));
}

// Without a restoration handler, a restore is a warning and nothing else:
// no save, no restore state, no change to the list.
TEST(WorkspaceServiceRestore, SaysTheRestoreIsNotAvailableYetAndChangesNothing) {
    struct Case {
        bool automatic;
        std::string message;
    };
    const Case cases[] = {
        {false, "Restore of 'Mail' is not available yet"},
        {true, "Restore of 'Mail' is not available yet (automatic)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new rig for each case starts the log and the counters afresh.
        WorkspaceRig rig;
        rig.storeText(testing::listText({makeWorkspace("Mail"), makeWorkspace("Notes")}));
        WorkspaceService& service = rig.service();
        const std::vector<Workspace> before = service.workspaces.get();
        const auto storedBefore = rig.storedText();
        rig.log.clear();

        service.restoreWorkspace(before.front(), c.automatic);

        EXPECT_EQ(rig.log.messages(WorkspaceService::serviceName), std::vector<std::string>{c.message});
        // The check above looks at one category; this count covers the whole log, so a line from
        // elsewhere would fail it.
        ASSERT_EQ(rig.log.lines().size(), 1u);
        // The messages hold the text without its level, so the level is recognised by its emoji in
        // the full line.
        EXPECT_NE(rig.log.lines().front().find(tallywick::LogLevel(tallywick::LogLevel::warning).emoji()),
                  std::string::npos)
            << rig.log.lines().front();
        EXPECT_EQ(service.workspaces.get(), before);
        EXPECT_EQ(rig.storedText(), storedBefore);
        EXPECT_EQ(rig.saveNotifications, 0);
        EXPECT_FALSE(service.isRestoring.get());
        EXPECT_EQ(service.restorationStatusMessage.get(), "");
    }
}

}  // namespace
}  // namespace quorvale
