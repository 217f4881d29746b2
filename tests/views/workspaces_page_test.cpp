// The Workspaces page's wiring, mostly with stand-in rows and cards: Ctrl-click (on a real card too) and the keyboard reach the selection and swap the footer for the bar, the row frame and the items follow the selection (real ones in place), a rename or group name the store refuses keeps its field or sheet, a drop moves a workspace into a group, the switch changes the style, and the empty page.
#include <QApplication>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "shortcuts/shortcut_name.h"
#include "ui/views/group_name_sheet_view.h"
#include "ui/views/group_section_view.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/settings_footers.h"
#include "views/fixtures/workspaces_page_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

QString nameShown(const WorkspaceItemCell* cell) {
    const auto* label = cell->item()->findChild<QLabel*>("standInName");
    return label != nullptr ? label->text() : QString();
}

// Work is in the group "Jobs" while Play and Read have none, which makes two sections. The cells
// come in the order Work, Play, Read, and the tests index them by it.
struct WorkspacesPageViewTest : ::testing::Test {
    ViewRig rig;
    WorkspacesPageSampleWindow window{rig};
    Workspace work = window.add("Work", "Jobs");
    Workspace play = window.add("Play");
    Workspace read = window.add("Read");

    // The page shown in the active window, where the keys go.
    WorkspacesSettingsView& openActive() {
        // The window is opened, shown and activated in this order because
        // QApplication::focusWidget() gives null while no window of the program is active. The
        // events are then processed so that the activation has taken effect before the first key.
        WorkspacesSettingsView& page = window.open(true);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        return page;
    }
};

TEST_F(WorkspacesPageViewTest, CtrlClickOnAnItemTogglesTheSelectionAndSwapsTheFooterForTheBar) {
    WorkspacesSettingsView& page = window.open();
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(page.cells().size(), 3u);
    WorkspaceItemCell* first = page.cells()[0];
    ASSERT_EQ(first->id(), *work.id);
    EXPECT_TRUE(first->isFramed()) << "the list draws the row's box";
    EXPECT_FALSE(page.footer()->isHidden());
    EXPECT_EQ(page.clearAllButton()->text(), "Clear All");

    // The click lands on the row's name, which passes it on to the page's cell.
    clickWidget(first->item()->findChild<QLabel*>("standInName"), Qt::NoModifier);
    EXPECT_TRUE(page.page().selection->empty()) << "a plain click selects nothing";
    // Shift held together with Ctrl adds nothing: the set holds this one workspace and no range.
    clickWidget(first->item()->findChild<QLabel*>("standInName"), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(*page.page().selection, UuidSet{*work.id});
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(nameShown(first), "\u2713 Work") << "the row is built again as selected";
    EXPECT_EQ(nameShown(page.cells()[1]), "Play");
    ASSERT_NE(page.selectionBar(), nullptr);
    EXPECT_TRUE(page.footer()->isHidden());
    EXPECT_EQ(page.moveToSpaceButton(), nullptr) << "only the global space: nowhere to move to";

    // This click goes to the cell itself and not to the label, and toggles just the same.
    clickWidget(first, Qt::ControlModifier);
    EXPECT_TRUE(page.page().selection->empty());
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(nameShown(first), "Work");
    EXPECT_FALSE(page.footer()->isHidden());
}

TEST_F(WorkspacesPageViewTest, CtrlClickOnARealCardTogglesTheSelectionOnce) {
    // Stored before the page opens, so that it starts in the grid without a click on the style
    // button.
    window.pageDefaults.setString(WorkspacesSettingsPage::viewStyleKey, "grid");
    WorkspacesSettingsView& page = window.open(true);
    window.show();
    ASSERT_EQ(page.cells().size(), 3u);
    WorkspaceItemCell* first = page.cells()[0];
    // Asks the cell for its item each time, so the checks hold whether or not a click replaces the
    // card.
    const auto card = [first] { return dynamic_cast<WorkspaceSettingsCardView*>(first->item()); };
    ASSERT_NE(card(), nullptr);

    clickWidget(card()->nameLabel(), Qt::NoModifier);
    EXPECT_TRUE(page.page().selection->empty()) << "a plain click selects nothing";
    // Both the card and the cell around it could react to one click. If both did, the set would go
    // from empty to {Work} and back to empty, and the next check would fail.
    clickWidget(card()->nameLabel(), Qt::ControlModifier);
    EXPECT_EQ(*page.page().selection, UuidSet{*work.id});
    EXPECT_TRUE(first->isSelected());
    ASSERT_NE(card(), nullptr);
    EXPECT_TRUE(card()->isSelected());
    clickWidget(card()->previewArea(), Qt::ControlModifier);
    EXPECT_TRUE(page.page().selection->empty()) << "the preview is part of the card";
}

// Keys as the desktop delivers them: to the window, which hands each to the
// control with the focus.
void pressInWindow(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Space carries its text as a real key press does; the other keys used here pass an empty one.
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    // Both halves of the key stroke are sent, since some controls act on the release. Each gets
    // its own event, so an accepted press does not colour the release.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, text);
        // The native window exists once the widget has been shown, so windowHandle() needs show()
        // to have run first.
        QApplication::sendEvent(window.windowHandle(), &event);
    }
    QApplication::processEvents();
}

