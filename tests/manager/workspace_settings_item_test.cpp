// A workspace's row and card: summary and icons, renaming, the shortcut with its conflict check, refresh, copy, delete and restore.
#include "manager/workspace_settings_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/shortcut_owners.h"
#include "manager/workspaces_settings_page.h"
#include "platform/application_catalogue.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_desktop.h"
#include "spaces/spaces_settings_page_rig.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

using testing::ctrlAlt;
using testing::key1;
using testing::key2;
using Kind = WorkspaceSettingsItem::Kind;

// A window with only what the row and card read: its application and its display. Either may be
// missing, and the two are counted separately.
WindowInfo windowOf(std::optional<std::string> app, std::optional<Uuid> monitor = std::nullopt) {
    WindowInfo window;
    window.frame = Rect(0, 0, 0.5, 0.5);
    window.appBundleIdentifier = std::move(app);
    window.monitorID = monitor;
    return window;
}

// The summary needs only the number of fingerprints, so they are left at their defaults.
DisplayArrangementInfo arrangementOf(std::size_t displays) {
    DisplayArrangementInfo arrangement;
    arrangement.displayFingerprints.resize(displays);
    return arrangement;
}

// Joins the shared page rig, which brings the services, registry, notifications and log, with what
// an item needs besides. The two lists record what the items hand out through their callbacks.
struct WorkspaceItemTest : ::testing::Test, testing::SpacesPageRig {
    sim::SimDesktop desk;
    ApplicationCatalogue catalogue{desk};
    // What the display change monitor answers for every workspace.
    std::optional<std::string> reason;
    std::vector<Workspace> edited;
    std::vector<Workspace> restored;

    // Takes the place of the real restoration, so a test can count restores. Each one must arrive
    // marked as not automatic, since these tests start them through an item.
    WorkspaceItemTest() {
        workspaces.setRestorationHandler([this](Workspace w, bool automatic) {
            EXPECT_FALSE(automatic);
            restored.push_back(std::move(w));
        });
    }

    // Makes an item for the given workspace. The callbacks capture the fixture, so a test can
    // change reason after the item is made and the item sees the new value the next time it asks.
    std::unique_ptr<WorkspaceSettingsItem> make(const Workspace& workspace, Kind kind = Kind::row) {
        return std::make_unique<WorkspaceSettingsItem>(
            WorkspaceSettingsItemParts{
                .workspaces = workspaces,
                .registry = rig.registry,
                .findConflict = shortcutConflictLookup(rig.registry, spaces, layouts),
                .notifications = rig.notifications,
                .logger = rig.log.service(),
                .displayChangeReason = [this](const Workspace&) { return reason; },
                .editWorkspace = [this](const Workspace& w) { edited.push_back(w); },
                .applications = catalogue,
            },
            workspace, kind);
    }

    Workspace ws(const std::string& name, std::optional<Uuid> space = std::nullopt) {
        return addWorkspace(name, space);
    }
    // Looks the workspace up afresh in the service's list and returns a copy, or nothing once it
    // has been deleted. Tests compare against this rather than the copy they started with, which
    // does not follow later changes.
    std::optional<Workspace> storedWorkspace(const Uuid& id) const {
        for (const Workspace& w : workspaces.workspaces.get()) {
            if (w.id == id) return w;
        }
        return std::nullopt;
    }
    // Plays the steps of a recording in order: the recorder starts, the registry takes the new
    // combination, and the item is told of the result. The start has to come while the registry
    // still holds the old combination, which is what a conflict puts back. The workspace must have
    // an id, as the name is dereferenced.
    void record(WorkspaceSettingsItem& item, std::optional<Shortcut> shortcut) {
        item.recorder().recordingStarted();
        rig.registry.setShortcut(shortcut, *item.shortcutName());
        item.recorder().recorded(shortcut);
    }
    // Matches a part of a line, so the prefix the logger puts before a message does not matter.
    bool logged(const std::string& line) const {
        const auto lines = rig.log.lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(line) != std::string::npos; });
    }
};

