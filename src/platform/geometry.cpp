// Rectangle arithmetic (standardising, intersection, union, insets) and locale-free number formatting.
#include "platform/geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

namespace quorvale {

namespace {
// Computes with points, sizes and rectangles and writes doubles as text through std::to_chars,
// which ignores the locale. Since a size may be negative, combining and containment read the edges
// through minX to maxY, which standardise first, while isClose and description use the fields as
// stored. An infinite origin marks the null rectangle, and the operations that combine or move
// rectangles test for it before calculating.
constexpr double kInf = std::numeric_limits<double>::infinity();
}

std::string formatNumber(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buf[64];
    const double magnitude = std::fabs(value);
    // Plain decimals for the range people read as such, exponent form beyond.
    const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
    auto res = fixed ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                     : std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, res.ptr);
    // Shortest fixed output drops the point from whole numbers: 960 arrives as "960" and leaves as
    // "960.0".
    if (fixed && text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string formatFixed(double value, int decimals) {
    // Room for the largest double written out in full, plus its decimals.
    char buf[400];
    // The largest double has 309 digits before its point, so with a sign and the point 89 places
    // remain for `decimals`.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

std::string Point::description() const {
    return "(" + formatNumber(x) + ", " + formatNumber(y) + ")";
}

std::string Size::description() const {
    return "(" + formatNumber(width) + ", " + formatNumber(height) + ")";
}

Rect Rect::null() { return Rect(kInf, kInf, 0, 0); }

// One infinite coordinate of either sign is enough; the size is not looked at.
bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }

// A negative width or height does not count as empty, since it still spans an area.
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

bool Rect::isFinite() const {
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
           std::isfinite(size.height);
}

Rect Rect::standardized() const {
    if (isNull()) return *this;
    Rect r = *this;
    if (r.size.width < 0) {
        // The origin moves before the sign flips, as it needs the negative width: x 10 with width
        // -4 becomes x 6 with width 4.
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double Rect::minX() const { return isNull() ? kInf : standardized().origin.x; }
double Rect::minY() const { return isNull() ? kInf : standardized().origin.y; }
// The null rectangle's edges are reversed, minimum at +inf and maximum at -inf, so its midpoint is
// NaN.
double Rect::maxX() const { return isNull() ? -kInf : standardized().origin.x + std::fabs(size.width); }
double Rect::maxY() const { return isNull() ? -kInf : standardized().origin.y + std::fabs(size.height); }
double Rect::midX() const { return (minX() + maxX()) / 2; }
double Rect::midY() const { return (minY() + maxY()) / 2; }

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    const double x1 = std::max(minX(), other.minX());
    const double y1 = std::max(minY(), other.minY());
    const double x2 = std::min(maxX(), other.maxX());
    const double y2 = std::min(maxY(), other.maxY());
    // Strict comparison: rectangles that only touch, 0 to 10 and 10 to 20, give a zero-width
    // result at 10, not the null one. intersects() therefore checks the size as well.
    if (x2 < x1 || y2 < y1) return null();
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

Rect Rect::unionWith(const Rect& other) const {
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    const double x1 = std::min(minX(), other.minX());
    const double y1 = std::min(minY(), other.minY());
    const double x2 = std::max(maxX(), other.maxX());
    const double y2 = std::max(maxY(), other.maxY());
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

bool Rect::intersects(const Rect& other) const {
    const Rect r = intersection(other);
    return !r.isNull() && r.size.width > 0 && r.size.height > 0;
}

bool Rect::contains(const Point& p) const {
    if (isNull()) return false;
    // With the far edges outside, a point on the border shared by two adjacent rectangles belongs
    // to just one of them.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull()) return false;
    // Edges may coincide here, so a rectangle that is not null and has no NaN contains itself.
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // Width 10 inset by 5 leaves an empty rectangle of width 0; inset by 6 it would be -2 and
    // becomes null.
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::integral() const {
    if (isNull()) return *this;
    const double x1 = std::floor(minX());
    const double y1 = std::floor(minY());
    const double x2 = std::ceil(maxX());
    const double y2 = std::ceil(maxY());
    // The size comes from the rounded edges, not from rounding the width: x 0.5 with width 1 spans
    // 0.5 to 1.5 and becomes 0 to 2.
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

double Rect::area() const { return isNull() ? 0 : std::fabs(size.width * size.height); }

// Compares the stored numbers, so one area written with opposite size signs is not close to
// itself.
bool Rect::isClose(const Rect& other, double tolerance) const {
    return std::fabs(origin.x - other.origin.x) <= tolerance &&
           std::fabs(origin.y - other.origin.y) <= tolerance &&
           std::fabs(size.width - other.size.width) <= tolerance &&
           std::fabs(size.height - other.size.height) <= tolerance;
}

bool operator==(const Rect& a, const Rect& b) {
    // Null rectangles are equal whatever their sizes or the sign of their infinity, so they are
    // settled before the fields are compared.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    const Rect sa = a.standardized();
    const Rect sb = b.standardized();
    return sa.origin == sb.origin && sa.size == sb.size;
}

std::string Rect::description() const {
    return "(" + formatNumber(origin.x) + ", " + formatNumber(origin.y) + ", " +
           formatNumber(size.width) + ", " + formatNumber(size.height) + ")";
}

std::ostream& operator<<(std::ostream& os, const Point& p) { return os << p.description(); }
std::ostream& operator<<(std::ostream& os, const Size& s) { return os << s.description(); }
std::ostream& operator<<(std::ostream& os, const Rect& r) { return os << r.description(); }

}  // namespace quorvale