TEST_F(WorkspacesPageViewTest, TheKeyboardAloneSelectsTwoWorkspacesForTheBar) {
    WorkspacesSettingsView& page = openActive();
    const std::vector<WorkspaceItemCell*> cells = page.cells();
    ASSERT_EQ(cells.size(), 3u);
    // Bounded, because Tab runs round in a ring and would never end if the cell refused the focus.
    // The check below then reports it.
    for (int tabs = 0; tabs < 30 && QApplication::focusWidget() != cells[0]; ++tabs) pressInWindow(window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cells[0]) << "Tab never stopped on the first workspace";
    EXPECT_FALSE(cells[0]->accessibleName().isEmpty());

    pressInWindow(window, Qt::Key_Space);
    EXPECT_EQ(*page.page().selection, UuidSet{cells[0]->id()});
    // Down the list, from one group into the next, selecting as it goes.
    pressInWindow(window, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), cells[1]);
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(*page.page().selection, (UuidSet{cells[0]->id(), cells[1]->id()}));
    ASSERT_NE(page.selectionBar(), nullptr);
    EXPECT_EQ(page.selectionBar()->countLabel()->text(), "2 selected");

    pressInWindow(window, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), cells[2]);
    pressInWindow(window, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), cells[2]) << "the last stays";
    EXPECT_EQ(page.page().selection->size(), 2u) << "a plain arrow selects nothing";
    // With Ctrl held, Space toggles as it does alone: the third workspace goes in here, 2 to 3,
    // and the plain Space below takes it out, 3 to 2.
    pressInWindow(window, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(page.page().selection->size(), 3u);
    pressInWindow(window, Qt::Key_Space);
    EXPECT_EQ(page.page().selection->size(), 2u) << "Space takes it out again";
    // Two steps up lead from the third cell to the first, back across the border between the
    // groups.
    pressInWindow(window, Qt::Key_Up);
    pressInWindow(window, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), cells[0]);
    pressInWindow(window, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), cells[0]) << "the first stays";
}

