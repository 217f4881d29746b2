// Tests of the command palette's panel: typing, keys, Ctrl+K, the empty text, the delete alert and following the selection.
#include "palette/views/command_palette_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVariantAnimation>

#include "views/fixtures/palette_samples.h"

namespace quorvale {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::PaletteSample;
using testing::ViewRig;

// Drives the palette view with synthetic key events, clicks and button presses, then compares what
// the view shows with the state behind it. Keys go to the search field, change the model's state,
// and the view draws rows, footer and actions panel from that state. Each test starts from its own
// sample built on the rig; the looping tests replace the sample for every case. Animation is not
// waited for: the tests set the running motion's clock by hand, so the results do not depend on
// real time.
struct CommandPaletteViewTest : ::testing::Test {
    ViewRig rig;
    // Declared after the rig it is built on, so it is destroyed first and the rig outlives the
    // view.
    std::unique_ptr<PaletteSample> sample = std::make_unique<PaletteSample>(rig);
    // Looks the view up on each call, so the helpers reach the new view after a test has replaced
    // the sample.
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
        // Works for letters only, since the key code is counted from A: 'h' becomes 'H', 7 past
        // 'A', which gives Qt::Key_H. The text keeps the case that was passed in.
        for (const QChar c : text) key(Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier, QString(c));
    }
    // Shows the palette with "Mail and Calendar", a row with item actions,
    // highlighted: the panel moves only in a palette on screen.
    void showOnAWorkspace() {
        // The events are processed before the first key so that the palette is on screen when the
        // panel opens; otherwise there would be no motion to step through.
        sample->show();
        QApplication::processEvents();
        key(Qt::Key_Down);
        key(Qt::Key_Down);
    }
    // Asks to delete "Mail and Calendar" through its item actions.
    QMessageBox* askToDeleteAWorkspace() {
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_K, Qt::ControlModifier);
        // The panel opens on its first action, so one Up wraps round to the last of the three,
        // "Delete Workspace".
        key(Qt::Key_Up);
        key(Qt::Key_Return);
        return view().deleteAlert();
    }
    // Puts the panel's running move-and-fade at `milliseconds` from its start.
    void at(int milliseconds) {
        QVariantAnimation* motion = view().itemActionsMotion();
        ASSERT_NE(motion, nullptr);
        // Reaching the full duration also ends the motion, after which itemActionsMotion() returns
        // null. A second call then fails the assertion above, unless a key has started another
        // motion in between.
        motion->setCurrentTime(milliseconds);
    }
};

// The middle area's width: how far out the panel starts and ends.
constexpr int kAway = CommandPaletteView::panelWidth;

TEST_F(CommandPaletteViewTest, TypingHalfShowsTheHalvesAndWhatElseCarriesHalfInItsName) {
    type("half");
    EXPECT_EQ(sample->model().state->searchText, "half");
    // ElementsAre checks the order as well as the names; the next test relies on "Left Half" being
    // second.
    EXPECT_THAT(view().visibleRowNames(), ElementsAre("Halftime Review", "Left Half", "Right Half", "Top Half",
                                                      "Bottom Half"));
}

TEST_F(CommandPaletteViewTest, DownThenReturnDismissesReactivatesAndSnaps) {
    type("half");
    key(Qt::Key_Down);
    // Typing leaves the highlight on row 0, so one Down reaches row 1, "Left Half".
    EXPECT_EQ(sample->model().state->selectedIndex, 1);
    key(Qt::Key_Return);
    // The host dropped the palette; the view goes with it.
    EXPECT_EQ(sample->palette.dismissals, 1);
    EXPECT_EQ(sample->palette.applications.activations, 1);
    // The dismissal and the activation are already counted before this call; the frontmost
    // application and the window's frame are checked only after it.
    sample->palette.run();
    EXPECT_EQ(sample->palette.desk().desktop().applications.frontmostApplication()->pid,
              sample->palette.editor->pid());
    // The left half: it starts at x 0 and is 720 wide.
    EXPECT_EQ(sample->palette.editorWindow->screenFrame(), Rect(0, 0, 720, 875));
}

