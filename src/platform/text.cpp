// Unicode text work through ICU: trimming, NFC, case folding (Turkic too) and per-locale collation.
#include "platform/text.h"

#include "platform/text_locale.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <unicode/ustring.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace quorvale::text {

namespace {

// Converts UTF-8 to ICU's UTF-16 strings, works on those and converts back, except where bytes
// must come through unchanged or ill-formed input must be noticed: there the UTF-8 is walked
// directly. Equality and searches compare one caseless form, while sorting uses collators kept for
// the current locale. That locale is process-wide state, built from the environment on first use,
// replaced by setCurrentLocale() and guarded by one mutex. ICU failures are not reported but lead
// to simpler results, such as unnormalized text or code point order.
icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The instance belongs to ICU and must not be deleted. Null on failure, which normalized() answers
// by leaving the text as it is.
const icu::Normalizer2* nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

icu::UnicodeString normalized(const icu::Normalizer2* normalizer, const icu::UnicodeString& s) {
    if (normalizer == nullptr) return s;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = normalizer->normalize(s, status);
    return U_SUCCESS(status) ? out : s;
}

// "en_US.UTF-8" -> "en_US", "sr_RS@latin" -> "sr_RS"; the C locale has no
// language, and ICU's name for its conventions is en_US_POSIX.
std::string localeFromPosix(std::string value) {
    // Cutting comes before the comparison, so that "C.UTF-8" is reduced to "C" and counts as the
    // POSIX locale too.
    if (const auto cut = value.find_first_of(".@"); cut != std::string::npos) value.erase(cut);
    if (value.empty() || value == "C" || value == "POSIX") return "en_US_POSIX";
    return value;
}

std::string localeFromEnvironment() {
    return localeIdFromPosixVariables(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

bool isTurkic(const icu::Locale& locale) {
    const std::string_view language = locale.getLanguage();
    return language == "tr" || language == "az";
}

// ICU collators are not safe to share between threads, so the ones for the
// current locale are kept here and only used under the lock.
struct LocaleState {
    std::mutex mutex;
    std::string id;
    icu::Locale locale;
    std::unique_ptr<icu::Collator> caseSensitive;
    std::unique_ptr<icu::Collator> caseInsensitive;

    LocaleState() { setLocked(localeFromEnvironment()); }

    // The caller holds the mutex, except in the constructor, which runs before the object can be
    // reached. The locale must be assigned before the collators are made, because makeCollator()
    // reads it.
    void setLocked(const std::string& localeId) {
        id = localeId;
        locale = icu::Locale::createCanonical(localeId.c_str());
        caseSensitive = makeCollator(icu::Collator::TERTIARY);
        // Secondary strength still tells "e" from "é" but not "e" from "E"; tertiary strength
        // tells both apart.
        caseInsensitive = makeCollator(icu::Collator::SECONDARY);
    }

    std::unique_ptr<icu::Collator> makeCollator(icu::Collator::ECollationStrength strength) const {
        UErrorCode status = U_ZERO_ERROR;
        // The POSIX conventions order by code point ("Zed" before "apple");
        // lists shown to people follow the root collation instead.
        const bool posix = std::string_view(locale.getName()) == "en_US_POSIX";
        std::unique_ptr<icu::Collator> collator(
            icu::Collator::createInstance(posix ? icu::Locale::getRoot() : locale, status));
        if (U_FAILURE(status) || !collator) {
            // ICU functions return at once when handed a failed status, so it must be cleared
            // before the second attempt. If the root collation fails as well, the null collator
            // makes localizedCompare() use code point order.
            status = U_ZERO_ERROR;
            collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status)) return nullptr;
        }
        collator->setStrength(strength);
        // Decomposed and composed input must order the same.
        collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
        return collator;
    }
};

LocaleState& localeState() {
    // C++ lets one thread initialize a local static while others wait, so the first use needs no
    // lock of its own.
    static LocaleState state;
    return state;
}

// Returns a copy, which the caller can go on using after the lock is released, even if the locale
// is replaced meanwhile.
icu::Locale currentIcuLocale() {
    auto& state = localeState();
    std::lock_guard lock(state.mutex);
    return state.locale;
}

// Caseless form: composed, folded, composed again. Composed rather than
// decomposed so that searches stay accent-sensitive ("e" is not found in
// "é") and so that the Turkic folding sees İ whole, not as I + dot.
icu::UnicodeString caseless(std::string_view s, bool turkic) {
    icu::UnicodeString u = normalized(nfcNormalizer(), fromUtf8(s));
    // The Turkic option folds "I" to "ı" and "İ" to "i"; the default folds "I" to "i" and "İ" to
    // "i" with a combining dot.
    u.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    // Full folding can take composed characters apart: "ΐ" becomes three code points, which this
    // second pass joins again.
    return normalized(nfcNormalizer(), u);
}

}  // namespace

