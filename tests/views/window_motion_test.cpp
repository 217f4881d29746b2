// Pop and slide of top-level windows: completions run once, windows are left ready to show again, reduce motion is instant.
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ui/views/window_motion.h"

namespace quorvale {
namespace {

// Several expected values come from this size. The windows are top-level, so the position is in
// screen coordinates, while the pixel checks below count from the window's own corner.
const QRect frame(200, 150, 400, 300);

// A window at `frame` whose own background is blue: where its content does
// not reach, blue shows.
void paintBlueAtFrame(QWidget& window) {
    QPalette blue = window.palette();
    blue.setColor(QPalette::Window, Qt::blue);
    window.setPalette(blue);
    window.setGeometry(frame);
}

// The caller owns the window, which lets a test destroy it in the middle of an animation.
std::unique_ptr<QWidget> shownWindow() {
    auto window = std::make_unique<QWidget>();
    window->setGeometry(frame);
    window->show();
    return window;
}

// No event loop runs in these tests, so objects passed to deleteLater() stay alive until their
// deferred deletes are sent by hand. After this call a QPointer to a finished animation should
// read null.
void deleteLaterObjects() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Moves the animation by hand, so no test waits for real time. Reaching the full duration stops
// the animation inside this call, and its completion can be checked on the next line. The
// assertion leaves only this helper: with a null animation the failure is recorded and the calling
// test goes on.
void jumpTo(const QPointer<QAbstractAnimation>& animation, int milliseconds) {
    ASSERT_TRUE(animation);
    animation->setCurrentTime(milliseconds);
}

TEST(WindowMotion, PopOutFadesAndShrinksThenRunsItsCompletionOnceAndRestoresTheWindow) {
    const WindowMotion motion;
    auto window = shownWindow();
    int completions = 0;
    const auto animation = motion.popOut(window.get(), [&] {
        ++completions;
        window->hide();
    });
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->duration(), 180);
    jumpTo(animation, 90);
    EXPECT_GT(window->windowOpacity(), 0.05);
    EXPECT_LT(window->windowOpacity(), 0.95);
    EXPECT_LT(window->width(), frame.width());
    // The geometry is in whole pixels, so a shrinking window's centre may be off by one through
    // rounding.
    EXPECT_NEAR(window->geometry().center().x(), frame.center().x(), 1);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(window->isVisible());

    jumpTo(animation, 180);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(window->isVisible());
    // The completion has hidden the window by now. Opacity and geometry must be back at their full
    // values, or the next show would bring up a faded, shrunken window.
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1);
    EXPECT_EQ(window->geometry(), frame);
    deleteLaterObjects();
    EXPECT_FALSE(animation);
    EXPECT_EQ(completions, 1);
}

TEST(WindowMotion, PopOutCompletionRunsOnceWhenTheWindowIsDestroyedMidway) {
    const WindowMotion motion;
    auto window = shownWindow();
    QPointer<QWidget> guard(window.get());
    int completions = 0;
    const auto animation = motion.popOut(window.get(), [&] { ++completions; });
    jumpTo(animation, 60);
    // The completion has to run inside this reset. It only counts, because the unique_ptr is
    // already null while the window is being destroyed, and a callback that used `window` would
    // dereference null.
    window.reset();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(guard);
    deleteLaterObjects();
    EXPECT_FALSE(animation);
    EXPECT_EQ(completions, 1);
}

TEST(WindowMotion, AStoppedOrReplacedPopOutCompletesOnce) {
    const WindowMotion motion;
    auto window = shownWindow();
    int completions = 0;
    // Both pop-outs share this completion and its counter, so the expected total is 1 after the
    // first and 2 after the second.
    auto hide = [&] {
        ++completions;
        window->hide();
    };
    const auto stopped = motion.popOut(window.get(), hide);
    ASSERT_TRUE(stopped);
    // Qt emits finished() only when an animation reaches its end, not when it is stopped early.
    // The completion therefore has to come from the stop itself, and the opacity must be restored
    // here too.
    stopped->stop();
    EXPECT_EQ(completions, 1);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1);

    window->show();
    const auto replaced = motion.popOut(window.get(), hide);
    jumpTo(replaced, 100);
    // Showing the window again ends the pop-out first: its completion hides
    // the window, then the pop-in shows it.
    const auto popIn = motion.popIn(window.get(), false);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(popIn->duration(), 250);
    jumpTo(popIn, 250);
    EXPECT_TRUE(window->isVisible());
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1);
    EXPECT_EQ(window->geometry(), frame);
    deleteLaterObjects();
    EXPECT_EQ(completions, 2);
}

