// Qt windows under the window manager: their closings reach it, Escape reaches it first, and the follow banner's buttons and focus.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

#include "platform/settings_keys.h"
#include "shell/views/escape_key_monitor.h"
#include "shell/views/follow_on_x_banner_view.h"
#include "shell/views/qt_window_factory.h"
#include "shell/window_manager_rig.h"
#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

using testing::ViewRig;

// A field that takes Escape for itself while it records, as a shortcut
// recorder does: it claims the key through ShortcutOverride.
class RecorderField final : public QLineEdit {
public:
    bool recording = false;
    int escapes = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && recording &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};

// A stand-in for a window the program builds later: a field and a recorder.
struct StandIn {
    QWidget* window = new QWidget;
    QLineEdit* field = new QLineEdit(window);
    RecorderField* recorder = new RecorderField;
    StandIn() {
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(field);
        recorder->setParent(window);
        layout->addWidget(recorder);
        window->resize(400, 300);
    }
};

struct SecondaryWindowsTest : ::testing::Test, testing::WindowManagerServices {
    void settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void activate(QWidget* window) {
        window->activateWindow();
        settle();
        ASSERT_TRUE(window->isActiveWindow());
    }
    static void press(QWidget* target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
    }

    ViewRig rig;
    // Nothing animates: the windows reach their end states at once.
    QtWindowFactory factory{*rig.styler, desk, [] { return true; }};
    WindowManager manager{parts(factory)};
};

TEST_F(SecondaryWindowsTest, EachWayAWindowClosesIsReportedOnce) {
    struct Case {
        const char* what;
        void (*close)(QWidget& widget, SecondaryWindow& window);
    };
    const Case cases[] = {
        {"the form closes its own window", [](QWidget& widget, SecondaryWindow&) { widget.close(); }},
        {"its title bar", [](QWidget& widget, SecondaryWindow&) { widget.windowHandle()->close(); }},
        {"the window manager", [](QWidget&, SecondaryWindow& window) { window.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* widget = new QWidget;
        widget->resize(300, 200);
        WidgetSecondaryWindow window(widget, desk);
        int closings = 0;
        window.setClosedHandler([&] { ++closings; });
        window.showTransparent(true, std::nullopt);
        settle();
        c.close(*widget, window);
        settle();
        EXPECT_FALSE(widget->isVisible());
        EXPECT_EQ(closings, 1);
        // A closed window closed again is no second closing.
        window.close();
        EXPECT_EQ(closings, 1);
        window.bringToFront();
        window.close();
        EXPECT_EQ(closings, 2);
    }
}

TEST_F(SecondaryWindowsTest, EscapeReachesTheManagerBeforeTheFocusedWidget) {
    StandIn settings;
    StandIn about;
    factory.setEntry(SecondaryWindowKind::settings,
                     [&](const WindowRequest&, WindowManager&) { return BuiltWindow{factory.window(settings.window)}; });
    factory.setEntry(SecondaryWindowKind::about,
                     [&](const WindowRequest&, WindowManager&) { return BuiltWindow{factory.window(about.window)}; });
    EscapeKeyMonitor monitor(manager);

    // In another of the program's windows Escape passes through.
    manager.showSettings();
    manager.showAbout();
    // Built in the requests' turn, shown on the next.
    desk.scheduler().advance(0);
    activate(about.window);
    about.recorder->setFocus();
    press(about.recorder, Qt::Key_Escape);
    EXPECT_EQ(about.recorder->escapes, 1);
    EXPECT_TRUE(settings.window->isVisible());

    // A recorder that is recording keeps it.
    activate(settings.window);
    settings.recorder->setFocus();
    settings.recorder->recording = true;
    press(settings.recorder, Qt::Key_Escape);
    EXPECT_EQ(settings.recorder->escapes, 1);
    EXPECT_TRUE(settings.window->isVisible());

    // An open menu in the settings closes on Escape; the settings stay.
    settings.recorder->recording = false;
    QMenu menu(settings.window);
    menu.addAction(QStringLiteral("Item"));
    menu.popup(settings.window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QApplication::activePopupWidget() != nullptr);
    press(&menu, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(settings.window->isVisible()) << "Escape meant for a menu closed the settings";

    // Otherwise the settings close and the key goes no further.
    activate(settings.window);
    settings.recorder->setFocus();
    press(settings.recorder, Qt::Key_Escape);
    settle();
    EXPECT_EQ(settings.recorder->escapes, 1);
    EXPECT_FALSE(settings.window->isVisible());
    EXPECT_TRUE(about.window->isVisible());
}

TEST_F(SecondaryWindowsTest, TheBannersButtonsEndTheInvitationAndRemoveIt) {
    for (const char* button : {"Not now", "Close"}) {
        SCOPED_TRACE(button);
        defaults.removeObject(settings_keys::followOnXBannerDismissed);
        manager.showFollowOnXBanner();
        desk.scheduler().advance(0.1);
        auto* banner = dynamic_cast<FollowOnXBannerView*>(
            static_cast<WidgetSecondaryWindow*>(manager.window(SecondaryWindowKind::followBanner))->widget());
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(banner->isVisible());
        // The program owns no profile page: nothing to follow.
        EXPECT_EQ(banner->followButton(), nullptr);
        QAbstractButton* chosen = std::string(button) == "Close" ? banner->closeButton() : banner->notNowButton();
        EXPECT_EQ(chosen->accessibleName().toStdString(), button);
        chosen->click();
        desk.scheduler().runUntilIdle();
        settle();
        EXPECT_TRUE(defaults.boolValue(settings_keys::followOnXBannerDismissed));
        EXPECT_EQ(manager.window(SecondaryWindowKind::followBanner), nullptr);
    }
}

// Qt's offscreen platform activates every window it shows, so this checks
// what keeps the focus where it is on a real desktop: the window and each
// button refuse it, and the banner is shown without activation. The X11
// tests watch the desktop's active window itself.
TEST_F(SecondaryWindowsTest, TheBannerAndItsButtonsRefuseTheFocus) {
    manager.showFollowOnXBanner();
    desk.scheduler().advance(0.1);
    settle();
    QWidget* banner = static_cast<WidgetSecondaryWindow*>(manager.window(SecondaryWindowKind::followBanner))->widget();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(banner->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(banner->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    for (QAbstractButton* button : banner->findChildren<QAbstractButton*>()) {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->accessibleName().toStdString();
    }
}

TEST_F(SecondaryWindowsTest, AFollowButtonShowsOnlyWithSomewhereToGo) {
    int followed = 0;
    FollowOnXBannerView banner(*rig.styler, [] {}, [&] { ++followed; });
    ASSERT_NE(banner.followButton(), nullptr);
    EXPECT_EQ(banner.followButton()->text().toStdString(), "Follow on X");
    banner.followButton()->click();
    EXPECT_EQ(followed, 1);
    EXPECT_EQ(banner.width(), FollowOnXBannerView::bannerWidth);
}

}  // namespace
}  // namespace quorvale
