// The builder window's wiring: typing enables saving, Return saves and closes, Escape cancels, Add Pane adds, the keyboard alone makes and saves a layout, the hint shows a refusal, the controls go before the form.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "builder/views/layout_builder_canvas_view.h"
#include "builder/views/layout_builder_window.h"
#include "views/fixtures/layout_builder_samples.h"
#include "ui/views/settings_controls.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

struct LayoutBuilderWindowTest : ::testing::Test {
    // Held by the fixture, so it outlives the sample each test builds over it.
    ViewRig view;

    // The window dismissal closes on a later turn of the form's main queue.
    static void runQueue(LayoutBuilderSample& sample) { sample.rig.scheduler().runUntilIdle(); }
};

TEST_F(LayoutBuilderWindowTest, TypingANameEnablesSavingAndReturnSavesAndCloses) {
    LayoutBuilderSample sample(view);
    sample.show();
    LayoutBuilderWindow& window = sample.window();
    EXPECT_EQ(sample.windowTitle(), "New Layout");
    EXPECT_EQ(window.saveButton()->text(), "Save Layout");
    EXPECT_FALSE(window.saveButton()->isEnabled());

    // Spaces alone do not count as a name. They stay in the field and the form, so the next text
    // makes "  Desk" there, and saving trims it to "Desk".
    typeText(window.nameField(), "  ");
    EXPECT_FALSE(window.saveButton()->isEnabled());
    typeText(window.nameField(), "Desk");
    EXPECT_EQ(*sample.form().name, "  Desk");
    EXPECT_TRUE(window.saveButton()->isEnabled());

    // The layout is stored by the time the key press returns. Only the closing waits for the
    // queue, so visibility is checked after runQueue.
    pressKey(window.nameField(), Qt::Key_Return);
    ASSERT_EQ(sample.rig.layouts.layouts->size(), 1u);
    EXPECT_EQ(sample.rig.layouts.layouts->front().name, "Desk");
    runQueue(sample);
    EXPECT_FALSE(sample.isVisible());
}

TEST_F(LayoutBuilderWindowTest, ReturnDoesNothingWhileTheNameIsEmptyAndEscapeCancels) {
    LayoutBuilderSample sample(view);
    sample.show();
    pressKey(sample.window().nameField(), Qt::Key_Return);
    // A closing would still be waiting in the queue, so the queue is run before the window is
    // found open.
    runQueue(sample);
    EXPECT_TRUE(sample.isVisible());

    pressKey(sample.window().nameField(), Qt::Key_Escape);
    runQueue(sample);
    EXPECT_FALSE(sample.isVisible());
    EXPECT_TRUE(sample.rig.layouts.layouts->empty());
}

TEST_F(LayoutBuilderWindowTest, AddPaneAddsAPaneUntilThereAreSix) {
    LayoutBuilderSample sample(view);
    LayoutBuilderWindow& window = sample.window();
    EXPECT_EQ(window.paneCountLabel()->text(), "1 pane");
    EXPECT_EQ(window.addPaneButton()->focusPolicy(), Qt::TabFocus)
        << "Tab reaches it, and a click leaves the focus in the name field, where Return saves";
    // A new form starts with one pane, so five clicks bring it to six, where the button is
    // disabled.
    for (int i = 0; i < 5; ++i) window.addPaneButton()->click();
    EXPECT_EQ(sample.form().panes->size(), 6u);
    EXPECT_EQ(window.paneCountLabel()->text(), "6 panes");
    EXPECT_FALSE(window.addPaneButton()->isEnabled());
}

