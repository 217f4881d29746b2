// Tests of the command palette's panel: typing, keys, Ctrl+K, the empty text, the delete alert and following the selection.
#include "palette/views/command_palette_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "views/fixtures/palette_samples.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using testing::PaletteSample;
using testing::ViewRig;

struct CommandPaletteViewTest : ::testing::Test {
    ViewRig rig;
    std::unique_ptr<PaletteSample> sample = std::make_unique<PaletteSample>(rig);
    CommandPaletteView& view() { return *sample->view; }
    // A key press and release on the search field, as the keyboard sends them.
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QApplication::sendEvent(view().searchField(), &press);
        if (!sample) return;
        QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
        QApplication::sendEvent(view().searchField(), &release);
    }
    void type(const QString& text) {
        for (const QChar c : text) key(Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier, QString(c));
    }
};

TEST_F(CommandPaletteViewTest, TypingHalfShowsTheHalvesAndWhatElseCarriesHalfInItsName) {
    type("half");
    EXPECT_EQ(sample->model().state->searchText, "half");
    EXPECT_THAT(view().visibleRowNames(), ElementsAre("Halftime Review", "Left Half", "Right Half", "Top Half",
                                                      "Bottom Half"));
}

TEST_F(CommandPaletteViewTest, DownThenReturnDismissesReactivatesAndSnaps) {
    type("half");
    key(Qt::Key_Down);
    EXPECT_EQ(sample->model().state->selectedIndex, 1);
    key(Qt::Key_Return);
    // The host dropped the palette; the view goes with it.
    EXPECT_EQ(sample->palette.dismissals, 1);
    EXPECT_EQ(sample->palette.applications.activations, 1);
    sample->palette.run();
    EXPECT_EQ(sample->palette.desk().desktop().applications.frontmostApplication()->pid,
              sample->palette.editor->pid());
    EXPECT_EQ(sample->palette.editorWindow->screenFrame(), Rect(0, 0, 720, 875));
}

TEST_F(CommandPaletteViewTest, CtrlKTogglesTheActionsPanelAndPlainKIsTyped) {
    key(Qt::Key_Down);
    key(Qt::Key_Down);  // "Mail and Calendar"
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(view().showsItemActions());
    EXPECT_THAT(view().visibleRowNames(), ElementsAre("Edit Workspace", "Clone Workspace", "Delete Workspace"));
    EXPECT_THAT(view().footerTexts(), ElementsAre("↵", "activate", "↑↓", "navigate", "esc", "back"));
    key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(view().showsItemActions());
    EXPECT_THAT(view().footerTexts(),
                ElementsAre("↵", "activate", "↑↓", "navigate", "⌘K", "actions", "esc", "close"));
    key(Qt::Key_K, Qt::NoModifier, "k");
    EXPECT_EQ(view().searchField()->text(), "k");
}

TEST_F(CommandPaletteViewTest, ASearchWithoutMatchesShowsTheNoResultsText) {
    type("xylophone");
    EXPECT_TRUE(view().showsEmptyText());
    EXPECT_EQ(view().emptyText(), "No results for \"xylophone\"");
    EXPECT_TRUE(view().visibleRowNames().empty());
}

TEST_F(CommandPaletteViewTest, DeleteAsksInAnAlertAndDeleteRemovesTheWorkspace) {
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_K, Qt::ControlModifier);
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    QMessageBox* alert = view().deleteAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Delete \"Mail and Calendar\"?");
    EXPECT_EQ(alert->informativeText(), "This action cannot be undone.");
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == "Delete") remove = button;
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(sample->palette.workspaces->workspaces->size(), 2u);
    EXPECT_EQ(view().deleteAlert(), nullptr);
}

TEST_F(CommandPaletteViewTest, TheListFollowsTheHighlightDownTheRows) {
    sample->show();
    QApplication::processEvents();
    EXPECT_EQ(view().scrollOffset(), 0);
    key(Qt::Key_Up);  // wraps to the last row
    EXPECT_GT(view().scrollOffset(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(view().scrollOffset(), 0);
}

TEST_F(CommandPaletteViewTest, AClickOnASpaceRowSwitchesAndKeepsThePaletteOpen) {
    view().clickRow(1);
    EXPECT_EQ(sample->palette.workspaces->activeSpaceId.get(), sample->work.id);
    EXPECT_EQ(sample->palette.dismissals, 0);
}

}  // namespace
}  // namespace quorvale
