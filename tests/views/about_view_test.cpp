// The About window's content: its version line, its two links (by pointer and by keyboard), and its colours following the appearance.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/views/about_view.h"
#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

using testing::ViewRig;

TEST(AboutView, TheLinksOpenTheTermsAndPrivacyPagesAndTheVersionLineShowsAsGiven) {
    ViewRig rig;
    std::vector<std::string> opened;
    // The view only hands a path to the callback, so the test records what would be opened and no
    // browser is involved. The middle dot checks that the version text is read as UTF-8.
    AboutView view(*rig.styler, "2.4 \u00B7 Build 311", [&](std::string path) { opened.push_back(path); });
    EXPECT_EQ(view.size(), QSize(AboutView::viewWidth, AboutView::viewHeight));
    EXPECT_EQ(view.versionLabel()->text(), QString::fromUtf8("2.4 \u00B7 Build 311"));
    view.termsButton()->click();
    view.privacyButton()->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"/terms", "/privacy"}));
}

TEST(AboutView, TabReachesBothLinksAndReturnOrSpaceOpensTheFocusedOne) {
    ViewRig rig;
    std::vector<std::string> opened;
    AboutView view(*rig.styler, "1.0", [&](std::string path) { opened.push_back(path); });
    view.show();
    view.activateWindow();
    QApplication::processEvents();
    // Keys go to the native window rather than to a button, so that Qt routes them to the focused
    // widget as it does for a keyboard. Both press and release are sent because a push button
    // clicks on the release of Space. The window handle exists only once the view is shown.
    const auto press = [&view](int key) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
            QApplication::sendEvent(view.windowHandle(), &event);
        }
        // Lets a change of focus settle before the caller looks at the focus widget.
        QApplication::processEvents();
    };
    // The window gives the first link the focus as it opens, or Tab does.
    for (int tabs = 0; tabs < 3 && QApplication::focusWidget() != view.termsButton(); ++tabs) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view.termsButton());
    press(Qt::Key_Return);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view.privacyButton());
    press(Qt::Key_Enter);
    press(Qt::Key_Space);
    // Return opened the first link, then Enter and Space each opened the second, hence three
    // entries.
    EXPECT_EQ(opened, (std::vector<std::string>{"/terms", "/privacy", "/privacy"}));
}

TEST(AboutView, TheBackgroundFollowsTheAppearanceWhileOpen) {
    ViewRig rig;
    AboutView view(*rig.styler, "1.0", [](std::string) {});
    view.show();
    // Read before the switch, as the proof that the open view repainted: nothing is called on the
    // view itself between the two readings.
    const QColor light = view.palette().color(QPalette::Window);
    rig.setDark(true);
    EXPECT_NE(view.palette().color(QPalette::Window), light);
    // Being different is not enough. The new colour must be the one the styler now gives for a
    // window.
    EXPECT_EQ(view.palette().color(QPalette::Window), rig.styler->color(KitToken::backgroundWindow));
}

}  // namespace
}  // namespace quorvale
