// The recorder on a real X server: while it listens, the program's own hot key does not run and its keys are
// recorded instead; once it is done, the hot key runs again. A recorder left listening lets go of the keyboard as
// the user clicks into another application or goes to another desktop.
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/user_defaults.h"
#include "platform/x11/x11_attention_watch.h"
#include "platform/x11/x11_hot_keys.h"
#include "shortcuts/chordwell/views/chordwell_pill.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/views/recorder_views.h"
#include "support/log_capture.h"
#include "views/fixtures/view_rig.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

constexpr std::uint64_t kControlOption = modifier::control | modifier::option;
// Ctrl+Alt+K: no stock window manager takes it (openbox binds Ctrl+Alt+Left
// and Right to its desktops).
constexpr KeyCombination kHeld{40, kControlOption};

class RecorderX11Test : public X11ViewTest {
protected:
    void SetUp() override {
        X11ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        view_ = std::make_unique<ViewRig>();
        hotKeys_ = std::make_unique<X11HotKeys>(desk_->connection());
        registry_ = std::make_unique<ShortcutRegistry>(*hotKeys_, defaults_, notifications_, log_.service());
        registry_->setShortcut(ShortcutConverter::toShortcut(kHeld), snapName_);
        registry_->onKeyDown(snapName_, [this] { ++pressed_; });
        registry_->setEnabled(true);
        ASSERT_EQ(registry_->heldShortcut(snapName_), ShortcutConverter::toShortcut(kHeld))
            << "the X server did not give the program Ctrl+Alt+K";

        attention_ = std::make_unique<X11AttentionWatch>(desk_->connection());
        window_ = std::make_unique<QWidget>();
        window_->setWindowTitle("Recorder test");
        window_->resize(360, 120);
        recorder_ = new QuorvaleChordwell({*view_->styler, *registry_, notifications_, {}, attention_.get()},
                                          recordedName_, {}, window_.get());
        recorder_->move(40, 40);
        showActive(*window_);
    }
    void TearDown() override {
        window_.reset();
        attention_.reset();
        registry_.reset();
        hotKeys_.reset();
        view_.reset();
        X11ViewTest::TearDown();
    }

    // Types a combination as xdotool does, with no gap between the keys.
    static void type(const std::string& keys) {
        ASSERT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", "--delay", "0", keys}), 0);
    }
    // Aimed once the window stands where Qt believes it does: a window just
    // shown may still be on its way to where the window manager puts it.
    void clickRecorder() {
        const std::optional<QPoint> at = pointAt(recorder_);
        ASSERT_TRUE(at) << "the pointer never got over the recorder";
        click(*at);
    }
    chordwell::ShortcutRecordingController& controller() { return recorder_->recorder()->controller(); }
    // How many key presses the test client with --record-keys saw in `window`.
    std::size_t keysSeen(xcb_window_t window) const {
        return cardinals(window, atom("_QUORVALE_TEST_KEY_PRESSES"), XCB_ATOM_CARDINAL).size();
    }
    QString shown() const { return recorder_->recorder()->pill()->text(); }

    const ShortcutName snapName_{"recorderTestSnap"};
    const ShortcutName recordedName_{"recorderTestRecorded"};
    std::unique_ptr<ViewRig> view_;
    UserDefaults defaults_;
    LogCapture log_;
    std::unique_ptr<X11HotKeys> hotKeys_;
    std::unique_ptr<ShortcutRegistry> registry_;
    std::unique_ptr<X11AttentionWatch> attention_;
    std::unique_ptr<QWidget> window_;
    QuorvaleChordwell* recorder_ = nullptr;
    int pressed_ = 0;
};

