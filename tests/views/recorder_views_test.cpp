// The recorder's wiring: a click or Space starts recording, a key press reaches the controller and the pill
// shows the result or the whole refusal, Escape ends it, and the row's menu resets or lets go of the shortcut.
// A combination another name has is refused; the keyboard and assistive technologies reach the recorder, and the
// user going elsewhere ends a recording.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <gtest/gtest.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/keysyms.h"
#include "platform/sim/sim_attention_watch.h"
#include "shortcuts/chordwell/views/chordwell_pill.h"
#include "shortcuts/views/recorder_views.h"
#include "views/fixtures/recorder_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// The modifiers of the default combinations these tests use; the pill writes them as "Ctrl+Alt+".
constexpr std::uint64_t kControlOption = modifier::control | modifier::option;

// A change of size climbs the widgets one layout a turn of the event loop.
void settleLayouts() {
    // A fixed number of turns instead of waiting for a condition, so a layout that never settles
    // fails a check and does not hang the test.
    for (int turn = 0; turn < 10; ++turn) QApplication::processEvents();
}

// Sends the press and release to the native window, not to the widget, so Qt finds the target
// itself and filters on the window see them. `at` is in the widget's coordinates and may lie
// outside it, which is how a click elsewhere is made.
void click(QWidget* widget, QPoint at) {
    QWindow* window = widget->window()->windowHandle();
    const QPointF local = widget->mapTo(widget->window(), at);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &down);
    // On release the left button is the one that changed, while none is held any more, hence
    // `NoButton` as the state.
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &up);
}

class RecorderViewsTest : public ::testing::Test {
protected:
    // The window is shown before a test adds its recorder, so `windowHandle()` exists for the
    // events sent to it.
    RecorderViewsTest() {
        window_ = std::make_unique<RecorderSampleWindow>(view_, 420);
        window_->show();
    }
    // The window was built on the rig and goes first, while the rig is still there.
    ~RecorderViewsTest() override { window_.reset(); }

    // Makes a recorder for `name` and puts it in the window. Reported values are appended to
    // `changes`, or dropped when it is null. The pointer is captured, so the vector must live for
    // as long as reports can come.
    QuorvaleChordwell* recorder(const ShortcutName& name, std::vector<std::optional<Shortcut>>* changes = nullptr) {
        auto* made = new QuorvaleChordwell(services(), name, [changes](const std::optional<Shortcut>& value) {
            if (changes) changes->push_back(value);
        });
        window_->add(made);
        made->show();
        // Lets the layout place the recorder, since clicks are worked out from its position and
        // size.
        QApplication::processEvents();
        return made;
    }
    chordwell::ChordwellServices services() { return window_->recorders.services(); }
    // The same registry the recorders write to, so a test can compare what the pill shows with
    // what was really stored.
    ShortcutRegistry& registry() { return window_->recorders.registry; }
    // Goes through the outer widget to the inner control and its pill, and returns a reference, so
    // a check made after an event reads the new state.
    static const chordwell::PillState& pill(QuorvaleChordwell* recorder) {
        return recorder->recorder()->pill()->state();
    }
    static QString text(QuorvaleChordwell* recorder) { return recorder->recorder()->pill()->text(); }

    ViewRig view_;
    std::unique_ptr<RecorderSampleWindow> window_;
};