TEST_F(CommandPaletteViewTest, CtrlKTogglesTheActionsPanelAndPlainKIsTyped) {
    key(Qt::Key_Down);
    key(Qt::Key_Down);  // "Mail and Calendar"
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(view().showsItemActions());
    // While the panel is open, the visible rows are its actions and no longer the list's.
    EXPECT_THAT(view().visibleRowNames(), ElementsAre("Edit Workspace", "Clone Workspace", "Delete Workspace"));
    EXPECT_THAT(view().footerTexts(), ElementsAre("Return", "activate", "Up/Down", "navigate", "Esc", "back"));
    // An extra Shift does not stop the shortcut: the panel closes just as with Ctrl+K alone.
    key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(view().showsItemActions());
    EXPECT_THAT(view().footerTexts(),
                ElementsAre("Return", "activate", "Up/Down", "navigate", "Ctrl+K", "actions", "Esc", "close"));
    // Without Ctrl the same key has to reach the field as text, which is why the event carries
    // "k".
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
    QMessageBox* alert = askToDeleteAWorkspace();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Delete \"Mail and Calendar\"?");
    EXPECT_EQ(alert->informativeText(), "This action cannot be undone.");
    QAbstractButton* remove = nullptr;
    // The button is found by its label, so the test does not depend on the order or the roles of
    // the alert's buttons. If no label matches, the pointer stays null and the assertion stops the
    // test before the click.
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == "Delete") remove = button;
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    // The sample starts with three workspaces, as the cancelling test below confirms.
    EXPECT_EQ(sample->palette.workspaces->workspaces->size(), 2u);
    EXPECT_EQ(view().deleteAlert(), nullptr);
}

TEST_F(CommandPaletteViewTest, ClosingTheAlertByItsWindowCancelsTheDelete) {
    QMessageBox* alert = askToDeleteAWorkspace();
    ASSERT_NE(alert, nullptr);
    // No button is pressed here. Closing must still clear the pending item, or the state would go
    // on asking about a workspace whose alert is gone.
    alert->close();
    EXPECT_EQ(view().deleteAlert(), nullptr);
    EXPECT_FALSE(sample->model().state->itemPendingDelete.has_value());
    EXPECT_EQ(sample->palette.workspaces->workspaces->size(), 3u);
}

TEST_F(CommandPaletteViewTest, TheListFollowsTheHighlightDownTheRows) {
    sample->show();
    // Lets the shown window settle its layout before scroll offsets are read.
    QApplication::processEvents();
    EXPECT_EQ(view().scrollOffset(), 0);
    key(Qt::Key_Up);  // wraps to the last row
    EXPECT_GT(view().scrollOffset(), 0);
    // Wraps the other way, from the last row to the first, so the list has to scroll all the way
    // back.
    key(Qt::Key_Down);
    EXPECT_EQ(view().scrollOffset(), 0);
}

TEST_F(CommandPaletteViewTest, AClickOnASpaceRowSwitchesAndKeepsThePaletteOpen) {
    // Unlike Return on a snap command, choosing a space must not dismiss the palette.
    view().clickRow(1);
    EXPECT_EQ(sample->palette.workspaces->activeSpaceId.get(), sample->work.id);
    EXPECT_EQ(sample->palette.dismissals, 0);
}