TEST_F(WorkspacesPageViewTest, InTheGridTheArrowsGoAcrossAndDownAndAGroupsHeaderRenamesByKeyboard) {
    window.pageDefaults.setString(WorkspacesSettingsPage::viewStyleKey, "grid");
    WorkspacesSettingsView& page = openActive();
    const std::vector<WorkspaceItemCell*> cells = page.cells();
    ASSERT_EQ(cells.size(), 3u);
    ASSERT_EQ(page.sections().size(), 2u);
    // One group of one card above a group of two side by side.
    ASSERT_EQ(page.sections()[0]->lazyItems()->count(), 1u);
    cells[0]->setFocus(Qt::TabFocusReason);
    // The first group has a single card, so Right has nowhere to go. It does not jump on to the
    // next group; Down does that.
    pressInWindow(window, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), cells[0]) << "nothing beside it";
    pressInWindow(window, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), cells[1]);
    pressInWindow(window, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), cells[2]);
    // Nothing was selected before Shift+Right, yet both cards are in the set: the one the step
    // started from and the one it reached.
    EXPECT_EQ(*page.page().selection, (UuidSet{cells[1]->id(), cells[2]->id()}));
    pressInWindow(window, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), cells[1]);
    pressInWindow(window, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), cells[0]);

    GroupSectionView* named = nullptr;
    for (GroupSectionView* section : page.sections()) {
        // The group of workspaces without a folder has an empty key, so this picks out "Jobs".
        if (!section->key().empty()) named = section;
    }
    ASSERT_NE(named, nullptr);
    ASSERT_NE(named->header()->focusPolicy() & Qt::TabFocus, 0);
    named->header()->setFocus(Qt::TabFocusReason);
    pressInWindow(window, Qt::Key_Return);
    ASSERT_TRUE(page.page().activeGroupSheet->has_value());
    EXPECT_EQ((*page.page().activeGroupSheet)->identity(), "rename:" + named->key());
}

TEST_F(WorkspacesPageViewTest, ASelectionChangeKeepsEachRealItemAndAnOpenRename) {
    WorkspacesSettingsView& page = window.open(true);
    window.show();
    // Both passes use the same window, the list first. The second switches the style with the
    // button, so cells and items are fetched anew inside the loop.
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        if (grid) page.styleButton()->click();
        ASSERT_EQ(page.cells().size(), 3u);
        WorkspaceItemCell* cell = page.cells()[0];
        // Kept to compare identity: an item built again would lose the open field and what was
        // typed.
        QWidget* item = cell->item();
        auto* row = dynamic_cast<WorkspaceSettingsRowView*>(item);
        auto* card = dynamic_cast<WorkspaceSettingsCardView*>(item);
        ASSERT_TRUE(grid ? card != nullptr : row != nullptr);
        // One of the two casts has given null, and the check above makes sure that it is not the
        // one used here.
        WorkspaceSettingsItem& presenter = grid ? card->item() : row->item();
        presenter.beginRename();
        // A row makes its field as the rename opens.
        QLineEdit* field = grid ? card->nameField() : row->nameField();
        ASSERT_NE(field, nullptr);
        field->selectAll();
        typeText(field, "Deep");

        // Toggled on the page and not by a click, so the focus stays put and cannot end the rename
        // by itself.
        page.page().toggleSelection(*work.id);
        EXPECT_TRUE(cell->isSelected());
        ASSERT_EQ(cell->item(), item) << "the same item, not one built again";
        EXPECT_TRUE(grid ? card->isSelected() : row->isSelected());
        EXPECT_EQ(field->text(), "Deep");
        EXPECT_TRUE(*presenter.isEditing);
        page.page().toggleSelection(*work.id);
        ASSERT_EQ(cell->item(), item);
        EXPECT_FALSE(grid ? card->isSelected() : row->isSelected());
        // Ends the rename so that the next pass begins with none open.
        presenter.cancelRename();
    }
}

// The name field of the filtered workspace's real row or card, its error
// line, and its presenter, as the page shows them now.
struct ShownRename {
    WorkspaceSettingsItem* item = nullptr;
    QLineEdit* field = nullptr;
    QLabel* error = nullptr;
};
// Tries a row first, then a card; anything else gives three null pointers. The result points into
// the widgets shown now, so ask again after whatever may build them anew.
ShownRename shownRename(WorkspaceItemCell* cell) {
    if (auto* row = dynamic_cast<WorkspaceSettingsRowView*>(cell->item())) {
        return {&row->item(), row->nameField(), row->renameErrorLabel()};
    }
    auto* card = dynamic_cast<WorkspaceSettingsCardView*>(cell->item());
    return card ? ShownRename{&card->item(), card->nameField(), card->renameErrorLabel()} : ShownRename{};
}

