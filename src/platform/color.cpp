// A colour's locale-independent description.
#include "platform/color.h"

#include "platform/geometry.h"

namespace quorvale {

// Passes each of the four channels through formatNumber, so a whole value keeps its decimal
// ("1.0"), and streaming prints the same text.
std::string Color::description() const {
    return "Color(" + formatNumber(red) + ", " + formatNumber(green) + ", " + formatNumber(blue) + ", " +
           formatNumber(alpha) + ")";
}

std::ostream& operator<<(std::ostream& os, const Color& color) { return os << color.description(); }

}  // namespace quorvale
