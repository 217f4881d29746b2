// Tests of the space manager: the list, switching, the keyboard cycle, deleting and editing spaces.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"
#include "shortcuts/shortcut_name.h"
#include "space_rig.h"

namespace quorvale {
namespace {

using testing::SpaceRig;
using testing::makeSpace;
using testing::namesOf;

using Names = std::vector<std::string>;
// Checks how the space manager keeps its list, its file and the active space in step. A rig writes
// a spaces file, makes a manager that loads it, and attaches a workspace service, which is where
// the active space is held. The order matters: the file must be there before the manager is made.
// Posts are recorded as they happen, while toasts wait for the scheduler, so tests run it before
// they count toasts.
const Names bothPosts{"spaceDidChange", "RefreshStatusMenu"};

// A rig whose file holds `stored` at start.
SpaceManager& makeWith(SpaceRig& rig, const std::vector<WorkspaceSpace>& stored) {
    rig.writeFile(testing::spacesFileText(stored));
    return rig.make();
}

Workspace workspaceIn(const std::string& name, const std::optional<Uuid>& spaceId) {
    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = name;
    workspace.spaceId = spaceId;
    return workspace;
}

// An empty result means the workspace sits in the global space. A name that is not found returns
// the same value, so it also records a test failure to keep the two apart.
std::optional<Uuid> spaceOf(const WorkspaceService& service, const std::string& name) {
    for (const Workspace& workspace : service.workspaces.get()) {
        if (workspace.name == name) return workspace.spaceId;
    }
    ADD_FAILURE() << "no workspace " << name;
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The list of spaces

// Names sort as people read them, which depends on the locale: pinned here.
class SpaceManagerListTest : public ::testing::Test {
protected:
    void SetUp() override { text::setCurrentLocale("en_US"); }
    void TearDown() override { text::setCurrentLocale(saved_); }

private:
    // Read when the fixture is constructed, which comes before SetUp pins the locale, so it holds
    // the one to restore.
    std::string saved_ = text::currentLocale();
};

TEST_F(SpaceManagerListTest, GlobalFirstThenSortedByNameWithoutReorderingTheStoredList) {
    struct Case {
        Names stored;
        Names listed;
    };
    // Names that differ only in case keep their stored order, so alpha and Alpha swap places
    // between the first two cases. In the third a stored space that happens to be called Global is
    // sorted like the others; the real one comes first whatever the names are.
    const Case cases[] = {
        {{"beta", "alpha", "Alpha"}, {"Global", "alpha", "Alpha", "beta"}},
        {{"Alpha", "beta", "alpha"}, {"Global", "Alpha", "alpha", "beta"}},
        {{"Zed", "Global", "apple"}, {"Global", "apple", "Global", "Zed"}},
    };
    for (const Case& c : cases) {
        SpaceRig rig;
        std::vector<WorkspaceSpace> stored;
        for (const auto& name : c.stored) stored.push_back(makeSpace(name));
        SpaceManager& manager = makeWith(rig, stored);

        const auto all = manager.spaces();
        EXPECT_EQ(namesOf(all), c.listed);
        EXPECT_EQ(all[0].id, SpaceRig::globalId());
        EXPECT_EQ(namesOf(manager.storedSpaces()), c.stored);
    }
}

// ---------------------------------------------------------------------------
// Switching

struct SwitchRig {
    // Starts with A and B stored in that order and no active space, which counts as the global one
    // being active. The service is attached last, once there is a manager to attach it to.
    SwitchRig() {
        a = makeSpace("A");
        b = makeSpace("B");
        makeWith(rig, {a, b});
        rig.attachWorkspaceService();
    }
    SpaceManager& manager() { return *rig.manager; }
    SpaceRig rig;
    WorkspaceSpace a;
    WorkspaceSpace b;
};

TEST(SpaceManagerSwitchTest, SwitchingToAnotherSpacePostsTwiceAndToastsAfterReturning) {
    SwitchRig s;
    s.manager().setActiveSpace(s.a.id);

    EXPECT_EQ(s.rig.activeSpace(), s.a.id);
    EXPECT_EQ(s.rig.workspaceDefaults.string(WorkspaceService::activeSpaceIdKeyV2), s.a.id.uuidString());
    // One post comes from the workspace service, whose active id changed, and one from the manager
    // for the switch itself.
    EXPECT_EQ(s.rig.posted, (Names{"spaceDidChange", "spaceDidChange"}));
    EXPECT_TRUE(s.rig.shownToasts.empty()) << "the toast waits until the switch has returned";

    s.rig.scheduler.runUntilIdle();
    ASSERT_EQ(s.rig.shownToasts.size(), 1u);
    EXPECT_EQ(s.rig.shownToasts[0].message, "Switched to A");
    EXPECT_EQ(s.rig.shownToasts[0].style, pipbloom::ToastStyle::info);
    EXPECT_DOUBLE_EQ(s.rig.shownToasts[0].duration, 1.5);
}

TEST(SpaceManagerSwitchTest, SwitchingToTheActiveSpaceAgainPostsOnceAndToastsAgain) {
    SwitchRig s;
    s.manager().setActiveSpace(s.a.id);
    s.rig.posted.clear();
    s.manager().setActiveSpace(s.a.id);
    s.rig.scheduler.runUntilIdle();
    // The service sees no change and stays silent, so the single post is the manager's; the toast
    // is shown again regardless.
    EXPECT_EQ(s.rig.posted, Names{"spaceDidChange"});
    EXPECT_EQ(s.rig.toastMessages(), (Names{"Switched to A", "Switched to A"}));
}

TEST(SpaceManagerSwitchTest, TheGlobalSpacesIdClearsTheActiveSpace) {
    SwitchRig s;
    s.manager().setActiveSpace(s.a.id);
    s.rig.posted.clear();
    // The global space has no id in the service: its id is turned into an empty value, and the
    // saved key is removed rather than filled.
    s.manager().setActiveSpace(SpaceRig::globalId());
    s.rig.scheduler.runUntilIdle();
    EXPECT_EQ(s.rig.activeSpace(), std::nullopt);
    EXPECT_FALSE(s.rig.workspaceDefaults.contains(WorkspaceService::activeSpaceIdKeyV2));
    EXPECT_EQ(s.rig.posted, (Names{"spaceDidChange", "spaceDidChange"}));
    EXPECT_EQ(s.rig.toastMessages().back(), "Switched to Global");
}

TEST(SpaceManagerSwitchTest, AnUnknownIdFallsBackToTheGlobalSpaceQuietly) {
    SwitchRig s;
    s.manager().setActiveSpace(s.a.id);
    // The toast for A is still queued. It has to be shown before the lists are cleared, or it
    // would turn up later and look like a toast for the unknown id.
    s.rig.scheduler.runUntilIdle();
    s.rig.posted.clear();
    s.rig.shownToasts.clear();

    s.manager().setActiveSpace(Uuid::random());
    s.rig.scheduler.runUntilIdle();

    EXPECT_EQ(s.rig.activeSpace(), std::nullopt);
    EXPECT_EQ(s.rig.posted, Names{"spaceDidChange"}) << "only the workspace service's own post";
    EXPECT_TRUE(s.rig.shownToasts.empty());
}

TEST(SpaceManagerSwitchTest, ObserversHearOfEverySwitch) {
    SwitchRig s;
    int told = 0;
    const Subscription sub = s.manager().subscribeWillChange([&] { ++told; });
    // This id is unknown and the global space is active already, so the active space stays as it
    // is, yet observers are told; the count is of calls, not of changes.
    s.manager().setActiveSpace(Uuid::random());
    s.manager().setActiveSpace(s.a.id);
    EXPECT_EQ(told, 2);
}

TEST(SpaceManagerSwitchTest, TheLookupsAnswerForTheSpacesAsTheyAreAtTheCall) {
    SwitchRig s;
    SpaceManager& spaces = s.manager();
    EXPECT_EQ(spaces.activeSpaceId(), SpaceRig::globalId()) << "the global space while no other is active";
    spaces.setActiveSpace(s.a.id);
    EXPECT_EQ(spaces.activeSpaceId(), s.a.id);
    ASSERT_NE(spaces.storedSpace(s.b.id), nullptr);
    EXPECT_EQ(spaces.storedSpace(s.b.id)->name, "B");
    // The lookup of stored spaces answers for the saved list alone, while findSpace also knows the
    // global one.
    EXPECT_EQ(spaces.storedSpace(SpaceRig::globalId()), nullptr) << "the global space is never stored";
    EXPECT_EQ(spaces.findSpace(SpaceRig::globalId())->name, "Global");
    // A copy, because the update replaces the record that the pointer leads to.
    WorkspaceSpace withShortcut = *spaces.storedSpace(s.b.id);
    withShortcut.shortcutKeyCode = 18;
    withShortcut.shortcutModifiers = 0x140000;
    spaces.updateSpace(withShortcut);
    EXPECT_EQ(spaces.storedShortcut(s.b.id), Shortcut(18, 0x140000));
    EXPECT_EQ(spaces.storedShortcut(s.a.id), std::nullopt);

    spaces.deleteSpace(s.a.id);
    EXPECT_EQ(spaces.storedSpace(s.a.id), nullptr);
    EXPECT_EQ(spaces.findSpace(s.a.id), std::nullopt);
    EXPECT_EQ(spaces.activeSpaceId(), SpaceRig::globalId());
}

// ---------------------------------------------------------------------------
// Cycling

TEST(SpaceManagerCycleTest, PreviewWalksTheOtherSpacesAndCommitSwitches) {
    SwitchRig s;
    SpaceManager& manager = s.manager();
    // The global space is active and is left out of the walk, which leaves A and B; the third step
    // wraps round to A.
    const Names expectedPending{"A", "B", "A"};
    for (const auto& name : expectedPending) {
        manager.previewNextSpace();
        ASSERT_TRUE(manager.pendingSpaceId());
        EXPECT_EQ(*manager.pendingSpaceId(), name == "A" ? s.a.id : s.b.id);
    }
    EXPECT_TRUE(s.rig.log.loggedEntry("SpaceManager", "[shortcuts] Cycle: pending space set to 'B'"));

    // The steps before only moved the pending id. The commit makes the one real switch, and
    // exactly two posts in the list show that the three previews posted nothing.
    manager.commitPendingSpace();
    s.rig.scheduler.runUntilIdle();

    EXPECT_EQ(manager.pendingSpaceId(), std::nullopt);
    EXPECT_EQ(s.rig.activeSpace(), s.a.id);
    EXPECT_EQ(s.rig.posted, (Names{"spaceDidChange", "spaceDidChange"}));
    EXPECT_EQ(s.rig.toastMessages(), Names{"Switched to A"});
    EXPECT_TRUE(s.rig.log.loggedEntry("SpaceManager", "[shortcuts] Cycle: committing switch to 'A'"));

    // From A the cycle offers the global space first, then B.
    manager.previewNextSpace();
    EXPECT_EQ(manager.pendingSpaceId(), SpaceRig::globalId());
    manager.previewNextSpace();
    EXPECT_EQ(manager.pendingSpaceId(), s.b.id);
}

TEST(SpaceManagerCycleTest, WithOnlyTheGlobalSpaceThereIsNothingToPreview) {
    SpaceRig rig;
    // With no file written there are no stored spaces, and the active global space is not a
    // candidate for its own cycle.
    SpaceManager& manager = rig.make();
    manager.previewNextSpace();
    EXPECT_EQ(manager.pendingSpaceId(), std::nullopt);
    EXPECT_TRUE(
        rig.log.loggedEntry("SpaceManager", "[shortcuts] Cycle: previewNextSpace called but no other spaces exist"));
}

TEST(SpaceManagerCycleTest, CommitWithoutAChangeSwitchesNothing) {
    SwitchRig s;
    SpaceManager& manager = s.manager();

    manager.commitPendingSpace();
    EXPECT_TRUE(
        s.rig.log.loggedEntry("SpaceManager", "[shortcuts] Cycle: commitPendingSpace called but no pending space"));

    // The pending space became the active one by another way meanwhile.
    manager.previewNextSpace();
    // Goes straight to the service, so the manager's pending id stays on A while A becomes active.
    // The post this causes is cleared, leaving the list to show what the commit does.
    s.rig.workspaceService->setActiveSpaceId(s.a.id);
    s.rig.posted.clear();
    manager.commitPendingSpace();
    s.rig.scheduler.runUntilIdle();
    // The pending id is dropped even when there is nothing to switch.
    EXPECT_EQ(manager.pendingSpaceId(), std::nullopt);
    EXPECT_TRUE(s.rig.posted.empty());
    EXPECT_TRUE(s.rig.shownToasts.empty());
    EXPECT_TRUE(s.rig.log.loggedEntry("SpaceManager",
                                      "[shortcuts] Cycle: pending space same as active — no switch needed"));
}

TEST(SpaceManagerCycleTest, CancelForgetsThePendingSpace) {
    SwitchRig s;
    SpaceManager& manager = s.manager();
    manager.previewNextSpace();
    manager.previewNextSpace();  // B
    manager.cancelPendingSpace();
    EXPECT_EQ(manager.pendingSpaceId(), std::nullopt);
    EXPECT_TRUE(s.rig.log.loggedEntry("SpaceManager", "[shortcuts] Cycle: pending space cancelled"));

    // A new cycle starts from the first candidate again.
    manager.previewNextSpace();
    EXPECT_EQ(manager.pendingSpaceId(), s.a.id);
}

TEST(SpaceManagerCycleTest, APendingSpaceThatWasDeletedRestartsTheCycle) {
    SwitchRig s;
    SpaceManager& manager = s.manager();
    manager.previewNextSpace();
    manager.previewNextSpace();  // B
    // Takes away the space the cycle stands on. Its place in the walk is gone with it, so the next
    // step begins at the first candidate.
    ASSERT_TRUE(manager.deleteSpace(s.b.id));
    manager.previewNextSpace();
    EXPECT_EQ(manager.pendingSpaceId(), s.a.id);
}

// ---------------------------------------------------------------------------
// Deleting

TEST(SpaceManagerDeleteTest, DeletingTheActiveSpaceMovesItsWorkspacesAndClearsItsShortcut) {
    SpaceRig rig;
    const WorkspaceSpace doomed = makeSpace("Doomed");
    const WorkspaceSpace kept = makeSpace("Kept");
    // The layouts are moved after the file is saved and the workspaces moved.
    std::vector<Uuid> clearedLayouts;
    // Set inside the callback, because only there can the order be seen: the file must already
    // hold one space and the workspace must already have left the deleted one.
    bool layoutsClearedInOrder = false;
    SpaceManagerOptions options;
    options.clearLayoutsOfSpace = [&](const Uuid& id) {
        clearedLayouts.push_back(id);
        layoutsClearedInOrder =
            rig.writtenSpaces().size() == 1 && !spaceOf(*rig.workspaceService, "inDoomed").has_value();
    };
    rig.writeFile(testing::spacesFileText({doomed, kept}));
    SpaceManager& manager = rig.make(options);
    // Workspaces in the doomed space, in none and in another one, with the doomed space active, so
    // that the deletion has something to move, something to leave alone and an active id to clear.
    WorkspaceService& workspaces = rig.attachWorkspaceService(
        {workspaceIn("inDoomed", doomed.id), workspaceIn("global", std::nullopt), workspaceIn("inKept", kept.id)},
        doomed.id);
    ASSERT_EQ(rig.activeSpace(), doomed.id);
    rig.registry.setShortcut(Shortcut(18, modifier::command), ShortcutName::space(doomed.id));
    rig.registry.setShortcut(Shortcut(19, modifier::command), ShortcutName::space(kept.id));
    rig.posted.clear();

    EXPECT_TRUE(manager.deleteSpace(doomed.id));

    EXPECT_EQ(namesOf(manager.storedSpaces()), Names{"Kept"});
    EXPECT_EQ(rig.writtenSpaces(), Json::array({Json(kept)}));
    EXPECT_EQ(spaceOf(workspaces, "inDoomed"), std::nullopt);
    EXPECT_EQ(spaceOf(workspaces, "global"), std::nullopt);
    EXPECT_EQ(spaceOf(workspaces, "inKept"), kept.id);
    EXPECT_EQ(rig.activeSpace(), std::nullopt);
    EXPECT_EQ(clearedLayouts, std::vector<Uuid>{doomed.id});
    EXPECT_TRUE(layoutsClearedInOrder);
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::space(doomed.id)), std::nullopt);
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::space(kept.id)), Shortcut(19, modifier::command));
    // The service posts on its own when the active id changes, so only the last two posts are
    // fixed: the manager announces the deletion at the end.
    ASSERT_GE(rig.posted.size(), 2u);
    EXPECT_EQ(Names(rig.posted.end() - 2, rig.posted.end()), bothPosts);
}

