// The Layouts page's rules: what it lists and in which groups, the filter, the stored style, selection, bulk actions, groups, drops, Clear All, Restore Defaults and the item actions.
#include "builder/layouts_settings_page.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "customlayouts/custom_layout_store.h"
#include "spaces/space_rig.h"
#include "ui/item_names.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// A space manager with two spaces, the workspace service holding the active
// one, and the layout store saving into a defaults file of its own whose
// writes are counted.
struct LayoutsPageTest : ::testing::Test {
    // Members are built in the order they are written, and later ones lean on earlier ones: the
    // spaces and the workspace service come out of the rig, the store takes layoutDefaults and the
    // rig's registry, and the page is wired to most of the rest. Moving a member above one it uses
    // would read it before it exists.
    testing::SpaceRig rig;
    SpaceManager& spaces = rig.make();
    WorkspaceService& workspaces = rig.attachWorkspaceService();
    WorkspaceSpace home = spaces.addSpace("Home");
    WorkspaceSpace office = spaces.addSpace("Office");
    fs::path folder = rig.folder / "layouts";
    // Needs folder to be set already, because makeLayoutDefaults creates that directory and puts
    // the file in it.
    std::unique_ptr<UserDefaults> layoutDefaults = makeLayoutDefaults();
    CustomLayoutStore store{*layoutDefaults, rig.registry, rig.log.service(), folder / "quarantine"};
    // Kept apart from layoutDefaults, so writing the view style does not count towards saves.
    UserDefaults pageDefaults;
    // Goes up when the layouts file is about to be renamed into place, so it counts writes to disk
    // and not calls to the store. A test that sets its own hook gets no counting.
    int saves = 0;
    int adds = 0;
    int rebinds = 0;
    int menuRefreshes = 0;
    std::vector<CustomLayoutTemplate> edited;
    std::vector<CustomLayoutTemplate> applied;
    // Listens on the same notifications object that makePage hands to the page, so a refresh the
    // page asks for lands in menuRefreshes.
    ObserverToken menuObserver = rig.notifications.addObserver(
        notification_names::refreshStatusMenu, [this](const Notification&) { ++menuRefreshes; });
    // Last, so that what makePage refers to is already built, and so that the page is destroyed
    // before the store and the services it uses.
    std::unique_ptr<LayoutsSettingsPage> page = makePage();

    std::unique_ptr<UserDefaults> makeLayoutDefaults() {
        fs::create_directories(folder);
        auto made = std::make_unique<UserDefaults>(folder / "defaults.json");
        // The hook runs before the rename. The tests that replace it with one that throws use that
        // point to make a save fail.
        made->setBeforeRenameHookForTesting([this](const fs::path&) { ++saves; });
        return made;
    }

    // Each call builds another page over the same store and the same pageDefaults. A second page
    // therefore shows what was really stored and not what the first one holds in memory. The hooks
    // only count or collect, so a test can see which one was reached and with which record.
    std::unique_ptr<LayoutsSettingsPage> makePage() {
        return std::make_unique<LayoutsSettingsPage>(LayoutsSettingsPageParts{
            .store = store,
            .activeSpaceId = workspaces.activeSpaceId,
            .spaces = spaces,
            .notifications = rig.notifications,
            .defaults = pageDefaults,
            .addLayout = [this] { ++adds; },
            .editLayout = [this](const CustomLayoutTemplate& l) { edited.push_back(l); },
            .applyLayout = [this](const CustomLayoutTemplate& l) { applied.push_back(l); },
            .setupAllShortcuts = [this] { ++rebinds; },
        });
    }

    // Without a space the layout is global, and without a folder it is ungrouped. The record goes
    // to the end of the stored list, so the order of the add calls is the order the tests expect
    // back. The returned value is a snapshot: later changes have to be read through page->layout
    // with its id.
    CustomLayoutTemplate add(std::string name, std::optional<Uuid> space = std::nullopt,
                             std::optional<std::string> folderName = std::nullopt) {
        CustomLayoutTemplate l;
        l.id = Uuid::random();
        l.name = std::move(name);
        l.spaceId = space;
        l.folder = std::move(folderName);
        l.panes = {Rect(0, 0, 1, 1)};
        auto list = store.layouts.get();
        list.push_back(l);
        store.layouts.set(std::move(list));
        store.save();
        return l;
    }

