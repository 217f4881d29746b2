// Tests of the recording controller: the rules for each key press, the ends of a recording, and the grabs.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/chordwell/shortcut_recording_controller.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale::chordwell {
namespace {

using Feedback = ShortcutRecordingController::Feedback;

// Drives recording controllers on a simulated keyboard and checks what key presses, clicks and the
// ends of a recording do to the registry, the controller's observable fields and the program's key
// grabs. startRecording makes the registry let go of its grabs; handleKeyEvent then stores,
// clears, refuses or passes on what is pressed, and the end of the recording brings the grabs
// back. The fixture collects alerts, change callbacks and active-status notifications in its
// members. These last through a whole test, so loops that compare them exactly must empty them for
// each case.
constexpr std::uint16_t kA = 0, kK = 40, kX = 7, kY = 16, kLeft = 123;
constexpr std::uint16_t kEscape = 53, kTab = 48, kBackspace = 51, kForwardDelete = 117, kF5 = 96, kF20 = 90;
constexpr std::uint64_t kShiftBit = modifier::shift;
constexpr KeyCombination kLeftHalf{kLeft, kControlOption};

// Compared word for word with the controller's messages, so a change of wording there has to be
// made here too.
const std::string kAddModifier = "Add Ctrl, Alt or Super";
const std::string kTaken = "Used by another program";

KeyEvent down(std::uint16_t keyCode, std::uint64_t flags = 0) { return {KeyEvent::Type::keyDown, keyCode, flags}; }

// A running program on the simulated keyboard: the registry is on and holds
// leftHalf's Ctrl+Alt+Left; another program holds Ctrl+Alt+X.
class ShortcutRecordingControllerTest : public ::testing::Test {
protected:
    ShortcutRecordingControllerTest() {
        hotKeys_.holdElsewhere({kX, kControlOption});
        registry_.setEnabled(true);
        // Only leftHalf gets a handler, and its combination is the only one the tests find
        // registered, although other names have defaults as well. Another handler added here would
        // change the exact list that the grab test expects.
        registry_.onKeyDown(ShortcutName::leftHalf(), [this] { ++leftHalfRuns_; });
        activeObserver_ =
            center_.addObserver(notification_names::recorderActiveStatusDidChange, [this](const Notification& n) {
                // at() throws if the key is missing and any_cast if the value is not exactly a
                // bool, so a changed payload cannot pass unnoticed.
                recorderActive_.push_back(std::any_cast<bool>(n.userInfo.at("isActive")));
            });
    }

    // The default name is center because it has no default combination: nothing is stored for it
    // until a test does so. The callback and the alert write to the fixture, and a controller
    // destroyed while recording still gives the grabs back, so it must not outlive the fixture.
    std::unique_ptr<ShortcutRecordingController> makeController(const ShortcutName& name = ShortcutName::center()) {
        auto controller = std::make_unique<ShortcutRecordingController>(
            registry_, center_, name, [this](const std::optional<Shortcut>& value) { changes_.push_back(value); });
        controller->setAlertSound([this] { ++alerts_; });
        return controller;
    }

    // Whether the program's own Ctrl+Alt+Left is grabbed and runs its handler.
    bool leftHalfRuns() {
        const int before = leftHalfRuns_;
        // The press has to come first, since the handler adds to the counter while it is
        // delivered; && guarantees that order. Comparing with the earlier count lets a test call
        // this repeatedly.
        return hotKeys_.press(kLeftHalf) && leftHalfRuns_ == before + 1;
    }