TEST_F(RecorderViewsTest, AClickRecordsTheTypedCombinationAndThePillShowsIt) {
    std::vector<std::optional<Shortcut>> changes;
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf(), &changes);
    // Nothing was set before, so this is the default of Left Half, which other tests compare as
    // `Shortcut(123, kControlOption)`.
    EXPECT_EQ(text(made), "Ctrl+Alt+Left");
    EXPECT_EQ(made->recorder()->accessibleValue(), "Ctrl+Alt+Left");

    click(made->recorder(), QPoint(20, 10));
    ASSERT_TRUE(pill(made).isRecording);
    EXPECT_EQ(text(made), QString::fromUtf8("Press shortcut\u2026"));
    // The hot keys are suspended while recording, so that a combination in use arrives as typed
    // keys and can be recorded.
    EXPECT_TRUE(registry().isSuspended());

    // Control and Alt go down: the pill shows them; then Y.
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 0, 0xffe3, 0);
    QApplication::sendEvent(made->window()->windowHandle(), &control);
    // Alt's press carries `ControlModifier` because Control is still down; from the two presses
    // the pill builds "Ctrl+Alt+" and an ellipsis.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier, 0, ks::altL, 0);
    QApplication::sendEvent(made->window()->windowHandle(), &alt);
    EXPECT_EQ(text(made), QString::fromUtf8("Ctrl+Alt+\u2026"));
    pressKeyInWindow(made, Qt::Key_Y, 'y', Qt::ControlModifier | Qt::AltModifier);

    // Key code 16 is the Y key, as the pill's text below confirms.
    const Shortcut recorded(16, kControlOption);
    EXPECT_FALSE(pill(made).isRecording);
    EXPECT_EQ(registry().getShortcut(ShortcutName::leftHalf()), recorded);
    // Exactly one report: the modifiers that went down first were shown but not reported.
    EXPECT_EQ(changes, (std::vector<std::optional<Shortcut>>{recorded}));
    EXPECT_EQ(text(made), "Ctrl+Alt+Y");
    EXPECT_EQ(made->recorder()->accessibleDescription(), "Ctrl+Alt+Y");
    EXPECT_FALSE(registry().isSuspended());
}

TEST_F(RecorderViewsTest, ARefusedKeyShowsTheRefusalAndOnlyAnotherProgramsCombinationEndsTheRecording) {
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf());
    // Space starts a recording only through the control that has the focus, so the focus is set
    // first.
    made->recorder()->setFocus();
    pressKeyInWindow(made->recorder(), Qt::Key_Space, ks::space);
    ASSERT_TRUE(pill(made).isRecording) << "Space on the focused recorder did not start recording";

    // A letter without a modifier is refused, but the user can still add one, so the recording
    // goes on.
    pressKeyInWindow(made, Qt::Key_A, 'a');
    EXPECT_TRUE(pill(made).isRecording);
    // The same refusal has two forms: the pill breaks the line after the combination, and the
    // description joins the parts with a colon.
    EXPECT_EQ(text(made), "A\nAdd Ctrl, Alt or Super");
    EXPECT_EQ(made->recorder()->accessibleDescription(), "A: Add Ctrl, Alt or Super");
    EXPECT_EQ(made->recorder()->pill()->textColor(), made->recorder()->pill()->style().error);
    EXPECT_EQ(made->recorder()->pill()->borderWidth(), 1.5);

    // What another program holds can never be had: listening ends.
    pressKeyInWindow(made, Qt::Key_T, 't', Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(text(made), "Ctrl+Alt+T\nUsed by another program");
    EXPECT_EQ(made->recorder()->accessibleDescription(), "Ctrl+Alt+T: Used by another program");
    EXPECT_EQ(made->recorder()->toolTip(), "Ctrl+Alt+T: Used by another program");
    EXPECT_FALSE(pill(made).isRecording);
    // A refusal leaves the stored combination alone; key code 123 is the Left key of the default.
    EXPECT_EQ(registry().getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));

    // The next recording starts clean.
    made->recorder()->controller().startRecording();
    EXPECT_EQ(made->recorder()->accessibleDescription(), "Recording: press the new combination, or Escape to cancel");
    EXPECT_TRUE(made->recorder()->toolTip().isEmpty());
}

TEST_F(RecorderViewsTest, EscapeEndsRecordingAndKeepsTheCombination) {
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf());
    // Started through the controller because this test is about the ending; clicks and keys as a
    // start have tests of their own.
    made->recorder()->controller().startRecording();
    pressKeyInWindow(made, Qt::Key_Escape, ks::escape);
    EXPECT_FALSE(pill(made).isRecording);
    EXPECT_EQ(text(made), "Ctrl+Alt+Left");
    // Cancelling has to end the suspension just as a finished recording does.
    EXPECT_FALSE(registry().isSuspended());
}

