// The onboarding window: clicks and Return reach the flow, the indicator and the back slot, the permission page's two forms, closing before and at the end.
#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "kit_rig.h"
#include "platform/settings_keys.h"
#include "views/fixtures/onboarding_samples.h"

namespace quorvale::onboarding_window_test {
namespace {

using testing::KitRig;
using testing::OnboardingWorld;
using testing::clickWidget;

// The window shown on the offscreen desktop, animations off.
struct OnboardingWindowTest : ::testing::Test {
    // Members are destroyed in reverse order, so the rig outlives the world built on it, and the
    // world outlives the window it made.
    KitRig rig;
    std::optional<OnboardingWorld> world;
    std::unique_ptr<OnboardingWindow> window;

    // Reduced motion is set before the window exists, so a step change lands at once and checks
    // need no waiting. With `windowManagerRuns` false the primary button is disabled on the
    // permission page; with true a test can click straight past it.
    void open(bool windowManagerRuns) {
        rig.appearance.setReduceMotion(true);
        world.emplace(rig, windowManagerRuns);
        window = world->makeWindow();
        window->show();
        QApplication::processEvents();
    }
    // Reads through the window, so a test must have made it first, by `open()` or by hand.
    int step() const { return *window->flow().step; }
    // The indicator's centre in window coordinates.
    int indicatorCentre() const {
        // The centre is mapped from the indicator's own coordinates to the window's; otherwise a
        // shift of the whole indicator would go unseen.
        return window->indicator()->mapTo(window.get(), window->indicator()->rect().center()).x();
    }
    // The window goes here, while the world and the rig are both still whole.
    void TearDown() override { window.reset(); }
};

TEST_F(OnboardingWindowTest, ClicksAndReturnReachTheFlowAndADisabledButtonStaysUnpressed) {
    open(false);
    clickWidget(window->primaryButton());
    EXPECT_EQ(step(), 1);
    EXPECT_FALSE(window->primaryButton()->isEnabled());
    // One Return goes to the window and one click to the disabled button: neither route may get
    // past the page.
    testing::pressKey(window.get(), Qt::Key_Return);
    clickWidget(window->primaryButton());
    EXPECT_EQ(step(), 1) << "no window manager: the permission page holds";

    // Focus is set by hand because Space presses the button that has the focus.
    window->backButton()->setFocus();
    testing::pressKey(window->backButton(), Qt::Key_Space);
    EXPECT_EQ(step(), 0) << "the back control is reachable by keyboard";
    testing::pressKey(window->primaryButton(), Qt::Key_Return);
    EXPECT_EQ(step(), 1) << "Return the window hears presses the primary button";

    // The scheduler is moved on by hand so that the flow notices the change without a real wait.
    world->desk.setTrusted(true);
    world->desk.scheduler().advance(1.0);
    // `Key_Enter` is the keypad's key and has another code than `Key_Return`, so the window must
    // handle both.
    testing::pressKey(window.get(), Qt::Key_Enter);
    EXPECT_EQ(step(), 2);
    clickWidget(window->backButton());
    EXPECT_EQ(step(), 1);
}

TEST_F(OnboardingWindowTest, TheWideCapsuleSitsAtTheStepAndTheIndicatorNeverMoves) {
    // A running window manager keeps the primary button enabled at the permission step, so the
    // loop below can walk through to the last step.
    open(true);
    const int centre = indicatorCentre();
    // The tolerance covers whole-pixel rounding: `QRect::center()` of a rectangle 100 wide
    // starting at 0 is 49, not 50.
    EXPECT_NEAR(centre, OnboardingWindow::windowWidth / 2, 1) << "the balancing slot keeps it centred";
    for (int shown = 0; shown < onboardingStepCount; ++shown) {
        SCOPED_TRACE(shown);
        ASSERT_EQ(step(), shown);
        for (int i = 0; i < onboardingStepCount; ++i) {
            const QRectF capsule = window->indicator()->capsuleRect(i);
            // At step 1, for example, capsule 1 is 20 wide, while capsule 0 and those after 1 are
            // 6 wide.
            EXPECT_EQ(capsule.width(), i == shown ? 20 : 6) << "capsule " << i;
            EXPECT_EQ(capsule.height(), 6);
        }
        EXPECT_EQ(indicatorCentre(), centre);
        EXPECT_EQ(window->backSlot()->width(), OnboardingWindow::sideSlotWidth)
            << "the back control's slot stays when there is nothing to go back to";
        EXPECT_EQ(window->backButton()->isVisible(), shown > 0);
        EXPECT_FALSE(window->primaryButton()->accessibleName().isEmpty());
        // The last step is not clicked: there the same button finishes onboarding and closes the
        // window, and the checks after the loop still want it open.
        if (shown < onboardingLastStep) window->primaryButton()->click();
    }
    EXPECT_FALSE(window->backButton()->accessibleName().isEmpty());
    EXPECT_FALSE(window->indicator()->accessibleName().isEmpty());
}

TEST_F(OnboardingWindowTest, ThePermissionPageWaitsThenTurnsGrantedAndBackByItself) {
    open(false);
    window->primaryButton()->click();
    // One page record holds the texts of both forms, so the labels are compared with it before,
    // during and after the grant.
    const OnboardingPage& texts = window->flow().pages()[onboardingPermissionStep];
    ASSERT_NE(window->permissionBadge(), nullptr);
    EXPECT_EQ(window->titleLabel()->text().toStdString(), texts.title);
    EXPECT_EQ(window->descriptionLabel()->text().toStdString(), texts.description);
    EXPECT_FALSE(window->primaryButton()->isEnabled());
    // Kept to compare with later: the badge must differ once granted and return to exactly this
    // name when the grant is lost.
    const QString waitingBadge = window->permissionBadge()->accessibleName();

    world->desk.setTrusted(true);
    world->desk.scheduler().advance(1.0);
    EXPECT_EQ(window->titleLabel()->text(), "Window Manager Found");
    EXPECT_EQ(window->descriptionLabel()->text().toStdString(), texts.grantedDescription);
    EXPECT_TRUE(window->descriptionLabel()->text().contains("through Openbox,"))
        << "the page names the window manager found when it was found";
    EXPECT_TRUE(window->primaryButton()->isEnabled());
    EXPECT_NE(window->permissionBadge()->accessibleName(), waitingBadge) << "the badge changes with the form";

    // The grant is no latch: losing the window manager must bring back the waiting texts and
    // disable the button again.
    world->desk.setTrusted(false);
    world->desk.scheduler().advance(1.0);
    EXPECT_EQ(window->titleLabel()->text().toStdString(), texts.title);
    EXPECT_FALSE(window->primaryButton()->isEnabled());
    EXPECT_EQ(window->permissionBadge()->accessibleName(), waitingBadge);
}

TEST_F(OnboardingWindowTest, AFeaturePageFramesItsDemonstrationAtSixteenByNineWithinSixHundred) {
    open(true);
    // Two clicks lead from step 0 over the permission page to step 2, the first one checked here
    // for a demonstration.
    window->primaryButton()->click();
    window->primaryButton()->click();
    ASSERT_EQ(step(), 2);
    // Lets the new page's layout run first; sizes measured before that would not be the final
    // ones.
    QApplication::processEvents();
    ASSERT_NE(window->videoFrame(), nullptr);
    // The label is found by its object name at whatever depth it sits in the frame.
    auto* video = window->videoFrame()->findChild<QLabel*>(QStringLiteral("standInVideo"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->text(), "snap");
    EXPECT_LE(video->width(), OnboardingWindow::maximumVideoWidth);
    EXPECT_GE(video->width(), 400) << "the demonstration takes the room the page has";
    // A width of 480 asks for a height of 270; other widths may give a fraction, hence the
    // tolerance of one pixel.
    EXPECT_NEAR(video->width() * 9.0 / 16.0, video->height(), 1.0);
    // Everything of the page fits inside the window.
    const QRect button = window->primaryButton()->geometry().translated(
        window->primaryButton()->parentWidget()->mapTo(window.get(), QPoint(0, 0)));
    EXPECT_LE(button.bottom(), OnboardingWindow::windowHeight - 36 + 1);
    // `geometry()` is relative to the parent widget, so the parent's place in the window is added
    // to get window coordinates, as for the button above.
    const QRect shown = video->geometry().translated(video->parentWidget()->mapTo(window.get(), QPoint(0, 0)));
    EXPECT_GE(shown.top(), OnboardingWindow::topBarHeight);
}

TEST_F(OnboardingWindowTest, AClosedWindowLeavesOnboardingUnfinishedAndFinishingClosesIt) {
    open(true);
    // Without the hint, xfwm4, KWin and fluxbox draw no close button, and
    // the walk-through could not be left before its end.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // A refused close would also refuse the program's quit, which asks
    // every window first.
    EXPECT_TRUE(window->close());
    // Closing early must not store the flag that marks onboarding as done.
    EXPECT_FALSE(rig.defaults.boolValue(settings_keys::hasCompletedOnboarding));
    // Closing hid the window but did not destroy it, so the same one is shown again and walked to
    // its end.
    window->show();
    while (step() < onboardingLastStep) window->primaryButton()->click();
    EXPECT_EQ(window->primaryButton()->text(), "Let's go");
    window->primaryButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(rig.defaults.boolValue(settings_keys::hasCompletedOnboarding));
}

TEST_F(OnboardingWindowTest, AStepChangeCrossFadesAndTheIndicatorSpringsWhenMotionIsAllowed) {
    // Set up by hand instead of through `open()`, which would switch off the very animations this
    // test looks at.
    world.emplace(rig, true);
    window = world->makeWindow();
    window->show();
    window->primaryButton()->click();
    ASSERT_NE(window->pageFade(), nullptr);
    ASSERT_NE(window->indicator()->motion(), nullptr);
    EXPECT_EQ(window->pageFade()->totalDuration(), 180);
    // Jumping both animations to their last moment gives the final state without waiting for real
    // time to pass.
    window->indicator()->motion()->setCurrentTime(window->indicator()->motion()->totalDuration());
    window->pageFade()->setCurrentTime(window->pageFade()->totalDuration());
    EXPECT_EQ(window->indicator()->capsuleRect(1).width(), 20);
    EXPECT_EQ(window->indicator()->capsuleRect(0).width(), 6);
    // Step 1 is the permission page, and since a window manager runs it shows the granted title.
    EXPECT_EQ(window->titleLabel()->text().toStdString(), window->flow().pages()[1].grantedTitle);
}

}  // namespace
}  // namespace quorvale::onboarding_window_test