TEST(WindowMotion, PopInFadesWhileItsContentGrowsAroundTheCentreAndLeavesTheWindowWhereItIsPut) {
    const WindowMotion motion;
    // A blue window under a red content that covers it: where the content
    // does not reach, the window's background shows.
    QWidget window;
    paintBlueAtFrame(window);
    QWidget content(&window);
    QPalette red = content.palette();
    red.setColor(QPalette::Window, Qt::red);
    content.setPalette(red);
    content.setAutoFillBackground(true);
    // The content has no layout, so it keeps this size when the window is resized later in the
    // test.
    content.setGeometry(QRect(QPoint(), frame.size()));
    auto pixel = [&](QPoint at) { return window.grab().toImage().pixelColor(at); };

    const auto animation = motion.popIn(&window, false);
    EXPECT_TRUE(window.isVisible());
    jumpTo(animation, 0);
    EXPECT_LT(window.windowOpacity(), 0.01);
    // The window has its full size at once; its content starts at 98 %
    // around the middle.
    EXPECT_EQ(window.geometry(), frame);
    // At 98 % the 400 x 300 content covers 392 x 294, which leaves a margin of 4 pixels at the
    // left and right and 3 at the top and bottom. The points (1, 1) and (398, 298) fall in that
    // margin and show blue, while (5, 4) lies just inside the content and shows red.
    EXPECT_EQ(pixel(QPoint(1, 1)), QColor(Qt::blue));
    EXPECT_EQ(pixel(QPoint(frame.width() - 2, frame.height() - 2)), QColor(Qt::blue));
    EXPECT_EQ(pixel(QPoint(5, 4)), QColor(Qt::red));
    EXPECT_EQ(pixel(QPoint(frame.width() / 2, frame.height() / 2)), QColor(Qt::red));

    // Where the window is put during the entrance, as a window manager
    // fitting it to its screen puts it, it stays.
    jumpTo(animation, 100);
    // Position and size both differ from `frame`, so an animation that wrote back either one in
    // its later steps would fail the geometry check.
    const QRect fitted(150, 100, 380, 260);
    window.setGeometry(fitted);
    jumpTo(animation, 250);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1);
    EXPECT_EQ(window.geometry(), fitted);
    // With the effect gone the content is drawn at its true size, so the corner that was blue at
    // the start is red now.
    EXPECT_EQ(window.graphicsEffect(), nullptr);
    EXPECT_EQ(pixel(QPoint(1, 1)), QColor(Qt::red));
    EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating));
}