    void bindShortcut(const CustomLayoutTemplate& layout, Shortcut shortcut) {
        // Starts from the stored record and not from the caller's snapshot, which may be out of
        // date; updating with the snapshot would put its old fields back.
        CustomLayoutTemplate copy = page->layout(layout.id);
        copy.shortcutKeyCode = static_cast<std::uint16_t>(shortcut.keyCode);
        copy.shortcutModifiers = shortcut.modifiers();
        // Only the store is told here, yet tests read the shortcut back from the registry, so they
        // rely on update carrying it over.
        store.update(copy);
    }

    // No value means the global space is the active one.
    void activate(std::optional<Uuid> space) { workspaces.activeSpaceId.set(space); }

    static std::vector<std::string> names(const std::vector<CustomLayoutTemplate>& list) {
        std::vector<std::string> out;
        for (const auto& l : list) out.push_back(l.name);
        return out;
    }
    // The ungrouped layouts come back under the empty key, so an expected list ends in "" when
    // there are some.
    std::vector<std::string> groupKeys() const {
        std::vector<std::string> out;
        for (const auto& group : page->groups()) out.push_back(group.key);
        return out;
    }
};

// A layout whose combination another program holds, or that a space bound
// before it keeps, says why; one that works says nothing.
TEST_F(LayoutsPageTest, ACombinationThatDoesNothingIsNamedWithWhy) {
    const CustomLayoutTemplate grid = add("Grid");
    const ShortcutName gridName = ShortcutName::layout(grid.id);
    const ShortcutName officeName = ShortcutName::space(office.id);
    rig.registry.setEnabled(true);
    // Both names get a handler and the registry is enabled before any combination is set, so the
    // combinations below are really claimed and can really fail.
    rig.registry.onKeyDown(officeName, [] {});
    rig.registry.onKeyDown(gridName, [] {});
    rig.hotKeys.holdElsewhere(KeyCombination{120, modifier::command});
    // Office has to take its combination before the layout asks for it. The one that bound first
    // keeps it, and the problem is reported for the later one.
    rig.registry.setShortcut(Shortcut(18, kControlOption), officeName);
    struct Case {
        const char* what;
        Shortcut grid;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"free", Shortcut(19, kControlOption), std::nullopt},
        {"held elsewhere", Shortcut(120, modifier::command), "Super+F2 is used by another program"},
        {"kept by Office", Shortcut(18, kControlOption), "Ctrl+Alt+1 is kept by Office"},
    };
    for (const Case& c : cases) {
        // The same layout is bound again in each turn, so each case replaces the combination of
        // the one before, and the first shows that a free one reports nothing.
        rig.registry.setShortcut(c.grid, gridName);
        EXPECT_EQ(page->shortcutProblem(grid.id), c.problem) << c.what;
    }
}

TEST_F(LayoutsPageTest, ANamedSpaceListsItsLayoutsThenTheGlobalOnesAndNeverAThirdSpaces) {
    // The spaces are mixed on purpose: the expected H1, H2, G1, G2 shows that the active space's
    // layouts are moved to the front while each part keeps its stored order.
    add("G1");
    add("H1", home.id);
    add("O1", office.id);
    add("G2");
    add("H2", home.id);
    activate(home.id);
    EXPECT_EQ(names(page->listed()), (std::vector<std::string>{"H1", "H2", "G1", "G2"}));
    EXPECT_TRUE(page->hasListed());
    EXPECT_TRUE(page->isOnNamedSpace());
    // O1 has a "1" in its name too, but it belongs to Office, so the filter does not bring it in:
    // filtering works on what is listed, not on the whole store.
    page->searchText = "1";
    EXPECT_EQ(names(page->filtered()), (std::vector<std::string>{"H1", "G1"}));
    activate(std::nullopt);
    page->searchText = "";
    EXPECT_EQ(names(page->listed()), (std::vector<std::string>{"G1", "G2"}));
    EXPECT_FALSE(page->isOnNamedSpace());
}

