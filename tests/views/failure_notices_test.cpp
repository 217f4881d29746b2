// What the user sees when start at login or the Contact mail fails: said where they look, whole, with
// notices switched off too. Run at scale 1 and again at 2 (tests/CMakeLists.txt).
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "settings/feedback_rig.h"
#include "ui/pipbloom/toast_presenter.h"
#include "ui/views/settings_controls.h"
#include "ui/views/shown_text.h"
#include "ui/views/toast_window.h"
#include "views/fixtures/view_rig.h"
#include "views/fixtures/general_page_samples.h"

namespace quorvale {
namespace {

using testing::GeneralPageSample;
using testing::ViewRig;

// A wrapped label shows all of its text: as tall as its text needs at the
// width it has, and inside the window.
void expectWhole(const QLabel* label, const QWidget* window) {
    ASSERT_TRUE(label->isVisibleTo(window));
    EXPECT_TRUE(label->wordWrap());
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    const QRect shown(label->mapTo(window, QPoint(0, 0)), label->size());
    EXPECT_TRUE(window->rect().contains(shown)) << "the label lies at " << shown.x() << "," << shown.y() << " "
                                                << shown.width() << "x" << shown.height();
}

TEST(FailureNotices, AStartAtLoginThatCannotBeWrittenGoesBackOffAndTheLineUnderItSaysWhyWhole) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    const std::filesystem::path autostart = sample.autostartEntry.parent_path();
    std::filesystem::remove_all(autostart);
    std::filesystem::create_directories(autostart.parent_path());
    std::ofstream(autostart) << "a file where the folder belongs\n";
    ASSERT_TRUE(std::filesystem::is_regular_file(autostart));
    sample.show();
    QApplication::processEvents();
    EXPECT_FALSE(sample.page()->startAtLoginBanner()->isVisible()) << "nothing to say yet";

    ToggleRow* row = sample.page()->toggleRow("Start at login");
    ASSERT_NE(row, nullptr);
    row->toggle()->click();
    QApplication::processEvents();

    EXPECT_FALSE(row->toggle()->isChecked()) << "the switch shows what holds";
    EXPECT_FALSE(std::filesystem::exists(sample.autostartEntry));
    const QLabel* problem = sample.page()->startAtLoginProblem();
    EXPECT_EQ(problem->text().toStdString(), "Start at login stays off: " + autostart.string() + " is not a folder.");
    EXPECT_EQ(sample.page()->scrollArea()->verticalScrollBar()->value(), 0) << "the line is where the click was";
    expectWhole(problem, &sample);

    // Coming on screen again starts afresh.
    sample.hide();
    sample.show();
    QApplication::processEvents();
    EXPECT_FALSE(sample.page()->startAtLoginBanner()->isVisible());
}

// The toast window over one simulated screen, following the feedback rig's
// toast manager.
struct ToastOverFeedback {
    ToastOverFeedback() {
        mail.desk.addScreen(Rect(0, 0, 800, 600));
        mail.desk.setMainScreen(0);
        window = std::make_unique<ToastWindow>(presenter, mail.desk, *view.styler, [] { return true; });
    }
    void settle() {
        mail.desk.scheduler().runUntilIdle();
        QApplication::processEvents();
    }

    testing::FeedbackRig mail;
    ViewRig view;
    pipbloom::ToastPresenter presenter{mail.toasts, mail.desk, mail.desk.notifications(), mail.desk.scheduler()};
    std::unique_ptr<ToastWindow> window;
};

TEST(FailureNotices, ContactWithoutAMailProgramAndWithNoticesOffShowsItsWholeNotice) {
    for (const bool clipboard : {true, false}) {
        SCOPED_TRACE(clipboard ? "a clipboard" : "no clipboard");
        ToastOverFeedback rig;
        rig.mail.hasClipboard = clipboard;
        rig.mail.toasts.setEnabled(false);
        rig.mail.opener.setHandlerAnswer(false);
        FeedbackMail(rig.mail.parts()).sendFeedback();
        rig.settle();

        ASSERT_TRUE(rig.window->isVisible());
        const std::string expected = clipboard ? FeedbackMail::copiedNotice(rig.mail.supportEmail)
                                               : FeedbackMail::noClipboardNotice(rig.mail.supportEmail);
        EXPECT_EQ(rig.window->capsule()->message().toStdString(), expected);
        // ElidedLabel has no meta-object of its own: found by its name.
        const auto* message =
            static_cast<const ElidedLabel*>(rig.window->capsule()->findChild<QLabel*>(QStringLiteral("toastMessage")));
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(message->testAttribute(Qt::WA_Resized)) << "laid out, so that elided() tells";
        EXPECT_FALSE(message->elided()) << "shown whole, not cut";
        EXPECT_GE(message->width(), message->sizeHint().width());
    }
}

}  // namespace
}  // namespace quorvale