// Keys as the desktop delivers them, to the window, which hands each to
// the control with the focus; nothing else touches the window.
struct BuilderKeyboard {
    // Must be a top-level widget that has been shown: windowHandle() is null for an ordinary
    // child, and for a window until its native window is created.
    QWidget& window;

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        // Both events are needed, as a Qt button goes down when Space is pressed and clicks when
        // it is released.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, modifiers, text);
            QApplication::sendEvent(window.windowHandle(), &event);
        }
        QApplication::processEvents();
    }
    void repeat(int key, int times, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        for (int i = 0; i < times; ++i) press(key, modifiers);
    }
    void type(const QString& text) {
        // Qt's letter keys run in order from Key_A, so 's' is sent as Key_A + 18, which is Key_S.
        // The case survives in the event's text, which is what a line edit inserts.
        for (const QChar c : text) press(Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier, QString(c));
    }
    // Tabs until `control` has the focus: whether it is reached at all.
    bool tabTo(const QWidget* control, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The bound ends the loop with false for a control outside the tab order. No key is
        // pressed if the control already has the focus.
        for (int step = 0; step < 30 && QApplication::focusWidget() != control; ++step) press(Qt::Key_Tab, modifiers);
        return QApplication::focusWidget() == control;
    }
};

TEST_F(LayoutBuilderWindowTest, TheKeyboardAloneMakesAndSavesAThreePaneLayout) {
    LayoutBuilderSample sample(view);
    sample.show();
    sample.activateWindow();
    QApplication::processEvents();
    LayoutBuilderWindow& window = sample.window();
    LayoutBuilderCanvasView* canvas = window.canvas();
    ASSERT_EQ(QApplication::focusWidget(), window.nameField());
    BuilderKeyboard keys{sample};
    keys.type("Desk");

    ASSERT_TRUE(keys.tabTo(window.addPaneButton())) << "Tab never reached Add Pane";
    keys.press(Qt::Key_Space, Qt::NoModifier, " ");
    // The focus decides what Return does: here it presses the button, while in the name field or
    // the canvas it saves.
    keys.press(Qt::Key_Return);
    ASSERT_EQ(sample.form().panes->size(), 3u) << "Space and Return each add a pane";

    // Back into the canvas at the last pane: to the bottom-right corner.
    keys.press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), canvas);
    EXPECT_EQ(canvas->canvas().focusedIndex(), 2u);
    // This pane is only moved, never resized, and is saved as 0.4 by 0.6, so that is the size a
    // new pane has. Against the right edge its x is 1 - 0.4 = 0.6.
    keys.repeat(Qt::Key_Right, 8);
    keys.repeat(Qt::Key_Down, 8);
    // The second pane: to the top-right corner, its bottom edge up to the third's top.
    keys.press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(canvas->canvas().focusedIndex(), 1u);
    keys.repeat(Qt::Key_Right, 8);
    keys.repeat(Qt::Key_Up, 8);
    // Four steps of 0.05 lift the bottom edge by 0.2, from 0.4 to 0.6, and cut the height from 0.6
    // to 0.4. That is where the third pane's top lies.
    keys.repeat(Qt::Key_Up, 4, Qt::ShiftModifier);
    // The first, the whole canvas: its right edge left until it meets theirs,
    // by way of the three quarters and the two thirds it snaps to.
    keys.press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(canvas->canvas().focusedIndex(), 0u);
    // From a width of 1 to 0.6 would be eight plain steps of 0.05; the snaps on the way save one.
    // The other two panes are placed first so that their left edge at 0.6 is there to meet.
    keys.repeat(Qt::Key_Left, 7, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), canvas) << "the arrows stay in the canvas";

    keys.press(Qt::Key_Return);
    ASSERT_EQ(sample.rig.layouts.layouts->size(), 1u) << "Return in the canvas saves";
    const CustomLayoutTemplate& saved = sample.rig.layouts.layouts->front();
    EXPECT_EQ(saved.name, "Desk");
    // In the order of the form's list, which moving and resizing leave alone. The comparison
    // allows 1e-9 because repeated steps of 0.05 do not add up exactly in binary.
    const std::vector<Rect> expected{Rect(0, 0, 0.6, 1), Rect(0.6, 0.6, 0.4, 0.4), Rect(0.6, 0, 0.4, 0.6)};
    ASSERT_EQ(saved.panes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(saved.panes[i].isClose(expected[i], 1e-9)) << "pane " << i + 1 << ": " << saved.panes[i];
    }
}