// A rename into a store that refuses it (a read-only settings folder; the
// list saved in the background, as the program saves it), under a filter
// the new name does not match: the refused name is published and taken
// back, and the page is then built again. Throughout, the field stays open
// on what was typed with the store's reason under it; once the store takes
// the name, the field closes and the workspace leaves the filter.
TEST(WorkspacesPageRefusedRenameTest, ARefusedRenameKeepsItsFieldTextAndReasonThroughFilterAndRebuild) {
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "card" : "row");
        // Each pass gets its own rig and store, so the refusal and the new name of the row's pass
        // do not reach the card's.
        ViewRig rig;
        WorkspacesPageSampleWindow window{rig};
        // Comes before the first add(), so that both workspaces are saved the way the rename will
        // be.
        window.items.storeWorkspacesInFile();
        const Workspace work = window.add("Work");
        window.add("Play");
        // Lets the saves of the two new workspaces finish while writing still works. Left pending,
        // they would meet the failure switched on below.
        window.items.scheduler.runUntilIdle();
        if (grid) window.pageDefaults.setString(WorkspacesSettingsPage::viewStyleKey, "grid");
        WorkspacesSettingsView& page = window.open(true);
        window.show();
        // "Work" matches and "Play" does not, which leaves one cell. "Focus" has no W either, so
        // the new name would drop out of this filter.
        page.page().searchText.set("W");
        ASSERT_EQ(page.cells().size(), 1u);

        ASSERT_NE(shownRename(page.cells()[0]).item, nullptr);
        shownRename(page.cells()[0]).item->beginRename();
        // A row makes its field as the rename opens.
        const ShownRename shown = shownRename(page.cells()[0]);
        ASSERT_NE(shown.field, nullptr);
        shown.field->selectAll();
        typeText(shown.field, "Focus");
        window.items.failWorkspaceWrites(true);
        pressKey(shown.field, Qt::Key_Return);
        // The save runs in the background, so the refusal arrives here and not during the key
        // press.
        window.items.scheduler.runUntilIdle();

        // Reads the cell and its widgets anew at each stage, as the page may have replaced them. A
        // failed ASSERT leaves the lambda alone and not the test, and the text passed in tells
        // which stage it was.
        const auto expectOpenWithReason = [&](const char* when) {
            ASSERT_EQ(page.cells().size(), 1u) << when;
            EXPECT_EQ(page.cells()[0]->id(), *work.id) << when;
            const ShownRename now = shownRename(page.cells()[0]);
            ASSERT_NE(now.field, nullptr) << when;
            EXPECT_TRUE(now.field->isVisibleTo(page.cells()[0])) << when;
            EXPECT_EQ(now.field->text(), "Focus") << when;
            EXPECT_TRUE(now.error->isVisibleTo(page.cells()[0])) << when;
            EXPECT_TRUE(now.error->text().startsWith(WorkspaceService::nameNotSavedPrefix)) << when;
            EXPECT_TRUE(now.error->text().contains("read-only file system")) << when;
        };
        expectOpenWithReason("after the refused save");
        EXPECT_EQ(window.items.workspaces->storedWorkspace(work.id)->name, "Work");

        // Gives the trigger a new value, which makes the page build itself again while the refused
        // name is still open.
        page.page().refreshTrigger.set(Uuid::random());
        expectOpenWithReason("after the page was built again");

        window.items.failWorkspaceWrites(false);
        // Return is pressed without typing anything, so the name saved now is the one the field
        // kept.
        pressKey(shownRename(page.cells()[0]).field, Qt::Key_Return);
        window.items.scheduler.runUntilIdle();
        EXPECT_EQ(window.items.workspaces->storedWorkspace(work.id)->name, "Focus");
        EXPECT_TRUE(page.cells().empty()) << "the stored name no longer matches the filter";
    }
}

