// The Spaces page's rules: the filter, selection, the group sheet, bulk delete and Clear All, against a real space manager.
#include "spaces/spaces_settings_page.h"

#include <gtest/gtest.h>

#include "platform/notification_names.h"
#include "spaces/spaces_settings_page_rig.h"

namespace quorvale {
namespace {

using testing::ctrlAlt;
using testing::key1;
using testing::key2;

// Drives the settings page over a live space manager and shortcut registry, then reads the outcome
// back from the stored records, the registry and the page's own values. The rig is a base class,
// so its manager exists before globalId is read from it. What add() returns is a copy taken at
// creation; later state has to be looked up with stored(id). The selection is a set of ids kept
// apart from the search text, and the bulk actions work on that set.
struct SpacesPageTest : ::testing::Test, testing::SpacesPageRig {
    const Uuid globalId = spaces.defaultFallbackSpace().id;

    // Puts the shortcut in both places that hold one, the space's record and the registry, so a
    // test can check that both are cleared. The space must be stored, since the lookup is
    // dereferenced unchecked.
    void setShortcut(const WorkspaceSpace& space, std::int64_t key) {
        // Starting from the stored record keeps changes made since the caller's copy was taken,
        // such as a folder.
        WorkspaceSpace copy = *stored(space.id);
        copy.shortcutKeyCode = static_cast<std::uint16_t>(key);
        copy.shortcutModifiers = ctrlAlt;
        spaces.updateSpace(copy);
        rig.registry.setShortcut(Shortcut(key, ctrlAlt), ShortcutName::space(space.id));
    }
};

TEST_F(SpacesPageTest, TheFilterMatchesNamesOnlyIgnoringCaseExactlyAsTyped) {
    add("work", "Projects");
    add("Home");
    add("My Work");
    struct Case {
        const char* filter;
        std::vector<std::string> names;
    };
    // "Projects" is the folder of "work" and finds nothing, as folders are not searched. A single
    // blank is not trimmed, so it finds only "My Work". The expected order is not the order of
    // creation: "work" was added first and comes last.
    const std::vector<Case> cases = {
        {"", {"Global", "Home", "My Work", "work"}},
        {"WORK", {"My Work", "work"}},
        {" ", {"My Work"}},
        {"Projects", {}},
        {"glo", {"Global"}},
    };
    for (const Case& c : cases) {
        page->searchText.set(c.filter);
        EXPECT_EQ(filteredNames(), c.names) << '"' << c.filter << '"';
    }
    // The search text is still "glo" from the last row, so a row added after it changes this
    // expectation. The message is built from the text alone: Global does match here.
    EXPECT_EQ(page->noResultsMessage(), "No spaces match \"glo\".");
    page->searchText.set("Projects");
    EXPECT_EQ(page->noResultsMessage(), "No spaces match \"Projects\".");
    EXPECT_FALSE(page->showsBanners());
    page->searchText.set("");
    EXPECT_TRUE(page->showsBanners());
}

TEST_F(SpacesPageTest, TheGlobalSpaceIsNeverSelectedAndSelectAllTakesOnlyWhatTheFilterShows) {
    const WorkspaceSpace home = add("Home");
    const WorkspaceSpace office = add("Office");
    page->toggleSelection(globalId);
    EXPECT_TRUE(page->selection->empty());
    page->toggleSelection(home.id);
    page->toggleSelection(office.id);
    // The second toggle takes Office out again, leaving Home alone selected.
    page->toggleSelection(office.id);
    EXPECT_EQ(*page->selection, UuidSet{home.id});
    EXPECT_EQ(page->selectableIds(), (UuidSet{home.id, office.id}));
    page->searchText.set("off");
    // The selectable ids follow the filter while the selection does not, so a selected space can
    // be hidden.
    EXPECT_EQ(page->selectableIds(), UuidSet{office.id});
    EXPECT_EQ(*page->selection, UuidSet{home.id}) << "a filter prunes nothing";
}

TEST_F(SpacesPageTest, ExtendingTheSelectionSelectsBothItemsInOneChangeAndLeavesTheGlobalSpaceOut) {
    const WorkspaceSpace home = add("Home");
    const WorkspaceSpace office = add("Office");
    const WorkspaceSpace garden = add("Garden");
    int changes = 0;
    // Two extending calls must give a count of exactly 2, which also requires that subscribing
    // does not call back with the current value.
    const Subscription counting = page->selection.subscribe([&changes](const UuidSet&) { ++changes; });
    page->extendSelection(globalId, home.id);
    EXPECT_EQ(*page->selection, UuidSet{home.id});
    page->extendSelection(home.id, office.id);
    EXPECT_EQ(*page->selection, (UuidSet{home.id, office.id})) << "what was selected stays";
    EXPECT_EQ(changes, 2);
    // Both ids are already in the set, so the reversed pair must not notify subscribers.
    page->extendSelection(office.id, home.id);
    EXPECT_EQ(changes, 2) << "nothing new: no change";
    // The first id need not be selected beforehand: Garden is added along with Office.
    page->extendSelection(garden.id, office.id);
    EXPECT_EQ(*page->selection, (UuidSet{home.id, office.id, garden.id}));
}

TEST_F(SpacesPageTest, BulkDeleteDeletesHiddenSelectedSpacesToo) {
    const WorkspaceSpace home = add("Home");
    const WorkspaceSpace office = add("Office");
    const WorkspaceSpace studio = add("Studio");
    page->toggleSelection(home.id);
    page->toggleSelection(office.id);
    page->searchText.set("Off");
    // Under the filter "Off" the bar is given one selectable id but two selected ones. Its title
    // and the deletion must both go by the selection.
    BulkSelectionPresenter bar(page->selection, page->selectableIds(), SpacesSettingsPage::itemName,
                               SpacesSettingsPage::bulkDeleteMessage, [this] { page->deleteSelection(); });
    EXPECT_EQ(bar.confirmTitle(), "Delete 2 spaces?") << "the count names the hidden one too";
    bar.requestDelete();
    bar.confirmDelete();
    EXPECT_EQ(namesOf(spaces.storedSpaces()), std::vector<std::string>{"Studio"});
    EXPECT_TRUE(page->selection->empty());
    EXPECT_TRUE(stored(studio.id).has_value());
}

TEST_F(SpacesPageTest, ClearAllClearsEveryUserSpaceInRegistryAndRecordButLeavesTheGlobalOne) {
    const WorkspaceSpace home = add("Home");
    const WorkspaceSpace office = add("Office");
    setShortcut(home, key1);
    setShortcut(office, key2);
    // The global space gets its shortcut in the registry only, which is where it is checked after
    // clearing.
    rig.registry.setShortcut(Shortcut(testing::keyK, ctrlAlt), ShortcutName::space(globalId));
    const Uuid before = *page->refreshTrigger;
    // The setup may have posted notifications of its own; emptying the list ensures that the last
    // entry checked below comes from clearAll.
    rig.posted.clear();

    page->clearAll();

    // The local copies never held a shortcut, so checking them would prove nothing; the records
    // are fetched again by id.
    for (const WorkspaceSpace& space : {home, office}) {
        EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::space(space.id)).has_value()) << space.name;
        EXPECT_FALSE(stored(space.id)->shortcutKeyCode.has_value()) << space.name;
        EXPECT_FALSE(stored(space.id)->shortcutModifiers.has_value()) << space.name;
    }
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::space(globalId)), Shortcut(testing::keyK, ctrlAlt));
    // Stops the test on an empty list, where back() would be undefined behaviour.
    ASSERT_FALSE(rig.posted.empty());
    EXPECT_EQ(rig.posted.back(), notification_names::refreshStatusMenu);
    EXPECT_NE(*page->refreshTrigger, before);
}