TEST_F(RecorderX11Test, WhileItRecordsTheProgramsOwnHotKeyIsRecordedInsteadOfRun) {
    type("ctrl+alt+k");
    ASSERT_TRUE(waitFor([&] { return pressed_ == 1; })) << "Ctrl+Alt+K did not run its handler before recording";

    ASSERT_NO_FATAL_FAILURE(clickRecorder());
    ASSERT_TRUE(waitFor([&] { return controller().isRecording.get(); })) << "a click did not start recording";
    type("ctrl+alt+k");
    ASSERT_TRUE(waitFor([&] { return !controller().isRecording.get(); }))
        << "Ctrl+Alt+K did not reach the recorder; it shows \"" << shown().toStdString() << "\"";
    EXPECT_EQ(registry_->getShortcut(recordedName_), ShortcutConverter::toShortcut(kHeld));
    EXPECT_EQ(pressed_, 1) << "the handler ran while the recorder listened";

    ASSERT_NO_FATAL_FAILURE(clickRecorder());
    ASSERT_TRUE(waitFor([&] { return controller().isRecording.get(); }));
    type("ctrl+alt+y");
    ASSERT_TRUE(waitFor([&] { return shown() == "Ctrl+Alt+Y"; }))
        << "Ctrl+Alt+Y was not recorded; the recorder shows \"" << shown().toStdString() << "\"";
    EXPECT_EQ(registry_->getShortcut(recordedName_), Shortcut(16, kControlOption));
    EXPECT_FALSE(controller().isRecording.get());

    type("ctrl+alt+k");
    EXPECT_TRUE(waitFor([&] { return pressed_ == 2; })) << "Ctrl+Alt+K did not run its handler after recording";
}

TEST_F(RecorderX11Test, AShiftedDigitIsRecordedAsItsKeyNotAsTheSymbolItTypes) {
    ASSERT_NO_FATAL_FAILURE(clickRecorder());
    ASSERT_TRUE(waitFor([&] { return controller().isRecording.get(); })) << "a click did not start recording";
    // With Shift the key types "!", which no stored key code stands for.
    type("ctrl+shift+1");
    ASSERT_TRUE(waitFor([&] { return !controller().isRecording.get(); }))
        << "Ctrl+Shift+1 was not recorded; the recorder shows \"" << shown().toStdString() << "\"";
    EXPECT_EQ(registry_->getShortcut(recordedName_), Shortcut(18, modifier::control | modifier::shift));
}

TEST_F(RecorderX11Test, ACombinationAnotherProgramHoldsIsRefusedAtOnceAndListeningEnds) {
    // Held by a passive grab, as a desktop that owns a shortcut holds it:
    // without the recorder's own grab of the keyboard the press would go to
    // the holder and the recorder would wait on, showing the modifiers.
    launch({"--grab-key", "k+shift+control+mod1"});
    ASSERT_FALSE(HasFailure()) << "the holder did not start";
    ASSERT_NO_FATAL_FAILURE(showActive(*window_));
    registry_->setShortcut(Shortcut(16, kControlOption), recordedName_);

    ASSERT_NO_FATAL_FAILURE(clickRecorder());
    ASSERT_TRUE(waitFor([&] { return controller().isRecording.get(); })) << "a click did not start recording";
    type("ctrl+alt+shift+k");
    EXPECT_TRUE(waitFor([&] { return !controller().isRecording.get(); }, std::chrono::seconds(1)))
        << "the recorder still listens; it shows \"" << shown().toStdString() << "\"";
    EXPECT_EQ(shown(), "Ctrl+Alt+Shift+K\nUsed by another program");
    EXPECT_EQ(registry_->getShortcut(recordedName_), Shortcut(16, kControlOption)) << "the earlier combination went";

    // Listening over, the keyboard is free again and the program's own hot
    // key runs.
    type("ctrl+alt+k");
    EXPECT_TRUE(waitFor([&] { return pressed_ == 1; })) << "Ctrl+Alt+K did not run its handler after the refusal";
}

TEST_F(RecorderX11Test, AClickIntoAnotherApplicationEndsTheRecordingAndWhatIsTypedThereReachesIt) {
    const Client editor = launch({"--title", "Editor", "--record-keys", "--geometry", "300x200+600+150"});
    ASSERT_FALSE(HasFailure()) << "the editor did not start";
    const auto editorWindow = static_cast<xcb_window_t>(editor.window().id);
    ASSERT_NO_FATAL_FAILURE(showActive(*window_));
    ASSERT_NO_FATAL_FAILURE(clickRecorder());
    ASSERT_TRUE(waitFor([&] { return controller().isRecording.get(); })) << "a click did not start recording";

    click(rootPosition(editorWindow) + QPoint(150, 100));
    ASSERT_TRUE(waitFor([&] { return !controller().isRecording.get(); }))
        << "the recorder still listens after a click into another application";
    ASSERT_TRUE(waitFor([&] { return inputFocus() == editorWindow; })) << "the editor never got the focus";
    // Text, then a combination the recorder would have stored: both are the
    // editor's.
    ASSERT_EQ(runToEnd({"xdotool", "key", "--delay", "0", "h", "e", "l", "l", "o", "ctrl+s"}), 0);
    EXPECT_TRUE(waitFor([&] { return keysSeen(editorWindow) == 7; }))
        << "the editor saw " << keysSeen(editorWindow) << " of the 7 key presses typed into it";
    EXPECT_EQ(registry_->getShortcut(recordedName_), std::nullopt) << "a key typed for the editor was recorded";
    EXPECT_EQ(recorder_->recorder()->pill()->state().feedback.kind,
              chordwell::ShortcutRecordingController::Feedback::Kind::none)
        << "the recorder judged a key typed for the editor: \"" << shown().toStdString() << "\"";

    type("ctrl+alt+k");
    EXPECT_TRUE(waitFor([&] { return pressed_ == 1; })) << "Ctrl+Alt+K did not run its handler once the recorder let go";
}