TEST_F(RecorderViewsTest, AClickOutsideEndsRecordingAndOneInsideDoesNot) {
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf());
    made->recorder()->controller().startRecording();
    // Two pixels inside the right edge still belongs to the recorder; the second click, 40 pixels
    // past that edge, does not. Both reach the same native window.
    click(made->recorder(), QPoint(made->recorder()->width() - 2, 5));
    EXPECT_TRUE(pill(made).isRecording);
    click(made->recorder(), QPoint(made->recorder()->width() + 40, 5));
    EXPECT_FALSE(pill(made).isRecording);
}

TEST_F(RecorderViewsTest, ADisabledRecorderDoesNotStartAndDisablingOneEndsItsRecording) {
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf());
    made->recorder()->controller().startRecording();
    // Disabled on the outer widget: Qt passes that on to its children, so the inner control must
    // notice it and end the recording.
    made->setEnabled(false);
    EXPECT_FALSE(pill(made).isRecording);
    EXPECT_FALSE(registry().isSuspended());
    // The click comes after the recording has ended, so this checks the start being refused and
    // not the ending again.
    click(made->recorder(), QPoint(20, 10));
    EXPECT_FALSE(pill(made).isRecording);
}

TEST_F(RecorderViewsTest, ARecorderDestroyedWhileRecordingGivesTheGrabsBack) {
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf());
    made->recorder()->controller().startRecording();
    ASSERT_TRUE(registry().isSuspended());
    // Deleted directly while it records, so its destructor alone must end the suspension. Qt takes
    // a deleted child off its parent's list, and `made` must not be used after this.
    delete made;
    EXPECT_FALSE(registry().isSuspended());
    // The next key meets no filter of the gone recorder.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 0, 'a', 0);
    // A filter left behind on the window would be called with this event after its recorder is
    // gone.
    QApplication::sendEvent(window_->windowHandle(), &key);
}

TEST_F(RecorderViewsTest, TheRowMenuResetsToTheDefaultOrLetsGoOfTheHotKey) {
    // Counts the row's callback, which both menu actions are expected to call: 1 after clearing, 2
    // after resetting.
    int resets = 0;
    auto* row = new ChordwellRow(services(), "Left Half", ShortcutName::leftHalf(), [&resets] { ++resets; });
    window_->add(row);
    // A handler is registered and the registry enabled first, so that there is a hot key for the
    // menu to let go of and take back.
    registry().onKeyDown(ShortcutName::leftHalf(), [] {});
    registry().setEnabled(true);
    // Differs from the default, otherwise neither keeping the combination nor resetting it could
    // be told apart.
    registry().setShortcut(Shortcut(16, kControlOption), ShortcutName::leftHalf());
    const auto actions = row->menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Reset to Default");
    EXPECT_EQ(actions[1]->text(), "Clear Shortcut");

    // Clearing comes first because the reset afterwards must do two things: bring back the default
    // and hold its hot key again.
    actions[1]->trigger();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(registry().getShortcut(ShortcutName::leftHalf()), Shortcut(16, kControlOption))
        << "Clear Shortcut lets go of the hot key and keeps the combination";
    EXPECT_EQ(row->recorder()->recorder()->pill()->text(), "Ctrl+Alt+Y");
    EXPECT_EQ(registry().heldShortcut(ShortcutName::leftHalf()), std::nullopt);

    actions[0]->trigger();
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(registry().getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));
    EXPECT_EQ(row->recorder()->recorder()->pill()->text(), "Ctrl+Alt+Left");
    EXPECT_EQ(registry().heldShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption))
        << "the default came back without its hot key";
}

