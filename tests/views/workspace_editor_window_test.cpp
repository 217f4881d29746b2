// The workspace editor window's wiring: rows, switches and the summary, the deeplink editor, the limit on pastes into it and the name, Select and Deselect All, the scroll region, the space menu, the display banner, the mini-map's close button, Escape.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>

#include <functional>

#include <gtest/gtest.h>

#include "editor/views/workspace_app_row_view.h"
#include "platform/text_limit.h"
#include "manager/views/window_preview_item_view.h"
#include "views/fixtures/workspace_editor_samples.h"
#include "ui/views/qt_text.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// Exercises a shown save or edit window from both ends: clicks and keys go into its widgets and
// are checked in the form, and changes to the form are checked in the widgets. The fixture opens
// three windows of three applications and reads back the selection, the summary and the rows. The
// rig behind the sample plays the surroundings: it holds the windows on screen, answers the path
// chooser and keeps the stored workspaces. Some effects come only after a turn of the event loop
// or of the rig's scheduler, so the tests run these before they look.
constexpr const char* editorTestKate = "org.kde.kate";
constexpr const char* editorTestTerminal = "org.kde.konsole";
constexpr const char* editorTestCode = "com.microsoft.VSCode";

struct WorkspaceEditorWindowTest : ::testing::Test {
    // Declared first because sample is built from it and must be destroyed before it.
    ViewRig view;
    WorkspaceEditorSample sample{view};

    // Three windows of three applications, the save window shown.
    WorkspaceEditorWindow& openThree() {
        WorkspaceEditorRig& rig = *sample.rig;
        sample.openSave({rig.window(editorTestKate, Rect(0.0, 0.0, 0.5, 0.5)),
                         rig.window(editorTestTerminal, Rect(0.5, 0.0, 0.5, 0.5)),
                         rig.window(editorTestCode, Rect(0.0, 0.5, 0.5, 0.5))});
        sample.show();
        QApplication::processEvents();
        return sample.window();
    }
    // The flags come from the form's items and not from the switches, so a test can tell a stored
    // selection from one that is merely drawn.
    std::vector<bool> selection() {
        std::vector<bool> out;
        for (const auto& item : *sample.form().appItems) out.push_back(*item->isSelected);
        return out;
    }
    QString summary() {
        // The label is known by its accessible name, as its text is what changes; without such a
        // label the result is empty and matches no expected summary.
        for (QLabel* label : sample.window().findChildren<QLabel*>()) {
            if (label->accessibleName() == "Selection") return label->text();
        }
        return {};
    }
    WorkspaceAppRowView* rowOf(const std::string& bundle) {
        for (WorkspaceAppRowView* row : sample.window().rows()) {
            if (row->item().bundleID() == bundle) return row;
        }
        return nullptr;
    }
    // The nearest scroll area the rows sit in.
    QScrollArea* rowsScrollArea() {
        // Climbs from the first row through its parents, so at least one row must exist. Null
        // means that the rows sit in no scroll area.
        for (QWidget* widget = sample.window().rows().front(); widget != nullptr; widget = widget->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(widget)) return scroll;
        }
        return nullptr;
    }
};

TEST_F(WorkspaceEditorWindowTest, ARowClickAndTheSwitchChangeTheSelectionAndTheSummaryButTheLinkButtonDoesNot) {
    WorkspaceEditorWindow& window = openThree();
    ASSERT_EQ(window.rows().size(), 3u);
    EXPECT_EQ(summary(), "Selected: 3 of 3 apps");

    // The click lands on a child of the row, which must still count as a click on the row.
    clickWidget(window.rows()[0]->label());
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(window.rows()[0]->selectionSwitch()->isChecked());
    EXPECT_EQ(summary(), "Selected: 2 of 3 apps");

    // The switch is the other way to the same state: row 1 goes off while row 0 stays off, leaving
    // 1 of 3.
    window.rows()[1]->selectionSwitch()->click();
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(summary(), "Selected: 1 of 3 apps");

    WorkspaceAppRowView* code = rowOf(editorTestCode);
    ASSERT_TRUE(code->linkButton()->isVisibleTo(&window));
    code->linkButton()->click();
    EXPECT_TRUE(code->isExpanded());
    // The field lies inside the row, so a click passed up from it would toggle the selection; the
    // flags must stay as they were.
    clickWidget(code->deeplinkEditor()->field());
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));

    // The line toggles as the label does: row 0 comes back on, and the count rises from 1 to 2.
    clickWidget(window.rows()[0]->line());
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(summary(), "Selected: 2 of 3 apps");
}

