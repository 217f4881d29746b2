// The Spaces page's wiring: rows in their groups, a click selects but a control only operates, the bar and the group sheet, Clear All, the delete question, a refused recording's notice, and banners hidden while filtering.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "shortcuts/views/recorder_views.h"
#include "spaces/views/space_settings_row_view.h"
#include "ui/views/group_section_view.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "views/fixtures/spaces_page_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// Drives the Spaces page through its widgets and reads the outcome back from the page model, the
// space store and the shortcut registry. The fixture stores Office in the folder Work and Home in
// none, next to the global space that is there from the start. Tests add further spaces or
// shortcuts before opening the page, then act on rows found by id. Changes reach the page without
// an event loop turn, so assertions follow the action directly. Mouse events go straight to the
// named widget, which leaves it to that widget to judge the position.
void click(QWidget* widget, QPointF at = QPointF(4, 4)) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Matches the label exactly and returns straight after the click, since the click may close the
// box whose buttons are being walked. A missing label fails the test without stopping it, so a
// mistyped answer shows up here and not just in later assertions.
void answer(QMessageBox* box, const QString& label) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == label) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << label.toStdString();
}

struct SpacesPageViewTest : ::testing::Test {
    ViewRig rig;
    SpacesPageSampleWindow window{rig};
    WorkspaceSpace office = window.add("Office", "Work");
    WorkspaceSpace home = window.add("Home");
    // The global space is not counted among the stored ones: with Office and Home added,
    // storedSpaces() has two entries while the page shows three rows.
    Uuid globalId = window.spaces->defaultFallbackSpace().id;

    // Searches the rows the page has at the moment of the call. A change that rebuilds the list
    // leaves earlier pointers stale, so look the row up again afterwards. Null means the space has
    // no row, as after its deletion.
    SpaceSettingsRowView* rowOf(SpacesSettingsView& page, const Uuid& id) {
        for (SpaceSettingsRowView* row : page.rows()) {
            if (row->row().id() == id) return row;
        }
        return nullptr;
    }
};

TEST_F(SpacesPageViewTest, RowsSitInTheirGroupsAndTheGlobalRowHasNoRecorderOrMenu) {
    SpacesSettingsView& page = window.open();
    window.show();
    ASSERT_EQ(page.sections().size(), 2u);
    EXPECT_EQ(page.sections()[0]->header()->text(), "Work");
    EXPECT_EQ(page.sections()[1]->header()->text(), "Default");
    // Office stands under Work; Home and the global space share Default.
    ASSERT_EQ(page.rows().size(), 3u);
    SpaceSettingsRowView* global = rowOf(page, globalId);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->recorder(), nullptr);
    EXPECT_FALSE(global->menuButton()->isEnabled());
    EXPECT_EQ(global->countsLabel()->text(), "6 layouts");
    EXPECT_TRUE(global->nameLabel()->font().bold()) << "no active space: the global one is";
    EXPECT_FALSE(global->activateButton()->isEnabled());

    SpaceSettingsRowView* officeRow = rowOf(page, office.id);
    ASSERT_NE(officeRow->recorder(), nullptr);
    EXPECT_TRUE(officeRow->countsLabel()->isHidden());
    officeRow->activateButton()->click();
    EXPECT_EQ(*window.workspaces->activeSpaceId, office.id);
    EXPECT_TRUE(officeRow->nameLabel()->font().bold());
    EXPECT_FALSE(officeRow->activateButton()->isEnabled());
    // Activating Office moves the mark: its own button goes dead and the global row's comes alive,
    // so the way back is open.
    EXPECT_TRUE(global->activateButton()->isEnabled());

    // "Hom" matches Home alone, which leaves one group out of two.
    page.page().searchText.set("Hom");
    ASSERT_EQ(page.sections().size(), 1u);
    EXPECT_EQ(page.sections()[0]->header(), nullptr) << "a single group shows no header";
}

TEST_F(SpacesPageViewTest, APlainClickSelectsButNotTheGlobalRowNorOnAControl) {
    SpacesSettingsView& page = window.open();
    window.show();
    // Lets pending show and layout events through, so that the geometry used for the clicks below
    // is settled.
    QApplication::processEvents();
    click(rowOf(page, globalId));
    EXPECT_TRUE(page.page().selection->empty());

    SpaceSettingsRowView* homeRow = rowOf(page, home.id);
    chordwell::ChordwellView* recorder = homeRow->recorder()->recorder();
    click(recorder);
    EXPECT_TRUE(*recorder->controller().isRecording);
    // Ends the recording the click began, so the next clicks meet an idle recorder.
    recorder->controller().stopRecording();
    // The event is sent to the row, not to the button, at a point inside the button's area. The
    // row therefore has to recognise from the position that a control lies there and leave the
    // selection alone.
    click(homeRow, homeRow->activateButton()->geometry().center());
    EXPECT_TRUE(page.page().selection->empty()) << "the recorder and Activate only operate";

    click(homeRow);
    EXPECT_EQ(*page.page().selection, UuidSet{home.id});
    EXPECT_TRUE(homeRow->isSelected());
    ASSERT_NE(page.selectionBar(), nullptr);
    EXPECT_TRUE(page.footer()->isHidden());

    page.groupSelectionButton()->click();
    ASSERT_NE(page.groupSheet(), nullptr);
    page.groupSheet()->field()->setText("Personal");
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand to
    // stand for the user's edit.
    emit page.groupSheet()->field()->textEdited("Personal");
    page.groupSheet()->confirmButton()->click();
    // Home was added second and has index 1 in the store.
    EXPECT_EQ(window.spaces->storedSpaces()[1].folder, "Personal");
    EXPECT_TRUE(page.page().selection->empty());
    EXPECT_FALSE(page.footer()->isHidden());
    // Home leaves Default, where the global row remains, so Personal, Work and Default make three
    // groups.
    ASSERT_EQ(page.sections().size(), 3u);
    EXPECT_EQ(page.sections()[0]->header()->text(), "Personal");
}