TEST(WorkspaceItemSummary, NamesAppsThenDisplaysWithTheirPlurals) {
    struct Case {
        std::size_t apps, displays;
        const char* text;
    };
    // A count of zero drops its part together with the separating dot, and a count of one takes
    // the singular. With both at zero the text is empty.
    for (const Case& c : std::vector<Case>{{3, 2, "3 apps \u00b7 2 displays"},
                                           {1, 1, "1 app \u00b7 1 display"},
                                           {2, 0, "2 apps"},
                                           {0, 1, "1 display"},
                                           {0, 0, ""}}) {
        EXPECT_EQ(WorkspaceSettingsItem::summaryText(c.apps, c.displays), c.text);
    }
}

TEST(WorkspaceItemSummary, TheStripShowsTheFirstFiveAndCountsTheRest) {
    struct Case {
        std::size_t apps;
        std::size_t shown;
        const char* rest;
    };
    // The cases sit on both sides of the limit: five applications are all shown with no remainder,
    // six show five and "+1", and eight show five and "+3".
    for (const Case& c : std::vector<Case>{{0, 0, ""}, {1, 1, ""}, {5, 5, ""}, {6, 5, "+1"}, {8, 5, "+3"}}) {
        std::vector<std::string> apps;
        for (std::size_t i = 0; i < c.apps; ++i) apps.push_back("org.example.App" + std::to_string(i));
        const WorkspaceIconStrip strip = WorkspaceSettingsItem::iconStrip(apps);
        EXPECT_EQ(strip.shown, std::vector<std::string>(apps.begin(), apps.begin() + static_cast<long>(c.shown)))
            << c.apps;
        EXPECT_EQ(strip.restText(), c.rest) << c.apps;
    }
}

TEST_F(WorkspaceItemTest, AppsAreCountedOnceInSavedOrderAndTheRowCountsOnlySavedDisplays) {
    const Uuid left = Uuid::random();
    const Uuid right = Uuid::random();
    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = "Desk";
    // Four windows give two applications: Firefox appears twice and counts once, and the last
    // window has no application. That last window still names a display, but one already counted,
    // so the card finds two.
    workspace.windowInfos = {windowOf("org.mozilla.firefox", left), windowOf("org.gnome.Evolution", right),
                             windowOf("org.mozilla.firefox", left), windowOf(std::nullopt, right)};
    workspaces.addWorkspace(workspace);
    const auto row = make(workspace, Kind::row);
    const auto card = make(workspace, Kind::card);
    EXPECT_EQ(row->uniqueApps(), (std::vector<std::string>{"org.mozilla.firefox", "org.gnome.Evolution"}));
    EXPECT_EQ(row->summaryText(), "2 apps") << "no arrangement saved: the row shows no display part";
    EXPECT_EQ(card->summaryText(), "2 apps \u00b7 2 displays") << "the card counts the windows' displays";

    // Once an arrangement is saved, its three displays replace the card's own count of two. The
    // items were made before this change and must show it.
    workspace.displayArrangement = arrangementOf(3);
    workspaces.updateWorkspace(workspace);
    EXPECT_EQ(row->summaryText(), "2 apps \u00b7 3 displays") << "read afresh, not the copy it was made with";
    EXPECT_EQ(card->summaryText(), "2 apps \u00b7 3 displays");

    // With neither windows nor an arrangement left, both parts of the summary go and the strip is
    // empty.
    workspace.windowInfos.clear();
    workspace.displayArrangement.reset();
    workspaces.updateWorkspace(workspace);
    EXPECT_EQ(row->summaryText(), "");
    EXPECT_EQ(card->summaryText(), "");
    EXPECT_TRUE(row->iconStrip().shown.empty());
}

TEST_F(WorkspaceItemTest, TheGlobalBadgeBelongsToGlobalWorkspacesAndReadsOnlyOnANamedSpace) {
    const WorkspaceSpace office = add("Office");
    const auto loose = make(ws("Loose"));
    const auto placed = make(ws("Placed", office.id));
    EXPECT_TRUE(loose->isGlobal());
    EXPECT_FALSE(placed->isGlobal());
    EXPECT_FALSE(loose->isOnNamedSpace());
    // The answer follows the space that is active, not the one the workspace belongs to: the
    // global workspace itself is unchanged, yet its answer turns true.
    workspaces.setActiveSpaceId(office.id);
    EXPECT_TRUE(loose->isOnNamedSpace());
}