// A new group's name that the store refuses (a read-only settings folder;
// the list saved in the background): the sheet stays over the page with the
// name typed and the store's reason under it, and the selection stays; Return
// once the store takes it groups the workspace and closes the sheet.
TEST(WorkspacesPageRefusedRenameTest, AGroupNameTheStoreRefusesKeepsTheSheetTheNameAndTheSelection) {
    ViewRig rig;
    WorkspacesPageSampleWindow window{rig};
    window.items.storeWorkspacesInFile();
    const Workspace work = window.add("Work");
    // Saves the new workspace while writes still succeed, so that the refusal below concerns the
    // group name alone.
    window.items.scheduler.runUntilIdle();
    WorkspacesSettingsView& page = window.open(true);
    window.show();
    page.page().toggleSelection(*work.id);
    ASSERT_NE(page.groupSelectionButton(), nullptr);
    page.groupSelectionButton()->click();
    ASSERT_NE(page.groupSheet(), nullptr);
    GroupNameSheetView* sheet = page.groupSheet();
    typeText(sheet->field(), "Jobs");
    window.items.failWorkspaceWrites(true);

    pressKey(sheet->field(), Qt::Key_Return);
    window.items.scheduler.runUntilIdle();
    // The scheduler runs the store's work and this runs Qt's pending events. Both come before the
    // check, so a sheet about to close has had its chance to.
    QApplication::processEvents();
    // Compares the pointer, so a fresh sheet opened in place of the first would fail as well.
    ASSERT_EQ(page.groupSheet(), sheet) << "a refused name closed the sheet";
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->field()->text(), "Jobs");
    EXPECT_TRUE(sheet->refusalLabel()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->refusalLabel()->text().startsWith(FolderGroupingPage::groupNotSavedPrefix));
    EXPECT_TRUE(sheet->refusalLabel()->text().contains("read-only file system"));
    EXPECT_EQ(*page.page().selection, UuidSet{*work.id});
    // The group must not linger in the store after the refusal, although the sheet still shows its
    // name.
    EXPECT_FALSE(window.items.workspaces->storedWorkspace(work.id)->folder);

    window.items.failWorkspaceWrites(false);
    // The same sheet is confirmed again with the text it kept. This time the group is stored, the
    // sheet closes and the selection is cleared.
    pressKey(sheet->field(), Qt::Key_Return);
    window.items.scheduler.runUntilIdle();
    QApplication::processEvents();
    EXPECT_EQ(page.groupSheet(), nullptr);
    EXPECT_EQ(window.items.workspaces->storedWorkspace(work.id)->folder, "Jobs");
    EXPECT_TRUE(page.page().selection->empty());
}

TEST_F(WorkspacesPageViewTest, WithASecondSpaceTheBarOffersMoveToSpaceAndGroupSelection) {
    const WorkspaceSpace office = window.items.spaces->addSpace("Office");
    WorkspacesSettingsView& page = window.open();
    window.show();
    page.page().toggleSelection(*play.id);
    ASSERT_NE(page.moveToSpaceButton(), nullptr);
    QMenu* menu = page.moveToSpaceButton()->menu();
    ASSERT_NE(menu, nullptr);
    // Sends the signal a real opening would send, so the entries can be checked without popping
    // the menu up.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Global");
    // The second entry is Office, after Global. Choosing it moves Play out of the space shown, so
    // three cells become two.
    menu->actions()[1]->trigger();
    EXPECT_EQ(window.items.workspaces->workspacesInSpace(office.id).size(), 1u);
    EXPECT_TRUE(page.page().selection->empty());
    EXPECT_EQ(page.cells().size(), 2u) << "the moved workspace left the list";

    page.page().toggleSelection(*read.id);
    ASSERT_NE(page.groupSelectionButton(), nullptr);
    page.groupSelectionButton()->click();
    ASSERT_NE(page.groupSheet(), nullptr);
    page.groupSheet()->field()->setText("  Jobs ");
    // setText() does not emit textEdited, so the signal is sent by hand as typing would send it.
    // The blanks round the name are dropped: the section's key is "Jobs".
    emit page.groupSheet()->field()->textEdited("  Jobs ");
    page.groupSheet()->confirmButton()->click();
    // Read joins Work in "Jobs" and Play has left for Office, so no ungrouped workspace remains
    // and one section is left.
    ASSERT_EQ(page.sections().size(), 1u);
    EXPECT_EQ(page.sections()[0]->key(), "Jobs");
    EXPECT_EQ(page.sections()[0]->header(), nullptr) << "a single group shows no header";
}