TEST_F(SpacesPageViewTest, SpaceOnAFocusedRowSelectsItButNotTheGlobalOne) {
    SpacesSettingsView& page = window.open();
    window.show();
    // Keyboard focus goes to a widget of the active window, so the window is activated before
    // setFocus.
    window.activateWindow();
    QApplication::processEvents();
    SpaceSettingsRowView* officeRow = rowOf(page, office.id);
    ASSERT_NE(officeRow, nullptr);
    EXPECT_EQ(officeRow->accessibleName(), "Office");
    officeRow->setFocus(Qt::TabFocusReason);
    pressKey(officeRow, Qt::Key_Space);
    EXPECT_EQ(*page.page().selection, UuidSet{office.id});
    ASSERT_NE(page.selectionBar(), nullptr);
    // Office's group, then the default one with the global space and Home.
    pressKey(officeRow, Qt::Key_Down, Qt::ShiftModifier);
    QWidget* below = QApplication::focusWidget();
    ASSERT_NE(below, officeRow);
    EXPECT_EQ(*page.page().selection, UuidSet{office.id}) << "the global space is never selected";
    // Sent to the widget that now has the focus, the global row: it takes part in the keyboard
    // walk without joining the selection, so a second step carries the selection on from Office to
    // Home.
    pressKey(below, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), rowOf(page, home.id));
    EXPECT_EQ(*page.page().selection, (UuidSet{office.id, home.id}));
}

TEST_F(SpacesPageViewTest, ClearAllEmptiesTheRecordersAndTheDeleteQuestionGoesThroughTheRow) {
    window.recorders.registry.setShortcut(Shortcut(18, 0x40000 | 0x80000), ShortcutName::space(home.id));
    SpacesSettingsView& page = window.open();
    window.show();
    page.clearAllButton()->click();
    EXPECT_FALSE(window.recorders.registry.getShortcut(ShortcutName::space(home.id)).has_value());

    SpaceSettingsRowView* homeRow = rowOf(page, home.id);
    // The trigger returns while the question is still open, which is what lets the test inspect it
    // and answer it.
    homeRow->deleteAction()->trigger();
    ASSERT_NE(homeRow->deleteConfirmation(), nullptr);
    EXPECT_EQ(homeRow->deleteConfirmation()->text(), "Delete Space");
    answer(homeRow->deleteConfirmation(), "Cancel");
    EXPECT_EQ(window.spaces->storedSpaces().size(), 2u);
    homeRow->deleteAction()->trigger();
    answer(homeRow->deleteConfirmation(), "Delete");
    EXPECT_EQ(window.spaces->storedSpaces().size(), 1u);
    // homeRow is not touched after the deletion; the row is looked up by id and must be gone.
    EXPECT_EQ(rowOf(page, home.id), nullptr);

    rowOf(page, office.id)->editAction()->trigger();
    ASSERT_EQ(window.edited.size(), 1u);
    EXPECT_EQ(window.edited[0].id, office.id);
}

