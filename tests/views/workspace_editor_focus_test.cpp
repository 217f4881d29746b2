// The workspace editor window by keyboard and for assistive technology: the Tab order through rows made late, focus rings, the names of a row's controls, the deeplink editor's motion, the space in Update Positions.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/views/workspace_app_row_view.h"
#include "views/fixtures/workspace_editor_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// Opens a save window for three applications through a rig and checks what someone without a mouse
// meets there. The fixture lays out the windows, finds rows by bundle and records a full round of
// Tab presses, which the order test compares with a list put together from the window's own
// accessors. Looks are judged from pictures grabbed off single controls and read pixel by pixel.
// Motion is off from the fixture's constructor on, so the animation test has to switch it back
// before it opens the window, and it then steps the transition by hand instead of waiting.
constexpr const char* focusTestKate = "org.kde.kate";
constexpr const char* focusTestCode = "com.microsoft.VSCode";
constexpr const char* focusTestBrowser = "org.mozilla.firefox";

struct WorkspaceEditorFocusTest : ::testing::Test {
    // With motion reduced the deeplink editor opens and closes inside the click itself, so the
    // other tests need not wait for a transition.
    WorkspaceEditorFocusTest() { view.appearance.setReduceMotion(true); }

    // Windows of the code editor, Kate and Firefox, the save window shown and
    // active.
    WorkspaceEditorWindow& open() {
        WorkspaceEditorRig& rig = *sample.rig;
        sample.openSave({rig.window(focusTestCode, Rect(0.0, 0.5, 0.5, 0.5)),
                         rig.window(focusTestKate, Rect(0.0, 0.0, 0.5, 0.5)),
                         rig.window(focusTestBrowser, Rect(0.5, 0.0, 0.5, 0.5))});
        sample.show();
        // QWidget::hasFocus is true only in the active window, so activation follows show, and the
        // events are processed before a test looks at the focus.
        sample.activateWindow();
        QApplication::processEvents();
        return sample.window();
    }
    // Gives the first row of that bundle, or null when no row has it; the tests ask for bundles
    // that open() has laid out.
    WorkspaceAppRowView* rowOf(const std::string& bundle) {
        for (WorkspaceAppRowView* row : sample.window().rows()) {
            if (row->item().bundleID() == bundle) return row;
        }
        return nullptr;
    }
    // Where the keyboard goes at each Tab from the name field, once round.
    std::vector<QWidget*> tabWalk() {
        std::vector<QWidget*> walk{sample.window().nameField()};
        sample.window().nameField()->setFocus(Qt::TabFocusReason);
        // The bound ends the walk if the focus never comes back to the name field; the list then
        // holds 81 entries and the test fails instead of hanging.
        for (int press = 0; press < 80; ++press) {
            // The key goes to whatever holds the focus now, so that each control handles its own
            // Tab and one that swallows it shows up as a repeated stop.
            pressKey(sample.focusWidget(), Qt::Key_Tab);
            if (sample.focusWidget() == walk.front()) break;
            walk.push_back(sample.focusWidget());
        }
        return walk;
    }

    // Has to stand before sample, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    ViewRig view;
    WorkspaceEditorSample sample{view};
};

// The walk is cut down to the expected controls but keeps its order and its repeats, so a control
// that is skipped, reached twice or out of place breaks the comparison.
TEST_F(WorkspaceEditorFocusTest, TabGoesThroughTheFormAsItReadsWithTheRowsAndAnOpenDeeplinkEditorBeforeTheFooter) {
    WorkspaceEditorWindow& window = open();
    WorkspaceAppRowView* code = rowOf(focusTestCode);
    // Opened once the window is up, so the editor's controls have to find their place in a Tab
    // chain that already exists.
    code->linkButton()->click();
    QApplication::processEvents();
    DeeplinkEditorView* editor = code->deeplinkEditor();
    ASSERT_NE(editor, nullptr);
    // The clear button shows only while there is a text, and a hidden button would never be
    // reached by Tab.
    sample.form().setDeeplink(code->index(), "/home/me");
    // Save takes no keyboard while it is disabled.
    sample.form().name.set("Desk");

    std::vector<QWidget*> expected{window.nameField()};
    expected.push_back(window.spaceMenu());
    std::vector<QWidget*> restoreSwitches;
    // The two restore switches are picked by accessible name and expected in the order in which
    // findChildren meets them in the object tree.
    for (KitSwitch* toggle : window.findChildren<KitSwitch*>()) {
        if (toggle->accessibleName() == "Close other apps when restoring" ||
            toggle->accessibleName() == "Don't open missing apps") {
            restoreSwitches.push_back(toggle);
        }
    }
    // Without this check a renamed switch would drop out of the expected list and the filtered
    // walk alike, and the test would pass without covering it.
    ASSERT_EQ(restoreSwitches.size(), 2u);
    expected.insert(expected.end(), restoreSwitches.begin(), restoreSwitches.end());
    expected.push_back(window.updatePositionsButton());
    for (WorkspaceAppRowView* row : window.rows()) {
        // Not every row shows a link button; a hidden one takes no focus and must not be expected.
        if (row->linkButton()->isVisibleTo(&window)) expected.push_back(row->linkButton());
        if (row == code) {
            expected.push_back(editor->field());
            expected.push_back(editor->browseButton());
            expected.push_back(editor->clearButton());
        }
        expected.push_back(row->selectionSwitch());
    }
    for (QPushButton* button :
         {window.selectAllButton(), window.deselectAllButton(), window.cancelButton(), window.saveButton()}) {
        expected.push_back(button);
    }

    // The recorder's and the tip's own stops lie between; the order of these is what counts.
    std::vector<QWidget*> walked;
    for (QWidget* stop : tabWalk()) {
        if (std::find(expected.begin(), expected.end(), stop) != expected.end()) walked.push_back(stop);
    }
    EXPECT_EQ(walked, expected);
}