TEST_F(WorkspaceItemTest, RenamingGoesThroughTheServiceAndStaysOpenWithItsReason) {
    // Holds the name that the "mail" case collides with, which shows that the comparison ignores
    // case. The last case shows that a workspace does not collide with its own name.
    ws("Mail");
    struct Case {
        const char* typed;
        std::optional<std::string> error;
        const char* stored;
    };
    const std::vector<Case> cases = {
        {"  Focus  ", std::nullopt, "Focus"},
        {"", WorkspaceService::nameRequiredMessage, "Work"},
        {"   ", WorkspaceService::nameRequiredMessage, "Work"},
        {"mail", WorkspaceService::nameTakenMessage(false), "Work"},
        {"Work", std::nullopt, "Work"},
    };
    for (const Case& c : cases) {
        // Each case gets a new workspace and deletes it at the end, so a rename from one case
        // cannot cause a name clash in the next.
        const Workspace work = ws("Work");
        // Changed after the item was made: a rename must keep it.
        const auto item = make(work);
        workspaces.setFolderForWorkspaces("Projects", {*work.id});
        item->beginRename();
        EXPECT_EQ(*item->editedName, "Work");
        item->setEditedName(c.typed);
        item->commitRename();
        EXPECT_EQ(*item->renameError, c.error) << c.typed;
        // The field stays open exactly when there is an error to show, and closes on success.
        EXPECT_EQ(*item->isEditing, c.error.has_value()) << c.typed;
        EXPECT_EQ(storedWorkspace(*work.id)->name, c.stored) << c.typed;
        // The folder was set after the item took its copy. A rename that wrote the item's own copy
        // back would lose it.
        EXPECT_EQ(storedWorkspace(*work.id)->folder, "Projects") << c.typed;
        workspaces.deleteWorkspace(work.id);
    }
}

// A name is given only once it is on disk: a write that fails leaves the
// field open on what was typed, with the reason, and the stored name.
TEST(WorkspaceItemRename, ANameWhoseWriteFailsKeepsTheFieldOpenOnWhatWasTyped) {
    testing::SpaceRig rig;
    rig.make();
    // Uses file storage so that a write can fail and ends only when the scheduler runs. That gives
    // the test a moment between the commit and its result.
    rig.storeWorkspacesInFile();
    Workspace work;
    work.id = Uuid::random();
    work.name = "Work";
    WorkspaceService& workspaces = rig.attachWorkspaceService({work});
    sim::SimDesktop desk;
    ApplicationCatalogue catalogue{desk};
    // The callbacks are left empty because this test only renames.
    WorkspaceSettingsItem item(WorkspaceSettingsItemParts{.workspaces = workspaces,
                                                          .registry = rig.registry,
                                                          .findConflict = {},
                                                          .notifications = rig.notifications,
                                                          .logger = rig.log.service(),
                                                          .displayChangeReason = {},
                                                          .editWorkspace = {},
                                                          .applications = catalogue},
                               work, Kind::row);
    const auto storedName = [&] { return workspaces.storedWorkspace(work.id)->name; };

    rig.failWorkspaceWrites(true);
    item.beginRename();
    item.setEditedName("Focus");
    item.commitRename();
    EXPECT_TRUE(*item.isEditing) << "closed before the write ended";
    // Runs the write to its end, which here is a failure. Only now is there a reason to show, made
    // of a fixed prefix and the cause.
    rig.scheduler.runUntilIdle();
    EXPECT_TRUE(*item.isEditing);
    EXPECT_EQ(*item.editedName, "Focus");
    const std::string why = item.renameError->value_or("");
    EXPECT_TRUE(why.starts_with(WorkspaceService::nameNotSavedPrefix)) << why;
    EXPECT_NE(why.find("the disk is full"), std::string::npos) << why;
    EXPECT_EQ(storedName(), "Work");

    rig.failWorkspaceWrites(false);
    // Commits again without a new beginRename. The field is still open with the typed text, so a
    // retry needs no retyping.
    item.commitRename();
    rig.scheduler.runUntilIdle();
    EXPECT_FALSE(*item.isEditing);
    EXPECT_EQ(*item.renameError, std::nullopt);
    EXPECT_EQ(storedName(), "Focus");
    EXPECT_EQ(*item.editedName, "Focus");
}

