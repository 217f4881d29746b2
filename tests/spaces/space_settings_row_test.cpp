// A space's row: its counts, global and active, deleting, and a recorded shortcut with its conflict check.
#include "spaces/space_settings_row.h"

#include <gtest/gtest.h>

#include "layouts/layout_template.h"
#include "platform/notification_names.h"
#include "spaces/spaces_settings_page_rig.h"

namespace quorvale {
namespace {

using testing::ctrlAlt;
using testing::key1;
using testing::key2;
using testing::keyK;

// Exercises one row of the spaces settings page against a live manager, registry and layout store.
// Each test makes a row from the page, acts on it or on the stores behind it, then checks the
// row's answers, the stored space record, the registry's combination, the posted notifications and
// the page's notice. The rig is a base class, so it is fully built before the global id is read
// and the Home and Office spaces are added. Recording must go through the helper, because the row
// relies on the order of its three steps.
struct SpaceRowTest : ::testing::Test, testing::SpacesPageRig {
    const Uuid globalId = spaces.defaultFallbackSpace().id;
    WorkspaceSpace home = add("Home");
    WorkspaceSpace office = add("Office");

    // What the recorder does: stores first, then reports.
    void record(SpaceSettingsRow& row, std::optional<Shortcut> shortcut) {
        row.recorder().recordingStarted();
        // By the time the row hears of the new combination, the registry has already replaced the
        // old one, so a refused recording has to be undone from the space's stored record.
        rig.registry.setShortcut(shortcut, row.shortcutName());
        row.recorder().recorded(shortcut);
    }
    // Matches part of a line anywhere in the log since the fixture was built, so a line from an
    // earlier step in the same test also counts.
    bool logged(const std::string& line) const {
        for (const std::string& l : rig.log.lines()) {
            if (l.find(line) != std::string::npos) return true;
        }
        return false;
    }
};

TEST(SpaceRowCounts, CountsNameWorkspacesThenLayoutsWithTheirPlurals) {
    struct Case {
        std::size_t workspaces, layouts;
        const char* text;
    };
    // A zero count drops its part together with the separator, and two zeros give empty text. Each
    // noun takes its plural on its own: 1 and 7 give a singular workspace beside plural layouts.
    for (const Case& c : std::vector<Case>{{1, 0, "1 workspace"},
                                           {3, 1, "3 workspaces \u00b7 1 layout"},
                                           {0, 2, "2 layouts"},
                                           {0, 0, ""},
                                           {1, 7, "1 workspace \u00b7 7 layouts"}}) {
        EXPECT_EQ(SpaceSettingsRow::countsText(c.workspaces, c.layouts), c.text);
    }
}

TEST_F(SpaceRowTest, ASpaceCountsItsOwnItemsAndTheGlobalOneTheUnassignedAndTheSixBuiltIns) {
    // Both rows are made before anything is added, so the later expectations hold only if a row
    // counts afresh on each call.
    const auto homeRow = page->makeRow(home.id);
    const auto globalRow = page->makeRow(globalId);
    EXPECT_EQ(homeRow->countsText(), "");
    EXPECT_EQ(globalRow->countsText(), "6 layouts");
    addLayout("Split", std::nullopt);
    addLayout("Office only", office.id);
    EXPECT_EQ(globalRow->countsText(), "7 layouts") << "another space's layout is not the global space's";
    addWorkspace("Loose", std::nullopt);
    addWorkspace("Desk", home.id);
    addWorkspace("Desk 2", home.id);
    addWorkspace("Desk 3", home.id);
    addLayout("Home grid", home.id);
    // Global total: six built-in layouts plus Split make seven, and Loose is the one workspace.
    // Items assigned to Home or Office stay out of it.
    EXPECT_EQ(globalRow->countsText(), "1 workspace \u00b7 7 layouts");
    EXPECT_EQ(homeRow->countsText(), "3 workspaces \u00b7 1 layout");
    EXPECT_EQ(page->makeRow(office.id)->countsText(), "1 layout");
}

TEST_F(SpaceRowTest, TheBuiltInLayoutsCountOnceWhetherOrNotTheStoreHoldsTheirCopies) {
    const auto globalRow = page->makeRow(globalId);
    layouts.seedDefaultLayoutsIfNeeded();
    ASSERT_EQ(layouts.layouts->size(), layout_templates::allCases().size());
    // The store now holds a copy of every built-in layout, yet the total stays at six instead of
    // doubling to twelve.
    EXPECT_EQ(globalRow->countsText(), "6 layouts");
    addLayout("Split", std::nullopt);
    EXPECT_EQ(globalRow->countsText(), "7 layouts");
    std::vector<Uuid> copies;
    for (const CustomLayoutTemplate& layout : *layouts.layouts) {
        // The template key tells a seeded copy from a layout a user made.
        if (layout.defaultTemplateKey) copies.push_back(layout.id);
    }
    layouts.deleteLayouts(std::set<Uuid>{copies.front()});
    EXPECT_EQ(globalRow->countsText(), "7 layouts") << "a deleted copy's built-in layout is still there";
}

TEST_F(SpaceRowTest, TheGlobalSpaceIsActiveWhileNoOtherIsAndShowsNoRecorderOrMenu) {
    const auto homeRow = page->makeRow(home.id);
    const auto globalRow = page->makeRow(globalId);
    EXPECT_TRUE(globalRow->isGlobal());
    EXPECT_TRUE(globalRow->isActive());
    EXPECT_FALSE(homeRow->isActive());
    EXPECT_FALSE(globalRow->showsRecorder());
    EXPECT_FALSE(globalRow->showsMenu());
    EXPECT_TRUE(homeRow->showsRecorder());
    EXPECT_TRUE(homeRow->showsMenu());

    homeRow->activate();
    EXPECT_TRUE(homeRow->isActive());
    EXPECT_FALSE(globalRow->isActive());
    globalRow->activate();
    EXPECT_TRUE(globalRow->isActive());
    // Activating the global space leaves the service with no active id; the global id itself is
    // not stored there.
    EXPECT_EQ(rig.activeSpace(), std::nullopt);
}

TEST_F(SpaceRowTest, DeletingAsksFirstAndOnlyDeleteGoesThrough) {
    const auto row = page->makeRow(home.id);
    EXPECT_EQ(row->deleteMessage(),
              "Are you sure you want to delete 'Home'? All workspaces and layouts in this space will be moved to the "
              "global space.");
    row->requestDelete();
    row->cancelDelete();
    EXPECT_FALSE(*row->showingDeleteAlert);
    EXPECT_TRUE(stored(home.id).has_value());
    row->requestDelete();
    EXPECT_TRUE(*row->showingDeleteAlert);
    row->confirmDelete();
    // A second confirmation, as from a double click, must change nothing more.
    row->confirmDelete();
    EXPECT_FALSE(stored(home.id).has_value());
    // Only Office is left: the global space is not among the stored ones.
    EXPECT_EQ(spaces.storedSpaces().size(), 1u);

    const auto global = page->makeRow(globalId);
    // For the global space the request is ignored, so the alert never opens.
    global->requestDelete();
    EXPECT_FALSE(*global->showingDeleteAlert);
}

TEST_F(SpaceRowTest, AFreeCombinationGoesIntoTheRecordReadAfreshThenTheTrayHears) {
    const auto row = page->makeRow(home.id);
    // Changed after the row was made: the row must not write its own copy back.
    spaces.setFolderForSpaces("Work", {home.id});
    // Drops what the folder change posted, so the exact list below covers the recording alone.
    rig.posted.clear();
    record(*row, Shortcut(key1, ctrlAlt));
    const WorkspaceSpace now = *stored(home.id);
    EXPECT_EQ(now.shortcutKeyCode, std::uint16_t{18});
    EXPECT_EQ(now.shortcutModifiers, std::uint64_t{786432});
    EXPECT_EQ(now.folder, "Work");
    EXPECT_TRUE(logged("Updated space shortcut - Key code: 18, Modifiers: 786432"));
    // The whole list is compared, so a missing, extra or reordered post fails. The closing refresh
    // comes after the change to the record has been announced.
    EXPECT_EQ(rig.posted, (std::vector<std::string>{notification_names::spaceDidChange,
                                                    notification_names::refreshStatusMenu,
                                                    notification_names::refreshStatusMenu}));
    EXPECT_FALSE(page->notice->has_value());
}

// A space whose combination another program holds, or that a workspace
// bound before it keeps, says why; one that works says nothing.
TEST_F(SpaceRowTest, ACombinationThatDoesNothingIsNamedWithWhy) {
    const Workspace mail = addWorkspace("Mail", std::nullopt);
    const ShortcutName mailName = ShortcutName::workspace(*mail.id);
    const auto row = page->makeRow(office.id);
    rig.registry.setEnabled(true);
    // The handlers do nothing because the test asks who holds a combination, not what pressing it
    // does.
    rig.registry.onKeyDown(mailName, [] {});
    rig.registry.onKeyDown(row->shortcutName(), [] {});
    rig.hotKeys.holdElsewhere(KeyCombination{99, modifier::command});
    struct Case {
        const char* what;
        Shortcut office;
        std::optional<std::string> problem;
    };
    // Mail must be bound before Office tries the same combination, since the earlier binding is
    // the one that keeps it.
    rig.registry.setShortcut(Shortcut(key1, ctrlAlt), mailName);
    const Case cases[] = {
        {"free", Shortcut(key2, ctrlAlt), std::nullopt},
        {"held elsewhere", Shortcut(99, modifier::command), "Super+F3 is used by another program"},
        {"kept by Mail", Shortcut(key1, ctrlAlt), "Ctrl+Alt+1 is kept by Mail"},
    };
    for (const Case& c : cases) {
        // Set straight in the registry, bypassing the recorder, so no conflict check puts the old
        // combination back before the problem is read.
        rig.registry.setShortcut(c.office, row->shortcutName());
        EXPECT_EQ(row->shortcutProblem(), c.problem) << c.what;
    }
    EXPECT_EQ(page->makeRow(globalId)->shortcutProblem(), std::nullopt);
}

TEST_F(SpaceRowTest, AConflictPutsBackWhatTheRecorderHeldAndSaysSo) {
    rig.registry.setShortcut(Shortcut(keyK, ctrlAlt), ShortcutName::saveWorkspace());
    // Office's combination is written to its space record, while the predefined one above is set
    // in the registry; the two cases cover both kinds of conflict.
    WorkspaceSpace taken = *stored(office.id);
    taken.shortcutKeyCode = static_cast<std::uint16_t>(key2);
    taken.shortcutModifiers = ctrlAlt;
    spaces.updateSpace(taken);

    struct Case {
        const char* title;
        std::optional<Shortcut> held;
        Shortcut candidate;
        const char* kind;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"a predefined one, nothing held before", std::nullopt, Shortcut(keyK, ctrlAlt), "predefined",
         "Ctrl+Alt+K is used by"},
        {"another space's, one held before", Shortcut(key1, ctrlAlt), Shortcut(key2, ctrlAlt), "space",
         "Ctrl+Alt+2 is used by the space \u201cOffice\u201d. Kept Ctrl+Alt+1."},
    };
    for (const Case& c : cases) {
        // Both cases share Home, so record and registry are first brought to the same held
        // combination. With nothing held, both record fields become empty.
        WorkspaceSpace before = *stored(home.id);
        const auto held = shortcutFields(c.held);
        before.shortcutKeyCode = held.keyCode;
        before.shortcutModifiers = held.modifiers;
        spaces.updateSpace(before);
        rig.registry.setShortcut(c.held, ShortcutName::space(home.id));
        const auto row = page->makeRow(home.id);
        // Saving the starting record may post, so the list is emptied here; it must still be empty
        // after the refused recording.
        rig.posted.clear();

        record(*row, c.candidate);

        EXPECT_EQ(rig.registry.getShortcut(row->shortcutName()), c.held) << c.title;
        EXPECT_EQ(stored(home.id)->shortcutKeyCode, held.keyCode) << c.title;
        EXPECT_TRUE(rig.posted.empty()) << c.title;
        ASSERT_TRUE(page->notice->has_value()) << c.title;
        EXPECT_NE((*page->notice)->find(c.notice), std::string::npos) << c.title << ": " << **page->notice;
        EXPECT_TRUE(logged(std::string("Space shortcut conflict: Shortcut conflicts with ") + c.kind)) << c.title;
    }
    // The next good recording clears the notice.
    record(*page->makeRow(home.id), Shortcut(key1, ctrlAlt | 0x100000));
    // The extra modifier bit turns 786432 into 1835008, so this combination differs from the held
    // one and from both taken ones.
    EXPECT_FALSE(page->notice->has_value());
}

TEST_F(SpaceRowTest, AConflictPutsBackTheStoredCombinationNotOneAnEditWindowLeftUnsaved) {
    rig.registry.setShortcut(Shortcut(keyK, ctrlAlt), ShortcutName::saveWorkspace());
    const auto row = page->makeRow(home.id);
    record(*row, Shortcut(key1, ctrlAlt));
    // The edit window records into the same name and is still open.
    rig.registry.setShortcut(Shortcut(key2, ctrlAlt), row->shortcutName());

    // Just before this the record holds Ctrl+Alt+1 and the registry Ctrl+Alt+2. The refused
    // Ctrl+Alt+K must bring the registry back to the record's value, not to the one it held last.
    record(*row, Shortcut(keyK, ctrlAlt));
    EXPECT_EQ(rig.registry.getShortcut(row->shortcutName()), Shortcut(key1, ctrlAlt));
    ASSERT_TRUE(page->notice->has_value());
    EXPECT_TRUE((*page->notice)->ends_with(" Kept Ctrl+Alt+1.")) << **page->notice;
    EXPECT_EQ(stored(home.id)->shortcutKeyCode, std::uint16_t{18});
}

TEST_F(SpaceRowTest, ClearingEmptiesBothFieldsAndTellsTheTray) {
    const auto row = page->makeRow(home.id);
    record(*row, Shortcut(key1, ctrlAlt));
    // Without this, the refresh posted by the first recording could satisfy the last check.
    rig.posted.clear();
    record(*row, std::nullopt);
    EXPECT_FALSE(stored(home.id)->shortcutKeyCode.has_value());
    EXPECT_FALSE(stored(home.id)->shortcutModifiers.has_value());
    EXPECT_TRUE(logged("Cleared space shortcut"));
    // Stops the test here if nothing was posted, as taking the last element of an empty vector is
    // undefined.
    ASSERT_FALSE(rig.posted.empty());
    EXPECT_EQ(rig.posted.back(), notification_names::refreshStatusMenu);
}

}  // namespace
}  // namespace quorvale