TEST(SpaceManagerDeleteTest, TheGlobalSpaceAndUnknownIdsAreRefusedWithoutSaving) {
    SpaceRig rig;
    const WorkspaceSpace a = makeSpace("A");
    SpaceManager& manager = makeWith(rig, {a});
    rig.attachWorkspaceService();
    // Replaces the file after it was loaded. A save would overwrite this text, so finding it again
    // proves that none took place.
    rig.writeFile("sentinel");

    EXPECT_FALSE(manager.deleteSpace(SpaceRig::globalId()));
    EXPECT_FALSE(manager.deleteSpace(Uuid::random()));

    EXPECT_EQ(rig.fileText(), "sentinel");
    EXPECT_TRUE(rig.posted.empty());
    EXPECT_EQ(namesOf(manager.storedSpaces()), Names{"A"});
}

// ---------------------------------------------------------------------------
// Adding, inserting, updating, folders

// A caller may hand over a piece of the stored list itself; each change must
// hold its own copy, because it replaces the list the argument came from.
TEST(SpaceManagerEditTest, EveryChangeAcceptsAnArgumentTakenFromTheStoredList) {
    struct Case {
        const char* method;
        std::function<void(SpaceManager&, const Uuid& b)> change;
        // The state after the change is written out as one line of text, so a wrong value taken
        // from a replaced list shows up wherever it lands.
        std::string after;
    };
    // Each argument is read from the stored list inside the call. The first case shows the risk:
    // deleting A needs its id after the record is gone, to move the workspace, clear the active
    // space and drop the shortcut. Adding takes just the name, so the second A has no folder.
    const Case cases[] = {
        {"deleteSpace", [](SpaceManager& m, const Uuid&) { m.deleteSpace(m.storedSpaces().front().id); },
         "B(-) active=Global inA=Global key=no"},
        {"updateSpace", [](SpaceManager& m, const Uuid&) { m.updateSpace(m.storedSpaces().front()); },
         "A(F) B(-) active=A inA=A key=yes"},
        {"insertSpaceIfMissing",
         [](SpaceManager& m, const Uuid&) { m.insertSpaceIfMissing(m.storedSpaces().front()); },
         "A(F) B(-) active=A inA=A key=yes"},
        {"addSpace", [](SpaceManager& m, const Uuid&) { m.addSpace(m.storedSpaces().front().name); },
         "A(F) B(-) A(-) active=A inA=A key=yes"},
        {"setFolderForSpaces",
         [](SpaceManager& m, const Uuid& b) { m.setFolderForSpaces(m.storedSpaces().front().folder, {b}); },
         "A(F) B(F) active=A inA=A key=yes"},
        {"renameSpaceFolder",
         [](SpaceManager& m, const Uuid&) { m.renameSpaceFolder(*m.storedSpaces().front().folder, "G"); },
         "A(G) B(-) active=A inA=A key=yes"},
        {"setActiveSpace", [](SpaceManager& m, const Uuid&) { m.setActiveSpace(m.storedSpaces().back().id); },
         "A(F) B(-) active=B inA=A key=yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        SpaceRig rig;
        const WorkspaceSpace a = makeSpace("A", "F");
        const WorkspaceSpace b = makeSpace("B");
        SpaceManager& manager = makeWith(rig, {a, b});
        rig.attachWorkspaceService({workspaceIn("inA", a.id)}, a.id);
        rig.registry.setShortcut(Shortcut(18, modifier::command), ShortcutName::space(a.id));

        c.change(manager, b.id);

        // Name(folder) of each stored space, "-" for none; then where the
        // active space, the workspace of A and A's shortcut are.
        std::string after;
        for (const WorkspaceSpace& space : manager.storedSpaces()) {
            after += space.name + "(" + space.folder.value_or("-") + ") ";
        }
        // An id that matches no stored space gives a question mark, so a leftover reference to a
        // deleted space cannot pass for the global one.
        const auto nameOf = [&](const std::optional<Uuid>& id) {
            for (const WorkspaceSpace& space : manager.storedSpaces()) {
                if (space.id == id) return space.name;
            }
            return std::string(id ? "?" : "Global");
        };
        after += "active=" + nameOf(rig.activeSpace()) + " inA=" + nameOf(spaceOf(*rig.workspaceService, "inA")) +
                 " key=" + (rig.registry.getShortcut(ShortcutName::space(a.id)) ? "yes" : "no");
        EXPECT_EQ(after, c.after);
        // Holds for a change that saves nothing too, since the file the manager was loaded from
        // has the same list.
        EXPECT_EQ(rig.writtenSpaces(), Json(manager.storedSpaces()));
    }
}

TEST(SpaceManagerEditTest, AddAppendsTheNameAsGivenSavesAndPosts) {
    SpaceRig rig;
    SpaceManager& manager = makeWith(rig, {makeSpace("Zed")});
    std::vector<Names> seen;
    const Subscription sub = manager.subscribeStoredSpaces([&](const auto& spaces) { seen.push_back(namesOf(spaces)); });

    const WorkspaceSpace added = manager.addSpace("  alpha ");

    EXPECT_EQ(added.name, "  alpha ");
    EXPECT_FALSE(added.shortcutKeyCode || added.shortcutModifiers || added.folder);
    EXPECT_EQ(namesOf(manager.storedSpaces()), (Names{"Zed", "  alpha "}));
    // One entry means one change of the list. The list from before subscribing is not delivered,
    // and the new space goes at the end, since the stored order is not sorted.
    EXPECT_EQ(seen, (std::vector<Names>{{"Zed", "  alpha "}}));
    EXPECT_EQ(rig.writtenSpaces()[1], Json(added));
    EXPECT_EQ(rig.posted, bothPosts);
}

TEST(SpaceManagerEditTest, InsertKeepsTheRecordAndSkipsKnownIds) {
    SpaceRig rig;
    const WorkspaceSpace a = makeSpace("A");
    SpaceManager& manager = makeWith(rig, {a});
    rig.writeFile("sentinel");

    // The id alone decides what is known; a different name does not make it a new space.
    WorkspaceSpace sameId = makeSpace("Other name");
    sameId.id = a.id;
    manager.insertSpaceIfMissing(sameId);
    EXPECT_EQ(rig.fileText(), "sentinel");
    EXPECT_TRUE(rig.posted.empty());

    WorkspaceSpace imported = makeSpace("Imported", "Clients");
    imported.shortcutKeyCode = 18;
    imported.shortcutModifiers = modifier::command;
    manager.insertSpaceIfMissing(imported);
    EXPECT_EQ(namesOf(manager.storedSpaces()), (Names{"A", "Imported"}));
    EXPECT_EQ(manager.storedSpaces()[1].id, imported.id);
    // The record goes in with its own id, folder and shortcut, 1048576 being the command modifier
    // as a plain number. By contrast, addSpace starts a space with only a name and a new id.
    EXPECT_EQ(rig.writtenSpaces()[1],
              Json::parse(R"({"name": "Imported", "folder": "Clients", "shortcutKeyCode": 18,
                              "shortcutModifiers": 1048576, "id": ")" +
                          imported.id.uuidString() + "\"}"));
    EXPECT_EQ(rig.posted, bothPosts);
}

// An import's spaces: one change of the list, one write, one announcement,
// so that the file never holds some of them.
TEST(SpaceManagerEditTest, InsertingSeveralIsOneChangeOneWriteAndOneAnnouncement) {
    SpaceRig rig;
    const WorkspaceSpace a = makeSpace("A");
    SpaceManager& manager = makeWith(rig, {a});
    std::vector<Names> seen;
    const Subscription sub = manager.subscribeStoredSpaces([&](const auto& spaces) { seen.push_back(namesOf(spaces)); });
    rig.writeFile("sentinel");

    WorkspaceSpace sameIdAsA = makeSpace("Not A");
    sameIdAsA.id = a.id;
    manager.insertSpacesIfMissing({sameIdAsA});
    EXPECT_EQ(rig.fileText(), "sentinel") << "nothing new, nothing written";
    EXPECT_TRUE(rig.posted.empty());
    EXPECT_TRUE(seen.empty());

    const WorkspaceSpace b = makeSpace("B", "Clients");
    WorkspaceSpace twinOfB = makeSpace("B again");
    twinOfB.id = b.id;
    const WorkspaceSpace c = makeSpace("C");
    // Two of the four are dropped: one has the id of the stored A, the other the id of B from
    // earlier in this same list. So the check has to see the spaces accepted so far, and the first
    // record of an id wins.
    manager.insertSpacesIfMissing({b, sameIdAsA, c, twinOfB});

    EXPECT_EQ(namesOf(manager.storedSpaces()), (Names{"A", "B", "C"}));
    EXPECT_EQ(seen, (std::vector<Names>{{"A", "B", "C"}}));
    EXPECT_EQ(rig.writtenSpaces(), Json(manager.storedSpaces()));
    EXPECT_EQ(rig.posted, bothPosts);
}

TEST(SpaceManagerEditTest, UpdateReplacesTheWholeRecordOrDoesNothing) {
    SpaceRig rig;
    const WorkspaceSpace a = makeSpace("A", "Work");
    SpaceManager& manager = makeWith(rig, {a, makeSpace("B")});
    rig.writeFile("sentinel");

    // A fresh id that matches nothing stored; the update must neither add it nor save.
    manager.updateSpace(makeSpace("Stranger"));
    EXPECT_EQ(rig.fileText(), "sentinel");
    EXPECT_TRUE(rig.posted.empty());

    WorkspaceSpace renamed = a;
    renamed.name = "A2";
    // Fields left empty are taken over as empty, so the folder Work disappears from the file
    // instead of being merged back. Key code 0 is a value and is written, even without modifiers.
    renamed.folder.reset();
    renamed.shortcutKeyCode = 0;
    manager.updateSpace(renamed);
    EXPECT_EQ(namesOf(manager.storedSpaces()), (Names{"A2", "B"}));
    EXPECT_EQ(rig.writtenSpaces()[0], Json::parse(R"({"name": "A2", "shortcutKeyCode": 0, "id": ")" +
                                                  a.id.uuidString() + "\"}"));
    EXPECT_EQ(rig.posted, bothPosts);
}