TEST_F(SpacesPageViewTest, RowsStayThroughChangesThatLeaveThemInPlaceAndTheListIsBuiltAgainWhenOneMoves) {
    const WorkspaceSpace lab = window.add("Lab");
    SpacesSettingsView& page = window.open();
    window.show();
    const Shortcut ctrlAlt1(18, 0x40000 | 0x80000);
    // Returns a copy, so the caller may alter it while the store changes. An unknown id gives a
    // default WorkspaceSpace.
    const auto stored = [&](const Uuid& id) {
        for (const WorkspaceSpace& space : window.spaces->storedSpaces()) {
            if (space.id == id) return space;
        }
        return WorkspaceSpace{};
    };
    // Starts from the space as stored now, so that a rename keeps what earlier cases changed, such
    // as the recorded shortcut.
    const auto renamed = [&](const Uuid& id, const std::string& name) {
        WorkspaceSpace space = stored(id);
        space.name = name;
        window.spaces->updateSpace(space);
    };
    // The cases run in order on one page and build on each other. Home and Lab become Hearth and
    // Lab, which keeps their order; Lab then becomes Attic and moves ahead of Hearth. Reordering
    // the cases would change which of them moves a row.
    const struct {
        const char* what;
        std::function<void()> change;
        bool rebuilt;
    } cases[] = {
        {"a recording in a row",
         [&] {
             // The registry is given the shortcut before recorded() is called, so the row's model
             // finds it registered when it takes the recording over.
             window.recorders.registry.setShortcut(ctrlAlt1, ShortcutName::space(home.id));
             rowOf(page, home.id)->row().recorder().recordingStarted();
             rowOf(page, home.id)->row().recorder().recorded(ctrlAlt1);
         },
         false},
        {"a rename that keeps the row's place", [&] { renamed(home.id, "Hearth"); }, false},
        {"a rename past another row of its group", [&] { renamed(lab.id, "Attic"); }, true},
        {"a folder given", [&] { window.spaces->setFolderForSpaces("Work", {home.id}); }, true},
        {"a space added", [&] { window.add("Den"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of the pointers, for comparing after the change; the rows behind them may be gone
        // by then and must not be dereferenced.
        const std::vector<SpaceSettingsRowView*> before = page.rows();
        QWidget* const recorder = rowOf(page, home.id)->recorder();
        c.change();
        EXPECT_EQ(*page.page().notice, std::nullopt);
        EXPECT_EQ(page.rows() != before, c.rebuilt);
        if (!c.rebuilt) {
            // The same pointer means the recorder widget itself stayed, not merely an equal one in
            // its place.
            EXPECT_EQ(rowOf(page, home.id)->recorder(), recorder);
        }
        // Built again or not, every row shows its space as stored now.
        for (SpaceSettingsRowView* row : page.rows()) {
            EXPECT_EQ(row->nameLabel()->text().toStdString(), row->row().space().name);
        }
    }
    // The shortcut from the first case has to outlast the renames and the folder change that
    // followed.
    EXPECT_EQ(stored(home.id).shortcutKeyCode, ctrlAlt1.keyCode);
    EXPECT_EQ(rowOf(page, home.id)->nameLabel()->text(), "Hearth");
    ASSERT_EQ(page.sections().size(), 2u);
    EXPECT_EQ(page.sections()[0]->header()->text(), "Work");
}

TEST_F(SpacesPageViewTest, ClearAllBuildsTheListOnceNotOncePerSpace) {
    window.add("Lab");
    window.add("Den");
    SpacesSettingsView& page = window.open();
    window.show();
    // Rows that leave wait for the event loop to delete them: until then
    // every row built is still the page's.
    const auto rowsBuilt = [&] {
        // The search covers every level below the page, and the cast picks the rows out of the
        // widgets found.
        const QList<QWidget*> widgets = page.findChildren<QWidget*>();
        return std::count_if(widgets.begin(), widgets.end(),
                             [](QWidget* w) { return dynamic_cast<SpaceSettingsRowView*>(w) != nullptr; });
    };
    // Office, Home, Lab, Den and the global space.
    ASSERT_EQ(rowsBuilt(), 5);
    page.clearAllButton()->click();
    // One rebuild adds five rows to the five waiting for deletion. A rebuild for each of the four
    // stored spaces would give 5 + 4 × 5 = 25.
    EXPECT_EQ(rowsBuilt(), 10) << "the rows as opened, and one list after";
}

TEST_F(SpacesPageViewTest, ARefusedRecordingShowsTheNoticeUntilDismissedAndFilteringHidesTheBanners) {
    // Another action holds the combination first, so giving the same one to Home below is the
    // conflict that gets refused.
    window.recorders.registry.setShortcut(Shortcut(40, 0x40000 | 0x80000), ShortcutName::saveWorkspace());
    SpacesSettingsView& page = window.open();
    window.show();
    EXPECT_TRUE(page.noticeLine()->isHidden());
    SpaceSettingsRowView* homeRow = rowOf(page, home.id);
    window.recorders.registry.setShortcut(Shortcut(40, 0x40000 | 0x80000), ShortcutName::space(home.id));
    homeRow->row().recorder().recorded(Shortcut(40, 0x40000 | 0x80000));
    EXPECT_FALSE(page.noticeLine()->isHidden());
    EXPECT_TRUE(page.noticeLabel()->text().startsWith("Ctrl+Alt+K is used by"));
    page.noticeDismissButton()->click();
    EXPECT_TRUE(page.noticeLine()->isHidden());

    EXPECT_FALSE(page.introBanner()->isHidden());
    EXPECT_FALSE(page.tipsBanner()->isHidden());
    page.page().searchText.set("zzz");
    EXPECT_TRUE(page.introBanner()->isHidden());
    EXPECT_TRUE(page.tipsBanner()->isHidden());
    // The no-results view exists while the filter matches nothing and is null again once the
    // filter is emptied.
    ASSERT_NE(page.noResults(), nullptr);
    page.page().searchText.set("");
    EXPECT_FALSE(page.introBanner()->isHidden());
    EXPECT_EQ(page.noResults(), nullptr);
}

}  // namespace
}  // namespace quorvale::testing