TEST_F(WorkspaceEditorWindowTest, TheLinkButtonOpensAnEditorWhoseTypingWritesOnlyItsOwnWindowsText) {
    WorkspaceEditorWindow& window = openThree();
    WorkspaceAppRowView* terminal = rowOf(editorTestTerminal);
    terminal->linkButton()->click();
    DeeplinkEditorView* editor = terminal->deeplinkEditor();
    ASSERT_NE(editor, nullptr);
    // A terminal takes a command and not a path, so its editor opens in command mode and offers no
    // Browse button.
    EXPECT_TRUE(editor->isCommandMode());
    EXPECT_EQ(editor->field()->placeholderText(), DeeplinkFieldRules::commandPlaceholder);
    EXPECT_FALSE(editor->browseButton()->isVisibleTo(&window));
    // With nothing typed there is nothing to clear; the button appears once there is a text.
    EXPECT_FALSE(editor->clearButton()->isVisibleTo(&window));

    typeText(editor->field(), "ssh me@host");
    EXPECT_EQ(*terminal->item().deeplink, "ssh me@host");
    // The other items must stay empty, which fails if typing reaches the form under a wrong index.
    for (WorkspaceAppRowView* row : window.rows()) {
        if (row != terminal) {
            EXPECT_EQ(*row->item().deeplink, "");
        }
    }
    EXPECT_TRUE(editor->clearButton()->isVisibleTo(&window));

    // The field follows the item, however it changes.
    sample.form().setDeeplink(terminal->index(), "htop");
    EXPECT_EQ(editor->field()->text(), "htop");
    // Clearing goes the same way as typing: the item is emptied, and the field with it.
    editor->clearButton()->click();
    EXPECT_EQ(*terminal->item().deeplink, "");
    EXPECT_EQ(editor->field()->text(), "");

    terminal->linkButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(terminal->isExpanded());
}

TEST_F(WorkspaceEditorWindowTest, ACommandOfTwoLinesShowsItsLineBreakAndKeepsItThroughTyping) {
    openThree();
    WorkspaceAppRowView* terminal = rowOf(editorTestTerminal);
    terminal->linkButton()->click();
    DeeplinkEditorView* editor = terminal->deeplinkEditor();
    ASSERT_NE(editor, nullptr);
    sample.form().setDeeplink(terminal->index(), "cd ~/src\nmake");
    // A line edit has one line, so the break is drawn as the sign U+23CE; the tooltip carries the
    // text with its real break.
    EXPECT_EQ(editor->field()->text(), QString::fromUtf8("cd ~/src\u23CEmake"));
    EXPECT_EQ(editor->field()->toolTip(), "cd ~/src\nmake");

    // Moves the cursor to the end without selecting, so that the typing appends instead of
    // replacing.
    editor->field()->end(false);
    typeText(editor->field(), " all");
    // The field's sign has to be turned back into a line break on the way to the item, or a single
    // keystroke would store the sign as part of the command.
    EXPECT_EQ(*terminal->item().deeplink, "cd ~/src\nmake all");
    sample.form().setDeeplink(terminal->index(), "htop");
    // A text of one line is fully told by the field, so the tooltip must go when the break does.
    EXPECT_TRUE(editor->field()->toolTip().isEmpty());
}

