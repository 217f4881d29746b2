// Tests of reading COMPOUND_TEXT window titles as UTF-8: the parts that are read, and what stands for the rest.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "platform/x11/x11_text_property.h"

namespace quorvale {
namespace {

TEST(CompoundText, AsciiLatin1AndUtf8SegmentsAreReadAndEveryOtherCharacterIsOneReplacement) {
    // U+FFFD, expected once for each character that cannot be read, not once for each byte: the
    // two-byte set's four bytes give two.
    const std::string replacement = "\uFFFD";
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Some literals are split, as in "\x9B" "1]", because a hex escape swallows every hex digit
    // after it. In the extended segment the low seven bits of \x80 and \x8C give the length, 0 ×
    // 128 + 12: ten bytes of name, \x02 and one byte of text, so the x after them is read as
    // ordinary text again.
    const Case cases[] = {
        {"ASCII", "plain title\tand a tab", "plain title\tand a tab"},
        {"Latin-1 right half from the start", "Caf\xE9", "Caf\u00E9"},
        {"Latin-1 right half named", "\x1B(B\x1B-A\xE9t\xE9", "\u00E9t\u00E9"},
        {"a two-byte set in the right half", "\x1B$)A\xB0\xA1\xB0\xA2 x", replacement + replacement + " x"},
        {"another set in the left half, then ASCII again", "\x1B(Ja\x1B(Bb", replacement + "b"},
        {"another right half, then Latin-1 again", "\x1B-F\xE1\x1B-A\xE1", replacement + "\u00E1"},
        {"a UTF-8 segment", "a\x1B%G\xE6\x97\xA5\xFF\x1B%@b\xE9", "a\u65E5" + replacement + "b\u00E9"},
        {"a UTF-8 segment to the end", "\x1B%G\xC3\xA9", "\u00E9"},
        {"an extended segment", std::string("\x1B%/1\x80\x8Ciso8859-15\x02\xA4x"), replacement + "x"},
        {"a cut-off extended segment", "\x1B%/1\x80", replacement},
        {"direction marks", "\x9B" "1]ab\x9B]", "ab"},
        {"a stray upper control", "a\x85" "b", "a" + replacement + "b"},
        {"a cut-off escape", "a\x1B(", "a" + replacement},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string read = utf8FromCompoundText(c.bytes);
        EXPECT_EQ(read, c.text);
        // Neither check is fatal, so a wrong result is also reported as malformed when its bytes
        // are not UTF-8.
        EXPECT_TRUE(text::isValidUTF8(read));
    }
}

}  // namespace
}  // namespace quorvale