TEST_F(LayoutsPageTest, TheFilterMatchesNamesOnlyIgnoringCaseAndExactlyAsTyped) {
    add("Workday");
    add("Homework");
    add("Main Left");
    // This folder and the description below both contain the filter word, while the names Gaming
    // and Focus do not, so a search that looked beyond the name would show up in the "WORK" case.
    add("Gaming", std::nullopt, "work");
    CustomLayoutTemplate described = add("Focus");
    described.templateDescription = "for work";
    store.update(described);
    struct Case {
        const char* filter;
        std::vector<std::string> expected;
    };
    // The filter is not trimmed. A single space finds Main Left, the one name with a space in it,
    // and "work " finds nothing, because neither Workday nor Homework has a space after the word.
    const Case cases[] = {
        {"", {"Workday", "Homework", "Main Left", "Gaming", "Focus"}},
        {"WORK", {"Workday", "Homework"}},
        {" ", {"Main Left"}},
        {"work ", {}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.filter + "\"");
        page->searchText = c.filter;
        EXPECT_EQ(names(page->filtered()), c.expected);
    }
    page->searchText = "zzz";
    EXPECT_TRUE(page->groups().empty());
    EXPECT_EQ(page->noResultsMessage(), "No layouts match \"zzz\".");
}

TEST_F(LayoutsPageTest, NamedGroupsComeSortedCaseSensitivelyAndTheUngroupedLast) {
    add("one", std::nullopt, "b");
    // This one has no folder and "four" has an empty one. Both must end up in the same last group,
    // in stored order.
    add("two");
    add("three", std::nullopt, "A");
    add("four", std::nullopt, "");
    add("five", std::nullopt, "b");
    EXPECT_EQ(groupKeys(), (std::vector<std::string>{"A", "b", ""}));
    EXPECT_EQ(names(page->groups()[1].items), (std::vector<std::string>{"one", "five"}));
    EXPECT_EQ(names(page->groups()[2].items), (std::vector<std::string>{"two", "four"}));
    EXPECT_EQ(LayoutsSettingsPage::groupTitle(""), "Default");
    EXPECT_EQ(LayoutsSettingsPage::groupTitle("b"), "b");
    EXPECT_TRUE(LayoutsSettingsPage::showsGroupHeaders(page->groups().size()));

    // Nothing grouped: one group, no headers.
    page->searchText = "t";
    // The names with a "t" are two and three. Group b has no match left, so it drops out instead
    // of staying as an empty header.
    EXPECT_EQ(groupKeys(), (std::vector<std::string>{"A", ""}));
    // Only the ungrouped layout is left, which makes a single group, and a single group is shown
    // without its header.
    page->searchText = "two";
    EXPECT_EQ(groupKeys(), (std::vector<std::string>{""}));
    EXPECT_FALSE(LayoutsSettingsPage::showsGroupHeaders(page->groups().size()));
}

TEST_F(LayoutsPageTest, TheStyleIsStoredAndOnlyGridIsTheGrid) {
    EXPECT_EQ(*page->viewStyle, LayoutsSettingsPage::ViewStyle::grid) << "nothing stored: the grid";
    page->toggleViewStyle();
    EXPECT_EQ(pageDefaults.string(LayoutsSettingsPage::viewStyleKey), "list");
    // A fresh page has to read the style from the defaults, so this checks the stored value and
    // not the first page's memory.
    EXPECT_EQ(*makePage()->viewStyle, LayoutsSettingsPage::ViewStyle::list);
    page->toggleViewStyle();
    EXPECT_EQ(pageDefaults.string(LayoutsSettingsPage::viewStyleKey), "grid");
    EXPECT_EQ(*makePage()->viewStyle, LayoutsSettingsPage::ViewStyle::grid);
    // A stored text that is not exactly "grid" reads as the list, unlike a missing value, which
    // gives the grid. The comparison minds case, so "Grid" is the list as well.
    for (const char* other : {"Grid", "tiles", ""}) {
        SCOPED_TRACE(other);
        pageDefaults.setString(LayoutsSettingsPage::viewStyleKey, other);
        auto made = makePage();
        EXPECT_EQ(*made->viewStyle, LayoutsSettingsPage::ViewStyle::list);
        // Toggling from the list writes "grid", so the odd text is replaced by a known one.
        made->toggleViewStyle();
        EXPECT_EQ(pageDefaults.string(LayoutsSettingsPage::viewStyleKey), "grid");
    }
}

