// Shortcuts whose combination does nothing, as the General page and the workspace manager show them, and the General
// page's words for a Linux desktop.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "manager/views/workspace_card_view.h"
#include "shortcuts/shortcut.h"
#include "views/fixtures/general_page_samples.h"
#include "views/fixtures/workspace_manager_samples.h"

namespace quorvale {
namespace {

using testing::GeneralPageSample;
using testing::ViewRig;

// As the Snaps page marks one: the title faded, and why in its tooltip and
// accessible description; a row that works again looks as any other.
TEST(GeneralPageShortcutMarks, ARowWhoseCombinationDoesNothingIsFadedAndSaysWhy) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    sample.holdSomeShortcuts();

    const QColor primary = rig.styler->color(KitToken::textPrimary);
    const QColor secondary = rig.styler->color(KitToken::textSecondary);
    ASSERT_NE(primary, secondary);
    struct Case {
        const char* row;
        QString why;
    };
    const Case cases[] = {
        {"New Layout", "Ctrl+Alt+L is used by another program"},
        {"Next Space", "Ctrl+Alt+T is kept by Right Two Thirds"},
        {"New Workspace", ""},
        {"Command Palette", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        QLabel* title = sample.page()->shortcutTitle(c.row);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->toolTip(), c.why);
        EXPECT_EQ(title->accessibleDescription(), c.why);
        if (!c.why.isEmpty()) {
            EXPECT_EQ(title->palette().color(QPalette::WindowText), secondary);
        }
    }

    // Next Space given keys of its own: its row looks as any other.
    sample.registry.setShortcut(Shortcut(49, kControlOption), ShortcutName::cycleSpaces());
    QLabel* nextSpace = sample.page()->shortcutTitle("Next Space");
    EXPECT_EQ(nextSpace->toolTip(), QString());
    EXPECT_EQ(nextSpace->palette().color(QPalette::WindowText), primary);
    EXPECT_EQ(sample.page()->shortcutTitle("New Layout")->palette().color(QPalette::WindowText), secondary);
}

// The manager's card of a workspace whose combination another program
// holds: the tag says why, to the eye and to a screen reader.
TEST(WorkspaceManagerShortcutMarks, ATagWhoseCombinationIsHeldElsewhereSaysWhy) {
    ViewRig rig;
    const Uuid mail = Uuid::random();
    Workspace held = testing::makeWorkspace("Mail", mail);
    held.shortcutKeyCode = 38;
    held.shortcutModifiers = kControlOption;
    testing::WorkspaceManagerSample sample(rig, {held, testing::makeWorkspace("Notes")});
    sample.rig.spaces.hotKeys.holdElsewhere(KeyCombination{38, kControlOption});
    sample.rig.spaces.registry.onKeyDown(ShortcutName::workspace(mail), [] {});
    sample.rig.spaces.registry.setEnabled(true);
    // Drawn anew, as the list is at each change.
    sample.rig.service().updateWorkspaceShortcut(mail, 38, kControlOption);
    sample.show();
    QApplication::processEvents();

    // The cards drawn before the change go on the next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QString> descriptions;
    for (const QWidget* child : sample.findChildren<QWidget*>()) {
        const auto* tag = dynamic_cast<const ShortcutTag*>(child);
        if (tag == nullptr) continue;
        descriptions.push_back(tag->accessibleDescription());
        if (tag->tag().unavailable) {
            EXPECT_TRUE(tag->toolTip().contains("Ctrl+Alt+J is used by another program"));
        }
    }
    std::sort(descriptions.begin(), descriptions.end());
    EXPECT_EQ(descriptions, (std::vector<QString>{"", "Ctrl+Alt+J is used by another program"}));
}

// Beside Quorvale a window manager always runs, and a desktop is clicked,
// not tapped.
TEST(GeneralPageShortcutMarks, TheCaptionsSpeakOfTheLinuxDesktop) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    QString all;
    for (const QLabel* label : sample.page()->findChildren<QLabel*>()) all += label->text() + "\n";
    for (const char* said : {"Turn off if another program snaps your windows.", "a one-click way to undo a change"}) {
        EXPECT_TRUE(all.contains(QString::fromUtf8(said))) << said;
    }
    for (const char* never : {"another window manager", "one-tap"}) EXPECT_FALSE(all.contains(never)) << never;
}

}  // namespace
}  // namespace quorvale
