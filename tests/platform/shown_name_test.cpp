// Tests of names and commands shown for the user to judge: every character that would act on the text or hide shows.
#include "platform/shown_name.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

// Checks the exact text that shownCommand and spelledOutName return for strings with controls,
// isolates and right-to-left letters. A command here comes back between U+2066 and U+2069, with a
// control or format character spelled as its code point between U+27E8 and U+27E9, so the outer
// pair is the only one still acting. A name gets an isolate of its own only in the case with
// Hebrew letters.
TEST(ShownCommand, EveryControlAndFormatCharacterShowsAndTheCommandKeepsItsTypedOrder) {
    struct Case {
        const char* what;
        const char* command;
        const char* shown;
    };
    // The byte 0xFF has no code point to spell, so it comes back as U+FFFD.
    const Case cases[] = {
        {"plain text", "make deploy", "\u2066make deploy\u2069"},
        {"an override and an escape sequence", "echo \x1b]0;x\x07 \u202Ecba",
         "\u2066echo \u27E8U+001B\u27E9]0;x\u27E8U+0007\u27E9 \u27E8U+202E\u27E9cba\u2069"},
        {"isolates and marks that would close the command's own", "a\u2069\u2067b\u200Fc",
         "\u2066a\u27E8U+2069\u27E9\u27E8U+2067\u27E9b\u27E8U+200F\u27E9c\u2069"},
        {"invisible characters", "rm\u200B -rf\u00AD x\uFEFF",
         "\u2066rm\u27E8U+200B\u27E9 -rf\u27E8U+00AD\u27E9 x\u27E8U+FEFF\u27E9\u2069"},
        {"a tag beyond the first plane", "x\U000E0041", "\u2066x\u27E8U+E0041\u27E9\u2069"},
        {"right-to-left letters, which keep their own order", "cd \u05D0\u05D1", "\u2066cd \u05D0\u05D1\u2069"},
        {"line breaks, a tab and an ill-formed byte", "a\nb\u2028c\td\xff",
         "\u2066a\u27E8U+000A\u27E9b\u27E8U+2028\u27E9c\u27E8U+0009\u27E9d\uFFFD\u2069"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownCommand(c.command), c.shown) << c.what;
    }
}

TEST(SpelledOutName, AnOverrideShowsAndRightToLeftLettersKeepToTheirIsolate) {
    EXPECT_EQ(spelledOutName("Dev \u202Eolleh"), "Dev \u27E8U+202E\u27E9olleh");
    // The Hebrew letters bring the U+2068 and U+2069 pair; an override alone, as in the name
    // above, does not.
    EXPECT_EQ(spelledOutName("\u05E4\u202E\u05D9"), "\u2068\u05E4\u27E8U+202E\u27E9\u05D9\u2069");
    EXPECT_EQ(spelledOutName("Mail"), "Mail");
}

}  // namespace
}  // namespace quorvale