TEST_F(LayoutsPageTest, SelectAllTakesTheListedIdsThatTheFilterHidesToo) {
    const auto work = add("Work", home.id);
    const auto play = add("Play");
    add("Elsewhere", office.id);
    activate(home.id);
    // Hides Play but must not take it out of selectableIds. Elsewhere is left out for another
    // reason: it belongs to a space that is not active, so it is not listed at all.
    page->searchText = "Work";
    EXPECT_EQ(page->selectableIds(), (UuidSet{work.id, play.id}));
    // One of the two is selected beforehand, so that select-all is tried from a partial selection,
    // where it must fill up the rest and not clear.
    page->toggleSelection(work.id);
    // The bar works on the page's own selection, which is why its select-all can be checked on the
    // page afterwards.
    BulkSelectionPresenter bar(page->selection, page->selectableIds(), LayoutsSettingsPage::itemName,
                               deleteConfirmationMessage, [this] { page->deleteSelection(); });
    bar.toggleSelectAll();
    EXPECT_EQ(*page->selection, (UuidSet{work.id, play.id}));
    page->toggleSelection(play.id);
    EXPECT_EQ(*page->selection, UuidSet{work.id});
}

TEST_F(LayoutsPageTest, MoveToSpaceOffersEverySpaceAndTheGlobalOneMeansNoSpace) {
    const auto a = add("A", home.id);
    const auto b = add("B");
    activate(home.id);
    EXPECT_TRUE(page->showsMoveToSpace());
    std::vector<std::string> targets;
    for (const auto& space : page->moveTargets()) targets.push_back(space.name);
    EXPECT_EQ(targets, (std::vector<std::string>{"Global", "Home", "Office"}));

    page->selection = UuidSet{a.id};
    // The fallback space has an id of its own, but a layout moved there is stored with no space
    // id. Storing that id would make a second way of saying global.
    page->moveSelectionToSpace(spaces.defaultFallbackSpace().id);
    EXPECT_FALSE(page->layout(a.id).spaceId);
    EXPECT_TRUE(page->selection->empty());

    // Both layouts are global by now, A through the move just before. Home is still active, so
    // moving them to Office takes them off the page.
    page->selection = UuidSet{a.id, b.id};
    page->moveSelectionToSpace(office.id);
    EXPECT_EQ(page->layout(a.id).spaceId, office.id);
    EXPECT_EQ(page->layout(b.id).spaceId, office.id);
    EXPECT_TRUE(page->listed().empty()) << "moved to a space that is not active: gone from the page";
    EXPECT_FALSE(page->hasListed()) << "another space's layouts are not listed";
    EXPECT_TRUE(page->selection->empty());
}

TEST_F(LayoutsPageTest, OnlyTheGlobalSpaceOffersNoMove) {
    // With both named spaces gone only the global one is left, and there is nowhere else to move a
    // layout to.
    spaces.deleteSpace(home.id);
    spaces.deleteSpace(office.id);
    EXPECT_FALSE(page->showsMoveToSpace());
}