TEST_F(RecorderViewsTest, ALabelledRecorderReportsTheProgramsValueAndNothingWhenCleared) {
    std::vector<std::optional<Shortcut>> reported;
    auto* labelled = new Chordwell(services(), ShortcutName("recorderTestName"), std::string("Test"),
                                   [&reported](const std::optional<Shortcut>& value) { reported.push_back(value); });
    window_->add(labelled);
    EXPECT_EQ(labelled->recorder()->recorder()->pill()->text(), "Record Shortcut");
    // There are two layers: the labelled widget holds the outer recorder, and that one holds the
    // control with the controller and pill.
    auto* control = labelled->recorder()->recorder();
    control->controller().startRecording();
    // A function key is accepted without a modifier, unlike the letter A. The function keys'
    // symbols are consecutive, so F1 plus 4 is F5.
    pressKeyInWindow(control, Qt::Key_F5, ks::f1 + 4);
    control->controller().startRecording();
    // While recording, Backspace clears the shortcut instead of being recorded, and the change is
    // reported as no value.
    pressKeyInWindow(control, Qt::Key_Backspace, ks::backSpace);
    EXPECT_EQ(reported, (std::vector<std::optional<Shortcut>>{Shortcut(96, 0), std::nullopt}));
}

// Left Third has Ctrl+Alt+D by default, Top Left Quarter Ctrl+Alt+U.
TEST_F(RecorderViewsTest, ACombinationAnotherNameHasIsRefusedNamingItsOwnerAndTheEarlierOneStays) {
    std::vector<std::optional<Shortcut>> changes;
    QuorvaleChordwell* made = recorder(ShortcutName::topLeftQuarter(), &changes);
    const Shortcut leftThirds(2, kControlOption);
    // Key code 32 is U and 2 is D, so the two names start out with different combinations.
    const Shortcut earlier(32, kControlOption);
    ASSERT_EQ(registry().getShortcut(ShortcutName::leftThird()), leftThirds);

    made->recorder()->controller().startRecording();
    // Types the other name's combination. The recording ends, both names keep what they had and no
    // change is reported.
    pressKeyInWindow(made, Qt::Key_D, 'd', Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(pill(made).isRecording);
    EXPECT_EQ(registry().getShortcut(ShortcutName::topLeftQuarter()), earlier);
    EXPECT_EQ(registry().getShortcut(ShortcutName::leftThird()), leftThirds);
    EXPECT_TRUE(changes.empty()) << "the refused combination was reported as a change";
    EXPECT_EQ(text(made), QStringLiteral("Ctrl+Alt+D\nUsed by Left Third"));
    EXPECT_EQ(made->recorder()->pill()->textColor(), made->recorder()->pill()->style().error);
    // The pill has room only for the short refusal; the tooltip and the description carry the full
    // sentence, with the owner and the combination that was kept.
    const QString notice = QString::fromUtf8("Ctrl+Alt+D is used by the action \u201CLeft Third\u201D. Kept Ctrl+Alt+U.");
    EXPECT_EQ(made->recorder()->toolTip(), notice);
    EXPECT_EQ(made->recorder()->accessibleDescription(), notice);

    // The next recording starts clean, and the name's own combination is
    // no conflict with itself.
    made->recorder()->controller().startRecording();
    EXPECT_EQ(text(made), QString::fromUtf8("Press shortcut\u2026"));
    pressKeyInWindow(made, Qt::Key_U, 'u', Qt::ControlModifier | Qt::AltModifier);
    // Recording the combination the name already has is accepted and reported, even though the
    // stored value stays equal.
    EXPECT_EQ(changes, (std::vector<std::optional<Shortcut>>{earlier}));
    EXPECT_EQ(text(made), "Ctrl+Alt+U");
    EXPECT_EQ(made->recorder()->accessibleDescription(), "Ctrl+Alt+U");
}

TEST_F(RecorderViewsTest, ToAssistiveTechnologiesARecorderIsAButtonNamedAfterWhatItRecordsWithItsCombination) {
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf());
    // The subject becomes the first part of the accessible name: "Left Half" gives "Left Half
    // shortcut".
    made->setSubject("Left Half");
    // Qt owns the interface, so it is not deleted here. It asks the recorder afresh, so the texts
    // read later follow its state.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(made->recorder());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), "Left Half shortcut");
    EXPECT_EQ(button->text(QAccessible::Value), "Ctrl+Alt+Left");
    EXPECT_EQ(button->text(QAccessible::Description), "Ctrl+Alt+Left");
    ASSERT_NE(button->actionInterface(), nullptr);
    ASSERT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // Presses through the accessibility interface, with neither a mouse nor a key event involved.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(pill(made).isRecording) << "pressing the button did not start a recording";
    made->recorder()->controller().clearShortcut();
    EXPECT_EQ(button->text(QAccessible::Value), "Not set");
}

