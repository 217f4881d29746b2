// A workspace row's and card's wiring: double-click opens the name field (a row makes it then, in its Tab place), which takes the focus once and claims Return and Escape, the menu and the delete question reach the presenter, the recorder while editing, the status style, Ctrl-click on a card.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "shortcuts/views/recorder_views.h"
#include "views/fixtures/workspace_settings_item_samples.h"

namespace quorvale::testing {
namespace {

// Drives a settings row and a settings card with synthetic mouse, key and focus events and checks
// the widgets, the store and what the sample window recorded. The helpers use sendEvent(), which
// returns after the event is handled, so a check can follow on the next line. Each test starts
// with one stored workspace, "Work", and asks storedName() whether a rename or a deletion really
// reached the store. Renames go through the same steps throughout: a double-click opens the field,
// then Return, Save, Escape, Cancel or a lost focus ends it.
void doubleClick(QWidget* widget) {
    const QPointF at(4, 4);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Sends press and release straight to the given widget, even if a child lies at that point. The
// release names the left button but lists none as held, as Qt reports it once a button is up.
void click(QWidget* widget, Qt::KeyboardModifiers modifiers) {
    const QPointF at(widget->width() / 2.0, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        modifiers);
    QApplication::sendEvent(widget, &release);
}

// Sends a press without a release, to the widget given rather than to whichever has the focus.
void key(QWidget* widget, int qtKey) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The settings window's rule for a key it would take (Escape closes it):
// it leaves the key alone while the focused widget claims it for itself.
bool focusClaims(QWidget* window, int qtKey) {
    // The window remembers its focus child even while it is not the active window, so these tests
    // do not need to activate it.
    QWidget* focus = window->focusWidget();
    if (focus == nullptr) return false;
    QKeyEvent probe(QEvent::ShortcutOverride, qtKey, Qt::NoModifier);
    // Starting from ignored means that an accepted event at the end was claimed by a widget, and
    // was not merely accepted from the start.
    probe.ignore();
    QApplication::sendEvent(focus, &probe);
    return probe.isAccepted();
}

void type(QLineEdit* field, const QString& text) {
    // insert() replaces the selection, so the new text takes the place of the old: "Work" becomes
    // "Deep Work" and not "WorkDeep Work".
    field->selectAll();
    field->insert(text);
}

struct WorkspaceItemsViewTest : ::testing::Test {
    ViewRig rig;
    WorkspaceItemSampleWindow window{rig};
    // Stored through window, so it must be declared after it. This copy keeps the id but not later
    // changes, which is why storedName() asks the store again.
    Workspace work = window.add("Work", 3, 2);

    std::string storedName() const {
        for (const Workspace& w : window.workspaces->workspaces.get()) {
            if (w.id == work.id) return w.name;
        }
        // A text no test uses as a name, so that a deleted workspace cannot be mistaken for one
        // with an empty name.
        return "(gone)";
    }
};

TEST_F(WorkspaceItemsViewTest, ARowShowsItsSummaryStripAndStyleAndWithholdsRestoreAfterADisplayChange) {
    window.add("Wide", 8, 0);
    WorkspaceSettingsRowView* row = window.row(window.workspaces->workspaces->back());
    window.show();
    EXPECT_EQ(row->summaryLabel()->text(), "8 apps");
    // Of the eight apps the strip shows five and counts the rest: 8 - 5 = 3.
    EXPECT_EQ(row->iconStrip()->restTag()->text(), "+3");
    // isVisibleTo(row) asks whether the widget would show if the row did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(row->iconStrip()->restTag()->isVisibleTo(row));
    EXPECT_EQ(row->iconStrip()->iconLabels()[0]->toolTip(), "Firefox");
    EXPECT_TRUE(row->restoreButton()->isEnabled());
    EXPECT_EQ(row->toolTip(), "Ready to restore");
    EXPECT_FALSE(row->statusDot()->isVisibleTo(row));

    // Set before the post, because the row takes up the new state while the notification is
    // delivered and the checks follow at once.
    window.reason = "Critical display configuration change";
    window.recorders.notifications.post("DisplayConfigurationChanged");
    EXPECT_FALSE(row->restoreButton()->isEnabled());
    EXPECT_EQ(row->toolTip(), "Critical display configuration change. Restore may not work correctly.");
    EXPECT_TRUE(row->statusDot()->isVisibleTo(row));
    ASSERT_NE(row->graphicsEffect(), nullptr);
    row->setSelected(true);
    EXPECT_FALSE(row->statusDot()->isVisibleTo(row)) << "a selected tile shows the check alone";
}

TEST_F(WorkspaceItemsViewTest, DoubleClickOpensTheFieldReturnSavesAndEscapeCancels) {
    WorkspaceSettingsRowView* row = window.row(work);
    window.show();
    doubleClick(row->nameLabel());
    ASSERT_TRUE(row->nameField()->isVisibleTo(row));
    EXPECT_EQ(row->nameField()->text(), "Work");
    EXPECT_FALSE(row->recorder()->isEnabled());
    EXPECT_FALSE(row->restoreButton()->isVisibleTo(row));
    EXPECT_TRUE(row->saveButton()->isVisibleTo(row));

    type(row->nameField(), "Deep Work");
    key(row->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(row->nameField()->isVisibleTo(row));
    EXPECT_TRUE(row->recorder()->isEnabled());
    EXPECT_EQ(storedName(), "Work");

    doubleClick(row->nameArea());
    EXPECT_EQ(row->nameField()->text(), "Work") << "the field opens on the stored name";
    // Three spaces are not an empty string, so the refusal shows that blanks alone do not count as
    // a name.
    type(row->nameField(), "   ");
    row->saveButton()->click();
    EXPECT_TRUE(row->nameField()->isVisibleTo(row)) << "a blank name keeps the field open";
    EXPECT_EQ(row->renameErrorLabel()->text(), "Name is required");
    type(row->nameField(), "Deep Work");
    // Emits the field's signal directly, which tests what the row does with it apart from the
    // field's own key handling.
    emit row->nameField()->returnPressed();
    EXPECT_FALSE(row->nameField()->isVisibleTo(row));
    EXPECT_EQ(storedName(), "Deep Work");
    EXPECT_EQ(row->nameLabel()->text(), "Deep Work");
}

// The field, Save and Cancel are made as the first rename opens, and stand
// in the Tab order where a row made with them had them: the field before
// the recorder and Restore, Save and Cancel after them.
TEST_F(WorkspaceItemsViewTest, ARowMakesItsRenameControlsAsARenameOpensInTheirPlaceForTab) {
    WorkspaceSettingsRowView* row = window.row(work);
    // Created after the row in the same window, so it stands behind it in the Tab order and shows
    // where Tab goes on leaving the row.
    auto* after = new QLineEdit(&window);
    window.show();
    EXPECT_EQ(row->nameField(), nullptr) << "a row never renamed has no field";
    doubleClick(row->nameLabel());
    ASSERT_NE(row->nameField(), nullptr);
    ASSERT_EQ(window.focusWidget(), row->nameField());

    // Collected after the double-click, since the field does not exist before it.
    const std::vector<QWidget*> expected{row->nameField(), row->recorder()->recorder(), row->restoreButton(),
                                         row->saveButton(), row->cancelButton(), after};
    std::vector<QWidget*> chain;
    // The focus chain is a ring holding every widget of the window, even those Tab skips. The loop
    // therefore keeps the expected ones alone, and ends when all six are found or it is back at
    // the row.
    for (QWidget* w = row->nextInFocusChain(); w != row && chain.size() < expected.size();
         w = w->nextInFocusChain()) {
        if (std::find(expected.begin(), expected.end(), w) != expected.end()) chain.push_back(w);
    }
    EXPECT_EQ(chain, expected);

    // While renaming, the recorder is off and Restore hidden: Tab goes from
    // the field to Save, Cancel, and on out of the row.
    for (QWidget* next : std::vector<QWidget*>{row->saveButton(), row->cancelButton(), after}) {
        // Each round sends Tab to the widget the round before arrived at, so one wrong stop also
        // shows in the rounds after it.
        key(window.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(window.focusWidget(), next);
    }
    row->cancelButton()->click();
    EXPECT_FALSE(row->saveButton()->isVisibleTo(row));
    EXPECT_TRUE(row->restoreButton()->isVisibleTo(row));
    doubleClick(row->nameLabel());
    EXPECT_EQ(window.focusWidget(), row->nameField()) << "the same field opens again";
}

TEST_F(WorkspaceItemsViewTest, AnOpenNameFieldKeepsEscapeAndReturnFromTheWindow) {
    WorkspaceSettingsRowView* row = window.row(work);
    // The card shows a second workspace, so row and card never rename the same one.
    WorkspaceSettingsCardView* card = window.card(window.add("Play", 1, 1));
    window.show();
    // The field asked for once the rename is open: a row makes it then.
    struct Case {
        const char* what;
        QWidget* name;
        std::function<QLineEdit*()> field;
    };
    for (const Case& c : {Case{"row", row->nameLabel(), [row] { return row->nameField(); }},
                          Case{"card", card->nameLabel(), [card] { return card->nameField(); }}}) {
        SCOPED_TRACE(c.what);
        doubleClick(c.name);
        QLineEdit* field = c.field();
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(window.focusWidget(), field);
        EXPECT_TRUE(focusClaims(&window, Qt::Key_Escape));
        EXPECT_TRUE(focusClaims(&window, Qt::Key_Return));
        // Comes after both probes, since Escape closes the field and there would be no open rename
        // left to claim a key.
        key(field, Qt::Key_Escape);
        EXPECT_FALSE(field->isVisibleTo(&window)) << "Escape cancels the rename";
    }
    EXPECT_EQ(storedName(), "Work");
}

TEST_F(WorkspaceItemsViewTest, ARowInRenameTakesTheFocusOnlyWhenItsFieldOpens) {
    WorkspaceSettingsRowView* row = window.row(work);
    auto* elsewhere = new QLineEdit(&window);
    window.show();
    doubleClick(row->nameLabel());
    ASSERT_EQ(window.focusWidget(), row->nameField());
    // Losing the focus does not end a row's rename, as the last check shows. A card's rename is
    // cancelled by it.
    elsewhere->setFocus(Qt::MouseFocusReason);
    // Each draws the row again.
    window.reason = "Critical display configuration change";
    window.recorders.notifications.post("DisplayConfigurationChanged");
    row->setSelected(true);
    EXPECT_EQ(window.focusWidget(), elsewhere);
    EXPECT_TRUE(row->nameField()->isVisibleTo(row)) << "still renaming";
}

TEST_F(WorkspaceItemsViewTest, TheMenuReachesThePresenterAndDeleteAsksFirst) {
    WorkspaceSettingsRowView* row = window.row(work);
    row->menuButton()->editAction()->trigger();
    ASSERT_EQ(window.edited.size(), 1u);
    EXPECT_EQ(window.edited[0].name, "Work");
    row->menuButton()->cloneAction()->trigger();
    EXPECT_EQ(window.workspaces->workspaces->back().name, "Work Copy");

    // trigger() returns while the question is still open, so the test can answer it. A dialog that
    // blocked until answered would hang here.
    row->menuButton()->deleteAction()->trigger();
    ASSERT_NE(row->deleteConfirmation(), nullptr);
    EXPECT_EQ(row->deleteConfirmation()->text(), "Delete \"Work\"?");
    row->deleteConfirmation()->reject();
    EXPECT_EQ(storedName(), "Work");
    row->menuButton()->deleteAction()->trigger();
    ASSERT_NE(row->deleteConfirmation(), nullptr);
    // Finds the button by its role, so the test does not depend on its wording or place.
    for (QAbstractButton* button : row->deleteConfirmation()->buttons()) {
        if (row->deleteConfirmation()->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
    }
    EXPECT_EQ(storedName(), "(gone)");
}

TEST_F(WorkspaceItemsViewTest, ACardCancelsOnEscapeAndOnLosingFocusAndSelectsOnlyWithCtrl) {
    WorkspaceSettingsCardView* card = window.card(work);
    window.show();
    EXPECT_NE(card->preview(), nullptr);
    EXPECT_TRUE(card->restoreButton()->isEnabled());
    EXPECT_FALSE(card->selectionMark()->isVisibleTo(card));

    doubleClick(card->nameLabel());
    ASSERT_TRUE(card->nameField()->isVisibleTo(card));
    EXPECT_FALSE(card->recorder()->isEnabled());
    type(card->nameField(), "Elsewhere");
    key(card->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(card->nameField()->isVisibleTo(card));
    EXPECT_EQ(storedName(), "Work");

    doubleClick(card->nameLabel());
    type(card->nameField(), "Elsewhere");
    // The event is sent by hand and the focus does not really move, so this checks the card's own
    // answer to losing it.
    QFocusEvent lost(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(card->nameField(), &lost);
    EXPECT_FALSE(card->nameField()->isVisibleTo(card));
    EXPECT_EQ(storedName(), "Work");

    click(card, Qt::NoModifier);
    EXPECT_EQ(window.selections, 0);
    // The click reports a wish to select, which the window counts. The mark is checked after
    // setSelected(), the call that tells the card it is selected.
    click(card, Qt::ControlModifier);
    EXPECT_EQ(window.selections, 1);
    card->setSelected(true);
    EXPECT_TRUE(card->selectionMark()->isVisibleTo(card));
}

TEST_F(WorkspaceItemsViewTest, ACardKeepsRestoreWhenTheDisplaysChanged) {
    // Set before the card is built, so the card starts with the displays already changed. A row in
    // that state disables Restore, whereas a card leaves it usable.
    window.reason = "Critical display configuration change";
    WorkspaceSettingsCardView* card = window.card(work);
    EXPECT_TRUE(card->restoreButton()->isEnabled());
    card->restoreButton()->click();
    EXPECT_EQ(window.restored.size(), 1u);
}

}  // namespace
}  // namespace quorvale::testing
