// The durations, timing curves and springs every window and view animates with, as plain data.
#pragma once

namespace quorvale {

// A cubic Bézier timing curve from (0, 0) to (1, 1) through two control
// points, x being the share of the duration and y the share of the change.
struct TimingCurve {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    // The share of the change reached after `share` of the duration (both
    // clamped to 0...1).
    double valueAt(double share) const;

    static constexpr TimingCurve easeIn() { return {0.42, 0, 1, 1}; }
    static constexpr TimingCurve easeOut() { return {0, 0, 0.58, 1}; }
    static constexpr TimingCurve easeInOut() { return {0.42, 0, 0.58, 1}; }
};

// A timed change: how long, along which curve.
struct TimedMotion {
    double seconds = 0;
    TimingCurve curve;
};

// A spring settling from 0 to 1. `response` is the period of the undamped
// oscillation in seconds; `dampingFraction` 1 is critically damped (no
// overshoot), less than 1 overshoots.
struct Spring {
    double response = 0.5;
    double dampingFraction = 1;
    double blendDuration = 0;

    // Position after `seconds` from rest at 0 towards 1.
    double progressAt(double seconds) const;
    // The time after which the position stays within `tolerance` of 1.
    double settleSeconds(double tolerance = 0.001) const;

    // The spring of a mass on a damped spring, given physically (mass in kg,
    // stiffness in N/m, damping in N·s/m), starting at rest.
    static Spring interpolating(double mass, double stiffness, double damping);
};

namespace motion {

// Pop: fades while the window's content grows from (or the window shrinks
// to) this share of its size around its centre.
inline constexpr double popReducedScale = 0.98;
inline constexpr TimedMotion popIn{0.25, TimingCurve::easeOut()};
inline constexpr TimedMotion popOut{0.18, TimingCurve::easeIn()};

// Slide: fades while the window rises into place or sinks away. An arrival
// decelerates into its place, so the entrance eases out like the pop-in,
// mirrors the exit (ease-in) and takes the pop-in's time; an ease-in entrance
// would start slowly and stop abruptly, which reads as a jolt.
inline constexpr TimedMotion slideIn{0.25, TimingCurve::easeOut()};
inline constexpr TimedMotion slideOut{0.18, TimingCurve::easeIn()};

}  // namespace motion

// The springs shared by every view, so that small state changes animate with
// one feel.
struct QuorvaleMotion {
    // Hover highlights: palette rows, the settings sidebar, heads-up display cells.
    static constexpr Spring hover{0.18, 0.9, 0};
    // Changing the page of the settings window.
    static constexpr Spring pageChange{0.3, 0.85, 0};
    // Removing a dismissed tip banner.
    static constexpr Spring bannerDismiss{0.45, 1.0, 0};
    // A toast's capsule sliding in and out (mass 1, stiffness 180, damping 20:
    // a little overshoot as it comes to rest).
    static inline const Spring toast = Spring::interpolating(1, 180, 20);
};

}  // namespace quorvale