TEST_F(LayoutsPageTest, GroupingTheSelectionTakesHiddenOnesAndAnEmptyNameUngroups) {
    const auto a = add("Alpha");
    const auto b = add("Beta", std::nullopt, "Old");
    const auto c = add("Gamma");
    // Beta is hidden by this filter but will be selected, and grouping must reach it all the same.
    page->searchText = "Alpha";
    page->requestGroupSelection();
    EXPECT_FALSE(page->activeGroupSheet->has_value()) << "nothing selected: nothing to name";
    page->selection = UuidSet{a.id, b.id};
    page->requestGroupSelection();
    ASSERT_TRUE(page->activeGroupSheet->has_value());
    const GroupSheetTexts texts = (*page->activeGroupSheet)->texts();
    EXPECT_EQ(texts.initialName, "");
    EXPECT_EQ(texts.title, "Group Name");
    EXPECT_EQ(texts.buttonLabel, "Group");
    // Alpha had no group and Beta was in Old, so one confirmation covers both joining a group and
    // changing it.
    page->confirmGroupSheet("Work");
    EXPECT_EQ(page->layout(a.id).folder, "Work");
    EXPECT_EQ(page->layout(b.id).folder, "Work");
    EXPECT_FALSE(page->layout(c.id).folder);
    EXPECT_TRUE(page->selection->empty());
    page->dismissGroupSheet();
    EXPECT_FALSE(page->activeGroupSheet->has_value());

    page->selection = UuidSet{a.id};
    page->requestGroupSelection();
    // The empty name must be stored as no folder at all, not as an empty folder name.
    page->confirmGroupSheet("");
    EXPECT_FALSE(page->layout(a.id).folder);
}

// A group name the store refuses (a read-only settings folder), whether it
// groups the selection or renames a group, is told with the reason and
// leaves the stored folders and the selection as they were; the sheet's
// request stays for the name to be tried again. Stored, it is told so and a
// new group takes the selection.
TEST_F(LayoutsPageTest, AGroupNameTheStoreRefusesIsToldWithWhyAndLeavesTheFoldersAndTheSelection) {
    const auto a = add("A", std::nullopt, "Old");
    const auto b = add("B");
    bool refuse = false;
    // Takes the place of the counting hook. Throwing before the rename makes the write fail, and
    // the flag lets the same request fail first and succeed afterwards.
    layoutDefaults->setBeforeRenameHookForTesting([&refuse](const fs::path&) {
        if (refuse) throw std::runtime_error("read-only file system");
    });
    // Both ways go through confirmGroupSheet, but they change different layouts: grouping moves
    // the selected B, while renaming Old changes A, which is in it.
    for (const bool grouping : {true, false}) {
        SCOPED_TRACE(grouping ? "grouping the selection" : "renaming a group");
        page->selection = UuidSet{b.id};
        if (grouping) {
            page->requestGroupSelection();
        } else {
            page->requestRename("Old");
        }
        // Fresh in each turn and checked right after each confirm: one entry, then two, shows that
        // the callback runs once per try and before confirmGroupSheet returns. An entry without a
        // value means stored, and a text is the refusal.
        std::vector<std::optional<std::string>> told;
        const auto confirm = [&] {
            page->confirmGroupSheet("Work", [&told](std::optional<std::string> refusal) { told.push_back(refusal); });
        };
        refuse = true;
        confirm();
        ASSERT_EQ(told.size(), 1u);
        const std::string why = told[0].value_or("");
        EXPECT_TRUE(why.starts_with(FolderGroupingPage::groupNotSavedPrefix)) << why;
        EXPECT_NE(why.find("read-only file system"), std::string::npos) << why;
        // The folders are read back after the failed write, so a change kept in memory without
        // being saved would be caught here.
        EXPECT_EQ(page->layout(a.id).folder, "Old");
        EXPECT_FALSE(page->layout(b.id).folder);
        EXPECT_EQ(*page->selection, UuidSet{b.id});
        EXPECT_TRUE(page->activeGroupSheet->has_value());

        refuse = false;
        // Confirmed again without a new request, which works only because the refusal left the
        // sheet's request in place.
        confirm();
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[1], std::nullopt);
        EXPECT_EQ(page->layout(grouping ? b.id : a.id).folder, "Work");
        // Grouping uses up the selection and renaming does not, so the expected emptiness is the
        // loop's own flag.
        EXPECT_EQ(page->selection->empty(), grouping);
        page->dismissGroupSheet();
        // As before, for the next case.
        store.setFolder(std::string("Old"), {a.id});
        store.setFolder(std::nullopt, {b.id});
    }
}