    sim::SimHotKeys hotKeys_;
    UserDefaults defaults_;
    NotificationCenter center_;
    quorvale::testing::LogCapture log_;
    // Built from the members declared above it, so it must stay below them: members are
    // constructed in this order and destroyed in reverse, which keeps the keyboard, the defaults
    // and the center alive as long as the registry.
    ShortcutRegistry registry_{hotKeys_, defaults_, center_, log_.service()};
    int leftHalfRuns_ = 0;
    int alerts_ = 0;
    std::vector<std::optional<Shortcut>> changes_;
    std::vector<bool> recorderActive_;
    // Declared last and so destroyed first, while center_ and the vector its callback writes to
    // still exist.
    ObserverToken activeObserver_;
};

TEST_F(ShortcutRecordingControllerTest, EachKeyPressIsJudgedByTheRecordingRules) {
    const Shortcut ctrlAltY(kY, kControlOption);
    // lastConsumed is the result of the final press alone. In changes, an element of nullopt means
    // the callback was told of a clearing, while an empty list means it was not called.
    struct Case {
        const char* what;
        std::optional<Shortcut> storedBefore;
        std::vector<KeyEvent> presses;
        bool lastConsumed;
        std::optional<Shortcut> stored;
        Feedback feedback;
        bool recording;
        std::vector<std::optional<Shortcut>> changes;
    };
    // A press is stored if it has Ctrl, Alt or Super, or if it is a function key, with or without
    // Shift. Escape, Tab, Backspace and Delete act as commands when pressed alone; with Shift they
    // are refused like a letter. A refusal keeps the recording going, except when another program
    // holds the combination. Only Shift, Ctrl, Alt and Super bits are kept, so caps lock
    // disappears even from the refused combination that is reported.
    const std::vector<Case> cases{
        {"Escape alone ends and keeps the combination", ctrlAltY, {down(kEscape)}, true, ctrlAltY, {}, false, {}},
        {"Shift+Escape is refused", ctrlAltY, {down(kEscape, kShiftBit)}, true, ctrlAltY,
         Feedback::error(kAddModifier, Shortcut(kEscape, kShiftBit)), true, {}},
        {"Tab alone ends and goes on to move the focus", ctrlAltY, {down(kTab)}, false, ctrlAltY, {}, false, {}},
        {"Shift+Tab is refused", ctrlAltY, {down(kTab, kShiftBit)}, true, ctrlAltY,
         Feedback::error(kAddModifier, Shortcut(kTab, kShiftBit)), true, {}},
        {"Backspace alone clears", ctrlAltY, {down(kBackspace)}, true, std::nullopt, {}, false, {std::nullopt}},
        {"Delete alone clears", ctrlAltY, {down(kForwardDelete)}, true, std::nullopt, {}, false, {std::nullopt}},
        {"Shift+Backspace is refused", ctrlAltY, {down(kBackspace, kShiftBit)}, true, ctrlAltY,
         Feedback::error(kAddModifier, Shortcut(kBackspace, kShiftBit)), true, {}},
        {"a plain letter is refused", std::nullopt, {down(kA)}, true, std::nullopt,
         Feedback::error(kAddModifier, Shortcut(kA, 0)), true, {}},
        {"Shift does not make a letter a shortcut", std::nullopt, {down(kA, kShiftBit | modifier::capsLock)}, true,
         std::nullopt, Feedback::error(kAddModifier, Shortcut(kA, kShiftBit)), true, {}},
        {"F5 alone is stored", std::nullopt, {down(kF5)}, true, Shortcut(kF5, 0), {}, false, {Shortcut(kF5, 0)}},
        {"F20 alone is stored", std::nullopt, {down(kF20)}, true, Shortcut(kF20, 0), {}, false,
         {Shortcut(kF20, 0)}},
        {"Shift+F5 is stored", std::nullopt, {down(kF5, kShiftBit)}, true, Shortcut(kF5, kShiftBit), {}, false,
         {Shortcut(kF5, kShiftBit)}},
        {"Ctrl+Alt+Y replaces what was stored", Shortcut(kK, modifier::command), {down(kY, kControlOption)}, true,
         ctrlAltY, {}, false, {ctrlAltY}},
        {"Super+Shift+K is stored", std::nullopt, {down(kK, modifier::command | kShiftBit)}, true,
         Shortcut(kK, modifier::command | kShiftBit), {}, false, {Shortcut(kK, modifier::command | kShiftBit)}},
        {"lock and function bits are not kept", std::nullopt,
         {down(kF5, kControlOption | modifier::capsLock | modifier::function)}, true, Shortcut(kF5, kControlOption),
         {}, false, {Shortcut(kF5, kControlOption)}},
        {"a combination another program holds is refused and ends the recording", ctrlAltY,
         {down(kX, kControlOption)}, true, ctrlAltY, Feedback::error(kTaken, Shortcut(kX, kControlOption)), false, {}},
        {"a refusal leaves the next press to be judged afresh", std::nullopt, {down(kA), down(kY, kControlOption)},
         true, ctrlAltY, {}, false, {ctrlAltY}},
        {"the program's own combination of another name is not another program's", std::nullopt,
         {down(kLeft, kControlOption)}, true, Shortcut(kLeft, kControlOption), {}, false,
         {Shortcut(kLeft, kControlOption)}},
        {"a key release goes on and changes nothing", ctrlAltY, {{KeyEvent::Type::keyUp, kA, 0}}, false, ctrlAltY, {},
         true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwrites what the previous case left behind, and has to come before the controller is
        // made, which takes its initial value from the registry.
        registry_.setShortcut(c.storedBefore, ShortcutName::center());
        changes_.clear();
        // Lives for one pass of the loop. Cases that leave the recording on, such as a refused
        // letter, rely on its destructor to end it before the next case starts.
        const auto controller = makeController();
        ASSERT_EQ(*controller->shortcut, c.storedBefore);
        controller->startRecording();

        bool consumed = false;
        // Each result replaces the one before. In the two-press case, A is refused and leaves a
        // message, then Ctrl+Alt+Y is stored, removes the message and ends the recording.
        for (const auto& press : c.presses) consumed = controller->handleKeyEvent(press);

        EXPECT_EQ(consumed, c.lastConsumed);
        EXPECT_EQ(registry_.getShortcut(ShortcutName::center()), c.stored);
        EXPECT_EQ(*controller->shortcut, c.stored);
        EXPECT_EQ(controller->feedback->kind, c.feedback.kind);
        EXPECT_EQ(controller->feedback->message, c.feedback.message);
        EXPECT_EQ(controller->feedback->refused, c.feedback.refused);
        EXPECT_EQ(*controller->isRecording, c.recording);
        EXPECT_EQ(changes_, c.changes);
    }
}

TEST_F(ShortcutRecordingControllerTest, EveryRefusalSoundsTheAlertAndNothingElseDoes) {
    const auto controller = makeController();
    controller->startRecording();
    controller->handleKeyEvent(down(kA));
    controller->handleKeyEvent(down(kX, kControlOption));
    EXPECT_EQ(alerts_, 2);
    // Needed because the refusal of Ctrl+Alt+X ended the recording. Without a new start the next
    // presses would be ignored, and the count would stay at 2 without proving anything.
    controller->startRecording();
    controller->handleKeyEvent(down(kY, kControlOption));
    controller->startRecording();
    controller->handleKeyEvent(down(kEscape));
    EXPECT_EQ(alerts_, 2);
}

TEST_F(ShortcutRecordingControllerTest, AnAcceptedPressIsStoredThenPublishedThenToldThenEnds) {
    const Shortcut ctrlAltY(kY, kControlOption);
    std::vector<std::string> seen;
    // The callback reads the controller but has to be passed to its constructor, so it goes
    // through a pointer that is set afterwards. That works because the callback first runs on the
    // key press.
    ShortcutRecordingController* self = nullptr;
    ShortcutRecordingController controller(registry_, center_, ShortcutName::center(),
                                           [&](const std::optional<Shortcut>& value) {
                                               EXPECT_EQ(value, ctrlAltY);
                                               EXPECT_EQ(registry_.getShortcut(ShortcutName::center()), ctrlAltY);
                                               EXPECT_EQ(*self->shortcut, ctrlAltY);
                                               // The recording still counts as on inside the
                                               // callback, so code called from onChange must not
                                               // take the call as a sign that it is over.
                                               EXPECT_TRUE(*self->isRecording);
                                               seen.push_back("onChange");
                                           });
    self = &controller;
    // Notes only the change to off, as starting switches the flag too and would add an entry of
    // its own. The subscription is kept in a local so that it lasts past the key press.
    const auto recording = controller.isRecording.subscribe([&](bool on) {
        if (!on) seen.push_back("stopped");
    });
    controller.startRecording();
    controller.handleKeyEvent(down(kY, kControlOption));
    EXPECT_EQ(seen, (std::vector<std::string>{"onChange", "stopped"}));
}

TEST_F(ShortcutRecordingControllerTest, HeldModifiersAreShownAndLeaveTheMessageAlone) {
    const auto controller = makeController();
    controller->startRecording();
    controller->handleKeyEvent(down(kA));
    // A change of modifiers is passed on, not consumed. The caps-lock bit is dropped from what is
    // shown, and the message about the refused A stays, since holding modifiers is not yet a new
    // attempt.
    const bool consumed = controller->handleKeyEvent(
        {KeyEvent::Type::flagsChanged, 59, modifier::control | modifier::option | modifier::capsLock});
    EXPECT_FALSE(consumed);
    EXPECT_EQ(*controller->liveModifiers, modifier::control | modifier::option);
    EXPECT_EQ(controller->feedback->message, kAddModifier);

    // An explicit stop clears the modifiers and the message together, unlike the end caused by a
    // combination that another program holds, where the message stays.
    controller->stopRecording();
    EXPECT_EQ(*controller->liveModifiers, 0u);
    EXPECT_EQ(controller->feedback.get(), Feedback::none());

    controller->startRecording();
    controller->handleKeyEvent(down(kA));
    controller->stopRecording();
    controller->startRecording();
    EXPECT_EQ(controller->feedback.get(), Feedback::none());
}

TEST_F(ShortcutRecordingControllerTest, ACombinationAnotherProgramHoldsEndsTheRecordingAndItsMessageStaysUntilTheNext) {
    const auto controller = makeController();
    controller->startRecording();
    controller->handleKeyEvent(down(kX, kControlOption));

    // Nothing was stored and stopRecording was not called: the refusal alone has to lift the
    // suspension, or the program's shortcuts would stay dead while the message is showing.
    EXPECT_FALSE(registry_.isSuspended());
    EXPECT_TRUE(leftHalfRuns()) << "the program's own grabs did not come back";
    EXPECT_EQ(recorderActive_, (std::vector<bool>{true, false}));
    EXPECT_EQ(controller->feedback.get(), Feedback::error(kTaken, Shortcut(kX, kControlOption)));
    controller->startRecording();
    EXPECT_EQ(controller->feedback.get(), Feedback::none());
}

TEST_F(ShortcutRecordingControllerTest, NothingIsTakenWhileNotRecording) {
    const auto controller = makeController();
    EXPECT_FALSE(controller->handleKeyEvent(down(kY, kControlOption)));
    EXPECT_FALSE(controller->handleKeyEvent(down(kBackspace)));
    // Missing bounds would end a running recording. With none running, the click must not announce
    // an end either, which the empty recorderActive_ below confirms.
    controller->handleMouseDown(std::nullopt, {0, 0});
    EXPECT_EQ(registry_.getShortcut(ShortcutName::center()), std::nullopt);
    EXPECT_TRUE(changes_.empty());
    EXPECT_TRUE(recorderActive_.empty());
}

TEST_F(ShortcutRecordingControllerTest, ShortcutFollowsTheRegistryForItsOwnNameOnly) {
    const auto controller = makeController();
    EXPECT_EQ(*controller->shortcut, std::nullopt);

    registry_.setShortcut(Shortcut(kK, modifier::command), ShortcutName::center());
    EXPECT_EQ(*controller->shortcut, Shortcut(kK, modifier::command));

    // The value alone would look unchanged even if the controller had read its own name again. The
    // same revision shows that a change to topHalf does not touch the field at all.
    const auto revision = controller->shortcut.revision();
    registry_.setShortcut(Shortcut(kY, modifier::command), ShortcutName::topHalf());
    EXPECT_EQ(controller->shortcut.revision(), revision);

    // A reset goes back to the name's default, and center has none, so the field becomes empty.
    registry_.reset({ShortcutName::center()});
    EXPECT_EQ(*controller->shortcut, std::nullopt);
    // Changes made directly in the registry update the field but do not call onChange, which
    // reports what was recorded or cleared through the controller.
    EXPECT_TRUE(changes_.empty());
}

TEST_F(ShortcutRecordingControllerTest, AClickEndsTheRecordingOnlyOutsideTheControlAndItsMargin) {
    const Rect control(100, 50, 150, 28);
    struct Case {
        const char* what;
        std::optional<Rect> bounds;
        Point location;
        bool recording;
    };
    // The control covers x from 100 to 250 and y from 50 to 78. Points 2.5 outside it (97.5 and
    // 80.5) still count as inside, while 253.5, which is 3.5 outside, does not. Without bounds the
    // click ends the recording, even at a point that would lie within the control.
    const std::vector<Case> cases{
        {"inside", control, {120, 60}, true},
        {"within the margin left of it", control, {97.5, 60}, true},
        {"within the margin below it", control, {120, 80.5}, true},
        {"beyond the margin", control, {253.5, 60}, false},
        {"in another window", std::nullopt, {120, 60}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto controller = makeController();
        controller->startRecording();
        controller->handleMouseDown(c.bounds, c.location);
        EXPECT_EQ(*controller->isRecording, c.recording);
    }
}

// Every way a recording ends must give the program its grabs back.
TEST_F(ShortcutRecordingControllerTest, GrabsAreLetGoWhileRecordingAndComeBackOnEveryEnd) {
    struct Case {
        const char* what;
        // Takes the pointer by reference so that a case can destroy the controller, after which
        // the loop holds a null pointer.
        std::function<void(std::unique_ptr<ShortcutRecordingController>&)> end;
    };
    const std::vector<Case> cases{
        {"Escape", [](auto& c) { c->handleKeyEvent(down(kEscape)); }},
        {"Tab", [](auto& c) { c->handleKeyEvent(down(kTab)); }},
        {"an accepted press", [](auto& c) { c->handleKeyEvent(down(kY, kControlOption)); }},
        {"a clearing key", [](auto& c) { c->handleKeyEvent(down(kBackspace)); }},
        {"the clear button", [](auto& c) { c->clearShortcut(); }},
        {"a click outside", [](auto& c) { c->handleMouseDown(Rect(0, 0, 10, 10), {50, 50}); }},
        {"the window resigning", [](auto& c) { c->handleWindowResigned(); }},
        {"the view going away", [](auto& c) { c->stopRecording(); }},
        {"the controller destroyed while recording", [](auto& c) { c.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case so that exactly one start and one end are compared below.
        recorderActive_.clear();
        auto controller = makeController();
        controller->startRecording();
        // The grabs are released, not just ignored: while one is held, the combination would go to
        // its handler instead of the recorder.
        EXPECT_TRUE(hotKeys_.registered().empty());
        EXPECT_FALSE(leftHalfRuns());

        c.end(controller);
        // The null check comes first, as the last case leaves no controller to ask.
        EXPECT_TRUE(!controller || !*controller->isRecording);
        // The accepted press stores Ctrl+Alt+Y for center, yet no second grab appears, because
        // center has no handler.
        EXPECT_EQ(hotKeys_.registered(), std::vector<KeyCombination>{kLeftHalf});
        EXPECT_TRUE(leftHalfRuns());
        EXPECT_EQ(recorderActive_, (std::vector<bool>{true, false}));
    }
}

// On a busy machine Ctrl+Alt+Left, typed right after the key that started the
// recording, is read only after its grab was let go of: it is recorded, and
// leftHalf's handler does not run.
TEST_F(ShortcutRecordingControllerTest, AHeldCombinationReadAfterTheRecordingStartedIsRecorded) {
    const auto controller = makeController();
    controller->startRecording();
    // The test does not call handleKeyEvent itself: the press enters at the simulated keyboard and
    // still reaches the recording, which stores it and ends as with any accepted press.
    ASSERT_TRUE(hotKeys_.pressReadLate(kLeftHalf));
    // Read from the counter directly, because leftHalfRuns() would press the combination again
    // and, with the recording over, run the handler.
    EXPECT_EQ(leftHalfRuns_, 0);
    EXPECT_FALSE(*controller->isRecording);
    EXPECT_EQ(changes_, (std::vector<std::optional<Shortcut>>{ShortcutConverter::toShortcut(kLeftHalf)}));
    EXPECT_EQ(registry_.getShortcut(ShortcutName::center()), ShortcutConverter::toShortcut(kLeftHalf));
}

TEST_F(ShortcutRecordingControllerTest, StartingOrStoppingTwiceCountsOnce) {
    const auto controller = makeController();
    controller->startRecording();
    controller->startRecording();
    controller->stopRecording();
    controller->stopRecording();
    // Two starts and two stops would balance even if each were counted, so the grab check alone
    // could not tell. The single pair of notifications shows that the repeated calls did nothing.
    EXPECT_EQ(recorderActive_, (std::vector<bool>{true, false}));
    EXPECT_TRUE(leftHalfRuns());
}

TEST_F(ShortcutRecordingControllerTest, WithTwoRecordersGrabsComeBackWhenTheLastEnds) {
    const auto first = makeController(ShortcutName::center());
    auto second = makeController(ShortcutName::topHalf());
    first->startRecording();
    second->startRecording();

    first->handleKeyEvent(down(kEscape));
    // The second recorder is still listening, so the registry has to stay suspended. Grabs
    // restored at the first end would take Ctrl+Alt+Left away from it and run leftHalf instead.
    EXPECT_TRUE(hotKeys_.registered().empty());
    EXPECT_FALSE(leftHalfRuns());

    // Destroying the last recorder counts as its end, so no explicit stop is needed to release the
    // suspension.
    second.reset();
    EXPECT_TRUE(leftHalfRuns());
}

}  // namespace
}  // namespace quorvale::chordwell