TEST(SpaceManagerEditTest, FolderChangesSaveEvenWhenNothingMatchesAndPostNothing) {
    SpaceRig rig;
    const WorkspaceSpace inWork = makeSpace("inWork", "Work");
    const WorkspaceSpace inLowerWork = makeSpace("inLowerWork", "work");
    const WorkspaceSpace loose = makeSpace("loose");
    SpaceManager& manager = makeWith(rig, {inWork, inLowerWork, loose});

    rig.writeFile("sentinel");
    // Unlike an insert or an update that finds nothing to do, this saves even with an empty list
    // of ids.
    manager.setFolderForSpaces("Clients", {});
    EXPECT_NE(rig.fileText(), "sentinel");

    manager.setFolderForSpaces("Home", {loose.id});
    EXPECT_EQ(manager.storedSpaces()[2].folder, std::optional<std::string>("Home"));

    // An empty new name takes the spaces out of the group, just as an empty value does further
    // down. The comparison minds case, so the space in work stays.
    manager.renameSpaceFolder("Work", "");
    EXPECT_EQ(manager.storedSpaces()[0].folder, std::nullopt);
    EXPECT_EQ(manager.storedSpaces()[1].folder, std::optional<std::string>("work"));
    EXPECT_FALSE(rig.writtenSpaces()[0].contains("folder"));

    manager.renameSpaceFolder("Home", "Family");
    EXPECT_EQ(manager.storedSpaces()[2].folder, std::optional<std::string>("Family"));
    manager.setFolderForSpaces(std::nullopt, {loose.id});
    EXPECT_EQ(manager.storedSpaces()[2].folder, std::nullopt);

    EXPECT_TRUE(rig.posted.empty());
}

