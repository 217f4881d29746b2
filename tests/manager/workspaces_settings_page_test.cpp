// The Workspaces page's rules over a real workspace service, space manager and shortcut registry: lists and groups, the style, selection and its pruning, bulk actions, drops, Clear All and the shortcut pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manager/workspaces_settings_page.h"
#include "platform/notification_names.h"
#include "shortcuts/shortcut_name.h"
#include "spaces/space_rig.h"

namespace quorvale::testing {
namespace {

// One modifier mask, 0xC0000 once combined, is shared by the shortcut tests, so their shortcuts
// differ by key code alone.
constexpr std::uint64_t ctrlAlt = 0x40000 | 0x80000;

// A page over a space manager with its workspace service attached; the add
// hook counts its calls, and the shortcut pass flag is the rig's own.
struct WorkspacesPageRig {
    // Members are initialised in the order they are declared. The rig comes first because the two
    // references below point to what it makes, and the page comes last because makePage reads the
    // members above it. Reordering them would hand the page references to things not yet built.
    // Destruction runs backwards, so the page goes before the services it uses.
    SpaceRig rig;
    SpaceManager& spaces = rig.make();
    WorkspaceService& workspaces = rig.attachWorkspaceService();
    UserDefaults pageDefaults;
    // The page writes through to this flag, and another page made by the same rig sees the value.
    // It therefore stands for one run of the program, not for one page.
    bool shortcutPassDone = false;
    int adds = 0;
    std::unique_ptr<WorkspacesSettingsPage> page = makePage();

    // Builds a further page over the same services, defaults and flag. Tests call it again when a
    // page must start from defaults stored after the rig was built, or when a second page of the
    // same run is needed.
    std::unique_ptr<WorkspacesSettingsPage> makePage() {
        // The add hook captures this, so the rig must stay where it is while a page made here is
        // alive.
        return std::make_unique<WorkspacesSettingsPage>(WorkspacesSettingsPageParts{
            .workspaces = workspaces,
            .spaces = spaces,
            .registry = rig.registry,
            .defaults = pageDefaults,
            .notifications = rig.notifications,
            .logger = rig.log.service(),
            .beginAddWorkspace = [this] { ++adds; },
            .shortcutPassDone = shortcutPassDone,
        });
    }

    // Stores a record with a fresh id and returns the copy made before storing. That copy does not
    // follow later changes, so tests read the current state through stored(). The key code and
    // modifiers are separate arguments so that a record can hold only one of them. They go into
    // the record only: the shortcut registry has no entry for the workspace until a test or the
    // page puts one there.
    Workspace add(const std::string& name, std::optional<std::string> folder = std::nullopt,
                  std::optional<Uuid> space = std::nullopt, std::optional<std::uint16_t> keyCode = std::nullopt,
                  std::optional<std::uint64_t> modifiers = std::nullopt) {
        Workspace workspace;
        workspace.id = Uuid::random();
        workspace.name = name;
        workspace.folder = std::move(folder);
        workspace.spaceId = space;
        workspace.shortcutKeyCode = keyCode;
        workspace.shortcutModifiers = modifiers;
        workspaces.addWorkspace(workspace);
        return workspace;
    }

    // Looks the record up in the service's current list and returns a copy, or nothing once the
    // workspace is deleted. A record without an id never matches, because an empty optional is
    // unequal to any value. Callers that dereference the result directly must know that the
    // workspace still exists.
    std::optional<Workspace> stored(const Uuid& id) const {
        for (const Workspace& workspace : workspaces.workspaces.get()) {
            if (workspace.id == id) return workspace;
        }
        return std::nullopt;
    }

    // The registry's side of a shortcut, which is held apart from the key code and modifiers in
    // the record. The two can differ, so tests about shortcuts check both.
    std::optional<Shortcut> registered(const Uuid& id) {
        return rig.registry.getShortcut(ShortcutName::workspace(id));
    }

    // Keeps the order and any duplicates, so comparing names also checks how a list is sorted.
    std::vector<std::string> names(const std::vector<Workspace>& list) const {
        std::vector<std::string> out;
        for (const Workspace& workspace : list) out.push_back(workspace.name);
        return out;
    }