TEST_F(LayoutsPageTest, RenamingAGroupMergesWithAnExistingOneAndTheDefaultHeaderCannotBeRenamed) {
    const auto a = add("A", std::nullopt, "Work");
    const auto b = add("B", std::nullopt, "Home");
    const auto c = add("C");
    page->selection = UuidSet{c.id};
    // The empty key is the ungrouped header. It stands for having no folder, so there is no name
    // to change.
    page->requestRename("");
    EXPECT_FALSE(page->activeGroupSheet->has_value());
    page->requestRename("Work");
    ASSERT_TRUE(page->activeGroupSheet->has_value());
    const GroupSheetTexts texts = (*page->activeGroupSheet)->texts();
    EXPECT_EQ(texts.initialName, "Work");
    EXPECT_EQ(texts.title, "Rename Group");
    EXPECT_EQ(texts.buttonLabel, "Rename");
    // Home already exists with B in it. A joins it, and Work disappears from the keys because no
    // layout carries that name any more.
    page->confirmGroupSheet("Home");
    EXPECT_EQ(page->layout(a.id).folder, "Home");
    EXPECT_EQ(page->layout(b.id).folder, "Home");
    EXPECT_EQ(groupKeys(), (std::vector<std::string>{"Home", ""}));
    EXPECT_EQ(*page->selection, UuidSet{c.id}) << "renaming leaves the selection alone";
}

TEST_F(LayoutsPageTest, ADroppedIdMovesThatLayoutIntoTheGroupAndOtherTextChangesNothing) {
    const auto a = add("A", std::nullopt, "Work");
    add("B", std::nullopt, "Home");
    struct Case {
        const char* name;
        std::string key;
        std::string text;
        bool accepted;
        std::optional<std::string> folder;
    };
    // The cases run in order on the same layout, so each expected folder depends on the earlier
    // ones: Work becomes Home, stays Home, then becomes none, and the last three must leave it at
    // none. Reordering them changes the expectations. A well-formed id is accepted even when the
    // store lacks it, but one trailing space is enough for a refusal.
    const Case cases[] = {
        {"onto another group", "Home", a.id.uuidString(), true, "Home"},
        {"onto its own group", "Home", a.id.uuidString(), true, "Home"},
        {"onto the ungrouped", "", a.id.uuidString(), true, std::nullopt},
        {"not an id", "Work", "Work", false, std::nullopt},
        {"an id with more text", "Work", a.id.uuidString() + " ", false, std::nullopt},
        {"an id the store lacks", "Work", Uuid::random().uuidString(), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = saves;
        EXPECT_EQ(page->dropText(c.key, c.text), c.accepted);
        EXPECT_EQ(page->layout(a.id).folder, c.folder);
        // Writes are compared only for refused texts; whether an accepted drop that changes
        // nothing also writes is left open.
        if (!c.accepted) {
            EXPECT_EQ(saves, before);
        }
    }
}

TEST_F(LayoutsPageTest, BulkDeleteRemovesTheSelectedAndTheirShortcuts) {
    const auto a = add("A");
    const auto b = add("B");
    const auto c = add("C");
    // A is deleted with a shortcut, B is deleted without one, and C keeps its own, so the test
    // covers both removing and sparing an entry in the registry.
    bindShortcut(a, Shortcut(18, 0x40000));
    bindShortcut(c, Shortcut(19, 0x40000));
    page->selection = UuidSet{a.id, b.id};
    BulkSelectionPresenter bar(page->selection, page->selectableIds(), LayoutsSettingsPage::itemName,
                               deleteConfirmationMessage, [this] { page->deleteSelection(); });
    EXPECT_EQ(bar.confirmTitle(), "Delete 2 layouts?");
    // Deleting takes two steps: the request, then the confirmation, which runs the callback given
    // to the bar.
    bar.requestDelete();
    bar.confirmDelete();
    EXPECT_EQ(names(store.layouts.get()), std::vector<std::string>{"C"});
    EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::layout(a.id)));
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::layout(c.id)), Shortcut(19, 0x40000));
    EXPECT_TRUE(page->selection->empty());
}