// Shift+Tab from the name field goes round to Save at once (no stop of the
// scrolling column in between).
TEST_F(WorkspaceEditorFocusTest, ShiftTabFromTheNameGoesToSaveAtOnce) {
    WorkspaceEditorWindow& window = open();
    // A name enables Save, which as a disabled button would be passed over.
    sample.form().name.set("Desk");
    window.nameField()->setFocus(Qt::TabFocusReason);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
    pressKey(sample.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(sample.focusWidget(), window.saveButton());
}

// A row below the fold comes into view when the keyboard reaches it from the
// left column.
TEST_F(WorkspaceEditorFocusTest, ARowReachedByKeyboardComesIntoView) {
    WorkspaceEditorRig& rig = *sample.rig;
    std::vector<WindowInfo> windows;
    // Left edges run from 0.0 to 0.5 in steps of 0.1, so the last window ends at 0.8 and all six
    // lie within the display.
    for (int i = 0; i < 6; ++i) windows.push_back(rig.window(focusTestKate, Rect(0.1 * i, 0.0, 0.3, 0.3)));
    sample.openSave(windows);
    sample.show();
    sample.activateWindow();
    QApplication::processEvents();
    WorkspaceEditorWindow& window = sample.window();
    window.nameField()->setFocus(Qt::TabFocusReason);
    QWidget* lastSwitch = window.rows().back()->selectionSwitch();
    lastSwitch->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Mapped to the window, the position includes how far the column has scrolled; the switch's
    // lower edge must end above the top of Cancel in the same coordinates.
    const int top = lastSwitch->mapTo(&window, QPoint(0, 0)).y();
    EXPECT_GE(top, 0);
    EXPECT_LT(top + lastSwitch->height(), window.cancelButton()->mapTo(&window, QPoint(0, 0)).y())
        << "the focused switch lies under the footer";
}

TEST_F(WorkspaceEditorFocusTest, ARowsControlsAreNamedAfterItsWindow) {
    open();
    WorkspaceAppRowView* code = rowOf(focusTestCode);
    sample.form().setDeeplink(code->index(), "/home/me");
    code->setExpanded(true);
    const QString window = code->line()->accessibleName();
    // An empty name would let bare prefixes such as "Include " pass below.
    ASSERT_FALSE(window.isEmpty());
    DeeplinkEditorView* editor = code->deeplinkEditor();
    const std::pair<QWidget*, QString> names[] = {
        {code->linkButton(), "Deeplink for " + window},
        {editor->field(), "Deeplink for " + window},
        {editor->browseButton(), "Browse for " + window},
        {editor->clearButton(), "Clear deeplink for " + window},
        {code->selectionSwitch(), "Include " + window},
    };
    for (const auto& [control, name] : names) EXPECT_EQ(control->accessibleName(), name);
    // The names above are built from the row's own text; this one is spelled out, which pins the
    // form of that text too.
    EXPECT_EQ(rowOf(focusTestBrowser)->selectionSwitch()->accessibleName(), "Include Firefox (Display 1)");
}

// The control drawn alone, with or without the keyboard.
QImage focusTestPicture(QWidget* control, bool focused) {
    if (focused) {
        // The Tab reason matters for a control that marks only a focus that came from the
        // keyboard.
        control->setFocus(Qt::TabFocusReason);
    } else {
        control->clearFocus();
    }
    EXPECT_EQ(control->hasFocus(), focused);
    // grab() renders the widget itself, so nothing lying over the window on the screen can get
    // into the picture.
    return control->grab().toImage();
}

TEST_F(WorkspaceEditorFocusTest, TheRowsSwitchAndLinkButtonWearARingWhileTheyHaveTheKeyboard) {
    open();
    WorkspaceAppRowView* code = rowOf(focusTestCode);
    ASSERT_TRUE(code->selectionSwitch()->isChecked());
    const QColor accent = view.styler->color(KitToken::accent);
    for (QWidget* control : std::initializer_list<QWidget*>{code->selectionSwitch(), code->linkButton()}) {
        SCOPED_TRACE(control->metaObject()->className());
        const QImage plain = focusTestPicture(control, false);
        const QImage ringed = focusTestPicture(control, true);
        // The ring's line along the top edge, half way across.
        const QPoint top(control->width() / 2, 1);
        // The image is in device pixels: at a ratio of 2, a control 40 wide is sampled at (40, 2)
        // for the logical point (20, 1).
        const QColor before = plain.pixelColor(top * plain.devicePixelRatio());
        const QColor after = ringed.pixelColor(top * ringed.devicePixelRatio());
        // The sum over three channels runs from 0 to 765. A shift of 40 in each gives 120, which
        // is still too faint to pass.
        const int change = std::abs(before.red() - after.red()) + std::abs(before.green() - after.green()) +
                           std::abs(before.blue() - after.blue());
        EXPECT_GT(change, 120) << "no focus mark: " << before.name().toStdString() << " stays "
                               << after.name().toStdString();
        if (control == code->linkButton()) {
            EXPECT_EQ(after.name().toStdString(), accent.name().toStdString());
        }
    }
}

TEST_F(WorkspaceEditorFocusTest, TheDeeplinkEditorSlidesDownFromItsRowAndBackBeforeItGoes) {
    // Overrides the constructor's setting and must come before the click, which would otherwise
    // open the editor without a transition.
    view.appearance.setReduceMotion(false);
    open();
    WorkspaceAppRowView* code = rowOf(focusTestCode);
    code->linkButton()->click();
    QAbstractAnimation* opening = code->transition();
    ASSERT_NE(opening, nullptr);
    // A QPointer turns null when its object is deleted, which is how the last line can tell that
    // the editor is really gone.
    QPointer<DeeplinkEditorView> editor = code->deeplinkEditor();
    EXPECT_EQ(opening->totalDuration(), 180);
    EXPECT_NE(editor->graphicsEffect(), nullptr) << "no fade";
    // A negative top margin lifts the content above the editor's own edge; the slide brings the
    // margin up to 0.
    EXPECT_LT(editor->contentsMargins().top(), 0) << "its content does not start above its place";
    // Jumping to the end runs the whole transition at once, so nothing here depends on the clock.
    opening->setCurrentTime(opening->totalDuration());
    EXPECT_EQ(editor->graphicsEffect(), nullptr);
    EXPECT_EQ(editor->contentsMargins().top(), 0);
    EXPECT_TRUE(editor->isVisible());

    code->linkButton()->click();
    EXPECT_FALSE(code->isExpanded());
    // Asked for anew, since closing has a transition of its own and the pointer from the opening
    // may no longer be good.
    QAbstractAnimation* closing = code->transition();
    ASSERT_NE(closing, nullptr);
    EXPECT_TRUE(editor->isVisible()) << "gone before it moved";
    closing->setCurrentTime(closing->totalDuration());
    EXPECT_FALSE(editor->isVisible());
    // processEvents does not reliably carry out deleteLater, so the pending deletions are sent
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
}

TEST_F(WorkspaceEditorFocusTest, UnderReduceMotionTheDeeplinkEditorComesAndGoesAtOnce) {
    open();
    WorkspaceAppRowView* code = rowOf(focusTestCode);
    code->linkButton()->click();
    // No transition means that the click has finished the change, so visibility is checked without
    // processing events.
    EXPECT_EQ(code->transition(), nullptr);
    QPointer<DeeplinkEditorView> editor = code->deeplinkEditor();
    EXPECT_TRUE(editor->isVisible());
    code->linkButton()->click();
    EXPECT_EQ(code->transition(), nullptr);
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(WorkspaceEditorFocusTest, UpdatePositionsHasRoomBetweenItsIconAndItsText) {
    WorkspaceEditorWindow& window = open();
    const QImage picture = window.updatePositionsButton()->grab().toImage();
    const double ratio = picture.devicePixelRatio();
    // Taken near the top edge, above the icon and the text, as the colour that ink is told from.
    const QColor ground = picture.pixelColor(picture.width() / 2, 2);
    // Columns with ink in the middle band, where the icon and the text lie.
    const auto inked = [&](int x) {
        for (int y = picture.height() / 4; y < picture.height() * 3 / 4; ++y) {
            const QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.lightness() - ground.lightness()) > 60) return true;
        }
        return false;
    };
    // Skips the left padding, crosses the first unbroken run of inked columns as the icon, then
    // the blank columns up to the text. At a ratio of 2, an icon ending in column 39 and text
    // starting in column 50 give a gap of (50 - 40) / 2 = 5.
    int x = 0;
    while (x < picture.width() && !inked(x)) ++x;
    while (x < picture.width() && inked(x)) ++x;
    const int gapStart = x;
    while (x < picture.width() && !inked(x)) ++x;
    // Reaching the right edge means that no second run of ink was found, and the gap would then
    // measure the padding.
    ASSERT_LT(x, picture.width()) << "no text after the icon";
    // The button's label puts 4 pt between the icon's box and the text; the
    // glyph's own edge and the first letter's bearing add a little.
    const double gap = (x - gapStart) / ratio;
    EXPECT_GE(gap, 4.0);
    EXPECT_LE(gap, 7.0);
}

}  // namespace
}  // namespace quorvale::testing