// The page keeps an open name field, not the item showing it: an item made
// in the place of one that went (the page built its rows again) while the
// write was under way opens on what was typed, with the refusal's reason;
// and the workspace stays listed under a filter its name being written does
// not match until the field closes.
TEST(WorkspaceItemRename, ARefusedNameOutlivesItsItemAndKeepsItsWorkspaceListedUnderAFilter) {
    testing::SpaceRig rig;
    rig.make();
    rig.storeWorkspacesInFile();
    Workspace work;
    work.id = Uuid::random();
    work.name = "Work";
    Workspace play;
    play.id = Uuid::random();
    play.name = "Play";
    WorkspaceService& workspaces = rig.attachWorkspaceService({work, play});
    sim::SimDesktop desk;
    ApplicationCatalogue catalogue{desk};
    // Shared by the page and the items it shows. Since the open name field is kept here, it
    // outlives any one item, and the page can tell which workspace has to stay listed.
    auto renames = std::make_shared<WorkspaceRenames>();
    UserDefaults pageDefaults;
    bool shortcutPassDone = false;
    WorkspacesSettingsPage page(WorkspacesSettingsPageParts{.workspaces = workspaces,
                                                            .spaces = *rig.manager,
                                                            .registry = rig.registry,
                                                            .defaults = pageDefaults,
                                                            .notifications = rig.notifications,
                                                            .logger = rig.log.service(),
                                                            .beginAddWorkspace = {},
                                                            .shortcutPassDone = shortcutPassDone,
                                                            .renames = renames});
    // Builds an item from the same starting copy each time, as the page would when it makes its
    // rows again. Whatever the second item knows of the typed name must come from the shared
    // renames.
    const auto makeItem = [&] {
        return std::make_unique<WorkspaceSettingsItem>(WorkspaceSettingsItemParts{.workspaces = workspaces,
                                                                                  .registry = rig.registry,
                                                                                  .findConflict = {},
                                                                                  .notifications = rig.notifications,
                                                                                  .logger = rig.log.service(),
                                                                                  .displayChangeReason = {},
                                                                                  .editWorkspace = {},
                                                                                  .applications = catalogue,
                                                                                  .renames = renames},
                                                       work, Kind::row);
    };
    const auto filteredIds = [&] {
        std::vector<Uuid> ids;
        for (const Workspace& workspace : page.filtered()) ids.push_back(*workspace.id);
        return ids;
    };
    // "W" occurs in "Work" but in neither "Play" nor "Focus", so the new name would drop the
    // workspace from the filtered list.
    page.searchText.set("W");
    ASSERT_EQ(filteredIds(), std::vector<Uuid>{*work.id});

    auto item = makeItem();
    item->beginRename();
    item->setEditedName("Focus");
    rig.failWorkspaceWrites(true);
    item->commitRename();
    EXPECT_EQ(filteredIds(), std::vector<Uuid>{*work.id}) << "the name being written left the filter";
    // The item goes while its write is still queued, and the write then fails with no item there
    // to receive the result.
    item.reset();
    rig.scheduler.runUntilIdle();
    EXPECT_EQ(workspaces.storedWorkspace(work.id)->name, "Work");
    // Still listed after the failure. The stored name matches the filter again, and the field is
    // still open.
    EXPECT_EQ(filteredIds(), std::vector<Uuid>{*work.id});

    item = makeItem();
    EXPECT_TRUE(*item->isEditing);
    EXPECT_EQ(*item->editedName, "Focus");
    const std::string why = item->renameError->value_or("");
    EXPECT_TRUE(why.starts_with(WorkspaceService::nameNotSavedPrefix)) << why;

    // With writes working again, the second item's commit closes the field. Nothing then holds the
    // workspace in the list, and "Focus" does not match the filter.
    rig.failWorkspaceWrites(false);
    item->commitRename();
    rig.scheduler.runUntilIdle();
    EXPECT_FALSE(*item->isEditing);
    EXPECT_EQ(workspaces.storedWorkspace(work.id)->name, "Focus");
    EXPECT_TRUE(filteredIds().empty()) << "a stored name that does not match leaves the filter";
}

TEST_F(WorkspaceItemTest, EscapeCancelsBothAndALossOfFocusCancelsOnlyTheCard) {
    const Workspace work = ws("Work");
    for (Kind kind : {Kind::row, Kind::card}) {
        const auto item = make(work, kind);
        item->beginRename();
        item->setEditedName("Elsewhere");
        // The row keeps the field open when focus is lost, while the card treats it as a cancel.
        // The cancel below is then a second one for the card and must change nothing.
        item->nameFieldLostFocus();
        EXPECT_EQ(*item->isEditing, kind == Kind::row);
        item->cancelRename();
        EXPECT_FALSE(*item->isEditing);
        EXPECT_EQ(*item->editedName, "Work");
        EXPECT_EQ(storedWorkspace(*work.id)->name, "Work");
    }
}