TEST_F(WorkspaceEditorWindowTest, APastePastTheLimitLeavesTheNameAndADeeplinkAsTheyWereAndSaysWhyBesideThem) {
    WorkspaceEditorWindow& window = openThree();
    WorkspaceAppRowView* terminal = rowOf(editorTestTerminal);
    terminal->linkButton()->click();
    ASSERT_NE(terminal->deeplinkEditor(), nullptr);
    // One field under test. The stored value is a function and not a string because it is read
    // again after every paste.
    struct Case {
        const char* field;
        QLineEdit* edit;
        std::function<std::string()> stored;
    };
    const Case cases[] = {
        {"name", window.nameField(), [&] { return *sample.form().name; }},
        {"deeplink", terminal->deeplinkEditor()->field(), [&] { return *terminal->item().deeplink; }},
    };
    const std::size_t limit = lineFieldLimit.maximum;
    for (const Case& c : cases) {
        c.edit->setFocus();
        // With everything selected the first letter replaces what the field held, so each case
        // starts from exactly "ab".
        c.edit->selectAll();
        typeText(c.edit, "ab");
        // Takes down the message of the case before, which would otherwise satisfy the tooltip
        // check of this one.
        QToolTip::hideText();

        // The clipboard holds 32,766 characters. Pasted after "ab" with nothing selected they
        // would make 32,768, one more than the limit, and the paste is refused as a whole, not cut
        // to fit.
        QGuiApplication::clipboard()->setText(QString(static_cast<qsizetype>(limit - 1), QChar(u'x')));
        pressKey(c.edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.edit->text(), "ab") << c.field;
        EXPECT_EQ(c.stored(), "ab") << c.field;
        EXPECT_EQ(QToolTip::text(), qText(lineFieldLimit.refusal(limit + 1))) << c.field;

        // One character fewer fits.
        c.edit->setSelection(1, 1);
        pressKey(c.edit, Qt::Key_V, Qt::ControlModifier);
        // size() counts bytes, which equals the number of characters here because the text is
        // plain ASCII.
        EXPECT_EQ(c.stored().size(), limit) << c.field;
    }
    EXPECT_EQ(lineFieldLimit.refusal(limit + 1),
              "That text is 32,768 characters long; this field takes at most 32,767. The field is unchanged.");
}

TEST_F(WorkspaceEditorWindowTest, BrowsingWritesTheChosenPathInTheApplicationsFormAndACancelKeepsTheText) {
    WorkspaceEditorWindow& window = openThree();
    WorkspaceEditorRig& rig = *sample.rig;
    WorkspaceAppRowView* code = rowOf(editorTestCode);
    code->linkButton()->click();
    DeeplinkEditorView* editor = code->deeplinkEditor();
    // With no text stored, this application's editor opens in path mode, where Browse goes
    // straight to the chooser.
    ASSERT_FALSE(editor->isCommandMode());
    ASSERT_TRUE(editor->browseButton()->isVisibleTo(&window));

    // This is what the rig's chooser will answer; it must be set before the click.
    rig.chosenPath = "/home/me/src";
    editor->browseButton()->click();
    ASSERT_EQ(rig.browseRequests.size(), 1u);
    EXPECT_EQ(rig.browseRequests[0], DeeplinkFieldRules(code->item(), rig.classes).browseRequest());
    EXPECT_EQ(rig.chooserParents[0], &sample) << "the chooser is not parented to the editor's window";
    // The double slash is no slip: the prefix ends in a slash and the absolute path begins with
    // one.
    EXPECT_EQ(*code->item().deeplink, "vscode://file//home/me/src");
    EXPECT_EQ(editor->field()->text(), "vscode://file//home/me/src");

    // An empty answer stands for a cancelled chooser. The request is still counted, but the text
    // stays.
    rig.chosenPath.reset();
    editor->browseButton()->click();
    EXPECT_EQ(rig.browseRequests.size(), 2u);
    EXPECT_EQ(*code->item().deeplink, "vscode://file//home/me/src");
}

