// A text limit's refusal, its sizes written independently of the locale.
#include "platform/text_limit.h"

#include <string_view>

#include "platform/geometry.h"

namespace quorvale {

namespace {

// 1234567 → "1,234,567".
std::string grouped(std::size_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567 that
        // is before index 1 (six left) and index 4 (three left). The test for i > 0 keeps 123456
        // from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string byteSizeText(std::size_t bytes) {
    constexpr double kilobyte = 1024.0;
    constexpr double megabyte = kilobyte * kilobyte;
    const double value = static_cast<double>(bytes);
    std::string number = value < megabyte ? formatFixed(value / kilobyte, 1) : formatFixed(value / megabyte, 1);
    // 2048 bytes give "2.0" and so "2 KB", while 1536 bytes keep their decimal as "1.5 KB".
    if (number.ends_with(".0")) number.resize(number.size() - 2);
    return number + (value < megabyte ? " KB" : " MB");
}

namespace {
constexpr std::string_view unchanged = " The field is unchanged.";
}  // namespace

std::string TextLimit::refusalOverLimit() const {
    const std::string most =
        unit == Unit::bytes ? byteSizeText(maximum) : grouped(maximum) + " characters";
    return "That text is over " + most + "; this field takes at most " + most + "." + std::string(unchanged);
}

std::string TextLimit::refusal(std::size_t size) const {
    if (unit == Unit::bytes) {
        std::string said = byteSizeText(size);
        std::string most = byteSizeText(maximum);
        // Just past the limit, the rounded sizes would read the same.
        if (said == most) {
            // With a maximum of 1,048,576 bytes, a text one byte longer would read "1 MB" against
            // "1 MB"; the grouped counts show the difference.
            said = grouped(size) + " bytes";
            most = grouped(maximum) + " bytes";
        }
        return "That text is " + said + "; this field takes at most " + most + "." + std::string(unchanged);
    }
    // Character counts are written out exactly, so two different ones cannot read alike and need
    // no second wording.
    return "That text is " + grouped(size) + " characters long; this field takes at most " + grouped(maximum) + "." +
           std::string(unchanged);
}

}  // namespace quorvale