TEST_F(SpacesPageTest, GroupingTheSelectionNamesItsFolderAndAnEmptyNameUngroups) {
    const WorkspaceSpace home = add("Home", "Old");
    const WorkspaceSpace office = add("Office");
    page->requestGroupSelection();
    EXPECT_FALSE(page->activeGroupSheet->has_value()) << "nothing selected, nothing to name";
    page->toggleSelection(home.id);
    page->toggleSelection(office.id);
    page->requestGroupSelection();
    ASSERT_TRUE(page->activeGroupSheet->has_value());
    // The name starts empty even though Home is already in "Old"; a rename, by contrast, starts
    // with the group's current name.
    EXPECT_EQ((*page->activeGroupSheet)->texts(), (GroupSheetTexts{"", "Group Name", "Group"}));
    page->confirmGroupSheet("Work");
    EXPECT_EQ(stored(home.id)->folder, "Work");
    EXPECT_EQ(stored(office.id)->folder, "Work");
    EXPECT_TRUE(page->selection->empty());
    EXPECT_EQ(groupKeys(), (std::vector<std::string>{"Work", ""}));

    // Confirming the sheet emptied the selection, so Home has to be selected again. Office is left
    // out and must keep "Work" when Home is ungrouped.
    page->toggleSelection(home.id);
    page->requestGroupSelection();
    page->confirmGroupSheet("");
    EXPECT_FALSE(stored(home.id)->folder.has_value());
    EXPECT_EQ(stored(office.id)->folder, "Work");
}