// Paints itself in its colour and counts how often it was asked to.
class CountedFill final : public QWidget {
public:
    using QWidget::QWidget;
    // Assigning a new colour does not repaint by itself; the test calls update() to announce the
    // change.
    QColor colour = Qt::red;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

TEST(WindowMotion, PopInGrowsTheContentLastDrawnAndDrawsItAgainOnlyOnceItChanges) {
    const WindowMotion motion;
    QWidget window;
    paintBlueAtFrame(window);
    CountedFill content(&window);
    content.setGeometry(QRect(QPoint(), frame.size()));
    auto pixel = [&](QPoint at) { return window.grab().toImage().pixelColor(at); };
    // The first column the grown content covers on the middle row.
    auto contentLeft = [&] {
        // Walks right along the middle row until a pixel is no longer blue. At the start of the
        // pop-in the margin is about 4 pixels, and it narrows as the content grows. The width
        // check ends the walk if the whole row is blue.
        const QImage shown = window.grab().toImage();
        int x = 0;
        while (x < shown.width() && shown.pixelColor(x, shown.height() / 2) == QColor(Qt::blue)) ++x;
        return x;
    };

    const auto animation = motion.popIn(&window, false);
    jumpTo(animation, 0);
    // The grab in here draws the content, so the paint count has to be read after it. Read
    // earlier, it would miss that first paint and the comparisons below would fail.
    const int leftAtStart = contentLeft();
    const int paintsAtStart = content.paints;
    ASSERT_GT(paintsAtStart, 0);

    // Each step of the growth draws the same content larger, without asking
    // the window's widgets to paint again.
    for (const int at : {40, 80, 120}) {
        // The pixel check below grabs the window at each step, so a repaint of the content would
        // raise the count at once.
        jumpTo(animation, at);
        EXPECT_EQ(pixel(QPoint(frame.width() / 2, frame.height() / 2)), QColor(Qt::red)) << at;
        EXPECT_EQ(content.paints, paintsAtStart) << at;
    }
    EXPECT_LT(contentLeft(), leftAtStart);

    // A change inside shows at the next frame that is not a step.
    content.colour = Qt::green;
    // No step of the animation comes between this update and the next grab, so that grab is the
    // frame which has to pick up the new colour.
    content.update();
    EXPECT_EQ(pixel(QPoint(frame.width() / 2, frame.height() / 2)), QColor(Qt::green));
    EXPECT_GT(content.paints, paintsAtStart);

    // A window that grows under the effect is drawn again at its new size.
    const int paintsBeforeResize = content.paints;
    jumpTo(animation, 160);
    window.resize(frame.width() + 40, frame.height());
    // The content has no layout to follow the window, so it is resized by hand. The window is now
    // 440 wide and the probe at x = 420 lies beyond the old width of 400, so it shows green only
    // if the content was drawn again at the new size.
    content.resize(window.size());
    EXPECT_EQ(pixel(QPoint(frame.width() + 20, frame.height() / 2)), QColor(Qt::green));
    EXPECT_GT(content.paints, paintsBeforeResize);

    jumpTo(animation, 250);
    EXPECT_EQ(window.graphicsEffect(), nullptr);
    EXPECT_EQ(pixel(QPoint(1, 1)), QColor(Qt::green));
}

TEST(WindowMotion, SlideInRisesIntoPlaceAndSlideOutSinksThenIsPutBack) {
    const WindowMotion motion;
    auto window = shownWindow();
    // Starting from zero shows that the full opacity at the end comes from the slide.
    window->setWindowOpacity(0);
    const QPoint origin(500, 400);
    const auto in = motion.slideIn(window.get(), origin, 16);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->duration(), 250);
    jumpTo(in, 0);
    // Screen y grows downwards, so rising into place starts 16 pixels lower, at (500, 416).
    EXPECT_EQ(window->pos(), origin + QPoint(0, 16));
    jumpTo(in, 250);
    EXPECT_EQ(window->pos(), origin);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1);

    int completions = 0;
    const auto out = motion.slideOut(window.get(), 12, [&] {
        ++completions;
        // The completion sees the window still sunk, at (500, 412), and almost transparent. It is
        // put back only after the callback has hidden it; the other way round, it would flash at
        // its old place.
        EXPECT_EQ(window->pos(), origin + QPoint(0, 12));
        EXPECT_LT(window->windowOpacity(), 0.01);
        window->hide();
    });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->duration(), 180);
    jumpTo(out, 180);
    EXPECT_EQ(completions, 1);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1);
    EXPECT_EQ(window->pos(), origin);
    deleteLaterObjects();
    EXPECT_EQ(completions, 1);
}

TEST(WindowMotion, WithReduceMotionEverythingIsImmediateAndCompletionsRunOnceBeforeReturning) {
    bool reduce = true;
    // The callback captures `reduce` by reference, so changing the variable later changes what
    // this same WindowMotion does.
    const WindowMotion motion([&] { return reduce; });
    auto window = shownWindow();
    window->hide();
    window->setWindowOpacity(0);
    // A null animation means nothing was started: the window already has its final state when the
    // call returns.
    EXPECT_FALSE(motion.popIn(window.get(), false));
    EXPECT_TRUE(window->isVisible());
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1);
    EXPECT_EQ(window->geometry(), frame);

    window->setWindowOpacity(0);
    EXPECT_FALSE(motion.slideIn(window.get(), QPoint(10, 20), 16));
    EXPECT_EQ(window->pos(), QPoint(10, 20));
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1);

    int popOuts = 0;
    int slideOuts = 0;
    // These completions only count and do not hide. The window is therefore still visible for the
    // slide-out, which is then immediate because of reduce motion and not because the window was
    // hidden.
    EXPECT_FALSE(motion.popOut(window.get(), [&] { ++popOuts; }));
    EXPECT_FALSE(motion.slideOut(window.get(), 12, [&] { ++slideOuts; }));
    EXPECT_EQ(popOuts, 1);
    EXPECT_EQ(slideOuts, 1);
    EXPECT_EQ(window->pos(), QPoint(10, 20));
    deleteLaterObjects();
    EXPECT_EQ(popOuts + slideOuts, 2);

    // The setting is read at each call.
    reduce = false;
    EXPECT_TRUE(motion.popOut(window.get(), [] {}));
}

