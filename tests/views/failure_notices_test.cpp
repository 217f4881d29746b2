// What the user sees when the Contact mail fails: said where they look, whole, with notices switched off
// too. Run at scale 1 and again at 2 (tests/CMakeLists.txt).
#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "settings/feedback_rig.h"
#include "ui/pipbloom/toast_presenter.h"
#include "ui/views/shown_text.h"
#include "ui/views/toast_window.h"
#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

using testing::ViewRig;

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
