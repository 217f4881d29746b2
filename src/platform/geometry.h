// Points, sizes and rectangles with the arithmetic window management needs, and number formatting.
#pragma once

#include <iosfwd>
#include <string>

namespace quorvale {

// Points, sizes and rectangles in points, with the arithmetic window
// management needs. A rectangle may carry a negative size; min/max/mid read
// it as if standardised. The null rectangle (the result of an empty
// intersection) has an infinite origin and is distinct from an empty one.
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
    std::string description() const;  // "(10.0, 20.0)"
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
    std::string description() const;  // "(800.0, 600.0)"
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    static Rect null();
    static Rect zero() { return {}; }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;

    bool isNull() const;
    // Null, or zero width or height.
    bool isEmpty() const;
    // All four numbers are finite: neither infinite (the null rectangle is
    // not finite) nor NaN.
    bool isFinite() const;
    // Origin moved so that width and height are not negative.
    Rect standardized() const;
    // Empty intersection: the null rectangle.
    Rect intersection(const Rect& other) const;
    // The null rectangle is the identity of union.
    Rect unionWith(const Rect& other) const;
    bool intersects(const Rect& other) const;
    // Half-open: the max edges are outside.
    bool contains(const Point& p) const;
    bool contains(const Rect& other) const;
    Rect offsetBy(double dx, double dy) const;
    // Inset on every side; a negative inset grows the rectangle.
    Rect insetBy(double dx, double dy) const;
    // Smallest integral rectangle that contains this one.
    Rect integral() const;
    double area() const;

    // Each of origin and size within `tolerance` of the other's.
    bool isClose(const Rect& other, double tolerance) const;

    // Same standardised origin and size, or both null.
    friend bool operator==(const Rect& a, const Rect& b);
    // The same four numbers, bit for bit, as written.
    bool isExactly(const Rect& other) const {
        return x() == other.x() && y() == other.y() && width() == other.width() && height() == other.height();
    }

    std::string description() const;  // "(0.0, 300.0, 800.0, 600.0)"
};

// The shortest text that reads back as the same double, always with a
// fractional part or an exponent: 960 -> "960.0", 0.5 -> "0.5", 1e-05.
std::string formatNumber(double value);

// printf's "%.<decimals>f" without its dependence on LC_NUMERIC, which Qt sets
// from the environment (a German one gives "1,00"). Rounds the exact binary
// value, ties to even, as printf does: (1.25, 1) -> "1.2", (1.35, 1) -> "1.4".
std::string formatFixed(double value, int decimals);

std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Rect& r);

}  // namespace quorvale