// What assistive technologies were told of, as Qt hands it to the platform.
struct ToldAccessibility {
    QAccessible::Event type;
    QObject* object;
    // Set when the pressed state changed in either direction; it does not say whether the button
    // is now pressed.
    bool pressedChanged;
};
// Global because Qt's update handler is a plain function that can carry no state of its own.
std::vector<ToldAccessibility> toldAccessibility;

// Copies what the tests need out of the event, which the handler must not keep. The cast is valid
// only for a state change, so the type is checked first; other events leave the flag false.
void recordAccessibilityUpdate(QAccessibleEvent* event) {
    bool pressedChanged = false;
    if (event->type() == QAccessible::StateChanged) {
        pressedChanged = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().pressed;
    }
    toldAccessibility.push_back({event->type(), event->object(), pressedChanged});
}

// Listens to what the recorders tell assistive technologies while it lives,
// as a screen reader does. Qt tells them nothing until the platform says one
// is there, which offscreen it never does unless told to.
class AccessibilityListener {
public:
    AccessibilityListener()
        : platform_(QGuiApplicationPrivate::platformIntegration()->accessibility()),
          previous_(QAccessible::installUpdateHandler(recordAccessibilityUpdate)),
          wasActive_(platform_->isActive()) {
        // The old handler and the active state were saved while the members were built; emptying
        // the log now drops what an earlier listener might have left.
        toldAccessibility.clear();
        // Comes after the handler is installed, so that nothing told from here on is missed.
        platform_->setActive(true);
    }
    ~AccessibilityListener() {
        // Puts both settings back for the tests that follow. The log is emptied last, so what
        // switching off may have told goes too.
        platform_->setActive(wasActive_);
        QAccessible::installUpdateHandler(previous_);
        toldAccessibility.clear();
    }
    // A copy would restore the saved handler and state a second time, so copying is ruled out.
    AccessibilityListener(const AccessibilityListener&) = delete;
    AccessibilityListener& operator=(const AccessibilityListener&) = delete;

    // Takes what `object` was told since the last call.
    static std::vector<ToldAccessibility> takeFor(QObject* object) {
        std::vector<ToldAccessibility> taken;
        for (const ToldAccessibility& told : toldAccessibility) {
            if (told.object == object) taken.push_back(told);
        }
        // Empties the whole log, including entries for other objects: ask for one object at a time
        // and expect the rest to be lost.
        toldAccessibility.clear();
        return taken;
    }

private:
    QPlatformAccessibility* platform_;
    QAccessible::UpdateHandler previous_;
    bool wasActive_;
};

// Tells only that a change was announced; the tests read `state().pressed` as well to learn which
// way it went.
bool toldPressedChanged(const std::vector<ToldAccessibility>& told) {
    return std::any_of(told.begin(), told.end(), [](const ToldAccessibility& t) {
        return t.type == QAccessible::StateChanged && t.pressedChanged;
    });
}
bool toldDescriptionChanged(const std::vector<ToldAccessibility>& told) {
    return std::any_of(told.begin(), told.end(),
                       [](const ToldAccessibility& t) { return t.type == QAccessible::DescriptionChanged; });
}

