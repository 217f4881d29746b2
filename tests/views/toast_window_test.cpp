// The toast window on the offscreen platform: never focused, click-through, one window for every toast, the capsule's place.
#include <QApplication>
#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "ui/pipbloom/toast_manager.h"
#include "ui/pipbloom/toast_presenter.h"
#include "ui/views/toast_window.h"
#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

using pipbloom::ToastManager;
using pipbloom::ToastPresenter;

// The offscreen platform's one screen is 800 × 600.
const Rect kScreen(0, 0, 800, 600);

// A toast manager, its presenter and the toast window over one simulated
// screen, with or without a compositing manager.
struct ToastRig {
    explicit ToastRig(bool compositing, bool reduceMotion = false) : view(StylerOptions{.compositing = compositing}) {
        desk.addScreen(kScreen);
        desk.setMainScreen(0);
        desk.setMouseLocation(Point(300, 300));
        window = std::make_unique<ToastWindow>(presenter, desk, *view.styler, [reduceMotion] { return reduceMotion; });
    }
    // Lets the main queue and Qt's events run, and the slide end.
    void settle() {
        desk.scheduler().runUntilIdle();
        if (window->slide()) window->slide()->setCurrentTime(window->slide()->duration());
        QApplication::processEvents();
    }

    sim::SimDesktop desk;
    UserDefaults defaults;
    testing::LogCapture log;
    testing::ViewRig view;
    ToastManager manager{desk.scheduler(), defaults, log.service()};
    ToastPresenter presenter{manager, desk, desk.notifications(), desk.scheduler()};
    std::unique_ptr<ToastWindow> window;
};

int toastWindowCount() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) count += dynamic_cast<ToastWindow*>(widget) != nullptr;
    return count;
}

// The offscreen platform activates every window it shows, whatever its
// flags, so whether the focus stays is checked on a real X server (see
// tests/x11/x11_toast_window_test.cpp); here, that the window asks for it.
TEST(ToastWindow, IsAClickThroughOverlayThatNeverAsksForTheFocus) {
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "compositing" : "no compositing");
        ToastRig rig(compositing);
        EXPECT_TRUE(rig.window->isWindow());
        EXPECT_TRUE(rig.window->windowFlags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_TRUE(rig.window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(rig.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(rig.window->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(rig.window->testAttribute(Qt::WA_X11DoNotAcceptFocus));
        EXPECT_EQ(rig.window->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(rig.window->isTranslucent(), compositing);
        EXPECT_EQ(rig.window->testAttribute(Qt::WA_TranslucentBackground), compositing);
    }
}

TEST(ToastWindow, OneWindowShowsEveryToastAndItsMessage) {
    ToastRig rig(true);
    ToastWindow* const window = rig.window.get();
    EXPECT_FALSE(window->isVisible());

    rig.manager.info("A message long enough to need a wide capsule on one line", 1);
    rig.settle();
    ASSERT_TRUE(window->isVisible());
    const auto* message = window->findChild<QLabel*>(QStringLiteral("toastMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("A message long enough to need a wide capsule on one line"));
    EXPECT_FALSE(message->wordWrap());
    EXPECT_GE(message->width(), message->sizeHint().width());

    rig.desk.scheduler().advance(1.3);
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());

    rig.manager.error("Second", 0);
    rig.settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->capsule()->message(), QStringLiteral("Second"));
    EXPECT_EQ(toastWindowCount(), 1);
}

TEST(ToastWindow, WithACompositorCoversTheScreensTopBandAndSlidesTheCapsuleDown) {
    ToastRig rig(true);
    rig.manager.success("Saved", 0);
    rig.desk.scheduler().runUntilIdle();
    QApplication::processEvents();
    // The entrance slides from above the window.
    ASSERT_NE(rig.window->slide(), nullptr);
    EXPECT_EQ(rig.window->capsuleOffset(), ToastPresenter::hiddenOffset);
    rig.settle();

    const ToastCapsule* capsule = rig.window->capsule();
    EXPECT_EQ(rig.window->geometry(),
              QRect(0, 0, 800, 48 + capsule->height() + ToastCapsule::shadowMargin));
    EXPECT_EQ(capsule->y(), 48);
    EXPECT_EQ(capsule->geometry().center().x(), rig.window->rect().center().x());
    EXPECT_EQ(capsule->height(), 32);
    EXPECT_DOUBLE_EQ(capsule->drawnOpacity(), 1.0);

    // A replacement changes the capsule in place.
    rig.manager.info("Replaced by a longer message", 0);
    QApplication::processEvents();
    EXPECT_EQ(rig.window->slide(), nullptr);
    EXPECT_EQ(capsule->y(), 48);
    EXPECT_EQ(capsule->geometry().center().x(), rig.window->rect().center().x());

    // The hide slides it back up, faded.
    rig.manager.dismiss();
    ASSERT_NE(rig.window->slide(), nullptr);
    rig.window->slide()->setCurrentTime(rig.window->slide()->duration());
    EXPECT_EQ(capsule->y(), -220);
    EXPECT_DOUBLE_EQ(capsule->drawnOpacity(), 0.92);
    EXPECT_TRUE(rig.window->isVisible());
    rig.desk.scheduler().advance(0.3);
    EXPECT_FALSE(rig.window->isVisible());
}

TEST(ToastWindow, UnderReduceMotionTheCapsuleMovesAtOnce) {
    ToastRig rig(true, true);
    rig.manager.success("Saved", 0);
    rig.desk.scheduler().runUntilIdle();
    EXPECT_EQ(rig.window->slide(), nullptr);
    EXPECT_EQ(rig.window->capsule()->y(), 48);
    rig.manager.dismiss();
    EXPECT_EQ(rig.window->slide(), nullptr);
    EXPECT_EQ(rig.window->capsule()->y(), -220);
}

TEST(ToastWindow, WithoutACompositorIsJustTheRoundedCapsuleAtRest) {
    ToastRig rig(false);
    rig.manager.success("Saved", 0);
    rig.desk.scheduler().runUntilIdle();
    EXPECT_EQ(rig.window->slide(), nullptr);
    ASSERT_TRUE(rig.window->isVisible());
    const QSize capsule = rig.window->capsule()->size();
    EXPECT_EQ(rig.window->geometry(), QRect((800 - capsule.width()) / 2, 48, capsule.width(), capsule.height()));
    EXPECT_EQ(rig.window->capsule()->pos(), QPoint(0, 0));
    // Cut to its rounded shape: the corners are out, the middle in.
    const QRegion mask = rig.window->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(capsule.width() - 1, capsule.height() - 1)));
    EXPECT_TRUE(mask.contains(QPoint(capsule.width() / 2, capsule.height() / 2)));

    // The hide takes the opaque window away at once.
    rig.manager.dismiss();
    EXPECT_FALSE(rig.window->isVisible());
    rig.desk.scheduler().advance(0.3);
    EXPECT_FALSE(rig.window->isVisible());
}

}  // namespace
}  // namespace quorvale