// More desktops for as long as it lives, and the ones there were with the
// first of them shown after it, also when the test dies: a shell the test
// starts waits on a pipe only the test holds, and puts them back once it
// closes, however the test ended.
class ExtraDesktops {
public:
    explicit ExtraDesktops(int count) {
        const std::string before = runCommandLine("xdotool get_num_desktops", &status_);
        if (status_ != 0) return;
        const int had = std::atoi(before.c_str());
        int ends[2];
        if (had < 1 || ::pipe2(ends, O_CLOEXEC) != 0) {
            status_ = -1;
            return;
        }
        const std::string putBack = "cat >/dev/null; xdotool set_desktop 0; xdotool set_num_desktops " +
                                    std::to_string(had);
        restorer_ = ::fork();
        if (restorer_ == 0) {
            ::dup2(ends[0], STDIN_FILENO);
            ::execlp("sh", "sh", "-c", putBack.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[0]);
        hold_ = ends[1];
        status_ = runToEnd({"xdotool", "set_num_desktops", std::to_string(had + count)});
    }
    ~ExtraDesktops() {
        if (hold_ >= 0) ::close(hold_);
        if (restorer_ > 0) ::waitpid(restorer_, nullptr, 0);
    }
    ExtraDesktops(const ExtraDesktops&) = delete;
    ExtraDesktops& operator=(const ExtraDesktops&) = delete;

    bool asked() const { return status_ == 0 && restorer_ > 0; }

private:
    int status_ = -1;
    pid_t restorer_ = -1;
    int hold_ = -1;
};

TEST_F(RecorderX11Test, GoingToAnotherDesktopEndsTheRecordingAndTheHotKeyWorksAtOnce) {
    ExtraDesktops desktops(1);
    ASSERT_TRUE(desktops.asked()) << "xdotool could not add a desktop";
    const xcb_atom_t count = atom("_NET_NUMBER_OF_DESKTOPS");
    ASSERT_TRUE(waitFor([&] {
        const auto numbers = cardinals(root_, count, XCB_ATOM_CARDINAL);
        return !numbers.empty() && numbers.front() >= 2;
    })) << "the window manager did not add a desktop";
    ASSERT_NO_FATAL_FAILURE(showActive(*window_));
    ASSERT_NO_FATAL_FAILURE(clickRecorder());
    ASSERT_TRUE(waitFor([&] { return controller().isRecording.get(); })) << "a click did not start recording";

    ASSERT_EQ(runToEnd({"xdotool", "set_desktop", "1"}), 0);
    const auto id = static_cast<xcb_window_t>(window_->winId());
    ASSERT_TRUE(waitFor([&] { return !viewable(id); })) << "the window manager did not leave the window's desktop";
    EXPECT_TRUE(waitFor([&] { return !controller().isRecording.get(); }))
        << "the recorder still listens on a desktop the user left";
    type("ctrl+alt+k");
    EXPECT_TRUE(waitFor([&] { return pressed_ == 1; })) << "Ctrl+Alt+K did not run its handler on the other desktop";
    EXPECT_EQ(registry_->getShortcut(recordedName_), std::nullopt);

    ASSERT_EQ(runToEnd({"xdotool", "set_desktop", "0"}), 0);
    EXPECT_TRUE(waitFor([&] { return viewable(id); })) << "the window did not come back with its desktop";
    type("ctrl+alt+k");
    EXPECT_TRUE(waitFor([&] { return pressed_ == 2; })) << "Ctrl+Alt+K did not run its handler back on the first desktop";
}

}  // namespace
}  // namespace quorvale::testing
