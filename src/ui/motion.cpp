// Evaluating timing curves and springs.
#include "ui/motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvale {

namespace {

// Computes how far an animation has come at a given time, for cubic timing curves and for damped
// springs. Curves are solved by bisection; springs use the closed form for their damping, and the
// settling time is found from that same motion.
double bezier(double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

}  // namespace

double TimingCurve::valueAt(double share) const {
    if (share <= 0) return 0;
    if (share >= 1) return 1;
    const double x = share;
    // x(t) is monotonic for control points within 0...1: bisect for t.
    double low = 0;
    double high = 1;
    // Sixty halvings narrow the interval to about the precision of a double.
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        if (bezier(x1, x2, mid) < x) low = mid;
        else high = mid;
    }
    return std::clamp(bezier(y1, y2, (low + high) / 2), 0.0, 1.0);
}

double Spring::progressAt(double seconds) const {
    if (seconds <= 0) return 0;
    if (response <= 0) return 1;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::max(dampingFraction, 0.0);
    const double decay = std::exp(-zeta * omega * seconds);
    // Near 1 the general forms below would divide by a value close to zero.
    if (std::abs(zeta - 1) < 1e-9) return 1 - (1 + omega * seconds) * decay;
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        return 1 - decay * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
    }
    const double spread = omega * std::sqrt(zeta * zeta - 1);
    return 1 - decay * (std::cosh(spread * seconds) + zeta * omega / spread * std::sinh(spread * seconds));
}

double Spring::settleSeconds(double tolerance) const {
    if (response <= 0 || tolerance <= 0) return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::max(dampingFraction, 0.0);
    if (zeta < 1) {
        if (zeta == 0) return 0;  // never settles; callers treat 0 as "no spring"
        // The oscillation stays inside its envelope e^(-ζωt) / sqrt(1 - ζ²).
        return std::log(1 / (tolerance * std::sqrt(1 - zeta * zeta))) / (zeta * omega);
    }
    // Without overshoot the distance to 1 only shrinks: bisect for it.
    double low = 0;
    // Doubled until it lies past the settling point, so that the bisection starts with the answer
    // between low and high.
    double high = response;
    while (1 - progressAt(high) > tolerance) high *= 2;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        if (1 - progressAt(mid) > tolerance) low = mid;
        else high = mid;
    }
    // The upper bound is returned because it is known to meet the tolerance.
    return high;
}

Spring Spring::interpolating(double mass, double stiffness, double damping) {
    if (mass <= 0 || stiffness <= 0) return {0, 1, 0};
    const double omega = std::sqrt(stiffness / mass);
    // For mass 1, stiffness 180 and damping 20, omega is about 13.42, giving a response of about
    // 0.468 s and a damping fraction of about 0.745.
    return {2 * std::numbers::pi / omega, damping / (2 * std::sqrt(stiffness * mass)), 0};
}

}  // namespace quorvale