TEST(SpaceManagerEditTest, ARenameTakesTheGroupWhicheverWayItsAccentWasTyped) {
    // "e" with a combining acute accent, the precomposed "é", and look-alikes
    // of other groups.
    const std::vector<std::string> given = {"Cafe\xCC\x81", "Caf\xC3\xA9", "Cafe", "CAF\xC3\x89"};
    // The first two spellings are the same text in Unicode's canonical sense though their bytes
    // differ, so renaming either must take both. A missing accent or another case makes a
    // different group, and those names keep their bytes.
    for (const std::string& group : {given[0], given[1]}) {
        SCOPED_TRACE(group);
        SpaceRig rig;
        std::vector<WorkspaceSpace> stored;
        for (const std::string& folder : given) stored.push_back(makeSpace(folder, folder));
        SpaceManager& manager = makeWith(rig, stored);
        manager.renameSpaceFolder(group, "Bar");
        std::vector<std::optional<std::string>> folders;
        for (const WorkspaceSpace& space : manager.storedSpaces()) folders.push_back(space.folder);
        EXPECT_EQ(folders, (std::vector<std::optional<std::string>>{"Bar", "Bar", "Cafe", "CAF\xC3\x89"}));
    }
}

// ---------------------------------------------------------------------------
// Validation at launch