TEST_F(LayoutBuilderWindowTest, TabWalksThePanesBetweenTheControlsAroundTheCanvas) {
    LayoutBuilderSample sample(view);
    sample.show();
    sample.activateWindow();
    QApplication::processEvents();
    LayoutBuilderWindow& window = sample.window();
    // click() does not move the focus, so tabTo still starts from before the canvas.
    window.addPaneButton()->click();
    LayoutBuilderCanvasView* canvas = window.canvas();
    BuilderKeyboard keys{sample};
    ASSERT_TRUE(keys.tabTo(canvas));
    EXPECT_EQ(canvas->canvas().focusedIndex(), 0u) << "from before the canvas, its first pane";
    keys.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), canvas);
    EXPECT_EQ(canvas->canvas().focusedIndex(), 1u);
    keys.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.addPaneButton()) << "past the last pane, the next control";
    keys.press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(canvas->canvas().focusedIndex(), 1u) << "from after the canvas, its last pane";
    // The first of these goes from the second pane to the first, still inside the canvas; the next
    // one leaves it.
    keys.press(Qt::Key_Tab, Qt::ShiftModifier);
    keys.press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), canvas) << "before the first pane, the control before the canvas";
}

TEST_F(LayoutBuilderWindowTest, ARefusedNameShowsInTheHintUntilTheNextKeystroke) {
    LayoutBuilderSample sample(view);
    sample.rig.addLayout("Desk");
    sample.show();
    LayoutBuilderWindow& window = sample.window();
    // Differs from the stored "Desk" only in case, and is refused all the same, when saving is
    // tried.
    typeText(window.nameField(), "desk");
    window.saveButton()->click();
    EXPECT_EQ(window.hintLabel()->text(), "A layout with this name already exists.");
    EXPECT_EQ(window.hintLabel()->maximumWidth(), QWIDGETSIZE_MAX) << "the error runs the column's whole width";
    EXPECT_TRUE(sample.isVisible());
    typeText(window.nameField(), "2");
    EXPECT_EQ(window.hintLabel()->text(), LayoutBuilderForm::nameHint);
}

TEST_F(LayoutBuilderWindowTest, ThePickerShowsTheSpacesAndWritesTheChoice) {
    LayoutBuilderSample sample(view);
    const WorkspaceSpace work = sample.rig.spaces->addSpace("Work");
    QComboBox* picker = sample.window().spacePicker();
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), "Global");
    EXPECT_EQ(picker->itemText(1), "Work");
    picker->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it to stand for one.
    emit picker->activated(1);
    EXPECT_EQ(*sample.form().selectedSpaceId, work.id);
}

TEST_F(LayoutBuilderWindowTest, TheControlsBoundToTheFormGoBeforeTheFormWhenTheWindowHoldsItAlone) {
    LayoutBuilderSample sample(view);
    auto form = std::make_shared<LayoutBuilderForm>(sample.rig.parts(), std::nullopt);
    const std::weak_ptr<LayoutBuilderForm> watched = form;
    // The form is moved in, leaving the window with the only strong reference, so watched expires
    // when the window lets go of it.
    auto* window = new LayoutBuilderWindow(
        *view.styler, *sample.colors, std::move(form),
        chordwell::ChordwellServices{*view.styler, sample.rig.registry, sample.rig.notifications()});
    std::vector<std::string> goneAfterTheForm;
    // destroyed comes while a control is being deleted, so an expired watched at that point means
    // the form went first. The lambda refers to locals of this test, which outlive the window.
    const auto watch = [&](QObject* control, const char* name) {
        QObject::connect(control, &QObject::destroyed, [&goneAfterTheForm, &watched, name] {
            if (watched.expired()) goneAfterTheForm.push_back(name);
        });
    };
    watch(window->canvas(), "canvas");
    watch(window->applyToAllDisplaysRow(), "switch");
    // Qt deletes child widgets in the base class destructor, after the members of the derived
    // class are gone. Controls that use a form held as a member therefore have to be deleted
    // before that.
    delete window;
    EXPECT_TRUE(watched.expired());
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(goneAfterTheForm.empty()) << goneAfterTheForm.front();
}

}  // namespace
}  // namespace quorvale::testing