TEST_F(WorkspacesPageViewTest, AnIdDroppedOnASectionMovesThatWorkspaceIntoItsGroup) {
    rig.appearance.setReduceMotion(true);
    WorkspacesSettingsView& page = window.open();
    window.show();
    ASSERT_EQ(page.sections().size(), 2u);
    ASSERT_NE(page.sections()[1]->header(), nullptr);
    EXPECT_EQ(page.sections()[1]->header()->text(), "Default");
    GroupSectionView* jobs = page.sections()[0];
    QMimeData data;
    // The drag carries the workspace's id as text, in the form the page's own drag source writes.
    data.setText(ItemDragSource::payload(*play.id));
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The enter event comes first, as in a real drag, and marks the group as the target. The drop
    // then clears the mark and moves the workspace.
    QApplication::sendEvent(jobs->items(), &enter);
    EXPECT_EQ(*page.page().dropTargetFolder, std::optional<std::string>("Jobs"));
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(jobs->items(), &drop);
    EXPECT_FALSE(page.page().dropTargetFolder->has_value());

    // Still two sections, because Read stays in the default group. With Play as the last one
    // there, that group would have emptied.
    ASSERT_EQ(page.sections().size(), 2u);
    // Follows the order of the cells, so the check also shows that the dropped workspace comes
    // after the one already in the group.
    std::vector<Uuid> inJobs;
    for (WorkspaceItemCell* cell : page.cells()) {
        if (cell->workspace().folder == "Jobs") inJobs.push_back(cell->id());
    }
    EXPECT_EQ(inJobs, (std::vector<Uuid>{*work.id, *play.id}));
}

TEST_F(WorkspacesPageViewTest, TheSwitchTogglesTheStyleAndARenameElsewhereLeavesTheOtherItemsAlone) {
    WorkspacesSettingsView& page = window.open();
    window.show();
    EXPECT_EQ(page.styleButton()->toolTip(), "Switch to grid view");
    page.styleButton()->click();
    EXPECT_EQ(*page.page().viewStyle, ViewStyle::grid);
    EXPECT_EQ(window.pageDefaults.string(WorkspacesSettingsPage::viewStyleKey), "grid");
    EXPECT_EQ(page.styleButton()->toolTip(), "Switch to list view");
    ASSERT_EQ(page.cells().size(), 3u);
    EXPECT_FALSE(page.cells()[0]->isFramed()) << "a card draws its own box";
    EXPECT_EQ(page.cells()[0]->item()->objectName(), "standInCard");

    // Taken after the switch to the grid, which replaces the items; a pointer from the list would
    // differ in any case.
    const QWidget* playCard = page.cells()[1]->item();
    ASSERT_EQ(page.cells()[2]->id(), *read.id);
    // A copy with the same id, by which the store finds the workspace to change. Play's card must
    // survive this update and Read's must show the new name.
    Workspace renamed = read;
    renamed.name = "Reading";
    window.items.workspaces->updateWorkspace(renamed);
    ASSERT_EQ(page.cells().size(), 3u);
    EXPECT_EQ(page.cells()[1]->item(), playCard) << "an unchanged card is kept";
    EXPECT_EQ(nameShown(page.cells()[2]), "Reading");

    page.styleButton()->click();
    EXPECT_EQ(window.pageDefaults.string(WorkspacesSettingsPage::viewStyleKey), "list");
    EXPECT_TRUE(page.cells()[0]->isFramed());
}

