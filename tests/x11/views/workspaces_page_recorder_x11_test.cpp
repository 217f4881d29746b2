// A recording on the Workspaces page on a real X server, typed as a user types it: the recorder that recorded keeps
// the focus while its row is drawn anew, Return then confirms rather than arming the next row's recorder, and the
// next combination is stored for no workspace.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

#include <memory>
#include <string>
#include <vector>

#include "manager/views/workspace_settings_row_view.h"
#include "shortcuts/views/recorder_views.h"
#include "views/fixtures/view_rig.h"
#include "views/fixtures/workspaces_page_samples.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

constexpr std::uint64_t kControlAltShift = modifier::control | modifier::option | modifier::shift;
// Letters: the page's registry reads a key by what it types, and Shift with a
// digit types a symbol no stored key code stands for.
constexpr std::uint16_t kM = 46;
constexpr std::uint16_t kN = 45;

// Counts releases of F12, typed last: X delivers keys in order, so once it is
// seen, every key typed before it has been handled.
class SentinelCounter final : public QObject {
public:
    int seen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12 &&
            watched->isWindowType()) {
            ++seen;
        }
        return false;
    }
};

class WorkspacesPageRecorderX11Test : public X11ViewTest {
protected:
    void SetUp() override {
        X11ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        view_ = std::make_unique<ViewRig>();
        window_ = std::make_unique<WorkspacesPageSampleWindow>(*view_);
        window_->setWindowTitle("Workspaces page recorder test");
        for (const char* name : {"Workspace 0001", "Workspace 0002", "Workspace 0003"}) {
            workspaces_.push_back(window_->add(name));
        }
        window_->open(true);
        ASSERT_NO_FATAL_FAILURE(showActive(*window_));
        qApp->installEventFilter(&sentinels_);
    }
    void TearDown() override {
        // Skipped without a display, there is no application to have had it.
        if (qApp) qApp->removeEventFilter(&sentinels_);
        window_.reset();
        view_.reset();
        X11ViewTest::TearDown();
    }

    static void type(const std::string& keys) {
        ASSERT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", "--delay", "0", keys}), 0);
    }
    std::optional<Shortcut> stored(std::size_t row) {
        return window_->items.recorders.registry.getShortcut(ShortcutName::workspace(*workspaces_[row].id));
    }
    // The recorder of the row of workspace `row` as the page has it now.
    chordwell::ChordwellView* recorderOf(std::size_t row) {
        for (WorkspaceItemCell* cell : window_->page().cells()) {
            auto* shown = dynamic_cast<WorkspaceSettingsRowView*>(cell->item());
            if (cell->id() == *workspaces_[row].id && shown != nullptr && shown->recorder() != nullptr) {
                return shown->recorder()->recorder();
            }
        }
        return nullptr;
    }
    bool anyRecording() {
        for (std::size_t row = 0; row < workspaces_.size(); ++row) {
            if (recorderOf(row) != nullptr && recorderOf(row)->controller().isRecording.get()) return true;
        }
        return false;
    }

    std::unique_ptr<ViewRig> view_;
    std::unique_ptr<WorkspacesPageSampleWindow> window_;
    std::vector<Workspace> workspaces_;
    SentinelCounter sentinels_;
};

TEST_F(WorkspacesPageRecorderX11Test, ReturnAfterARecordingConfirmsItAndTheNextCombinationGoesToNoRow) {
    ASSERT_NE(recorderOf(0), nullptr) << "the first row has no recorder";
    const std::optional<QPoint> at = pointAt(recorderOf(0));
    ASSERT_TRUE(at) << "the pointer never got over the first row's recorder";
    click(*at);
    ASSERT_TRUE(waitFor([&] { return recorderOf(0)->controller().isRecording.get(); }))
        << "a click did not start recording";
    type("ctrl+alt+shift+m");
    ASSERT_TRUE(waitFor([&] { return stored(0) == Shortcut(kM, kControlAltShift); }))
        << "Ctrl+Alt+Shift+M was not stored for the first workspace";
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == recorderOf(0); }))
        << "the focus left the recorder that recorded for "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");

    type("Return");
    type("ctrl+alt+shift+n");
    type("F12");
    ASSERT_TRUE(waitFor([&] { return sentinels_.seen == 1; })) << "the keys typed never arrived";
    EXPECT_FALSE(anyRecording()) << "Return armed a recorder";
    EXPECT_EQ(stored(1), std::nullopt) << "the second workspace got a combination the user never gave it";
    EXPECT_EQ(stored(0), Shortcut(kM, kControlAltShift)) << "Return armed the recorder that recorded";
}

}  // namespace
}  // namespace quorvale::testing
