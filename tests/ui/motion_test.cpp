// The timing curves and springs: shapes, settle times and the shared values.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/motion.h"

namespace quorvale {
namespace {

// Compares curves and springs with their closed forms, their symmetry and a simulation. A curve
// maps a fraction of time to a fraction of the change; a spring maps seconds to progress and also
// reports when it has settled within a tolerance. The spring tests cover all three kinds of
// damping, since each moves differently, and the last test pins the shared constants.
TEST(TimingCurve, StartsAtNothingAndEndsAtTheWholeChange) {
    for (const TimingCurve curve : {TimingCurve::easeIn(), TimingCurve::easeOut(), TimingCurve{}}) {
        EXPECT_DOUBLE_EQ(curve.valueAt(0), 0);
        EXPECT_NEAR(curve.valueAt(1), 1, 1e-9);
        // Time outside 0 to 1 is clamped, so a late frame at 1.5 stays on the end value.
        EXPECT_DOUBLE_EQ(curve.valueAt(-0.5), 0);
        EXPECT_NEAR(curve.valueAt(1.5), 1, 1e-9);
    }
}

TEST(TimingCurve, EaseOutIsAheadAndEaseInBehindAndTheyMirrorEachOther) {
    const TimingCurve in = TimingCurve::easeIn();
    const TimingCurve out = TimingCurve::easeOut();
    EXPECT_NEAR(out.valueAt(0.5), 0.684, 0.002);
    EXPECT_NEAR(in.valueAt(0.5), 0.316, 0.002);
    EXPECT_NEAR(TimingCurve{}.valueAt(0.3), 0.3, 1e-6);  // the default is linear
    double previous = 0;
    for (double x = 0.05; x < 1; x += 0.05) {
        EXPECT_GT(out.valueAt(x), x);
        EXPECT_LT(in.valueAt(x), x);
        // Ease-in is ease-out turned about the centre, which is why the midpoints 0.684 and 0.316
        // add up to 1.
        EXPECT_NEAR(in.valueAt(x), 1 - out.valueAt(1 - x), 1e-6);
        EXPECT_GT(out.valueAt(x), previous);
        previous = out.valueAt(x);
    }
}

TEST(Spring, CriticallyDampedRisesWithoutOvershootAndSettles) {
    const Spring spring = QuorvaleMotion::bannerDismiss;
    double previous = 0;
    for (double t = 0.01; t < 2; t += 0.01) {
        const double p = spring.progressAt(t);
        EXPECT_GE(p, previous);
        EXPECT_LE(p, 1);
        previous = p;
    }
    const double settle = spring.settleSeconds(0.001);
    // (1 + ωt)·e^(-ωt) = 0.001 at ωt ≈ 9.233, ω = 2π / 0.45.
    EXPECT_NEAR(settle, 9.233 * 0.45 / (2 * 3.14159265), 0.002);
    EXPECT_NEAR(1 - spring.progressAt(settle), 0.001, 1e-5);
    // The settle time is the actual crossing, not a loose upper bound: at nine tenths of it about
    // 0.0023 of the change is still left.
    EXPECT_GT(1 - spring.progressAt(settle * 0.9), 0.001);
    EXPECT_DOUBLE_EQ(spring.progressAt(0), 0);
}

TEST(Spring, UnderdampedOvershootsButStaysWithinToleranceAfterSettling) {
    for (const Spring spring : {QuorvaleMotion::hover, QuorvaleMotion::pageChange}) {
        double peak = 0;
        // An underdamped spring can cross 1 and leave the tolerance again, so being close once is
        // not enough; each later sample up to 3 seconds is checked.
        const double settle = spring.settleSeconds(0.001);
        for (double t = 0; t < 3; t += 0.001) {
            peak = std::max(peak, spring.progressAt(t));
            if (t >= settle) {
                EXPECT_NEAR(spring.progressAt(t), 1, 0.001) << t;
            }
        }
        // Hover passes its target by only about 0.0015 of the change, hence the fine step of a
        // millisecond.
        EXPECT_GT(peak, 1);
    }
}

TEST(Spring, OverdampedIsSlowerThanCriticallyDamped) {
    const Spring critical{0.45, 1.0, 0};
    const Spring heavy{0.45, 1.5, 0};
    EXPECT_LT(heavy.progressAt(0.1), critical.progressAt(0.1));
    EXPECT_GT(heavy.settleSeconds(), critical.settleSeconds());
    // Called without an argument, settleSeconds uses a tolerance of 0.001, so progress there is
    // 0.999.
    EXPECT_NEAR(heavy.progressAt(heavy.settleSeconds()), 0.999, 1e-5);
}

// The spring given by mass, stiffness and damping moves as that mass does:
// the equation m·x'' = −k·(x − 1) − c·x', stepped finely from rest at 0.
TEST(Spring, InterpolatingFollowsTheMassOnItsSpring) {
    struct Physical {
        double mass, stiffness, damping;
    };
    // The damping fraction is c / (2 * sqrt(k * m)): about 0.75, 1.06 and 2.83, so one case
    // overshoots and two do not.
    for (const Physical p : {Physical{1, 180, 20}, Physical{2, 100, 30}, Physical{1, 50, 40}}) {
        const Spring spring = Spring::interpolating(p.mass, p.stiffness, p.damping);
        double x = 0, v = 0;
        constexpr double dt = 1e-5;
        for (int step = 1; step <= 100000; ++step) {
            // The velocity is stepped first and the new value moves x, which keeps the stepping
            // stable. 100000 steps of 1e-5 cover one second, compared every 0.05 seconds.
            v += (-p.stiffness * (x - 1) - p.damping * v) / p.mass * dt;
            x += v * dt;
            if (step % 5000 == 0) {
                EXPECT_NEAR(spring.progressAt(step * dt), x, 2e-3) << p.stiffness << " at " << step * dt;
            }
        }
    }
}

TEST(QuorvaleMotion, SharedValues) {
    EXPECT_EQ(QuorvaleMotion::hover.response, 0.18);
    EXPECT_EQ(QuorvaleMotion::hover.dampingFraction, 0.9);
    EXPECT_EQ(QuorvaleMotion::pageChange.response, 0.3);
    EXPECT_EQ(QuorvaleMotion::pageChange.dampingFraction, 0.85);
    EXPECT_EQ(QuorvaleMotion::bannerDismiss.response, 0.45);
    EXPECT_EQ(QuorvaleMotion::bannerDismiss.dampingFraction, 1.0);
    // Mass 1, stiffness 180, damping 20.
    EXPECT_NEAR(QuorvaleMotion::toast.response, 0.46833, 1e-5);
    // Derived from the physical values: 2π / sqrt(180) is 0.46833 for the response, and 20 / (2 *
    // sqrt(180)) is 0.74536 here.
    EXPECT_NEAR(QuorvaleMotion::toast.dampingFraction, 0.74536, 1e-5);
    EXPECT_EQ(motion::popIn.seconds, 0.25);
    EXPECT_EQ(motion::popOut.seconds, 0.18);
    EXPECT_EQ(motion::slideIn.seconds, 0.25);
    EXPECT_EQ(motion::slideOut.seconds, 0.18);
}

}  // namespace
}  // namespace quorvale