TEST_F(WorkspacesPageViewTest, AnEmptySpaceShowsOnlyTheEmptyStateAndItsButtonAddsAWorkspace) {
    const WorkspaceSpace office = window.items.spaces->addSpace("Office");
    // Emptied before the page opens, so it has to come up in the empty state and not just change
    // to it. The space Office exists but holds nothing yet.
    for (const Workspace& w : {work, play, read}) window.items.workspaces->deleteWorkspace(w.id);
    WorkspacesSettingsView& page = window.open();
    window.show();
    ASSERT_NE(page.emptyState(), nullptr);
    EXPECT_TRUE(page.headerRow()->isHidden());
    EXPECT_TRUE(page.searchBar()->isHidden());
    EXPECT_TRUE(page.tipsBanner()->isHidden());
    EXPECT_FALSE(page.footer()->isHidden()) << "Clear All stays below";
    page.emptyState()->button()->click();
    EXPECT_EQ(window.adds, 1);

    // Belongs to Office, which is not the space shown, so the page still counts as empty. The
    // workspace added next names no space and appears at once.
    window.add("Desk", std::nullopt, office.id);
    EXPECT_NE(page.emptyState(), nullptr) << "another space's workspace";
    window.add("Anywhere");
    EXPECT_EQ(page.emptyState(), nullptr);
    EXPECT_FALSE(page.headerRow()->isHidden());
}

TEST_F(WorkspacesPageViewTest, ShowingThePageRunsTheShortcutPassOnce) {
    Workspace keyed = window.add("Keyed");
    keyed.shortcutKeyCode = 18;
    keyed.shortcutModifiers = 0x40000 | 0x80000;
    // The shortcut is set on a copy and stored through an update before the page opens, so it is
    // there when the pass runs.
    window.items.workspaces->updateWorkspace(keyed);
    WorkspacesSettingsView& page = window.open();
    EXPECT_FALSE(window.shortcutPassDone) << "not before the page is on screen";
    // Showing the window runs the pass directly, so no events need processing before the checks.
    window.show();
    EXPECT_TRUE(window.shortcutPassDone);
    EXPECT_EQ(window.items.recorders.registry.getShortcut(ShortcutName::workspace(*keyed.id)),
              Shortcut(18, 0x40000 | 0x80000));
    (void)page;
}

// Widgets made once the window is on screen (rows scrolled to, a filter's
// fresh groups) take the window's look like those made before it showed:
// the style sheet's polish alone gave them black text on the dark page.
// The name in a real row, which takes its colour from the page.
const QLabel* nameLabel(const WorkspaceItemCell* cell) {
    // A cast to a reference throws if the item is not a real row, so the page must have been
    // opened with open(true) in the list style.
    return dynamic_cast<const WorkspaceSettingsRowView&>(*cell->item()).nameLabel();
}

TEST(WorkspacesPageLookTest, RowsMadeAfterTheWindowShowsTakeItsDarkText) {
    ViewRig rig;
    rig.setDark(true);
    WorkspacesPageSampleWindow window{rig};
    // Far more rows than a window 720 pixels high can hold, so the last ones are made when the
    // page is scrolled to them.
    for (int i = 0; i < 200; ++i) window.add("Workspace " + std::to_string(i));
    WorkspacesSettingsView& page = window.open(true);
    window.resize(640, 720);
    window.show();
    QApplication::processEvents();
    const QColor text = nameLabel(page.cells().front())->palette().color(QPalette::WindowText);
    // Lightness runs from 0 to 255. Without this check the comparisons below would also pass if
    // every row had the same black text.
    ASSERT_GT(text.lightness(), 128) << "light text on the dark page to begin with";

    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    // Proves that scrolling made the last row, so the colour check after it concerns a row that is
    // new.
    EXPECT_EQ(nameLabel(page.cells().back())->text(), "Workspace 199");
    EXPECT_EQ(nameLabel(page.cells().back())->palette().color(QPalette::WindowText), text) << "a row scrolled to";

    // Matches "Workspace 19" and "Workspace 190" to "Workspace 199", eleven names, so the first
    // cell is now another workspace than before.
    page.page().searchText.set("Workspace 19");
    QApplication::processEvents();
    ASSERT_FALSE(page.cells().empty());
    EXPECT_EQ(nameLabel(page.cells().front())->palette().color(QPalette::WindowText), text) << "a filter's row";

    // Changed while the rows exist, so they have to take the light look's dark text in place or be
    // made again with it.
    rig.setDark(false);
    QApplication::processEvents();
    EXPECT_LT(nameLabel(page.cells().front())->palette().color(QPalette::WindowText).lightness(), 128)
        << "and it follows the look's change";
}

}  // namespace
}  // namespace quorvale::testing