TEST_F(WorkspaceItemTest, AFreeCombinationIsStoredWithItsLogLineAndTheTrayHears) {
    const Workspace work = ws("Work");
    const auto item = make(work);
    // Changed after the item was made, so storing the shortcut must start from the stored record
    // to keep the folder.
    workspaces.setFolderForWorkspaces("Projects", {*work.id});
    // Drops the notifications posted during setup, so that the one found below can only come from
    // the recording.
    rig.posted.clear();
    record(*item, Shortcut(key1, ctrlAlt));
    const Workspace now = *storedWorkspace(*work.id);
    // The combination ends up in two places that must agree: the workspace's record, as a key code
    // and modifiers, and the registry. The log line gives the same numbers, with the modifiers in
    // decimal.
    EXPECT_EQ(now.shortcutKeyCode, std::uint16_t{18});
    EXPECT_EQ(now.shortcutModifiers, ctrlAlt);
    EXPECT_EQ(now.folder, "Projects");
    EXPECT_EQ(rig.registry.getShortcut(*item->shortcutName()), Shortcut(key1, ctrlAlt));
    EXPECT_TRUE(logged("Updated workspace shortcut - Key code: 18, Modifiers: 786432"));
    EXPECT_NE(std::find(rig.posted.begin(), rig.posted.end(), notification_names::refreshStatusMenu),
              rig.posted.end());
    EXPECT_FALSE(item->notice->has_value());
}

TEST_F(WorkspaceItemTest, AConflictPutsBackThePreviousShortcutAndSaysWhoHasIt) {
    const Workspace mail = ws("Mail");
    workspaces.updateWorkspaceShortcut(*mail.id, static_cast<std::uint16_t>(key2), ctrlAlt);
    const Workspace work = ws("Work");
    const auto item = make(work);
    // A first, accepted recording gives the item something to fall back to when the next one is
    // refused.
    record(*item, Shortcut(key1, ctrlAlt));
    rig.posted.clear();

    // By the time the item hears of this, the registry already holds the combination that Mail
    // uses. The item has to find the conflict and put Ctrl+Alt+1 back.
    record(*item, Shortcut(key2, ctrlAlt));

    EXPECT_EQ(rig.registry.getShortcut(*item->shortcutName()), Shortcut(key1, ctrlAlt));
    EXPECT_EQ(storedWorkspace(*work.id)->shortcutKeyCode, std::uint16_t{18});
    // A refused recording leaves the stored record alone and posts nothing, not even for putting
    // the old shortcut back.
    EXPECT_TRUE(rig.posted.empty());
    ASSERT_TRUE(item->notice->has_value());
    EXPECT_EQ(**item->notice, "Ctrl+Alt+2 is used by the workspace \u201cMail\u201d. Kept Ctrl+Alt+1.");
    EXPECT_TRUE(logged("Workspace shortcut conflict: Shortcut conflicts with workspace 'Mail', resetting shortcut"));
    // The next good recording clears the notice.
    record(*item, Shortcut(key1, ctrlAlt | 0x100000));
    // The extra modifier makes this a different combination from the one kept, so it counts as a
    // new recording that succeeds.
    EXPECT_FALSE(item->notice->has_value());
}

// A workspace whose combination another program holds, or that an earlier
// workspace keeps, says so where a refusal would stand.
TEST_F(WorkspaceItemTest, ACombinationThatDoesNothingIsNamedWithWhyWhileNoRefusalStands) {
    const Workspace mail = ws("Mail");
    const Workspace work = ws("Work");
    const auto item = make(work);
    // The registry is enabled and both names get a handler, so that their combinations are really
    // claimed from the system. Without a claim there would be none to be refused. The item made
    // for Mail serves only to obtain its name.
    rig.registry.setEnabled(true);
    rig.registry.onKeyDown(*make(mail)->shortcutName(), [] {});
    rig.registry.onKeyDown(*item->shortcutName(), [] {});
    // Makes another program the holder of the combination that the second case gives to Work.
    rig.hotKeys.holdElsewhere(KeyCombination{122, modifier::command});
    struct Case {
        const char* what;
        Shortcut mails;
        Shortcut works;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"free", Shortcut(key2, ctrlAlt), Shortcut(key1, ctrlAlt), std::nullopt},
        {"held elsewhere", Shortcut(key2, ctrlAlt), Shortcut(122, modifier::command),
         "Super+F1 is used by another program"},
        {"kept by Mail", Shortcut(key1, ctrlAlt), Shortcut(key1, ctrlAlt), "Ctrl+Alt+1 is kept by Mail"},
    };
    for (const Case& c : cases) {
        // Mail is set before Work in each pass, so when both ask for Ctrl+Alt+1, Mail already has
        // it. Setting the registry directly goes past the recorder and its conflict check, so no
        // refusal notice is in the way.
        rig.registry.setShortcut(c.mails, *make(mail)->shortcutName());
        rig.registry.setShortcut(c.works, *item->shortcutName());
        EXPECT_EQ(item->shortcutProblem(), c.problem) << c.what;
    }
}