TEST_F(RecorderViewsTest, AScreenReaderIsToldThatARecorderListensAndThatItStopped) {
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf());
    made->setSubject("Left Half");
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(made->recorder());
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->state().pressed);
    // Created after the recorder is set up, so the updates of its making and naming are not in the
    // log.
    const AccessibilityListener listener;

    // Started by a click, by Space, by the button's press action.
    const std::function<void()> starts[] = {
        [&] { click(made->recorder(), QPoint(20, 10)); },
        [&] {
            made->recorder()->setFocus();
            pressKeyInWindow(made->recorder(), Qt::Key_Space, ks::space);
        },
        [&] { button->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); },
    };
    // Whichever way a recording starts, it must be announced alike; Escape at the end of the pass
    // leaves the recorder idle for the next one.
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        SCOPED_TRACE(i);
        starts[i]();
        ASSERT_TRUE(pill(made).isRecording);
        EXPECT_TRUE(button->state().pressed);
        EXPECT_EQ(button->text(QAccessible::Name), "Left Half shortcut");
        EXPECT_EQ(button->text(QAccessible::Description),
                  "Recording: press the new combination, or Escape to cancel");
        // Taking the entries here also empties the log, so the checks after Escape can be met only
        // by what was told about the ending.
        std::vector<ToldAccessibility> told = AccessibilityListener::takeFor(made->recorder());
        EXPECT_TRUE(toldPressedChanged(told));
        EXPECT_TRUE(toldDescriptionChanged(told));

        pressKeyInWindow(made, Qt::Key_Escape, ks::escape);
        ASSERT_FALSE(pill(made).isRecording);
        EXPECT_FALSE(button->state().pressed);
        EXPECT_EQ(button->text(QAccessible::Description), "Ctrl+Alt+Left");
        told = AccessibilityListener::takeFor(made->recorder());
        EXPECT_TRUE(toldPressedChanged(told));
        EXPECT_TRUE(toldDescriptionChanged(told));
    }

    // A recording that ends in a new combination goes back to it.
    click(made->recorder(), QPoint(20, 10));
    // Ends by accepting a combination instead of cancelling, so the description must show the new
    // one and not the old.
    pressKeyInWindow(made, Qt::Key_Y, 'y', Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(button->state().pressed);
    EXPECT_EQ(button->text(QAccessible::Description), "Ctrl+Alt+Y");
    EXPECT_TRUE(toldPressedChanged(AccessibilityListener::takeFor(made->recorder())));
}

TEST_F(RecorderViewsTest, TheFocusedRecorderShowsItsRingAndDeleteClearsIt) {
    std::vector<std::optional<Shortcut>> changes;
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf(), &changes);
    chordwell::ChordwellPill* shown = made->recorder()->pill();
    // The window gave its only control the focus as it showed.
    made->recorder()->clearFocus();
    ASSERT_FALSE(pill(made).hasFocus);
    // Kept as the measure for both directions: the border must grow with the focus and return to
    // this width without it.
    const double unfocused = shown->borderWidth();
    // A widget has the focus only while its window is active, so the window is activated before
    // `setFocus()`.
    window_->activateWindow();
    made->recorder()->setFocus();
    ASSERT_TRUE(made->recorder()->hasFocus());
    EXPECT_TRUE(pill(made).hasFocus);
    EXPECT_EQ(shown->borderColor(), shown->style().accent);
    EXPECT_GT(shown->borderWidth(), unfocused);

    // Pressed while no recording runs: Delete on the focused recorder clears the shortcut at once
    // and must not start one.
    pressKeyInWindow(made->recorder(), Qt::Key_Delete, ks::deleteKey);
    EXPECT_FALSE(pill(made).isRecording);
    EXPECT_EQ(registry().getShortcut(ShortcutName::leftHalf()), std::nullopt);
    EXPECT_EQ(changes, (std::vector<std::optional<Shortcut>>{std::nullopt}));

    made->recorder()->clearFocus();
    EXPECT_FALSE(pill(made).hasFocus);
    EXPECT_EQ(shown->borderWidth(), unfocused);
}

// Watches the keys that reach the recorder's window, past the recorder.
class ReturnCounter final : public QObject {
public:
    int returns = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The type is checked before the cast, because the filter is handed events of other kinds
        // too.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) ++returns;
        // Returning false lets the event go on, so counting does not change what happens to it.
        return false;
    }
};

