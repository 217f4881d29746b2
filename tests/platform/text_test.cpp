// Tests of Unicode text handling: NFC, case, Turkic i, trimming, collation, characters, threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/text_locale.h"

namespace quorvale {
namespace {

// Both spellings display alike, so they are written as byte escapes: an editor or tool that
// normalises source text can't quietly make them the same.
const std::string kComposedE = "\xC3\xA9";       // é, U+00E9
const std::string kDecomposedE = "e\xCC\x81";    // e + U+0301

// Every test starts from a known locale and leaves the process's as it was.
class TextTest : public ::testing::Test {
protected:
    // The current locale is process-wide state, so it has to be read before it is replaced. In the
    // other order TearDown would hand "en_US" to whatever runs next.
    void SetUp() override {
        saved_ = text::currentLocale();
        text::setCurrentLocale("en_US");
    }
    void TearDown() override { text::setCurrentLocale(saved_); }

private:
    std::string saved_;
};

TEST_F(TextTest, NfcMakesBothSpellingsOfAnAccentEqual) {
    // If the two constants ever became the same bytes, the checks below would pass without testing
    // anything, so the test stops here.
    ASSERT_NE(kComposedE, kDecomposedE);
    EXPECT_EQ(text::nfc(kDecomposedE), kComposedE);
    EXPECT_EQ(text::nfc("Caf" + kDecomposedE), "Caf" + kComposedE);
    // This passes only if normalisation and case folding are both applied: the left side has a
    // precomposed capital, the right side a small letter followed by a separate accent.
    EXPECT_TRUE(text::equalsIgnoringCase("CAF\xC3\x89", "caf" + kDecomposedE));  // É vs e + accent
    EXPECT_FALSE(text::equalsIgnoringCase("cafe", "caf" + kComposedE));
    EXPECT_EQ(text::characterCount(kDecomposedE), 1u);
    // The third argument makes case count, and even then the two spellings compare as equal,
    // because they differ in encoding and not in case.
    EXPECT_EQ(text::localizedCompare(kComposedE, kDecomposedE, false), 0);
}

TEST_F(TextTest, ContainsIgnoringCase) {
    // An empty needle is found in nothing, not even in an empty text, whereas std::string::find
    // would report it at position 0. The ß literals are split before the "e" because a hex escape
    // swallows every hex digit after it, and "e" is one.
    const struct {
        std::string haystack;
        std::string needle;
        bool expected;
    } cases[] = {
        {"Logging enabled", "LOGGING", true},
        {"Logging enabled", "ENABLED", true},
        {"Logging enabled", "disabled", false},
        {"Logging enabled", "", false},
        {"", "", false},
        {"", "a", false},
        {"   ", " ", true},  // blanks are a real needle
        {"Stra\xC3\x9F" "e", "STRASSE", true},  // ß folds to ss
        {"STRASSE", "stra\xC3\x9F" "e", true},
        {"Caf" + kDecomposedE + " au lait", "CAF\xC3\x89", true},
        {"Caf" + kComposedE, "cafe", false},  // accents still count
        {"resume", kComposedE, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::containsIgnoringCase(c.haystack, c.needle), c.expected)
            << '"' << c.haystack << "\" / \"" << c.needle << '"';
    }
}

TEST_F(TextTest, TurkishDottedAndDotlessIFollowTheLocale) {
    const std::string dotlessI = "\xC4\xB1";   // ı
    const std::string dottedCapitalI = "\xC4\xB0";  // İ
    EXPECT_TRUE(text::containsIgnoringCase("Istanbul", "istanbul"));
    EXPECT_FALSE(text::containsIgnoringCase("KIRMIZI", "k" + dotlessI + "rm"));

    text::setCurrentLocale("tr_TR");
    EXPECT_TRUE(text::containsIgnoringCase("KIRMIZI", "k" + dotlessI + "rm"));
    EXPECT_TRUE(text::containsIgnoringCase(dottedCapitalI + "stanbul", "istanbul"));
    EXPECT_FALSE(text::containsIgnoringCase("ISTANBUL", "istanbul"));
}

TEST_F(TextTest, CaselessFormsFoldedOnceAnswerAsContainsIgnoringCaseDoes) {
    EXPECT_EQ(text::caselessForm("Stra\xC3\x9F" "e"), "strasse");
    // The form is normalised as well as folded: the separate accent has merged with its letter
    // into the two bytes of é, which is what makes a plain byte search on forms possible.
    EXPECT_EQ(text::caselessForm("CAF" + kDecomposedE), "caf" + kComposedE);
    const std::string dotlessI = "\xC4\xB1";
    const std::pair<std::string, std::string> pairs[] = {
        {"Logging enabled", "LOGGING"}, {"Logging enabled", "disabled"}, {"Logging enabled", ""},
        {"", "a"},                      {"   ", " "},                   {"Stra\xC3\x9F" "e", "STRASSE"},
        {"STRASSE", "stra\xC3\x9F" "e"}, {"Caf" + kDecomposedE, "CAF\xC3\x89"}, {"Caf" + kComposedE, "cafe"},
        {"KIRMIZI", "k" + dotlessI + "rm"}, {"ISTANBUL", "istanbul"},   {"\xF0\x9F\x98\x80 Smile", "SMILE"},
    };
    // Forms depend on the locale in force when they are made, so haystack and needle are both
    // folded after the switch. A form kept from before a locale change could give another answer.
    for (const char* locale : {"en_US", "tr_TR"}) {
        text::setCurrentLocale(locale);
        for (const auto& [haystack, needle] : pairs) {
            const std::string n = text::caselessForm(needle);
            // A caller searching with forms has to rule out the empty needle itself, since find
            // would report it at position 0 while containsIgnoringCase says no.
            const bool viaForms = !n.empty() && text::caselessForm(haystack).find(n) != std::string::npos;
            EXPECT_EQ(viaForms, text::containsIgnoringCase(haystack, needle))
                << locale << ": \"" << haystack << "\" / \"" << needle << '"';
        }
    }
}

TEST_F(TextTest, TrimsUnicodeWhiteSpaceAndLineBreaksOnly) {
    const std::string nbsp = "\xC2\xA0";
    const std::string ideographicSpace = "\xE3\x80\x80";
    const std::string lineSeparator = "\xE2\x80\xA8";
    EXPECT_EQ(text::trimmed("  \t\n hello world \r\n"), "hello world");
    // Only the ends are trimmed: the no-break space inside "Fen ster" stays, while the one at the
    // front goes along with the ideographic space, and the line separator goes from the back.
    EXPECT_EQ(text::trimmed(nbsp + ideographicSpace + "Fen" + nbsp + "ster" + lineSeparator), "Fen" + nbsp + "ster");
    EXPECT_EQ(text::trimmed(" \n\t "), "");
    EXPECT_EQ(text::trimmed(""), "");
    EXPECT_EQ(text::trimmed("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero-width space is not white space
}

TEST_F(TextTest, OnlyWellFormedUtf8CountsAsText) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The last row gives its length explicitly, since a string built from the bare literal would
    // end at the NUL. A NUL inside is well-formed text.
    const Case cases[] = {
        {"", true},
        {"{\"name\": \"Fen\u00e9tre \U0001F600\"}", true},
        {"\xFF", false},
        {"ab\xC3", false},              // cut off inside a sequence
        {"\xC0\xAF", false},           // overlong "/"
        {"\xED\xA0\x80", false},       // a surrogate
        {std::string("a\0b", 3), true},
    };
    for (const Case& c : cases) EXPECT_EQ(text::isValidUTF8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST_F(TextTest, IllFormedBytesBecomeReplacementCharactersAndTheRestStays) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The number of replacements follows how far a sequence was valid. E2 82 is a proper start of
    // three bytes, so it becomes one. C0 can never start a sequence and A0 can't follow ED, so in
    // those rows each byte is replaced by itself: two for C0 AF, three for ED A0 80.
    const Case cases[] = {
        {"Caf\xC3\xA9 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"Caf\xE9", "Caf" + replacement},
        {"ab\xC3", "ab" + replacement},                       // cut off at the end
        {"\xE2\x82x", replacement + "x"},                     // cut off inside: one for the whole start
        {"\xC0\xAF/", replacement + replacement + "/"},        // overlong
        {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        const std::string made = text::validUTF8(c.bytes);
        EXPECT_EQ(made, c.text) << ::testing::PrintToString(c.bytes);
        // Whatever came in, the result has to pass the strict check, so callers can hand it to
        // code that accepts well-formed text only.
        EXPECT_TRUE(text::isValidUTF8(made));
    }
}

TEST_F(TextTest, Latin1BytesAreTheirCodePoints) {
    // Byte E9 is code point U+00E9, which takes two bytes in UTF-8, C3 A9. The text therefore
    // grows by one byte for each input byte from 80 upwards.
    EXPECT_EQ(text::utf8FromLatin1("Caf\xE9"), "Caf\xC3\xA9");
    EXPECT_EQ(text::utf8FromLatin1("\xA0\xFF x"), "\xC2\xA0\xC3\xBF x");
    EXPECT_EQ(text::utf8FromLatin1(""), "");
}

TEST_F(TextTest, TrimmingBlanksTakesSpaceSeparatorsAndTabsButLeavesLineBreaks) {
    struct Case {
        std::string given;
        std::string kept;
    };
    const Case cases[] = {
        {" \t name \t ", "name"},
        {"\u00a0\u2009\u202f\u3000Fen\u00a0ster\u205f\u1680", "Fen\u00a0ster"},
        {"\nname\r\n", "\nname\r\n"},
        {" \u2028name", "\u2028name"},  // the line separator is a break, not a blank
        {"\u200bname", "\u200bname"},   // nor is the zero-width space
        {" \t\u00a0", ""},
        {"", ""},
        {" a\xff b ", "a\xff b"},  // what lies between comes back as given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(text::trimmedBlanks(c.given), c.kept);
    }
}

TEST_F(TextTest, CaseMappingIsFullUnicode) {
    // One letter becomes two here, so code must not assume that mapping case keeps the number of
    // characters.
    EXPECT_EQ(text::uppercased("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(text::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    // The same capital sigma gives σ at the start and ς at the end of the word. The result depends
    // on the neighbours, so mapping letter by letter would get it wrong.
    EXPECT_EQ(text::lowercased("\xCE\xA3\xCE\x91\xCE\xA3"), "\xCF\x83\xCE\xB1\xCF\x82");  // final sigma
}

TEST_F(TextTest, LocalizedOrderingInterleavesCases) {
    EXPECT_LT(text::localizedCompare("a", "B"), 0);
    EXPECT_LT(text::localizedCompare("B", "c"), 0);
    // Without the third argument case is ignored and the two names tie; passing false makes them
    // differ. A list sorted with the default can therefore hold distinct names that compare as
    // equal.
    EXPECT_EQ(text::localizedCompare("Finder", "finder"), 0);
    EXPECT_NE(text::localizedCompare("Finder", "finder", false), 0);
    EXPECT_GT(text::localizedCompare("zebra", "Apple"), 0);

    std::vector<std::string> names = {"zeta", "Beta", "alpha", "\xC3\x84rger", "Gamma"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return text::localizedCompare(a, b) < 0; });
    // Ä sorts as a kind of A, so "Ärger" comes after "alpha" by its second letter. Byte order
    // would put it last, since its first byte C3 is greater than "z".
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "\xC3\x84rger", "Beta", "Gamma", "zeta"}));
}

TEST_F(TextTest, ThePosixLocaleStillOrdersListsForPeople) {
    // LANG=C.UTF-8 is common on servers; code-point order would put "Zed"
    // before "apple".
    text::setCurrentLocale("en_US_POSIX");
    EXPECT_LT(text::localizedCompare("apple", "Zed"), 0);
    EXPECT_EQ(text::localizedCompare("Alpha", "alpha"), 0);
}

TEST_F(TextTest, OrderingFollowsTheCurrentLocale) {
    // Swedish puts Ä after Z; English with the other A's.
    EXPECT_LT(text::localizedCompare("\xC3\x84pple", "Zebra"), 0);
    text::setCurrentLocale("sv_SE");
    EXPECT_EQ(text::currentLocale(), "sv_SE");
    // The same pair now gives the opposite sign, so anything the comparison keeps between calls
    // has to follow a change of locale.
    EXPECT_GT(text::localizedCompare("\xC3\x84pple", "Zebra"), 0);
}

TEST_F(TextTest, CountsUserPerceivedCharacters) {
    // The count is neither bytes nor code points: the thumbs up with its skin tone is eight bytes
    // and two code points, yet one character.
    EXPECT_EQ(text::characterCount(""), 0u);
    EXPECT_EQ(text::characterCount("abc"), 3u);
    EXPECT_EQ(text::characterCount("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1u);  // thumbs up + skin tone
    EXPECT_EQ(text::characterCount("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1u);  // flag: two regional indicators
}

TEST_F(TextTest, FirstCharacterKeepsAWholeUserPerceivedCharacter) {
    // The character comes back in the spelling it was given: e with its combining accent stays
    // three bytes and is not composed to é.
    const struct {
        const char* text;
        const char* first;
    } cases[] = {
        {"", ""},
        {"abc", "a"},
        {"e\xCC\x81t\xC3\xA9", "e\xCC\x81"},                                      // e + combining acute
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDok", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},  // thumbs up + skin tone
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA!", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},  // flag
        {"\xF0\x9F\x8F\xA0", "\xF0\x9F\x8F\xA0"},                                  // a lone house
    };
    for (const auto& c : cases) EXPECT_EQ(text::firstCharacter(c.text), c.first) << c.text;
}

TEST(TextPercentEncodingTest, KeepsUnreservedAndTheGivenCharactersAndEscapesEveryOtherByte) {
    // The kept characters add to the unreserved ones and never replace them. With "/" kept, the
    // slash in "a b/c" stays while the space still becomes %20.
    const struct {
        const char* text;
        const char* kept;
        const char* encoded;
    } cases[] = {
        {"", "", ""},
        {"Az09-._~", "", "Az09-._~"},
        {"a b/c?d#e%f", "", "a%20b%2Fc%3Fd%23e%25f"},
        {"a b/c?d#e%f", "/", "a%20b/c%3Fd%23e%25f"},
        // Line breaks and controls, and every byte of a non-ASCII character.
        {"\r\n\t", "", "%0D%0A%09"},
        {"caf\xC3\xA9", "", "caf%C3%A9"},
        // A non-ASCII byte is escaped even when the kept characters hold it.
        {"\xC3\xA9", "\xC3\xA9", "%C3%A9"},
        {"/home/me/My Project&(1)", "/&()", "/home/me/My%20Project&(1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::percentEncoded(c.text, c.kept), c.encoded) << c.text;
}

TEST(TextLocaleTest, ComesFromThePosixVariablesInPrecedenceOrder) {
    // The first variable that is set and not empty decides alone: LC_ALL=POSIX wins over
    // LANG=de_DE. The encoding after "." and the modifier after "@" are dropped.
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", "en_US"},
        {nullptr, nullptr, "de_DE.UTF-8@euro", "de_DE"},
        {nullptr, "fr_FR.UTF-8", "en_US.UTF-8", "fr_FR"},
        {"sv_SE", "fr_FR", "en_US", "sv_SE"},
        {"", "", "tr_TR.UTF-8", "tr_TR"},  // empty counts as unset
        {nullptr, nullptr, "C", "en_US_POSIX"},
        {nullptr, nullptr, "C.UTF-8", "en_US_POSIX"},
        {"POSIX", nullptr, "de_DE", "en_US_POSIX"},
        {nullptr, nullptr, nullptr, "en_US_POSIX"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::localeIdFromPosixVariables(c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcMessages ? c.lcMessages : "-") << " / "
            << (c.lang ? c.lang : "-");
    }
}

TEST_F(TextTest, SafeToUseFromManyThreads) {
    std::atomic<int> failures{0};
    std::vector<std::future<void>> workers;
    // One thread keeps switching locales under the others' feet.
    workers.push_back(std::async(std::launch::async, [] {
        for (int i = 0; i < 200; ++i) text::setCurrentLocale(i % 2 ? "en_GB" : "en_US");
    }));
    for (int t = 0; t < 4; ++t) {
        workers.push_back(std::async(std::launch::async, [&failures] {
            for (int i = 0; i < 500; ++i) {
                if (text::localizedCompare("a", "B") >= 0) ++failures;
                if (!text::containsIgnoringCase("Logging enabled", "LOGGING")) ++failures;
            }
        }));
    }
    // Waits for each thread before the count is read, and rethrows here anything a worker threw,
    // so an exception fails the test too.
    for (auto& w : workers) w.get();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace quorvale