TEST_F(LayoutsPageTest, ClearAllAsksWithTheCountThenClearsEverySpaceInOneWriteAndRebindsOnce) {
    const auto here = add("Here", home.id);
    const auto there = add("There", office.id);
    add("Plain");
    bindShortcut(here, Shortcut(18, 0x40000));
    bindShortcut(there, Shortcut(19, 0x40000));
    // This shortcut lives in the registry under a fixed name and belongs to no stored layout. It
    // still counts: Here, There and this one make the 3 in the title, while Plain has none.
    rig.registry.setShortcut(Shortcut(3, 0x40000), ShortcutName::applyLayoutThirds());
    activate(home.id);
    // Adding and binding above wrote to the file, so the counters start again here to measure
    // Clear All alone.
    saves = menuRefreshes = 0;

    page->requestClearAll();
    EXPECT_TRUE(*page->showClearAllConfirm);
    EXPECT_EQ(page->clearAllConfirmTitle(), "Remove 3 layout shortcuts?");
    EXPECT_EQ(page->clearAllConfirmMessage(),
              "Every layout loses its shortcut, in every space. This action cannot be undone.");
    page->cancelClearAll();
    EXPECT_FALSE(*page->showClearAllConfirm);
    // Asking and cancelling must leave both the file and the registry untouched.
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(rig.registry.getShortcut(ShortcutName::layout(there.id)));

    page->requestClearAll();
    page->confirmClearAll();
    // Two records lose their shortcut, so a save per layout would give 2 here.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(menuRefreshes, 1);
    EXPECT_EQ(rebinds, 1);
    EXPECT_FALSE(page->layout(there.id).shortcutKeyCode) << "a layout of another space loses it too";
    EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::layout(there.id)));
    EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::layout(here.id)));
    EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::applyLayoutThirds()));
}

TEST_F(LayoutsPageTest, ClearAllWithNothingToRemoveStillTellsTheTrayAndRebinds) {
    // With no shortcuts there is no question, and the request itself does the refresh and the
    // rebinding. Nothing changed in the store, so nothing is written.
    page->requestClearAll();
    EXPECT_FALSE(*page->showClearAllConfirm) << "nothing to lose: nothing to ask";
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(menuRefreshes, 1);
    EXPECT_EQ(rebinds, 1);
}

TEST_F(LayoutsPageTest, RestoreDefaultsIsOfferedWhileABuiltInCopyIsMissing) {
    store.seedDefaultLayoutsIfNeeded();
    EXPECT_FALSE(page->canRestoreDefaults());
    const Uuid halves = store.layouts.get()[1].id;
    store.deleteLayouts({halves});
    EXPECT_TRUE(page->canRestoreDefaults());
    page->restoreDefaults();
    EXPECT_FALSE(page->canRestoreDefaults());
    // Six built-in layouts were seeded and one was deleted. Restoring adds only the missing one, 5
    // + 1 = 6; adding the whole set again would give 11.
    EXPECT_EQ(store.layouts->size(), 6u);
}

TEST_F(LayoutsPageTest, ItemActionsReachTheirHooksAndTheStoreWithTheStoredRecord) {
    const auto work = add("Work", home.id, "Jobs");
    // Takes the first name a copy would get, so that the clone below has to go on to "Work Copy
    // 2".
    add("Work Copy");
    page->apply(work.id);
    page->edit(work.id);
    page->add();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], work);
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].name, "Work");
    EXPECT_EQ(adds, 1);

    saves = 0;
    page->clone(work.id);
    EXPECT_EQ(saves, 1);
    // A reference into the stored list, so it is read before the deletions below change that list.
    const CustomLayoutTemplate& copy = store.layouts->back();
    EXPECT_EQ(copy.name, "Work Copy 2");
    EXPECT_EQ(copy.folder, "Jobs");
    EXPECT_EQ(copy.spaceId, home.id);
    EXPECT_EQ(*page->selection, UuidSet{}) << "a copy selects nothing";

    page->requestDelete(work.id);
    EXPECT_EQ(page->deleteConfirmTitle(), "Delete \"Work\"?");
    page->cancelDelete();
    // Work, Work Copy and Work Copy 2 are all still there after the cancel, and deleting then
    // needs a new request.
    EXPECT_EQ(store.layouts->size(), 3u);
    page->requestDelete(work.id);
    page->confirmDelete();
    EXPECT_EQ(names(store.layouts.get()), (std::vector<std::string>{"Work Copy", "Work Copy 2"}));
}

