// The permission alert's box: its texts, "Open Settings" before "Cancel" and the default, and which answer counts as yes.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "shell/views/permission_alert.h"
#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

TEST(PermissionAlertBox, ShowsTheAlertsTextsAndButtons) {
    testing::ViewRig view;
    const PermissionAlert alert;
    const PermissionAlertBox built = buildPermissionAlertBox(alert);
    QMessageBox& box = *built.box;
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    EXPECT_EQ(box.text(), QString::fromStdString(alert.messageText));
    EXPECT_EQ(box.informativeText(), QString::fromStdString(alert.informativeText));
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    ASSERT_EQ(box.buttons().size(), 2);
    EXPECT_EQ(box.buttons().at(0), built.openSettings);
    EXPECT_EQ(box.buttons().at(1), built.cancel);
    EXPECT_EQ(built.openSettings->text(), QStringLiteral("Open Settings"));
    EXPECT_EQ(built.cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(box.defaultButton(), built.openSettings);
    EXPECT_EQ(box.escapeButton(), built.cancel);
}

TEST(PermissionAlertBox, OnlyOpenSettingsCountsAsYes) {
    testing::ViewRig view;
    struct Case {
        const char* name;
        int button;  // 0 open, 1 cancel, -1 closed unanswered
        bool chosen;
    };
    const Case cases[] = {{"Open Settings", 0, true}, {"Cancel", 1, false}, {"closed", -1, false}};
    for (const Case& c : cases) {
        const PermissionAlertBox built = buildPermissionAlertBox(PermissionAlert{});
        built.box->setWindowModality(Qt::NonModal);
        built.box->show();
        if (c.button == 0) built.openSettings->click();
        if (c.button == 1) built.cancel->click();
        if (c.button == -1) built.box->reject();
        EXPECT_EQ(openSettingsChosen(built), c.chosen) << c.name;
        EXPECT_FALSE(built.box->isVisible()) << c.name;
    }
}

}  // namespace
}  // namespace quorvale