TEST(SpaceManagerValidateTest, AnActiveSpaceMissingFromTheFileFallsBackToGlobal) {
    const WorkspaceSpace a = makeSpace("A");
    struct Case {
        const char* label;
        std::optional<Uuid> activeAtLaunch;
        std::optional<Uuid> activeAfter;
    };
    const Uuid removedByHand = Uuid::random();
    const Case cases[] = {
        {"stored space stays", a.id, a.id},
        {"removed space falls back", removedByHand, std::nullopt},
        {"global stays", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SpaceRig rig;
        SpaceManager& manager = makeWith(rig, {a});
        manager.validateActiveSpace();  // no workspace service yet: nothing to check
        rig.attachWorkspaceService({}, c.activeAtLaunch);
        manager.validateActiveSpace();
        EXPECT_EQ(rig.activeSpace(), c.activeAfter);
        // The fallback also removes the saved key, so the missing id is not kept for a later
        // start.
        EXPECT_EQ(rig.workspaceDefaults.contains(WorkspaceService::activeSpaceIdKeyV2), c.activeAfter.has_value());
    }
}

// Read on a task, the stored spaces are unknown until the hand-over: an
// active space is not judged against none, and the changes asked for
// meanwhile are made after it, in order, without writing an empty list.
TEST(SpaceManagerValidateTest, WhileTheFileLoadsOnATaskTheActiveSpaceAndTheChangesWaitForTheHandOver) {
    const WorkspaceSpace a = makeSpace("A");
    const WorkspaceSpace b = makeSpace("B");
    SpaceRig rig;
    const std::string stored = testing::spacesFileText({a, b});
    rig.writeFile(stored);
    SpaceManagerOptions options;
    // The read becomes a task on the simulated scheduler, so nothing is loaded until the scheduler
    // is run below.
    options.background = &rig.scheduler;
    SpaceManager& manager = rig.make(options);
    rig.attachWorkspaceService({}, b.id);
    manager.validateActiveSpace();
    manager.setFolderForSpaces("Work", {a.id});
    // The new space and its id are returned at once, although it is not in the list yet, so the
    // caller can already switch to it. Judged now, that id would be unknown and the switch would
    // fall back to the global space; both calls therefore wait.
    const WorkspaceSpace added = manager.addSpace("C");
    manager.setActiveSpace(added.id);
    EXPECT_EQ(rig.activeSpace(), b.id);
    EXPECT_TRUE(manager.storedSpaces().empty());
    EXPECT_EQ(rig.fileText(), stored);

    // Runs the read, then the waiting changes in the order they were asked for: A gets its folder,
    // C is added, and C becomes active. Were the switch made before the add, C would still be
    // unknown.
    rig.scheduler.runUntilIdle();
    EXPECT_EQ(namesOf(manager.storedSpaces()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(manager.storedSpaces()[0].folder, std::optional<std::string>("Work"));
    EXPECT_EQ(manager.storedSpaces()[2].id, added.id);
    EXPECT_EQ(rig.activeSpace(), added.id);
    const Json written = rig.writtenSpaces();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[2].at("name"), "C");
}

}  // namespace
}  // namespace quorvale