TEST_F(WorkspaceEditorWindowTest, ABrowsedPathWithABlankIsStoredWithTheBlankEscapedAfterTheSchemePrefix) {
    openThree();
    WorkspaceEditorRig& rig = *sample.rig;
    WorkspaceAppRowView* code = rowOf(editorTestCode);
    code->linkButton()->click();
    rig.chosenPath = "/home/me/My Projects";
    code->deeplinkEditor()->browseButton()->click();
    // Only the blank is escaped; the slashes of the path stay as they are, so the link keeps its
    // structure.
    EXPECT_EQ(*code->item().deeplink, "vscode://file//home/me/My%20Projects");
    EXPECT_EQ(code->deeplinkEditor()->field()->text(), "vscode://file//home/me/My%20Projects");
}

TEST_F(WorkspaceEditorWindowTest, AfterUpdatePositionsAnOpenEditorShowsTheTextOfTheWindowNowAtItsPlace) {
    WorkspaceEditorWindow& window = openThree();
    WorkspaceEditorRig& rig = *sample.rig;
    // Held across both updates on purpose: rows belong to places in the list and are kept, while
    // the item behind them changes.
    WorkspaceAppRowView* second = window.rows()[1];
    second->setExpanded(true);
    typeText(second->deeplinkEditor()->field(), "https://example.com");
    ASSERT_EQ(*second->item().deeplink, "https://example.com");

    // The same windows: the typed text follows its window into the new list.
    window.updatePositionsButton()->click();
    // The rows are looked at after a turn of the event loop, once the new list has had its chance
    // to reach them.
    QApplication::processEvents();
    ASSERT_TRUE(second->isExpanded());
    EXPECT_EQ(second->deeplinkEditor()->field()->text(), qText(*second->item().deeplink));
    EXPECT_EQ(*second->item().deeplink, "https://example.com");

    // A window that sorts first pushes another window to this place.
    rig.onScreen.insert(rig.onScreen.begin(), rig.window("org.gnome.Nautilus", Rect(0.5, 0.5, 0.5, 0.5)));
    window.updatePositionsButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(second->isExpanded());
    EXPECT_EQ(second->deeplinkEditor()->field()->text(), qText(*second->item().deeplink));
    // The typed text went along with its window, so the item now at place 1 must not show it,
    // although the row and its open editor are the same.
    EXPECT_NE(*second->item().deeplink, "https://example.com") << "the row kept the window that moved on";
}

TEST_F(WorkspaceEditorWindowTest, AnEditorOpenedOnACommandLeavesCommandModeAtTheFirstBrowseAndChoosesAtTheSecond) {
    openThree();
    WorkspaceEditorRig& rig = *sample.rig;
    WorkspaceAppRowView* code = rowOf(editorTestCode);
    // Set before the editor opens, as the text found then decides the mode: with an empty one the
    // same application starts in path mode.
    sample.form().setDeeplink(code->index(), "vscode://file//home/me/old");
    code->linkButton()->click();
    DeeplinkEditorView* editor = code->deeplinkEditor();
    ASSERT_TRUE(editor->isCommandMode());
    EXPECT_EQ(editor->browseButton()->toolTip(), DeeplinkFieldRules::switchToPathTooltip);

    // Prepared already for the first click, so a chooser opened too early would show in the stored
    // text as well as in the list of requests.
    rig.chosenPath = "/home/me/new";
    editor->browseButton()->click();
    EXPECT_TRUE(rig.browseRequests.empty());
    EXPECT_FALSE(editor->isCommandMode());
    EXPECT_EQ(editor->browseButton()->toolTip(), DeeplinkFieldRules::browseTooltip);
    // Leaving command mode is a change of mode only; the old text stays until a path is chosen.
    EXPECT_EQ(*code->item().deeplink, "vscode://file//home/me/old");

    editor->browseButton()->click();
    EXPECT_EQ(rig.browseRequests.size(), 1u);
    EXPECT_EQ(*code->item().deeplink, "vscode://file//home/me/new");
}