// The first variable that is set and not empty wins, so an empty LC_ALL does not hide the others:
// with LC_MESSAGES unset and LANG "de_DE.UTF-8" the result is "de_DE".
std::string localeIdFromPosixVariables(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value != nullptr && *value != '\0') return localeFromPosix(value);
    }
    return "en_US_POSIX";
}

std::string trimmed(std::string_view s) {
    const icu::UnicodeString u = fromUtf8(s);
    int32_t start = 0;
    int32_t end = u.length();
    while (start < end) {
        const UChar32 c = u.char32At(start);
        if (!u_isUWhiteSpace(c)) break;
        start += U16_LENGTH(c);
    }
    while (end > start) {
        // On the second half of a surrogate pair char32At() still gives the whole code point, so
        // `end` moves back by two units and no pair is split.
        const UChar32 c = u.char32At(end - 1);
        if (!u_isUWhiteSpace(c)) break;
        end -= U16_LENGTH(c);
    }
    return toUtf8(u.tempSubStringBetween(start, end));
}

std::string trimmedBlanks(std::string_view s) {
    // Walks the bytes themselves, so that what lies between the blanks comes
    // back exactly as given, even where it is not valid UTF-8.
    const auto blank = [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; };
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // An ill-formed sequence sets c negative, which is no blank, so trimming stops in front of
        // it.
        if (!blank(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        // With `start` as its lower limit the backward step cannot reach into the blanks already
        // cut from the front.
        U8_PREV(bytes, start, previous, c);
        if (!blank(c)) break;
        end = previous;
    }
    return std::string(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string nfc(std::string_view s) { return toUtf8(normalized(nfcNormalizer(), fromUtf8(s))); }

std::string lowercased(std::string_view s) {
    icu::UnicodeString u = fromUtf8(s);
    // The root locale keeps the result independent of the current one: "I" becomes "i" under
    // Turkish too.
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

std::string uppercased(std::string_view s) {
    icu::UnicodeString u = fromUtf8(s);
    u.toUpper(icu::Locale::getRoot());
    return toUtf8(u);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Folds without the Turkic rule in every locale, so "I" equals "i" here even under Turkish,
    // where containsIgnoringCase() keeps them apart.
    return caseless(a, false) == caseless(b, false);
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return false;
    const bool turkic = isTurkic(currentIcuLocale());
    const icu::UnicodeString n = caseless(needle, turkic);
    if (n.isEmpty()) return false;
    return caseless(haystack, turkic).indexOf(n) >= 0;
}

// UTF-8 is self-synchronising and the conversion leaves no lone
// surrogates, so a byte match falls on the same code point boundaries as
// the UTF-16 indexOf above.
std::string caselessForm(std::string_view s) { return toUtf8(caseless(s, isTurkic(currentIcuLocale()))); }

int localizedCompare(std::string_view a, std::string_view b, bool caseInsensitive) {
    const icu::UnicodeString ua = fromUtf8(a);
    const icu::UnicodeString ub = fromUtf8(b);
    auto& state = localeState();
    // Held through the comparison, not just the lookup: the collator is shared, and
    // setCurrentLocale() would destroy it while in use.
    std::lock_guard lock(state.mutex);
    icu::Collator* collator = caseInsensitive ? state.caseInsensitive.get() : state.caseSensitive.get();
    if (collator == nullptr) return ua.compareCodePointOrder(ub);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compare(ua, ub, status);
    if (U_FAILURE(status)) return ua.compareCodePointOrder(ub);
    // Zero means equal at the collator's strength, not identical: "Apple" and "apple" give 0 when
    // case is ignored.
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

bool isValidUTF8(std::string_view s) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    int32_t at = 0;
    while (at < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string validUTF8(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    std::string out;
    // A replacement takes three bytes, so one stray byte grows the text by two; the spare eight
    // cover four of those without a reallocation.
    out.reserve(bytes.size() + 8);
    int32_t at = 0;
    while (at < length) {
        const int32_t start = at;
        UChar32 c = 0;
        // Past an ill-formed sequence, U8_NEXT stands after its longest
        // start that could have been well-formed: one replacement for it.
        U8_NEXT(data, at, length, c);
        if (c < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        }
    }
    return out;
}

std::string utf8FromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            out.push_back(byte);
        } else {
            // The top two bits go into the lead byte and the low six into the trail byte: 0xE9
            // ("é") becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (value >> 6)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return out;
}

std::size_t characterCount(std::string_view s) {
    const icu::UnicodeString u = fromUtf8(s);
    if (u.isEmpty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(currentIcuLocale(), status));
    // Without an iterator code points are counted instead, so "e" followed by a combining accent
    // counts as 2 rather than 1.
    if (U_FAILURE(status) || !it) return static_cast<std::size_t>(u.countChar32());
    it->setText(u);
    std::size_t count = 0;
    // Each call moves to the boundary that ends the next cluster, so the boundaries passed equal
    // the clusters.
    for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next()) ++count;
    return count;
}

std::string countedNoun(long long count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::vector<std::string> cappedLines(const std::vector<std::string>& lines, std::size_t shown) {
    if (lines.size() <= shown) return lines;
    std::vector<std::string> out(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(shown));
    // The closing line comes on top of `shown`: five lines capped at 3 give four, the last being
    // "and 2 more".
    out.push_back("and " + std::to_string(lines.size() - shown) + " more");
    return out;
}

std::string firstCharacter(std::string_view s) {
    const icu::UnicodeString u = fromUtf8(s);
    if (u.isEmpty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(currentIcuLocale(), status));
    // A character outside the BMP takes two UTF-16 units, so a lead surrogate must bring its
    // partner along.
    if (U_FAILURE(status) || !it) return toUtf8(u.tempSubString(0, U16_IS_LEAD(u.charAt(0)) ? 2 : 1));
    it->setText(u);
    const int32_t end = it->next();
    return toUtf8(u.tempSubString(0, end == icu::BreakIterator::DONE ? u.length() : end));
}

std::string percentEncoded(std::string_view text, std::string_view keptCharacters) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto kept = [keptCharacters](unsigned char byte) {
        // A byte from 0x80 up is refused even when `keptCharacters` contains it, so a non-ASCII
        // character is encoded whole: "é" gives "%C3%A9".
        return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
               byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
               (byte < 0x80 && keptCharacters.find(static_cast<char>(byte)) != std::string_view::npos);
    };
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (kept(byte)) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string currentLocale() {
    auto& state = localeState();
    std::lock_guard lock(state.mutex);
    return state.id;
}

void setCurrentLocale(const std::string& localeId) {
    auto& state = localeState();
    std::lock_guard lock(state.mutex);
    // The id is kept as given and returned so by currentLocale(), while the collators follow its
    // canonical form.
    state.setLocked(localeId);
}

}  // namespace quorvale::text
