// Text functions over UTF-8: trimming, NFC, case, containment, collation, character counts, the locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Unicode text handling for names, titles and searches. All texts are UTF-8;
// the work is done by ICU, never by byte-wise tricks.
namespace quorvale::text {

// White space and line breaks (Unicode's definition) removed at both ends.
std::string trimmed(std::string_view s);
// The tab and the space separators (the blank, the no-break space, the
// ideographic space, …) removed at both ends; line breaks stay. For one-line
// names, where a line break is the user's and not padding.
std::string trimmedBlanks(std::string_view s);
// Canonical composition (NFC), so that "é" typed two ways compares equal.
std::string nfc(std::string_view s);
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);

// Case-insensitive after NFC and full case folding.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Case-insensitive containment in the current locale. The empty needle is
// contained nowhere, as on the desktop platforms' own search.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);
// The form containsIgnoringCase compares, as UTF-8 (composed, case-folded in
// the current locale, composed again), for a search over many texts: fold
// each once, then containsIgnoringCase(h, n) holds exactly when the form of n
// is not empty and its bytes occur in the form of h.
std::string caselessForm(std::string_view s);

// Locale-aware ordering for lists shown to people: negative, zero or
// positive. `caseInsensitive` ignores case but not accents.
int localizedCompare(std::string_view a, std::string_view b, bool caseInsensitive = true);

// Whether the bytes are well-formed UTF-8 (no stray, overlong or surrogate
// sequences), as text read from outside must be before it counts as text.
bool isValidUTF8(std::string_view s);
// The bytes as valid UTF-8: each ill-formed sequence (a stray byte, an
// overlong form, a surrogate, a cut-off character) becomes one U+FFFD and
// the rest stays as it is. For text from outside that says it is UTF-8.
std::string validUTF8(std::string_view bytes);
// ISO 8859-1 (Latin-1) bytes as UTF-8: each byte is the code point of its value.
std::string utf8FromLatin1(std::string_view bytes);

// Number of user-perceived characters (grapheme clusters).
std::size_t characterCount(std::string_view s);
// The first user-perceived character (grapheme cluster), whole: an emoji
// with its modifiers, a letter with its combining marks. Empty for "".
std::string firstCharacter(std::string_view s);

// "1 layout", "3 layouts": the count and the noun, with an "s" unless the
// count is 1. Only for nouns whose plural is that regular.
std::string countedNoun(long long count, std::string_view noun);
// The parts one after another with `separator` between each two.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);
// The first `shown` lines, then "and <n> more" for the rest (when there
// are any), so that a long list stays readable.
std::vector<std::string> cappedLines(const std::vector<std::string>& lines, std::size_t shown);

// The locale used by the functions above (from LANG / LC_ALL at start, or
// what a test sets), as an ICU locale id like "en_US".
std::string currentLocale();
void setCurrentLocale(const std::string& localeId);

// The bytes as an address (RFC 3986) may carry them: ASCII letters, digits,
// "-", ".", "_", "~" and every byte of `keptCharacters` as they are; every
// other byte, those of a non-ASCII character included, as "%" and two
// upper-case hexadecimal digits.
std::string percentEncoded(std::string_view text, std::string_view keptCharacters = {});

// The value of one ASCII hexadecimal digit of a file format (UUIDs, colour
// codes), -1 for any other byte. Not for user text: no other digits count.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace quorvale::text