TEST_F(CommandPaletteViewTest, CtrlKBringsTheActionsPanelInFromTheTrailingEdgeFadingInOverFifteenHundredthsOfASecond) {
    showOnAWorkspace();
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_NE(view().itemActionsMotion(), nullptr);
    EXPECT_EQ(view().itemActionsMotion()->duration(), 150);
    at(75);
    // Half the time, more than half the way: the curve eases out. Offset and
    // opacity follow one progress.
    EXPECT_TRUE(view().itemActionsOnScreen());
    EXPECT_GT(view().itemActionsOffset(), 0);
    EXPECT_LT(view().itemActionsOffset(), kAway / 2);
    EXPECT_GT(view().itemActionsOpacity(), 0.5);
    EXPECT_LT(view().itemActionsOpacity(), 1.0);
    // Ties the two values together: at opacity 0.8 the panel must be a fifth of its width out,
    // give or take one.
    EXPECT_NEAR(view().itemActionsOffset(), kAway * (1 - view().itemActionsOpacity()), 1.0);
    at(150);
    EXPECT_EQ(view().itemActionsMotion(), nullptr);
    EXPECT_EQ(view().itemActionsOffset(), 0);
    EXPECT_EQ(view().itemActionsOpacity(), 1.0);
}

TEST_F(CommandPaletteViewTest, CtrlKAndEscapeTakeThePanelOutTowardsTheTrailingEdgeWhileItFades) {
    struct Case {
        const char* what;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"a second Ctrl+K", Qt::Key_K, Qt::ControlModifier},
        {"Escape", Qt::Key_Escape, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new sample is built before the old one is released, so each case starts with an
        // empty search and a closed panel.
        sample = std::make_unique<PaletteSample>(rig);
        showOnAWorkspace();
        key(Qt::Key_K, Qt::ControlModifier);
        // Finishes the entry first, so that the times set after the next key belong to the motion
        // out.
        at(150);
        key(c.qtKey, c.modifiers);
        // The palette is back in list mode at once; only the drawing follows.
        EXPECT_FALSE(sample->model().state->showingItemActions);
        EXPECT_EQ(sample->palette.dismissals, 0);
        at(75);
        EXPECT_TRUE(view().itemActionsOnScreen());
        // The same easing seen from the other end: at half the time the panel is already more than
        // halfway out and less than half opaque.
        EXPECT_GT(view().itemActionsOffset(), kAway / 2);
        EXPECT_LT(view().itemActionsOffset(), kAway);
        EXPECT_GT(view().itemActionsOpacity(), 0.0);
        EXPECT_LT(view().itemActionsOpacity(), 0.5);
        at(150);
        EXPECT_FALSE(view().itemActionsOnScreen());
        EXPECT_EQ(view().itemActionsMotion(), nullptr);
        EXPECT_THAT(view().visibleRowNames(), Contains("Mail and Calendar"));
    }
}

TEST_F(CommandPaletteViewTest, ASearchChangeTakesThePanelAwayAtOnceEvenWhileItComesIn) {
    struct Case {
        const char* what;
        int elapsed;
    };
    const Case cases[] = {{"half way in", 75}, {"in place", 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sample = std::make_unique<PaletteSample>(rig);
        showOnAWorkspace();
        key(Qt::Key_K, Qt::ControlModifier);
        // At 75 the entry is still running when the letter arrives; at 150 it has ended and the
        // panel stands still. Both must end the same way, with no motion out.
        at(c.elapsed);
        type("d");
        EXPECT_FALSE(view().itemActionsOnScreen());
        EXPECT_EQ(view().itemActionsMotion(), nullptr);
        EXPECT_FALSE(view().showsItemActions());
    }
}

TEST_F(CommandPaletteViewTest, UnderReduceMotionThePanelComesAndGoesAtOnce) {
    // The sample already exists at this point, so the view has to follow a setting that changes
    // after it was built.
    rig.appearance.setReduceMotion(true);
    showOnAWorkspace();
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(view().itemActionsMotion(), nullptr);
    EXPECT_TRUE(view().itemActionsOnScreen());
    EXPECT_EQ(view().itemActionsOffset(), 0);
    EXPECT_EQ(view().itemActionsOpacity(), 1.0);
    // Closing skips the motion too: the panel is off screen as soon as the key has been handled.
    key(Qt::Key_Escape);
    EXPECT_EQ(view().itemActionsMotion(), nullptr);
    EXPECT_FALSE(view().itemActionsOnScreen());
}

}  // namespace
}  // namespace quorvale