TEST_F(LayoutsPageTest, AMissingIdShowsUnknownAndIsNeverStored) {
    const Uuid gone = Uuid::random();
    // A lookup by an unknown id gives back a record named Unknown instead of failing. The actions
    // below must not save such a record, or a layout nobody made would turn up in the list.
    EXPECT_EQ(page->layout(gone).name, "Unknown");
    EXPECT_FALSE(page->layout(gone).spaceId);
    saves = 0;
    page->shortcutChanged(gone, Shortcut(18, 0x40000));
    page->clone(gone);
    EXPECT_TRUE(store.layouts->empty());
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::layout(gone)));
}

TEST_F(LayoutsPageTest, TheRecordersValueGoesIntoTheRecordAndItsRegistryName) {
    const auto work = add("Work");
    page->shortcutChanged(work.id, Shortcut(18, 0x140000));
    EXPECT_EQ(page->layout(work.id).shortcutKeyCode, 18);
    EXPECT_EQ(page->layout(work.id).shortcutModifiers, 0x140000u);
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::layout(work.id)), Shortcut(18, 0x140000));
    // No value is how the recorder reports a cleared shortcut. Key code, modifiers and registry
    // entry have to go together.
    page->shortcutChanged(work.id, std::nullopt);
    EXPECT_FALSE(page->layout(work.id).shortcutKeyCode);
    EXPECT_FALSE(page->layout(work.id).shortcutModifiers);
    EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::layout(work.id)));

    // A key code the record cannot hold leaves neither the old shortcut nor the odd one behind.
    page->shortcutChanged(work.id, Shortcut(18, 0x140000));
    // Sets the registry first, as the recorder does before it tells the page. The code 0x10012
    // does not fit the record's 16 bits; cut down it would be 0x12, which is 18, the old key, so a
    // plain cast would pass for the earlier shortcut.
    rig.registry.setShortcut(Shortcut(0x10012, 0x140000), ShortcutName::layout(work.id));
    page->shortcutChanged(work.id, Shortcut(0x10012, 0x140000));
    EXPECT_FALSE(page->layout(work.id).shortcutKeyCode);
    EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::layout(work.id)));
}

TEST_F(LayoutsPageTest, ARecordingThatCannotBeSavedLeavesTheStoredShortcutInTheRecordAndItsRegistryName) {
    const auto work = add("Work");
    page->shortcutChanged(work.id, Shortcut(18, 0x140000));
    // From here on each save fails. The first shortcut was saved before this, so it is the one
    // that must survive.
    layoutDefaults->setBeforeRenameHookForTesting([](const fs::path&) { throw std::runtime_error("the disk is full"); });
    // The recorder stores what it recorded, then tells the page.
    rig.registry.setShortcut(Shortcut(19, 0x140000), ShortcutName::layout(work.id));
    page->shortcutChanged(work.id, Shortcut(19, 0x140000));
    // Cleared once the failing save is over, so that later writes go through.
    layoutDefaults->setBeforeRenameHookForTesting({});

    EXPECT_EQ(page->layout(work.id).shortcutKeyCode, 18);
    // The registry already held 19 when the save failed, so the page has to put 18 back there;
    // otherwise the record and the registry would disagree.
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::layout(work.id)), Shortcut(18, 0x140000));
}

}  // namespace
}  // namespace quorvale
