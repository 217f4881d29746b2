// Tests of reading and writing hex colour text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "themes/hex_color.h"

namespace quorvale {
namespace {

TEST(ParseHexColorTest, ReadsSixAndEightDigitFormsAndRejectsEverythingElse) {
    struct Case {
        std::string text;
        std::optional<Color> expected;
    };
    // Trimming includes Unicode spaces such as U+00A0 and U+2028, but a space after the # or
    // between digits is an error. The three É take six bytes in UTF-8, so a length check alone
    // would let them through.
    const Case cases[] = {
        {"#1E1E2E", Color{30 / 255.0, 30 / 255.0, 46 / 255.0, 1.0}},
        {"#00000014", Color{0, 0, 0, 20 / 255.0}},
        {" CBA6F7\n", Color{203 / 255.0, 166 / 255.0, 247 / 255.0, 1.0}},
        {"#cba6f7", Color{203 / 255.0, 166 / 255.0, 247 / 255.0, 1.0}},
        {"#CbA6f7", Color{203 / 255.0, 166 / 255.0, 247 / 255.0, 1.0}},
        {"#11223378", Color{0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 0x78 / 255.0}},
        {"\t\u00A0#FFFFFF\u2028", Color{1, 1, 1, 1}},
        {"#FFF", std::nullopt},
        {"#FFFF", std::nullopt},
        {"#FFFFF", std::nullopt},
        {"#FFFFFFF", std::nullopt},
        {"#FFFFFFFFF", std::nullopt},
        {"##FFFFFF", std::nullopt},
        {"# FFFFFF", std::nullopt},
        {"#FFGFFF", std::nullopt},
        {"0xFFFFFF", std::nullopt},
        {"+FFFFF", std::nullopt},
        {"#FF FFFF", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"auto", std::nullopt},
        {"#ÉÉÉ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseHexColor(c.text), c.expected) << "'" << c.text << "'";
    }
}

TEST(ParseHexColorTest, SixDigitsGiveAlphaExactlyOne) {
    EXPECT_EQ(parseHexColor("#123456")->alpha, 1.0);
}

TEST(FormatHexColorTest, RoundsHalfAwayFromZeroWithUpperCaseDigitsAndClamps) {
    struct Case {
        Color color;
        std::string expected;
    };
    // Values outside 0 to 1 are brought back first: 1.2 is written as FF and -0.1 as 00.
    const Case cases[] = {
        {Color{1, 0, 0}, "#FF0000"},
        {Color{0.5, 0.5, 0.5}, "#808080"},          // 127.5 rounds up
        {Color{0.498, 0.002, 0.998}, "#7F01FE"},    // 126.99, 0.51, 254.49
        {Color{203 / 255.0, 166 / 255.0, 247 / 255.0}, "#CBA6F7"},
        {Color{1.2, -0.1, 0.0}, "#FF0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatHexColor(c.color), c.expected) << c.color;
}

}  // namespace
}  // namespace quorvale