    // Each group as its key and its workspaces' names.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups() const {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        for (const auto& group : page->groups()) out.emplace_back(group.key, names(group.items));
        return out;
    }
};

using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The workspaces are added with global and space-bound ones mixed, so the expected order cannot
// come from insertion order alone.
TEST(WorkspacesPage, ListsTheActiveSpacesWorkspacesThenTheGlobalOnesInFolderGroups) {
    WorkspacesPageRig r;
    const WorkspaceSpace office = r.spaces.addSpace("Office");
    const WorkspaceSpace home = r.spaces.addSpace("Home");
    r.add("Default one");
    r.add("Lowercase", "alpha");
    r.add("Desk", std::nullopt, office.id);
    r.add("Upper", "Zeta", office.id);
    r.add("Sofa", "Zeta", home.id);
    r.add("Second lowercase", "alpha");

    EXPECT_EQ(r.names(r.page->listed()), (std::vector<std::string>{"Default one", "Lowercase", "Second lowercase"}))
        << "no named space: the global ones only";
    r.workspaces.setActiveSpaceId(office.id);
    // Desk and Upper belong to Office and move ahead of Default one, although that was added
    // first. Within each half the order of adding is kept. Sofa belongs to Home and stays out.
    EXPECT_EQ(r.names(r.page->listed()),
              (std::vector<std::string>{"Desk", "Upper", "Default one", "Lowercase", "Second lowercase"}));
    // Zeta holds only Upper, because groups are built from the listed workspaces and Sofa, in the
    // same folder, is in another space. Desk and Default one share the ungrouped entry although
    // one is Office's and the other global.
    EXPECT_EQ(r.groups(), (Groups{{"Zeta", {"Upper"}},
                                  {"alpha", {"Lowercase", "Second lowercase"}},
                                  {"", {"Desk", "Default one"}}}))
        << "upper case before lower case, the ungrouped last";
    // The ungrouped entry has an empty key, and Default is only its title. Code that compares or
    // stores groups must use the key.
    EXPECT_EQ(WorkspacesSettingsPage::groupTitle(""), "Default");
}

TEST(WorkspacesPage, TheFilterIsCaseInsensitiveAndUsedAsTyped) {
    struct Case {
        const char* filter;
        std::vector<std::string> found;
    };
    // Spaces in the filter count. " work" needs a space before the word, so it finds Reading Work
    // but not Work Setup, and a single space finds the two names that contain one while Gaming
    // drops out. Trimming the text would break both cases.
    const std::vector<Case> cases = {
        {"", {"Work Setup", "Gaming", "Reading Work"}},
        {"work", {"Work Setup", "Reading Work"}},
        {"WORK S", {"Work Setup"}},
        {" work", {"Reading Work"}},
        {" ", {"Work Setup", "Reading Work"}},
        {"zz", {}},
    };
    WorkspacesPageRig r;
    r.add("Work Setup");
    r.add("Gaming", "Play");
    r.add("Reading Work");
    for (const Case& c : cases) {
        r.page->searchText.set(c.filter);
        EXPECT_EQ(r.names(r.page->filtered()), c.found) << '"' << c.filter << '"';
        // The tips depend on the text being empty, not on what it finds: a single space already
        // hides them.
        EXPECT_EQ(r.page->showsTips(), std::string(c.filter).empty()) << c.filter;
    }
    // These two checks rely on the loop's last case, which leaves "zz" in the search field. A case
    // added after it would change what they see.
    EXPECT_TRUE(r.page->groups().empty());
    EXPECT_EQ(r.page->noResultsMessage(), "No workspaces match \"zz\".");
}

TEST(WorkspacesPage, OnlyExactlyGridStoredShowsTheGridAndTheSwitchStoresTheOtherStyle) {
    struct Case {
        std::optional<std::string> stored;
        ViewStyle shown;
        const char* afterToggle;
    };
    const std::vector<Case> cases = {
        {std::nullopt, ViewStyle::list, "grid"}, {"list", ViewStyle::list, "grid"},
        {"grid", ViewStyle::grid, "list"},       {"Grid", ViewStyle::list, "grid"},
        {"", ViewStyle::list, "grid"},           {"cards", ViewStyle::list, "grid"},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps the style stored by one toggle from reaching the next
        // case.
        WorkspacesPageRig r;
        // With no value the key is left unset, which is a different case from the stored empty
        // string further down the table.
        if (c.stored) r.pageDefaults.setString(WorkspacesSettingsPage::viewStyleKey, *c.stored);
        // The rig's own page was made before the value was stored, so a new page is needed to
        // start from it.
        r.page = r.makePage();
        EXPECT_EQ(*r.page->viewStyle, c.shown) << c.stored.value_or("(none)");
        r.page->toggleViewStyle();
        // The stored value follows the style shown, not the old text. "cards" and "Grid" both show
        // the list, so the switch writes "grid" over them.
        EXPECT_EQ(r.pageDefaults.string(WorkspacesSettingsPage::viewStyleKey), c.afterToggle);
        EXPECT_NE(*r.page->viewStyle, c.shown);
    }
}

TEST(WorkspacesPage, SelectAllTakesEveryListedWorkspaceEvenWhileTheFilterHidesSome) {
    WorkspacesPageRig r;
    const WorkspaceSpace office = r.spaces.addSpace("Office");
    const Workspace a = r.add("Alpha");
    const Workspace b = r.add("Beta");
    r.add("Elsewhere", std::nullopt, office.id);
    // A record without an id cannot be named in a set of ids, so it is missing from selectableIds
    // below even though it is global.
    Workspace nameless;
    nameless.name = "No id";
    r.workspaces.addWorkspace(nameless);

    // "Alp" hides Beta but does not unlist it. Beta therefore counts as selectable and can be
    // toggled, while Elsewhere is left out because Office is not the active space.
    r.page->searchText.set("Alp");
    EXPECT_EQ(r.page->selectableIds(), (UuidSet{*a.id, *b.id}));
    r.page->toggleSelection(*a.id);
    r.page->toggleSelection(*b.id);
    EXPECT_EQ(*r.page->selection, (UuidSet{*a.id, *b.id}));
    // A second toggle of the same id takes it out again and leaves the others alone.
    r.page->toggleSelection(*b.id);
    EXPECT_EQ(*r.page->selection, UuidSet{*a.id});
}

TEST(WorkspacesPage, ASpaceSwitchASearchOrANewListDropsSelectedWorkspacesThePageNoLongerLists) {
    WorkspacesPageRig r;
    const WorkspaceSpace office = r.spaces.addSpace("Office");
    const WorkspaceSpace home = r.spaces.addSpace("Home");
    const Workspace global = r.add("Global one");
    const Workspace desk = r.add("Desk", std::nullopt, office.id);
    const Workspace gone = r.add("Gone");
    // Office must be active before the toggles, since the page refuses to select a workspace it
    // does not list, and Desk is listed only there.
    r.workspaces.setActiveSpaceId(office.id);
    for (const Workspace& w : {global, desk, gone}) r.page->toggleSelection(*w.id);

    r.page->searchText.set("Desk");
    EXPECT_EQ(r.page->selection->size(), 3u) << "hidden by the filter, still listed: kept";

    // The test calls nothing on the page here. The page has to hear of the switch from the service
    // and prune by itself, which takes the selection from three to two. The search text is still
    // "Desk", so the two that remain are hidden by the filter and kept all the same.
    r.workspaces.setActiveSpaceId(home.id);
    EXPECT_EQ(*r.page->selection, (UuidSet{*global.id, *gone.id})) << "the office's desk is not shown any more";

    // Deleted or moved away elsewhere (the agent bridge, an editor): gone
    // from the selection as soon as the service publishes the list.
    r.workspaces.deleteWorkspace(gone.id);
    EXPECT_EQ(*r.page->selection, UuidSet{*global.id});
    // Home is still active, so a workspace moved to Office leaves the list although it still
    // exists. Pruning follows what is listed, not what is stored.
    r.workspaces.moveWorkspacesToSpace(office.id, {*global.id});
    EXPECT_TRUE(r.page->selection->empty());
}

TEST(WorkspacesPage, BulkActionsReachOnlySelectedWorkspacesThePageLists) {
    WorkspacesPageRig r;
    const WorkspaceSpace office = r.spaces.addSpace("Office");
    const WorkspaceSpace home = r.spaces.addSpace("Home");
    const Workspace shown = r.add("Shown");
    const Workspace hidden = r.add("Hidden", std::nullopt, office.id);
    // A selection set while the page listed other workspaces, which nothing
    // pruned yet.
    const UuidSet stale{*shown.id, *hidden.id, Uuid::random()};

    // Setting the selection directly skips the check that toggleSelection makes, so only the
    // action itself can drop the two ids that are not listed. The set is written again before each
    // action because an action leaves the selection changed.
    r.page->selection.set(stale);
    r.page->requestGroupSelection();
    r.page->confirmGroupSheet("Work");
    EXPECT_EQ(r.stored(*shown.id)->folder, "Work");
    EXPECT_EQ(r.stored(*hidden.id)->folder, std::nullopt);

    r.page->selection.set(stale);
    r.page->moveSelectionToSpace(home.id);
    // No named space is active yet, so Hidden, which is Office's, is out of reach and keeps its
    // space while Shown moves.
    EXPECT_EQ(r.stored(*hidden.id)->spaceId, office.id);
    EXPECT_EQ(r.stored(*shown.id)->spaceId, home.id);

    // Shown now belongs to Home, so Home must be active for the page to list it again. Without the
    // switch the delete would reach nothing.
    r.workspaces.setActiveSpaceId(home.id);
    r.page->selection.set(stale);
    r.page->deleteSelection();
    EXPECT_EQ(r.names(r.workspaces.workspaces.get()), std::vector<std::string>{"Hidden"});

    r.page->toggleSelection(*hidden.id);
    EXPECT_TRUE(r.page->selection->empty()) << "a workspace the page does not list cannot be selected";
}

TEST(WorkspacesPage, MoveToSpaceListsTheGlobalSpaceFirstAndEmptiesTheSelection) {
    WorkspacesPageRig r;
    EXPECT_FALSE(r.page->showsMoveToSpace()) << "only the global space";
    const WorkspaceSpace zoo = r.spaces.addSpace("Zoo");
    const WorkspaceSpace office = r.spaces.addSpace("office");
    ASSERT_TRUE(r.page->showsMoveToSpace());
    std::vector<std::string> targets;
    for (const WorkspaceSpace& space : r.page->moveTargets()) targets.push_back(space.name);
    // The targets after Global are sorted without regard to case. By character code "office" would
    // come after "Zoo", as lower case does among the folder groups, so the two lists follow
    // different rules.
    EXPECT_EQ(targets, (std::vector<std::string>{"Global", "office", "Zoo"}));

    const Workspace a = r.add("A", std::nullopt, zoo.id);
    const Workspace b = r.add("B");
    r.workspaces.setActiveSpaceId(zoo.id);

    r.page->toggleSelection(*a.id);
    // The global space has an id of its own as a move target, but workspaces in it are stored with
    // no space id. The page has to translate one into the other, or the workspace would point to a
    // space that the global listing does not look for.
    r.page->moveSelectionToSpace(r.spaces.defaultFallbackSpace().id);
    EXPECT_EQ(r.stored(*a.id)->spaceId, std::nullopt) << "the global space is stored as none";
    EXPECT_TRUE(r.page->selection->empty());
    // Zoo is active and has no workspace of its own left, so the two listed are the global ones, A
    // and B.
    EXPECT_EQ(r.page->listed().size(), 2u) << "global workspaces stay listed";

    r.page->toggleSelection(*a.id);
    r.page->toggleSelection(*b.id);
    r.page->moveSelectionToSpace(office.id);
    EXPECT_EQ(r.stored(*a.id)->spaceId, office.id);
    EXPECT_EQ(r.stored(*b.id)->spaceId, office.id);
    EXPECT_TRUE(r.page->selection->empty());
    EXPECT_TRUE(r.page->listed().empty()) << "moved to a space that is not active";
}

TEST(WorkspacesPage, GroupingTheSelectionAndRenamingAGroupGoThroughTheStoreInEverySpace) {
    WorkspacesPageRig r;
    const WorkspaceSpace office = r.spaces.addSpace("Office");
    const Workspace a = r.add("A");
    const Workspace b = r.add("B", "Old");
    const Workspace elsewhere = r.add("C", "Work", office.id);

    r.page->toggleSelection(*a.id);
    // Grouping and renaming share one sheet. What confirmGroupSheet does depends on which request
    // opened it: here it files the selected workspaces, and after requestRename it renames a
    // folder whatever is selected.
    r.page->requestGroupSelection();
    ASSERT_TRUE(r.page->activeGroupSheet->has_value());
    EXPECT_EQ((*r.page->activeGroupSheet)->texts(), (GroupSheetTexts{"", "Group Name", "Group"}));
    r.page->confirmGroupSheet("Work");
    EXPECT_EQ(r.stored(*a.id)->folder, "Work");
    EXPECT_TRUE(r.page->selection->empty());
    // The sheet closes itself, which the page hears as a dismissal.
    r.page->dismissGroupSheet();

    // B is selected and is not in Work, so the rename below shows that it neither uses the
    // selection nor clears it.
    r.page->toggleSelection(*b.id);
    r.page->requestRename("");
    EXPECT_FALSE(r.page->activeGroupSheet->has_value()) << "the ungrouped cannot be renamed";
    r.page->requestRename("Work");
    EXPECT_EQ((*r.page->activeGroupSheet)->texts(), (GroupSheetTexts{"Work", "Rename Group", "Rename"}));
    // The new name is already B's folder. A and C go from Work to Old, and C is reached although
    // Office is not active. The group shown afterwards still has only A and B, because C is stored
    // but not listed.
    r.page->confirmGroupSheet("Old");
    EXPECT_EQ(r.stored(*a.id)->folder, "Old");
    EXPECT_EQ(r.stored(*elsewhere.id)->folder, "Old") << "the group's workspaces in every space";
    EXPECT_EQ(r.groups(), (Groups{{"Old", {"A", "B"}}})) << "merged with the group of that name";
    EXPECT_EQ(*r.page->selection, UuidSet{*b.id}) << "renaming keeps the selection";
}

TEST(WorkspacesPage, BulkDeleteRemovesTheSelectedWorkspacesWithTheirRegistryEntriesAndGrabs) {
    WorkspacesPageRig r;
    const Workspace a = r.add("A", std::nullopt, std::nullopt, 18, ctrlAlt);
    const Workspace b = r.add("B", std::nullopt, std::nullopt, 19, ctrlAlt);
    const Workspace kept = r.add("Kept", std::nullopt, std::nullopt, 20, ctrlAlt);
    r.rig.registry.setEnabled(true);
    for (const Workspace& w : {a, b, kept}) {
        // The record already has its key code from add(). This call is what gives the registry its
        // entry, and the empty handler on the next line completes the setup that the hot key count
        // below expects.
        r.workspaces.updateWorkspaceShortcut(*w.id, *w.shortcutKeyCode, ctrlAlt);
        r.rig.registry.onKeyDown(ShortcutName::workspace(*w.id), [] {});
    }
    // The removal checks mean something only if three keys were grabbed first, so the test stops
    // here otherwise.
    ASSERT_EQ(r.rig.hotKeys.registered().size(), 3u);

    r.page->toggleSelection(*a.id);
    r.page->toggleSelection(*b.id);
    r.page->deleteSelection();

    EXPECT_EQ(r.names(r.workspaces.workspaces.get()), std::vector<std::string>{"Kept"});
    EXPECT_EQ(r.registered(*a.id), std::nullopt);
    EXPECT_EQ(r.registered(*b.id), std::nullopt);
    // The kept workspace's entry is compared in full, so a delete that emptied the whole registry
    // would fail here.
    EXPECT_EQ(r.registered(*kept.id), Shortcut(20, ctrlAlt));
    EXPECT_EQ(r.rig.hotKeys.registered(), (std::vector<KeyCombination>{{20, ctrlAlt}}))
        << "only the kept workspace's hot key stays grabbed";
}

TEST(WorkspacesPage, ADroppedListedWorkspaceIdMovesItIntoTheGroupAndAnyOtherTextChangesNothing) {
    WorkspacesPageRig r;
    const WorkspaceSpace office = r.spaces.addSpace("Office");
    const Workspace a = r.add("A", "Home");
    const Workspace elsewhere = r.add("Elsewhere", "Home", office.id);
    struct Case {
        const char* key;
        std::string text;
        bool taken;
        std::optional<std::string> folder;
    };
    // The cases run in order on the same workspace, and each folder is what the drops so far have
    // left. A goes from Home to Zeta, the repeated drop is taken though it changes nothing, and
    // the empty key then ungroups it. The refused drops after that must leave it ungrouped, so
    // reordering the rows changes the expected values.
    const std::vector<Case> cases = {
        {"Zeta", a.id->uuidString(), true, "Zeta"},
        {"Zeta", a.id->uuidString(), true, "Zeta"},
        {"", a.id->uuidString(), true, std::nullopt},
        {"Zeta", "not an id", false, std::nullopt},
        {"Zeta", "", false, std::nullopt},
        {"Zeta", Uuid::random().uuidString(), false, std::nullopt},
        {"Zeta", elsewhere.id->uuidString(), false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The return value says whether the drop was taken, and the folder is checked as well,
        // because a refused drop must not write anything.
        EXPECT_EQ(r.page->dropText(c.key, c.text), c.taken) << c.key << " " << c.text;
        EXPECT_EQ(r.stored(*a.id)->folder, c.folder) << c.key << " " << c.text;
    }
    EXPECT_EQ(r.stored(*elsewhere.id)->folder, "Home") << "a workspace of another space is not listed here";
}

TEST(WorkspacesPage, ClearAllTakesEveryShortcutAwayInEverySpaceInOneSaveAndRebuildsTheRows) {
    WorkspacesPageRig r;
    const WorkspaceSpace office = r.spaces.addSpace("Office");
    const Workspace a = r.add("A", std::nullopt, std::nullopt, 18, ctrlAlt);
    // B belongs to Office, which is never made active here, so the page does not list it. Clear
    // All has to work from the service's full list to reach it.
    const Workspace b = r.add("B", std::nullopt, office.id, 19, ctrlAlt);
    const Workspace plain = r.add("Plain");
    r.rig.registry.setEnabled(true);
    for (const Workspace& w : {a, b}) {
        r.workspaces.updateWorkspaceShortcut(*w.id, *w.shortcutKeyCode, ctrlAlt);
        r.rig.registry.onKeyDown(ShortcutName::workspace(*w.id), [] {});
    }
    ASSERT_EQ(r.rig.hotKeys.registered().size(), 2u);
    // Plain has no shortcut, so it must not appear in the log, and it is selected and searched for
    // to show that clearing leaves the selection and the filter as they were.
    r.page->toggleSelection(*plain.id);
    r.page->searchText.set("P");
    const Uuid before = *r.page->refreshTrigger;
    // The setup may have posted and logged too, so both records are emptied right before the call
    // that is measured.
    r.rig.posted.clear();
    r.rig.log.clear();
    int saves = 0;
    // Each post of this notification counts as one save. Two workspaces lose their shortcuts, so
    // saving them one at a time would count 2 instead of 1.
    const ObserverToken saved = r.rig.notifications.addObserver(notification_names::workspacesDidChange,
                                                                [&](const Notification&) { ++saves; });

    r.page->clearAllShortcuts();

    for (const Workspace& w : {a, b}) {
        // A shortcut lives in the record, in the registry and as a grabbed key. All three are
        // checked, because a leftover in one of them would keep the shortcut partly alive.
        EXPECT_EQ(r.stored(*w.id)->shortcutKeyCode, std::nullopt) << w.name;
        EXPECT_EQ(r.stored(*w.id)->shortcutModifiers, std::nullopt) << w.name;
        EXPECT_EQ(r.registered(*w.id), std::nullopt) << w.name;
    }
    EXPECT_TRUE(r.rig.hotKeys.registered().empty());
    EXPECT_EQ(r.rig.log.messages(WorkspacesSettingsPage::serviceName),
              (std::vector<std::string>{"Cleared shortcut for workspace: A", "Cleared shortcut for workspace: B"}))
        << "only the workspaces that had one";
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(r.rig.posted, std::vector<std::string>{notification_names::refreshStatusMenu});
    // The trigger carries no meaning beyond being different: a new id is what tells the rows to
    // rebuild.
    EXPECT_NE(*r.page->refreshTrigger, before);
    EXPECT_EQ(*r.page->selection, UuidSet{*plain.id});
    EXPECT_EQ(*r.page->searchText, "P");
}

TEST(WorkspacesPage, TheShortcutPassFillsOnlyEmptyRegistryEntriesOncePerRun) {
    WorkspacesPageRig r;
    // Stored before the registry knows them, as a record from an older run.
    const Workspace both = r.add("Both", std::nullopt, std::nullopt, 18, ctrlAlt);
    const Workspace differs = r.add("Differs", std::nullopt, std::nullopt, 19, ctrlAlt);
    // Half a shortcut is not enough to fill an entry. This record lacks modifiers and the next one
    // lacks a key code, and both must stay unregistered.
    const Workspace keyOnly = r.add("Key only", std::nullopt, std::nullopt, 20, std::nullopt);
    const Workspace modifiersOnly = r.add("Modifiers only", std::nullopt, std::nullopt, std::nullopt, ctrlAlt);
    // The registry gets key code 40 while the record says 19, so the check below can tell which of
    // them survives the pass.
    r.rig.registry.setShortcut(Shortcut(40, ctrlAlt), ShortcutName::workspace(*differs.id));
    // Comparing the dumped text of the whole list catches a change to any dumped field, not just
    // to the shortcut ones.
    const std::string storedBefore = Json(r.workspaces.workspaces.get()).dump();
    r.rig.log.clear();
    r.rig.posted.clear();
    const Uuid trigger = *r.page->refreshTrigger;

    r.page->migrateWorkspaceShortcuts();

    // The flag lives in the rig, so setting it also holds back pages made later.
    EXPECT_TRUE(r.shortcutPassDone);
    EXPECT_EQ(r.registered(*both.id), Shortcut(18, ctrlAlt));
    EXPECT_EQ(r.registered(*differs.id), Shortcut(40, ctrlAlt)) << "the registry's own entry wins";
    EXPECT_EQ(r.registered(*keyOnly.id), std::nullopt);
    EXPECT_EQ(r.registered(*modifiersOnly.id), std::nullopt);
    EXPECT_EQ(r.rig.log.messages(WorkspacesSettingsPage::serviceName),
              std::vector<std::string>{"Migrated shortcut for workspace 'Both'"});
    EXPECT_EQ(Json(r.workspaces.workspaces.get()).dump(), storedBefore) << "the records stay as they were";
    EXPECT_TRUE(r.rig.posted.empty());
    EXPECT_EQ(*r.page->refreshTrigger, trigger);

    // A later page of the same run does nothing, also for a new workspace.
    const Workspace later = r.add("Later", std::nullopt, std::nullopt, 21, ctrlAlt);
    // Later has a full shortcut and an empty registry entry, just as Both had, so the pass would
    // fill it if it ran. Only the shared flag stops the second page.
    auto second = r.makePage();
    second->migrateWorkspaceShortcuts();
    EXPECT_EQ(r.registered(*later.id), std::nullopt);
}

TEST(WorkspacesPage, ADisplayChangeRebuildsTheRowsAndAddWorkspaceAsksTheProgram) {
    WorkspacesPageRig r;
    const Workspace a = r.add("A");
    r.page->toggleSelection(*a.id);
    const Uuid before = *r.page->refreshTrigger;
    // The page is not called directly; it has to be observing this notification. The new trigger
    // rebuilds the rows, and the selection is kept because the listed workspaces are the same.
    r.rig.notifications.post(notification_names::displayConfigurationChanged);
    EXPECT_NE(*r.page->refreshTrigger, before);
    EXPECT_EQ(*r.page->selection, UuidSet{*a.id});

    // The page only calls the hook it was given, so the rig's counter is all there is to check.
    r.page->add();
    EXPECT_EQ(r.adds, 1);
}

}  // namespace
}  // namespace quorvale::testing