TEST_F(RecorderViewsTest, ReturnRightAfterARecordingGoesOnToTheWindowAndStartsOneOtherwise) {
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf());
    ReturnCounter counter;
    // Installed on the window widget, which a key reaches only when the recorder let it pass; one
    // the recorder used is not counted.
    window_->installEventFilter(&counter);
    window_->activateWindow();
    made->recorder()->setFocus();

    pressKeyInWindow(made->recorder(), Qt::Key_Return, ks::returnKey);
    ASSERT_TRUE(pill(made).isRecording) << "Return on the focused recorder did not start recording";
    EXPECT_EQ(counter.returns, 0);
    // A combination was accepted while the focus stayed on the recorder, which is the condition
    // for the next Return to pass through.
    pressKeyInWindow(made, Qt::Key_Y, 'y', Qt::ControlModifier | Qt::AltModifier);
    ASSERT_FALSE(pill(made).isRecording);

    // This Return would otherwise start a second recording by accident; it goes on to the window,
    // and the count rises from 0 to 1.
    pressKeyInWindow(made->recorder(), Qt::Key_Return, ks::returnKey);
    EXPECT_FALSE(pill(made).isRecording) << "Return after the recording started another one";
    EXPECT_EQ(counter.returns, 1) << "Return after the recording never reached the window";
    EXPECT_EQ(text(made), "Ctrl+Alt+Y");

    // The focus leaves and comes back: Return records again.
    made->recorder()->clearFocus();
    // Coming back to the recorder is a fresh start, so the exception made for the Return after a
    // recording no longer holds.
    made->recorder()->setFocus();
    pressKeyInWindow(made->recorder(), Qt::Key_Return, ks::returnKey);
    EXPECT_TRUE(pill(made).isRecording);
}

TEST_F(RecorderViewsTest, ARefusalShowsWholeInAPillHeldToARowsWidth) {
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf());
    // As the rows hold it.
    made->setFixedWidth(150);
    QApplication::processEvents();
    chordwell::ChordwellPill* shown = made->recorder()->pill();
    // The height with a one-line text, used below to show that the pill grows for the refusal and
    // shrinks back.
    const int oneLine = shown->height();
    made->recorder()->controller().startRecording();
    pressKeyInWindow(made, Qt::Key_T, 't', Qt::ControlModifier | Qt::AltModifier);
    // The taller pill has to be passed up through the nested layouts before its height can be
    // checked.
    settleLayouts();

    ASSERT_EQ(text(made), "Ctrl+Alt+T\nUsed by another program");
    EXPECT_EQ(shown->width(), 150);
    EXPECT_TRUE(shown->hasHeightForWidth());
    EXPECT_EQ(shown->height(), shown->heightForWidth(150)) << "the pill was not given the height its text needs";
    EXPECT_GT(shown->height(), oneLine) << "two lines of text in a pill of one line's height";
    EXPECT_TRUE(shown->toolTip().isEmpty()) << "the pill cut its text: " << shown->toolTip().toStdString();
    // Every line fits the pill's room once wrapped: none is wider than the
    // pill less its margins, so nothing was cut.
    const int room = shown->width() - 2 * chordwell::ChordwellPill::refusalMargin;
    // Only the first line is measured whole, since the combination must fit unbroken, while the
    // sentence under it may wrap.
    EXPECT_LE(QFontMetrics(shown->style().font).horizontalAdvance("Ctrl+Alt+T"), room);

    // A new recording drops the refusal, so the pill must give up its height for the width and
    // return to one line.
    made->recorder()->controller().startRecording();
    settleLayouts();
    EXPECT_FALSE(shown->hasHeightForWidth());
    EXPECT_EQ(shown->height(), oneLine);
}