TEST_F(WorkspaceItemTest, ClearingEmptiesTheRecordAndTellsTheTray) {
    const Workspace work = ws("Work");
    const auto item = make(work);
    record(*item, Shortcut(key1, ctrlAlt));
    rig.posted.clear();
    // Recording nothing clears the shortcut. The key code and modifiers go from the record
    // together, the registry entry goes too, and the tray is told just as it is for a new
    // shortcut.
    record(*item, std::nullopt);
    EXPECT_FALSE(storedWorkspace(*work.id)->shortcutKeyCode.has_value());
    EXPECT_FALSE(storedWorkspace(*work.id)->shortcutModifiers.has_value());
    EXPECT_FALSE(rig.registry.getShortcut(*item->shortcutName()).has_value());
    EXPECT_TRUE(logged("Cleared workspace shortcut"));
    EXPECT_NE(std::find(rig.posted.begin(), rig.posted.end(), notification_names::refreshStatusMenu),
              rig.posted.end());
}

TEST_F(WorkspaceItemTest, OnlyItsOwnShortcutNameAndADisplayChangeRefreshIt) {
    const Workspace work = ws("Work");
    const Workspace other = ws("Other");
    const auto item = make(work);
    // The trigger takes a new value at each refresh, so comparing it with an earlier copy shows
    // whether a refresh happened.
    const Uuid before = *item->refreshTrigger;
    rig.registry.setShortcut(Shortcut(key2, ctrlAlt), ShortcutName::workspace(*other.id));
    // Carries a number where a name is expected. The item must ignore it rather than fail or
    // refresh.
    rig.notifications.post(notification_names::shortcutByNameDidChange, {}, {{"name", std::any(42)}});
    EXPECT_EQ(*item->refreshTrigger, before);

    rig.registry.setShortcut(Shortcut(key1, ctrlAlt), ShortcutName::workspace(*work.id));
    const Uuid afterOwn = *item->refreshTrigger;
    EXPECT_NE(afterOwn, before);
    EXPECT_TRUE(logged("Shortcut changed for workspace 'Work'"));

    // A display change names no workspace and refreshes the item all the same.
    rig.notifications.post(notification_names::displayConfigurationChanged);
    EXPECT_NE(*item->refreshTrigger, afterOwn);
}

TEST_F(WorkspaceItemTest, DeleteAsksFirstThenClearsTheRegistryEntryAndItsGrab) {
    const Workspace work = ws("Work");
    rig.registry.setEnabled(true);
    // A handler is needed before the combination is set, so that the registry claims it. The test
    // is about that claim being released.
    rig.registry.onKeyDown(ShortcutName::workspace(*work.id), [] {});
    workspaces.updateWorkspaceShortcut(*work.id, static_cast<std::uint16_t>(key1), ctrlAlt);
    const KeyCombination combination{key1, ctrlAlt};
    const auto grabbed = [&] {
        const auto all = rig.hotKeys.registered();
        return std::find(all.begin(), all.end(), combination) != all.end();
    };
    // Checks that the claim exists to begin with; otherwise finding it gone at the end would prove
    // nothing.
    ASSERT_TRUE(grabbed());

    const auto item = make(work);
    EXPECT_EQ(item->deleteTitle(), "Delete \"Work\"?");
    EXPECT_EQ(item->deleteMessage(), "This action cannot be undone.");
    item->requestDelete();
    // A cancelled request leaves the workspace alone, and the same item can ask again afterwards.
    item->cancelDelete();
    EXPECT_TRUE(storedWorkspace(*work.id).has_value());
    item->requestDelete();
    item->confirmDelete();
    EXPECT_FALSE(storedWorkspace(*work.id).has_value());
    // Deleting has to clear three things: the stored record, the registry's entry and the claim on
    // the key combination. A claim left behind would keep the keys taken for a workspace that no
    // longer exists.
    EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::workspace(*work.id)).has_value());
    EXPECT_FALSE(grabbed());
    EXPECT_EQ(item->workspace().name, "Work") << "a workspace that has gone is drawn as last seen";
}