TEST(WindowMotion, HidingAWindowThatIsNotVisibleCompletesAtOnceAndLeavesItsOpacity) {
    const WindowMotion motion;
    QWidget window;
    // A half-way value would reveal an opacity set back to 1. The check at the end has a tolerance
    // because Qt stores window opacity in coarser steps than a double.
    window.setWindowOpacity(0.5);
    int completions = 0;
    EXPECT_FALSE(motion.popOut(&window, [&] { ++completions; }));
    EXPECT_FALSE(motion.slideOut(&window, 12, [&] { ++completions; }));
    // A null window counts as nothing to hide and still completes, which makes three completions
    // with the two calls above.
    EXPECT_FALSE(motion.popOut(nullptr, [&] { ++completions; }));
    EXPECT_EQ(completions, 3);
    EXPECT_NEAR(window.windowOpacity(), 0.5, 0.01);
}

TEST(WindowMotionCurves, TimingCurvesAndSpringsBecomeMatchingEasingCurves) {
    // The two curves mirror each other: at half time ease-out stands at 0.684 and ease-in at 1 -
    // 0.684 = 0.316.
    EXPECT_NEAR(toEasingCurve(TimingCurve::easeOut()).valueForProgress(0.5), 0.684, 0.01);
    EXPECT_NEAR(toEasingCurve(TimingCurve::easeIn()).valueForProgress(0.5), 0.316, 0.01);

    const Spring spring = QuorvaleMotion::bannerDismiss;
    const QEasingCurve easing = springEasing(spring);
    const double settle = spring.settleSeconds();
    // The duration is the settle time rounded to whole milliseconds; 0.3456 s, for example, would
    // give 346.
    EXPECT_EQ(springMilliseconds(spring), static_cast<int>(std::lround(settle * 1000)));
    double previous = 0;
    // An easing curve takes a share of the duration, while the spring takes seconds, so the share
    // is multiplied by the settle time before the two are compared. The curve must also never fall
    // back by more than rounding error.
    for (double share = 0.02; share < 1; share += 0.02) {
        const double value = easing.valueForProgress(share);
        EXPECT_NEAR(value, spring.progressAt(share * settle), 0.01) << share;
        EXPECT_GE(value, previous - 1e-6) << share;
        previous = value;
    }
    // The end is held to a far tighter limit than the samples, so that an animated value lands on
    // its target without a visible jump.
    EXPECT_NEAR(easing.valueForProgress(1), 1, 1e-6);
}

TEST(HoverMotion, FollowsTheHoverSpringFromWhereItStandsAndJumpsWhereNothingCanShow) {
    QWidget widget;
    widget.show();
    int changes = 0;
    HoverMotion hover(widget, [&] { ++changes; });
    hover.hoverChanged(true, false);
    QPointer<QVariantAnimation> in = hover.running();
    ASSERT_TRUE(in);
    EXPECT_EQ(in->duration(), springMilliseconds(QuorvaleMotion::hover));
    in->setCurrentTime(in->duration() / 4);
    const double midway = hover.share();
    EXPECT_GT(midway, 0.05);
    EXPECT_LT(midway, 0.95);
    EXPECT_GT(changes, 0);

    // A leave mid-way turns back from there; the spring it replaces stops.
    hover.hoverChanged(false, false);
    EXPECT_EQ(in->state(), QAbstractAnimation::Stopped);
    QPointer<QVariantAnimation> out = hover.running();
    ASSERT_TRUE(out);
    // The new spring starts from the share reached midway. Starting from 1 would make the hover
    // jump before fading.
    EXPECT_DOUBLE_EQ(out->startValue().toDouble(), midway);
    out->setCurrentTime(out->duration());
    EXPECT_DOUBLE_EQ(hover.share(), 0);

    struct Case {
        const char* what;
        bool reduce, shown;
    };
    // In each case only one condition rules out an animation: the first widget is shown but motion
    // is reduced, the second allows motion but is hidden.
    for (const Case& c : {Case{"reduce motion", true, true}, Case{"not shown", false, false}}) {
        SCOPED_TRACE(c.what);
        QWidget other;
        other.setVisible(c.shown);
        // The share goes from 0 to 1, so -1 can only mean that the change callback never ran. The
        // callback reads the share itself, which shows that the new value is in place before the
        // callback is called.
        double drawn = -1;
        HoverMotion jumping(other, [&] { drawn = jumping.share(); });
        jumping.hoverChanged(true, c.reduce);
        EXPECT_EQ(jumping.running(), nullptr);
        EXPECT_DOUBLE_EQ(drawn, 1);
        jumping.hoverChanged(false, c.reduce);
        EXPECT_DOUBLE_EQ(drawn, 0);
    }
    deleteLaterObjects();
}

}  // namespace
}  // namespace quorvale