TEST_F(RecorderViewsTest, TheUserGoingElsewhereEndsTheRecordingAndGivesTheHotKeysBack) {
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf());
    sim::SimAttentionWatch& attention = window_->recorders.attention;
    // The attention watch knows windows by their native id, so the checks use the same number.
    const auto window = static_cast<std::uint64_t>(window_->winId());
    for (const AttentionDeparture how :
         {AttentionDeparture::otherWindowActive, AttentionDeparture::clickOutside, AttentionDeparture::unmapped,
          AttentionDeparture::minimised, AttentionDeparture::otherDesktop}) {
        SCOPED_TRACE(static_cast<int>(how));
        EXPECT_TRUE(attention.watchedWindows().empty()) << "watched while not recording";
        made->recorder()->controller().startRecording();
        // Exactly one window is watched, the recorder's own, and only from the start of the
        // recording to its end.
        ASSERT_EQ(attention.watchedWindows(), std::vector<std::uint64_t>{window});
        ASSERT_TRUE(registry().isSuspended());

        // The effect is that of Escape: the recording stops, the hot keys come back and the
        // earlier combination stays. The next pass starts on the same recorder, so anything left
        // behind would show there.
        attention.leave(window, how);
        EXPECT_FALSE(pill(made).isRecording);
        EXPECT_FALSE(registry().isSuspended()) << "the hot keys stayed released";
        EXPECT_TRUE(attention.watchedWindows().empty());
        EXPECT_EQ(text(made), "Ctrl+Alt+Left");
    }
}

TEST_F(RecorderViewsTest, AKeyTypedAfterTheUserWentElsewhereIsNeitherRecordedNorActedOn) {
    std::vector<std::optional<Shortcut>> changes;
    QuorvaleChordwell* made = recorder(ShortcutName::leftHalf(), &changes);
    ReturnCounter counter;
    window_->installEventFilter(&counter);
    window_->activateWindow();
    made->recorder()->setFocus();
    pressKeyInWindow(made->recorder(), Qt::Key_Return, ks::returnKey);
    ASSERT_TRUE(pill(made).isRecording);

    // The click into another application is still unread when the keys
    // typed there come in.
    window_->recorders.attention.leaveUnnoticed(static_cast<std::uint64_t>(window_->winId()),
                                                AttentionDeparture::clickOutside);
    // Ctrl+S has a modifier and would pass as a combination, so only a check of the departure when
    // the key arrives can keep it from being recorded.
    pressKeyInWindow(made, Qt::Key_S, 's', Qt::ControlModifier);
    EXPECT_FALSE(pill(made).isRecording);
    EXPECT_EQ(registry().getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));
    EXPECT_TRUE(changes.empty());
    // The recording ends silently: the key is not treated as a refused one, so the pill has
    // nothing to report.
    EXPECT_EQ(pill(made).feedback.kind, chordwell::ShortcutRecordingController::Feedback::Kind::none);

    // Nothing was recorded: once the user is back, Return records.
    pressKeyInWindow(made->recorder(), Qt::Key_Return, ks::returnKey);
    // Unlike after a finished recording, Return is not passed on here, because no combination was
    // accepted; the count below therefore stays 0.
    EXPECT_TRUE(pill(made).isRecording);
    EXPECT_EQ(counter.returns, 0);
}

TEST(ShortcutDisplayView, ShowsTheCombinationOrThePlaceholderInABoxAtLeast72Wide) {
    ViewRig rig;
    ShortcutDisplay some(*rig.styler, Shortcut(123, kControlOption), "None");
    EXPECT_EQ(some.text(), "Ctrl+Alt+Left");
    // With no shortcut at all the placeholder given last is shown, and the box keeps its minimum
    // width although the word is short.
    ShortcutDisplay none(*rig.styler, std::nullopt, "None");
    EXPECT_EQ(none.text(), "None");
    EXPECT_GE(none.sizeHint().width(), ShortcutDisplay::minimumWidth);
    // Key code 70000 has no name to show, so the display falls back to the placeholder instead of
    // printing a number.
    ShortcutDisplay unnamed(*rig.styler, Shortcut(70000, 0), "None");
    EXPECT_EQ(unnamed.text(), "None");
}

}  // namespace
}  // namespace quorvale::testing