TEST_F(WorkspaceItemTest, RowAndCardCloneAlikeKeepingFolderAndFlagsWithoutTheShortcut) {
    for (Kind kind : {Kind::row, Kind::card}) {
        // The two passes use different names, since the copies from the first pass stay in the
        // list and would change the number the second one gets.
        const std::string name = kind == Kind::row ? "Work" : "Desk";
        Workspace work = ws(name);
        // Takes the first copy name, so the clone has to move on to "Work Copy 2".
        ws(name + " Copy");
        work.folder = "Projects";
        work.skipLaunchMissingApps = true;
        workspaces.updateWorkspace(work);
        workspaces.updateWorkspaceShortcut(*work.id, static_cast<std::uint16_t>(key1), ctrlAlt);

        make(work, kind)->clone();

        // A new workspace goes to the end of the list, so the last entry is the clone.
        const Workspace copy = workspaces.workspaces->back();
        EXPECT_EQ(copy.name, name + " Copy 2");
        EXPECT_NE(copy.id, work.id);
        EXPECT_EQ(copy.folder, "Projects");
        EXPECT_EQ(copy.skipLaunchMissingApps, true);
        // The shortcut is left out because two workspaces cannot both answer to one combination.
        EXPECT_FALSE(copy.shortcutKeyCode.has_value());
    }
}

TEST_F(WorkspaceItemTest, TheRowWithholdsRestoreAfterADisplayChangeAndTheCardDoesNot) {
    const Workspace work = ws("Work");
    const auto row = make(work, Kind::row);
    const auto card = make(work, Kind::card);
    EXPECT_EQ(row->style().statusDescription, "Ready to restore");
    row->restore();
    EXPECT_EQ(restored.size(), 1u);

    // Both items were made before this, and each asks for the reason afresh, so the change reaches
    // them at once.
    reason = "Critical display configuration change";
    EXPECT_FALSE(row->canRestore());
    EXPECT_EQ(row->style().opacity, 0.6);
    // Calls restore even though canRestore is false: the row refuses in the action itself, so the
    // count stays at one. The card pays no attention to the reason and brings it to two.
    row->restore();
    EXPECT_EQ(restored.size(), 1u);
    EXPECT_TRUE(card->canRestore());
    EXPECT_EQ(card->style().opacity, 1.0);
    card->restore();
    EXPECT_EQ(restored.size(), 2u);
}

TEST_F(WorkspaceItemTest, EditHandsOverTheStoredRecordAndLogsIt) {
    Workspace work = ws("Work");
    const auto item = make(work);
    work.folder = "Projects";
    // Changes the stored record behind the item's back, so the folder handed to the editor shows
    // which of the two copies was used.
    workspaces.updateWorkspace(work);
    item->edit();
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].folder, "Projects");
    EXPECT_TRUE(logged("Edit workspace button tapped for: Work"));
    EXPECT_TRUE(logged("openEditWindow called for workspace: Work"));
}

TEST_F(WorkspaceItemTest, AWorkspaceWithoutIdShowsNoRecorderAndOffersNoCopyRenameOrDelete) {
    // Has no id, which the shortcut name, renaming, deleting and copying all depend on. Each of
    // these must do nothing rather than read an id that is not there.
    Workspace loose;
    loose.name = "Loose";
    workspaces.addWorkspace(loose);
    const auto item = make(loose);
    EXPECT_FALSE(item->showsRecorder());
    EXPECT_FALSE(item->shortcutName().has_value());
    item->beginRename();
    EXPECT_FALSE(*item->isEditing);
    item->requestDelete();
    EXPECT_FALSE(*item->showingDeleteAlert);
    item->clone();
    // A clone would have made this two.
    EXPECT_EQ(workspaces.workspaces->size(), 1u);
}

}  // namespace
}  // namespace quorvale