TEST_F(WorkspaceEditorWindowTest, SelectAndDeselectAllAndTheNameDecideWhetherSavingIsAllowed) {
    WorkspaceEditorWindow& window = openThree();
    // All three windows are selected, so the missing name alone keeps Save off.
    EXPECT_FALSE(window.saveButton()->isEnabled()) << "saving allowed without a name";
    typeText(window.nameField(), "Desk");
    EXPECT_TRUE(window.saveButton()->isEnabled());

    window.deselectAllButton()->click();
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(summary(), "Selected: 0 of 3 apps");
    // The name is still there; now the empty selection keeps Save off.
    EXPECT_FALSE(window.saveButton()->isEnabled());

    // One selected window is enough.
    window.rows()[2]->selectionSwitch()->click();
    EXPECT_TRUE(window.saveButton()->isEnabled());

    window.selectAllButton()->click();
    EXPECT_EQ(selection(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(summary(), "Selected: 3 of 3 apps");
    EXPECT_TRUE(window.saveButton()->isEnabled());

    // QLineEdit::clear emits textChanged but not textEdited, which is kept for edits by the user,
    // so the form's name is emptied directly as well.
    window.nameField()->clear();
    sample.form().name.set("");
    EXPECT_FALSE(window.saveButton()->isEnabled());
}

TEST_F(WorkspaceEditorWindowTest, ANewListKeepsRowsByPlaceAndScrollsFromSevenWindows) {
    WorkspaceEditorRig& rig = *sample.rig;
    std::vector<WindowInfo> six;
    // All six belong to one application and differ in their left edge and in the number passed
    // last.
    for (int i = 0; i < 6; ++i) six.push_back(rig.window(editorTestKate, Rect(0.1 * i, 0.0, 0.3, 0.3), i));
    sample.openSave(six);
    sample.show();
    QApplication::processEvents();
    WorkspaceEditorWindow& window = sample.window();
    ASSERT_EQ(window.rows().size(), 6u);
    // 240 is the fixed height that the list takes from seven rows on; up to six it has another
    // one.
    EXPECT_NE(rowsScrollArea()->height(), 240) << "six rows scroll";
    // Opened before the list changes, to see that the row at place 1 survives with its editor
    // open.
    window.rows()[1]->setExpanded(true);

    rig.onScreen = six;
    rig.onScreen.push_back(rig.window(editorTestTerminal, Rect(0.5, 0.5, 0.3, 0.3)));
    // Seven windows are on screen now, which takes the list past the limit and gives it the fixed
    // height and a lasting scroll bar.
    window.updatePositionsButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(window.rows().size(), 7u);
    EXPECT_EQ(rowsScrollArea()->height(), 240);
    EXPECT_EQ(rowsScrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(window.rows()[1]->isExpanded()) << "the open editor closed with the new list";
    // Compares addresses, not contents: a row still bound to an item of the old list fails even if
    // both describe the same window.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(&window.rows()[i]->item(), sample.form().appItems->at(i).get());
    EXPECT_EQ(summary(), "Selected: 7 of 7 apps");

    rig.onScreen = six;
    window.updatePositionsButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(window.rows().size(), 6u);
    // The fixed height has to be given up again on the way back to six, not just set on the way
    // up.
    EXPECT_NE(rowsScrollArea()->height(), 240);
}

TEST_F(WorkspaceEditorWindowTest, TheSpaceMenuWritesTheChosenSpaceAndFollowsIt) {
    // Added before the window opens, so that the menu lists it from the start, after the entry for
    // no particular space.
    const WorkspaceSpace work = sample.rig->spaces.manager->addSpace("Work");
    WorkspaceEditorWindow& window = openThree();
    QComboBox* menu = window.spaceMenu();
    ASSERT_EQ(menu->count(), 2);
    EXPECT_EQ(menu->itemText(0), "Global");
    EXPECT_EQ(menu->itemText(1), "Work");

    menu->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which QComboBox keeps for a choice by the user, so
    // the signal is sent by hand.
    emit menu->activated(1);
    EXPECT_EQ(*sample.form().selectedSpaceId, work.id);
    // No space id stands for Global, the entry at index 0.
    sample.form().selectedSpaceId.set(std::nullopt);
    EXPECT_EQ(menu->currentIndex(), 0);
}

TEST_F(WorkspaceEditorWindowTest, ClosingAWindowInTheMiniMapDeselectsItsRow) {
    WorkspaceEditorWindow& window = openThree();
    ASSERT_NE(window.preview(), nullptr);
    ASSERT_EQ(window.preview()->windowItems().size(), 3u);
    WindowPreviewItemView* terminal = nullptr;
    for (WindowPreviewItemView* item : window.preview()->windowItems()) {
        // Looked up by bundle because the order of the mini-map's items is not what is tested.
        if (item->item().window.appBundleIdentifier == editorTestTerminal) terminal = item;
    }
    ASSERT_NE(terminal, nullptr);
    ASSERT_NE(terminal->closeButton(), nullptr);
    terminal->closeButton()->click();
    // The row and the summary follow at once; the mini-map's own items are counted after a turn of
    // the event loop. The item pointer is not used again from here, as its view is no longer in
    // the map.
    EXPECT_FALSE(rowOf(editorTestTerminal)->selectionSwitch()->isChecked());
    EXPECT_EQ(summary(), "Selected: 2 of 3 apps");
    QApplication::processEvents();
    EXPECT_EQ(window.preview()->windowItems().size(), 2u);
}

TEST_F(WorkspaceEditorWindowTest, TwoSelectedWindowsOfOneApplicationShowTheNoteUntilOneIsDeselected) {
    WorkspaceEditorRig& rig = *sample.rig;
    sample.openSave({rig.window(editorTestKate, Rect(0.0, 0.0, 0.5, 0.5)),
                     rig.window(editorTestKate, Rect(0.5, 0.0, 0.5, 0.5), 1)});
    sample.show();
    QApplication::processEvents();
    const auto noteShown = [&] {
        for (QLabel* label : sample.window().findChildren<QLabel*>()) {
            // The text alone is not enough, since a hidden label is still found among the
            // children; it must be visible within the window too.
            if (label->text().startsWith("Multiple ") && label->isVisibleTo(&sample.window())) return true;
        }
        return false;
    };
    EXPECT_TRUE(noteShown());
    // Leaves one selected window of the application. The row stays in the list, so it is the
    // selection and not the number of rows that decides.
    sample.window().rows()[1]->selectionSwitch()->click();
    QApplication::processEvents();
    EXPECT_FALSE(noteShown());
}

// One kind of window and state of the displays, with the banner expected for it: edit opens a
// stored workspace, otherwise a new one is being saved.
struct DisplayBannerCase {
    bool edit;
    bool displaysChanged;
    bool shown;
};

class WorkspaceEditorDisplayBannerTest : public ::testing::TestWithParam<DisplayBannerCase> {};

TEST_P(WorkspaceEditorDisplayBannerTest, TheDisplayBannerShowsOnlyInAnEditWhoseDisplaysChanged) {
    const DisplayBannerCase& given = GetParam();
    ViewRig view;
    WorkspaceEditorSample sample(view);
    WorkspaceEditorRig& rig = *sample.rig;
    // Set before the window opens, so that the form finds the state of the displays when it is
    // made.
    rig.displaysChanged = given.displaysChanged;
    if (given.edit) {
        Workspace workspace;
        workspace.id = Uuid::random();
        workspace.name = "Mail";
        workspace.windowInfos = {rig.window(editorTestKate, Rect(0.0, 0.0, 0.5, 0.5))};
        sample.openEdit(workspace);
    } else {
        sample.openSave({rig.window(editorTestKate, Rect(0.0, 0.0, 0.5, 0.5))});
    }
    sample.show();
    QApplication::processEvents();
    bool shown = false;
    for (QLabel* label : sample.window().findChildren<QLabel*>()) {
        // A label that is missing and one that is hidden both leave the result false.
        if (label->text() == WorkspaceForm::displayWarningTitle) shown = label->isVisibleTo(&sample.window());
    }
    EXPECT_EQ(shown, given.shown);
}

// A save stays quiet even though the displays changed, an edit stays quiet while they did not, and
// only both together bring the banner up.
INSTANTIATE_TEST_SUITE_P(Cases, WorkspaceEditorDisplayBannerTest,
                         ::testing::Values(DisplayBannerCase{false, true, false}, DisplayBannerCase{true, false, false},
                                           DisplayBannerCase{true, true, true}));

TEST_F(WorkspaceEditorWindowTest, TheNameFieldHasTheFocusAndEscapeCancelsAndClosesTheWindow) {
    WorkspaceEditorWindow& window = openThree();
    EXPECT_EQ(sample.focusWidget(), window.nameField());
    EXPECT_EQ(window.cancelButton()->text(), "Cancel");
    EXPECT_EQ(window.saveButton()->text(), "Save Workspace");
    // Pressed in the name field, where the user is after opening; the field must let the key
    // through to the window.
    pressKey(window.nameField(), Qt::Key_Escape);
    // Runs the work that the key left on the scheduler, so that the window's state and the store
    // are final when they are read.
    sample.rig->spaces.scheduler.runUntilIdle();
    EXPECT_FALSE(sample.isVisible());
    EXPECT_TRUE(sample.rig->workspaces().workspaces->empty());
}

TEST_F(WorkspaceEditorWindowTest, ReturnSavesTheSelectedWindowsAndClosesTheWindow) {
    WorkspaceEditorWindow& window = openThree();
    typeText(window.nameField(), "Desk");
    // One of three is switched off, so the stored workspace must hold two windows.
    window.rows()[0]->selectionSwitch()->click();
    pressKey(window.nameField(), Qt::Key_Return);
    sample.rig->spaces.scheduler.runUntilIdle();
    ASSERT_EQ(sample.rig->workspaces().workspaces->size(), 1u);
    EXPECT_EQ(sample.rig->workspaces().workspaces->front().name, "Desk");
    EXPECT_EQ(sample.rig->workspaces().workspaces->front().windowInfos.size(), 2u);
    EXPECT_FALSE(sample.isVisible());
}

TEST_F(WorkspaceEditorWindowTest, TheExplanationFollowsTheCloseOtherAppsSwitchAndADismissedTipStaysAway) {
    // Marks the tip as dismissed before the window is built, as a dismissal in an earlier session
    // would.
    sample.rig->tipDefaults.setBool(WorkspaceForm::deeplinkTipKey, true);
    WorkspaceEditorWindow& window = openThree();
    const auto explanationShown = [&](const std::string& text) {
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text() == QString::fromStdString(text)) return true;
        }
        return false;
    };
    EXPECT_TRUE(explanationShown(sample.form().explanation()));
    const std::string before = sample.form().explanation();
    sample.form().closeNonWorkspaceWindows.set(true);
    // If the two texts were the same, finding the new one in the window would prove nothing.
    EXPECT_NE(sample.form().explanation(), before);
    EXPECT_TRUE(explanationShown(sample.form().explanation()));
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // Passes whether the tip was never built or is merely hidden.
        EXPECT_FALSE(label->text() == "Automate with deeplinks" && label->isVisibleTo(&window))
            << "the dismissed tip shows";
    }
}

}  // namespace
}  // namespace quorvale::testing
