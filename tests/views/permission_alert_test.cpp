// The no-window-manager alert's box: its texts, "Check Again" before "Close" and the default, and which answer counts as yes.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "shell/views/permission_alert.h"
#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

TEST(PermissionAlertBox, ShowsTheAlertsTextsAndButtons) {
    testing::ViewRig view;
    const PermissionAlert alert;
    // The box comes back together with pointers to its two buttons, so the checks below compare
    // button identity and not just captions.
    const PermissionAlertBox built = buildPermissionAlertBox(alert);
    QMessageBox& box = *built.box;
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    EXPECT_EQ(box.text(), QString::fromStdString(alert.messageText));
    EXPECT_EQ(box.informativeText(), QString::fromStdString(alert.informativeText));
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    ASSERT_EQ(box.buttons().size(), 2);
    EXPECT_EQ(box.buttons().at(0), built.checkAgain);
    EXPECT_EQ(box.buttons().at(1), built.close);
    EXPECT_EQ(built.checkAgain->text(), QStringLiteral("Check Again"));
    EXPECT_EQ(built.close->text(), QStringLiteral("Close"));
    EXPECT_EQ(box.defaultButton(), built.checkAgain);
    // The escape button is what Qt activates when the user presses Escape, so leaving that way
    // amounts to "Close".
    EXPECT_EQ(box.escapeButton(), built.close);
}

TEST(PermissionAlertBox, OnlyCheckAgainCountsAsYes) {
    testing::ViewRig view;
    struct Case {
        const char* name;
        int button;  // 0 check again, 1 close, -1 closed unanswered
        bool chosen;
    };
    const Case cases[] = {{"Check Again", 0, true}, {"Close", 1, false}, {"closed", -1, false}};
    for (const Case& c : cases) {
        const PermissionAlertBox built = buildPermissionAlertBox(PermissionAlert{});
        // Shown without modality and without a nested event loop, so the test itself can answer
        // the box on the next lines.
        built.box->setWindowModality(Qt::NonModal);
        built.box->show();
        if (c.button == 0) built.checkAgain->click();
        if (c.button == 1) built.close->click();
        // Rejecting ends the dialog with no button clicked, and that must count as a "no" too.
        if (c.button == -1) built.box->reject();
        EXPECT_EQ(checkAgainChosen(built), c.chosen) << c.name;
        EXPECT_FALSE(built.box->isVisible()) << c.name;
    }
}

// A window manager found while the alert shows closes it, as a "no"; found
// before, the alert does not show at all.
TEST(PermissionAlertBox, AWindowManagerFoundWhileItShowsClosesIt) {
    testing::ViewRig view;
    Published<bool> found{false};
    bool wasShown = false;
    // Queued before the call below, which returns only when the box has closed; the timer
    // therefore fires inside the alert's own event loop.
    QTimer::singleShot(0, [&] {
        // The box belongs to the running call, so it can be reached only through the application's
        // top-level widgets.
        const auto boxes = QApplication::topLevelWidgets();
        for (QWidget* widget : boxes) {
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) wasShown = true;
        }
        found.set(true);
    });
    EXPECT_FALSE(runPermissionAlert(PermissionAlert{}, found));
    EXPECT_TRUE(wasShown);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) && widget->isVisible()) << "the alert still shows";
    }
    EXPECT_EQ(found.subscriberCount(), 0u) << "the closed alert still listens";
    // `found` still holds true and no timer is queued now, so a box that did open would have
    // nothing here to close it.
    EXPECT_FALSE(runPermissionAlert(PermissionAlert{}, found)) << "shown though a window manager runs";
}

}  // namespace
}  // namespace quorvale