TEST_F(SpacesPageTest, RenamingAGroupMergesUngroupsAndKeepsTheSelection) {
    // A and B have the same folder name in two byte forms, composed and decomposed, so renaming
    // the one group must reach both.
    const WorkspaceSpace a = add("A", "Caf\xC3\xA9");
    const WorkspaceSpace b = add("B", "Cafe\xCC\x81");
    const WorkspaceSpace c = add("C", "Home");
    page->toggleSelection(c.id);
    page->requestRename("");
    EXPECT_FALSE(page->activeGroupSheet->has_value()) << "the Default group cannot be renamed";

    page->requestRename("Caf\xC3\xA9");
    EXPECT_EQ((*page->activeGroupSheet)->texts(), (GroupSheetTexts{"Caf\xC3\xA9", "Rename Group", "Rename"}));
    page->confirmGroupSheet("Home");
    EXPECT_EQ(stored(a.id)->folder, "Home");
    EXPECT_EQ(stored(b.id)->folder, "Home") << "the same name typed with a combining accent";
    EXPECT_EQ(groupKeys(), (std::vector<std::string>{"Home", ""}));
    // A rename finds its spaces by folder, not by selection, so C stays selected, unlike after
    // grouping a selection.
    EXPECT_EQ(*page->selection, UuidSet{c.id});

    page->requestRename("Home");
    // After the merge "Home" holds all three spaces, and an empty name removes the folder from
    // each of them.
    page->confirmGroupSheet("");
    for (const WorkspaceSpace& s : {a, b, c}) EXPECT_FALSE(stored(s.id)->folder.has_value()) << s.name;
}

TEST_F(SpacesPageTest, AddAndEditReachTheirHooksWithTheStoredRecord) {
    const WorkspaceSpace home = add("Home");
    page->add();
    EXPECT_EQ(adds, 1);
    // The folder is set after the local copy was taken, so the hook sees "Later" only if the row
    // passes on the stored record.
    spaces.setFolderForSpaces("Later", {home.id});
    page->makeRow(home.id)->edit();
    page->makeRow(globalId)->edit();
    // Two rows were asked to edit but one call may arrive; the assertion also guards the index
    // below.
    ASSERT_EQ(edited.size(), 1u) << "the global space is never edited";
    EXPECT_EQ(edited[0].folder, "Later");
}

}  // namespace
}  // namespace quorvale
