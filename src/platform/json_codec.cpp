// Decoding errors and their log lines, depth-limited JSON parsing, geometry coding, and the JSON library compiled once.
#include "platform/json_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/geometry.h"

QUORVALE_JSON_TEMPLATES()

namespace quorvale {

namespace {

constexpr std::string_view kKeyNotFoundPrefix = "No value associated with key ";

const char* kindName(DecodingError::Kind kind) {
    switch (kind) {
        case DecodingError::Kind::keyNotFound: return "keyNotFound";
        case DecodingError::Kind::valueNotFound: return "valueNotFound";
        case DecodingError::Kind::typeMismatch: return "typeMismatch";
        case DecodingError::Kind::dataCorrupted: return "dataCorrupted";
    }
    return "decodingError";
}

// One line for a log: `keyNotFound "type" at window`, or
// `typeMismatch at frame: Expected to decode Rect …`.
std::string describe(DecodingError::Kind kind, const std::vector<std::string>& path,
                     const std::string& description) {
    std::string text = kindName(kind);
    std::string_view rest = description;
    const bool namesKey = kind == DecodingError::Kind::keyNotFound && rest.starts_with(kKeyNotFoundPrefix);
    if (namesKey) {
        rest.remove_prefix(kKeyNotFoundPrefix.size());
        text += ' ';
        text += rest;
    }
    if (!path.empty()) {
        text += " at ";
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (i > 0) text += '.';
            text += path[i];
        }
    }
    if (!namesKey && !description.empty()) {
        text += ": ";
        text += description;
    }
    return text;
}

[[noreturn]] void throwShape(const char* typeName, const char* shape, const Json& found) {
    throw DecodingError(DecodingError::Kind::typeMismatch, {},
                        std::string("Expected to decode ") + typeName + " as " + shape + " but found " +
                            jsoncodec::detail::describeJsonType(found) + " instead");
}

// [a, b] with two numbers, else nothing.
bool readPair(const Json& j, double& a, double& b) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    a = j[0].get<double>();
    b = j[1].get<double>();
    return true;
}

}  // namespace

DecodingError::DecodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription)
    : std::runtime_error(describe(kind, codingPath, debugDescription)),
      kind_(kind),
      codingPath_(std::move(codingPath)),
      debugDescription_(std::move(debugDescription)) {}

DecodingError DecodingError::keyNotFound(const std::string& key, std::vector<std::string> path) {
    return {Kind::keyNotFound, std::move(path), std::string(kKeyNotFoundPrefix) + "\"" + key + "\""};
}

DecodingError DecodingError::valueNotFound(const std::string& expectedType, std::vector<std::string> path) {
    return {Kind::valueNotFound, std::move(path), "Expected " + expectedType + " value but found null instead"};
}

DecodingError DecodingError::typeMismatch(const std::string& expectedType, std::vector<std::string> path) {
    return {Kind::typeMismatch, std::move(path), "Expected to decode " + expectedType};
}

DecodingError DecodingError::dataCorrupted(const std::string& debugDescription, std::vector<std::string> path) {
    return {Kind::dataCorrupted, std::move(path), debugDescription};
}

namespace jsoncodec {

namespace {

// The library's own document builder, counting depth as it goes. A
// container past the limit switches building off for the rest of the text:
// the deep part never exists, while the syntax is still checked to the end
// so that a broken document reports its syntax error as the library does.
// (The library's callback form does the same at a sixth of the parse's
// cost again, for every value of every document.) Without `build`, nothing
// is built at all and only the type of the outermost value is kept.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    using Type = Json::value_t;

public:
    DepthLimitedBuilder(Json& result, std::size_t maxDepth, bool build = true)
        : Base(result, true), maxDepth_(maxDepth), build_(build) {}

    bool tooDeep() const { return tooDeep_; }
    Type outermostType() const { return type_; }

    bool null() { return skipped(Type::null) || Base::null(); }
    bool boolean(bool value) { return skipped(Type::boolean) || Base::boolean(value); }
    bool number_integer(Json::number_integer_t value) {
        return skipped(Type::number_integer) || Base::number_integer(value);
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return skipped(Type::number_unsigned) || Base::number_unsigned(value);
    }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return skipped(Type::number_float) || Base::number_float(value, text);
    }
    bool string(Json::string_t& value) { return skipped(Type::string) || Base::string(value); }
    bool binary(Json::binary_t& value) { return skipped(Type::binary) || Base::binary(value); }
    bool key(Json::string_t& value) { return skipping() || Base::key(value); }
    bool start_object(std::size_t elements) { return deeper(Type::object) || Base::start_object(elements); }
    bool start_array(std::size_t elements) { return deeper(Type::array) || Base::start_array(elements); }
    bool end_object() { return shallower() || Base::end_object(); }
    bool end_array() { return shallower() || Base::end_array(); }

private:
    bool skipping() const { return tooDeep_ || !build_; }
    // A value; true when it is not built.
    bool skipped(Type type) {
        if (type_ == Type::discarded) type_ = type;
        return skipping();
    }
    // Into a container; true when nothing is built any more.
    bool deeper(Type type) {
        if (++depth_ > maxDepth_) tooDeep_ = true;
        return skipped(type);
    }
    bool shallower() {
        --depth_;
        return skipping();
    }

    std::size_t maxDepth_;
    bool build_;
    std::size_t depth_ = 0;
    bool tooDeep_ = false;
    Type type_ = Type::discarded;
};

[[noreturn]] void throwTooDeep(std::size_t maxDepth) {
    throw DecodingError::dataCorrupted("The given data was nested deeper than " + std::to_string(maxDepth) +
                                       " levels.");
}

}  // namespace

Json::value_t documentType(std::string_view text, std::size_t maxDepth) {
    Json unused;
    DepthLimitedBuilder checker(unused, maxDepth, false);
    Json::sax_parse(text, &checker);
    if (checker.tooDeep()) throwTooDeep(maxDepth);
    return checker.outermostType();
}

std::string encodeDocument(const Json& document, int indent) {
    return document.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json parseDocument(std::string_view text, std::size_t maxDepth) {
    Json parsed;
    DepthLimitedBuilder builder(parsed, maxDepth);
    Json::sax_parse(text, &builder);
    if (builder.tooDeep()) throwTooDeep(maxDepth);
    return parsed;
}

namespace {

// ---- Reading an object's members without building them ----
//
// What follows accepts what the library's lexer and parser accept, rule for
// rule: a leading byte order mark, the four white space characters, a NUL
// after the document ending it, UTF-8 by the table of RFC 3629 inside
// strings, escaped surrogates only in pairs, and numbers whose value as a
// double is finite.

using Byte = unsigned char;

constexpr std::array<bool, 256> kSpace = [] {
    std::array<bool, 256> table{};
    table[' '] = table['\t'] = table['\n'] = table['\r'] = true;
    return table;
}();

// Bytes a string holds as they are: all but the quote, the backslash,
// control characters and the bytes of multi-byte UTF-8 sequences.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c) table[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return table;
}();

bool isDigit(Byte c) { return c >= '0' && c <= '9'; }

// Written indented, a settings file is a fifth spaces, in runs whose
// varying lengths a loop over bytes mispredicts at the end of each.
const Byte* skipSpace(const Byte* p, const Byte* end) {
    if (p != end && *p > ' ') return p;
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i space = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
        if (const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(space)) & 0xFFFF; other != 0) {
            return p + std::countr_zero(other);
        }
        p += 16;
    }
#endif
    while (p != end && kSpace[*p]) ++p;
    return p;
}

// Whether any of the eight bytes is not plain. A byte below 0x20, at or
// above 0x80, or equal to a quote or backslash sets its top bit in the
// result; a borrow can set the bits of bytes above a true one, never one
// of a word that has none.
bool anyNotPlain(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t high = 0x8080808080808080;
    const auto zeroByte = [&](std::uint64_t x) { return (x - ones) & ~x & high; };
    const std::uint64_t below = (word - ones * 0x20) & ~word & high;
    return (below | (word & high) | zeroByte(word ^ (ones * '"')) | zeroByte(word ^ (ones * '\\'))) != 0;
}

// The first byte from `p` that is not plain, or `end`. Strings are most
// of a settings file, and most of a string is plain.
const Byte* skipPlain(const Byte* p, const Byte* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Signed: the bytes from 0x80 on compare below the space too.
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                          _mm_cmplt_epi8(bytes, space));
        if (const int mask = _mm_movemask_epi8(stop); mask != 0) {
            return p + std::countr_zero(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (anyNotPlain(word)) break;
        p += 8;
    }
    while (p != end && kPlain[*p]) ++p;
    return p;
}

// The code unit of the four hex digits at `p`, or -1.
int hexUnit(const Byte* p, const Byte* end) {
    if (end - p < 4) return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const Byte c = p[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

// Past the escape at `p` (its backslash), or null.
const Byte* skipEscape(const Byte* p, const Byte* end) {
    if (end - p < 2) return nullptr;
    switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': return p + 2;
        case 'u': break;
        default: return nullptr;
    }
    const int unit = hexUnit(p + 2, end);
    p += 6;
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return nullptr;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return nullptr;
        const int low = hexUnit(p + 2, end);
        if (low < 0xDC00 || low > 0xDFFF) return nullptr;
        p += 6;
    }
    return p;
}

// Past the UTF-8 sequence that starts at `p`, or null when it is not a
// well-formed one.
const Byte* skipMultiByte(const Byte* p, const Byte* end) {
    const Byte lead = *p;
    std::ptrdiff_t continuations;
    Byte low = 0x80;
    Byte high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return nullptr;
    }
    if (end - p <= continuations || p[1] < low || p[1] > high) return nullptr;
    for (std::ptrdiff_t i = 2; i <= continuations; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) return nullptr;
    }
    return p + continuations + 1;
}

// Past the string whose opening quote is at `p`, or null; `escaped` is
// set when it holds an escape.
const Byte* skipString(const Byte* p, const Byte* end, bool& escaped) {
    ++p;
    for (;;) {
        p = skipPlain(p, end);
        if (p == end) return nullptr;
        if (*p == '"') return p + 1;
        if (*p == '\\') {
            escaped = true;
            p = skipEscape(p, end);
        } else if (*p < 0x80) {
            return nullptr;
        } else {
            p = skipMultiByte(p, end);
        }
        if (p == nullptr) return nullptr;
    }
}

// Whether the library's number in `token` is finite. It reads the text
// with strtod, the point made the locale's own, and refuses what overflows.
bool finiteAsTheLibraryReads(const Byte* begin, const Byte* end) {
    std::string token(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    const lconv* locale = std::localeconv();
    const char point = locale != nullptr && locale->decimal_point != nullptr ? *locale->decimal_point : '.';
    std::replace(token.begin(), token.end(), '.', point);
    return std::isfinite(std::strtod(token.c_str(), nullptr));
}

// Past the number at `p`, or null.
const Byte* skipNumber(const Byte* p, const Byte* end) {
    const Byte* const start = p;
    if (*p == '-' && ++p == end) return nullptr;
    if (*p == '0') {
        ++p;
    } else if (isDigit(*p)) {
        do ++p;
        while (p != end && isDigit(*p));
    } else {
        return nullptr;
    }
    const Byte* const integralEnd = p;
    if (p != end && *p == '.') {
        if (++p == end || !isDigit(*p)) return nullptr;
        do ++p;
        while (p != end && isDigit(*p));
    }
    bool exponent = false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        exponent = true;
        ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !isDigit(*p)) return nullptr;
        do ++p;
        while (p != end && isDigit(*p));
    }
    // Without an exponent, no number of up to 300 digits before its point
    // comes near the largest double (about 1.8e308): only the rare others
    // are read to see.
    constexpr std::ptrdiff_t kSurelyFinite = 300;
    if ((exponent || integralEnd - start > kSurelyFinite) && !finiteAsTheLibraryReads(start, p)) return nullptr;
    return p;
}

template <std::size_t N>
const Byte* skipLiteral(const Byte* p, const Byte* end, const char (&literal)[N]) {
    constexpr std::size_t length = N - 1;
    if (static_cast<std::size_t>(end - p) < length || std::memcmp(p, literal, length) != 0) return nullptr;
    return p + length;
}

// Past a member's key and colon at `p`, to its value, or null.
const Byte* skipKey(const Byte* p, const Byte* end) {
    if (p == end || *p != '"') return nullptr;
    bool escaped = false;
    p = skipString(p, end, escaped);
    if (p == nullptr) return nullptr;
    p = skipSpace(p, end);
    if (p == end || *p != ':') return nullptr;
    return skipSpace(p + 1, end);
}

// Past the value at `p`, or null when it is not one the library reads or
// has more than `levels` arrays and objects nested in one another.
// `closers` is room for the brackets still open, kept from call to call
// so that the thousands of members do not each allocate it.
const Byte* skipValue(const Byte* p, const Byte* end, std::size_t levels, std::string& closers) {
    std::size_t open = 0;
    for (;;) {
        if (p == end) return nullptr;
        switch (*p) {
            case '"': {
                bool escaped = false;
                p = skipString(p, end, escaped);
                break;
            }
            case '{':
            case '[': {
                // The library counts an empty one too.
                if (open >= levels) return nullptr;
                const char closer = *p == '{' ? '}' : ']';
                p = skipSpace(p + 1, end);
                if (p != end && *p == closer) {
                    ++p;
                    break;
                }
                if (open == closers.size()) closers.push_back(closer);
                closers[open++] = closer;
                if (closer == '}' && (p = skipKey(p, end)) == nullptr) return nullptr;
                continue;
            }
            case 't': p = skipLiteral(p, end, "true"); break;
            case 'f': p = skipLiteral(p, end, "false"); break;
            case 'n': p = skipLiteral(p, end, "null"); break;
            default: p = skipNumber(p, end); break;
        }
        if (p == nullptr) return nullptr;
        // After a value: close what ends here, up to the next value.
        for (;;) {
            if (open == 0) return p;
            p = skipSpace(p, end);
            if (p == end) return nullptr;
            if (*p == ',') {
                p = skipSpace(p + 1, end);
                if (closers[open - 1] == '}' && (p = skipKey(p, end)) == nullptr) return nullptr;
                break;
            }
            if (*p != static_cast<Byte>(closers[open - 1])) return nullptr;
            ++p;
            --open;
        }
    }
}

std::string_view between(const Byte* begin, const Byte* end) {
    return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::optional<ObjectMembers> objectMembers(std::string_view text, std::size_t maxDepth) {
    const Byte* p = reinterpret_cast<const Byte*>(text.data());
    const Byte* const end = p + text.size();
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
    p = skipSpace(p, end);
    if (p == end || *p != '{' || maxDepth < 1) return std::nullopt;
    p = skipSpace(p + 1, end);

    ObjectMembers result;
    std::string closers;
    if (p != end && *p == '}') {
        ++p;
    } else {
        for (;;) {
            if (p == end || *p != '"') return std::nullopt;
            const Byte* const keyStart = p;
            bool escaped = false;
            p = skipString(p, end, escaped);
            if (p == nullptr) return std::nullopt;
            std::string_view key = between(keyStart + 1, p - 1);
            if (escaped) {
                // Rare enough to leave the unescaping to the library itself.
                try {
                    result.unescapedKeys.push_front(Json::parse(between(keyStart, p)).get<std::string>());
                } catch (const Json::exception&) {
                    return std::nullopt;
                }
                key = result.unescapedKeys.front();
            }
            p = skipSpace(p, end);
            if (p == end || *p != ':') return std::nullopt;
            p = skipSpace(p + 1, end);
            const Byte* const valueStart = p;
            p = skipValue(p, end, maxDepth - 1, closers);
            if (p == nullptr) return std::nullopt;
            result.members.push_back({key, between(valueStart, p)});
            p = skipSpace(p, end);
            if (p == end) return std::nullopt;
            if (*p == '}') {
                ++p;
                break;
            }
            if (*p != ',') return std::nullopt;
            p = skipSpace(p + 1, end);
        }
    }
    // The library takes a NUL for the end of its input, and reads no further.
    p = skipSpace(p, end);
    if (p != end && *p != '\0') return std::nullopt;
    return result;
}

namespace {

// What Json::dump writes for a string's bytes: these escapes, no others,
// and every other byte as it is.
bool isDumpedEscape(char c) {
    return c == '"' || c == '\\' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't';
}

// One value's text against Json::dump's form, without parsing it.
class DumpedTextCheck {
public:
    DumpedTextCheck(std::string_view text, std::size_t indent, std::size_t level)
        : p_(text.data()), end_(text.data() + text.size()), indent_(indent), level_(level) {}

    bool run() {
        for (;;) {
            if (p_ == end_) return false;
            switch (*p_) {
                case '{':
                case '[': {
                    const char closer = *p_ == '{' ? '}' : ']';
                    if (end_ - p_ >= 2 && p_[1] == closer) {
                        p_ += 2;
                        break;
                    }
                    if (open_ == kMostOpen) return false;
                    ++p_;
                    stack_[open_++] = {closer, false, {}};
                    if (!lineBreak(open_) || (closer == '}' && !key())) return false;
                    continue;
                }
                case '"':
                    if (!stringToken(false)) return false;
                    break;
                case 't':
                    if (!literal("true")) return false;
                    break;
                case 'f':
                    if (!literal("false")) return false;
                    break;
                case 'n':
                    if (!literal("null")) return false;
                    break;
                default:
                    if (!number()) return false;
                    break;
            }
            for (;;) {
                if (open_ == 0) return p_ == end_;
                if (p_ != end_ && *p_ == ',') {
                    ++p_;
                    if (!lineBreak(open_) || (stack_[open_ - 1].closer == '}' && !key())) return false;
                    break;
                }
                if (!lineBreak(open_ - 1) || p_ == end_ || *p_ != stack_[open_ - 1].closer) return false;
                ++p_;
                --open_;
            }
        }
    }

private:
    struct Open {
        char closer;
        bool keyed;
        std::string_view lastKey;
    };
    // Deeper than settings values go; and the answer may be false.
    static constexpr std::size_t kMostOpen = 16;

    // A new line indented as the contents of the `depth`th open container.
    bool lineBreak(std::size_t depth) {
        const std::size_t spaces = (level_ + depth) * indent_;
        if (p_ == end_ || *p_ != '\n' || static_cast<std::size_t>(end_ - p_ - 1) < spaces) return false;
        ++p_;
        const char* const after = p_ + spaces;
        for (; after - p_ >= 8; p_ += 8) {
            std::uint64_t word;
            std::memcpy(&word, p_, sizeof word);
            if (word != 0x2020202020202020) return false;
        }
        for (; p_ != after; ++p_) {
            if (*p_ != ' ') return false;
        }
        return true;
    }

    bool stringToken(bool isKey) {
        const char* const start = ++p_;
        for (;;) {
            p_ = reinterpret_cast<const char*>(
                skipPlain(reinterpret_cast<const Byte*>(p_), reinterpret_cast<const Byte*>(end_)));
            if (p_ == end_) return false;
            if (*p_ == '"') break;
            if (*p_ == '\\') {
                // A key's escapes would make its text and its order differ.
                if (isKey || end_ - p_ < 2 || !isDumpedEscape(p_[1])) return false;
                ++p_;
            }
            // Past the escape, or a byte of a character beyond ASCII.
            ++p_;
        }
        contents_ = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
    }

    // Dump writes an object's keys in the order of its map, once each.
    bool key() {
        if (p_ == end_ || *p_ != '"' || !stringToken(true)) return false;
        Open& object = stack_[open_ - 1];
        if (object.keyed && !(object.lastKey < contents_)) return false;
        object.lastKey = contents_;
        object.keyed = true;
        if (end_ - p_ < 2 || p_[0] != ':' || p_[1] != ' ') return false;
        p_ += 2;
        return true;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool number() {
        const char* const start = p_;
        bool integral = true;
        while (p_ != end_ && (isDigit(static_cast<Byte>(*p_)) || *p_ == '-' || *p_ == '+' || *p_ == '.' ||
                              *p_ == 'e' || *p_ == 'E')) {
            if (!isDigit(static_cast<Byte>(*p_)) && !(*p_ == '-' && p_ == start)) integral = false;
            ++p_;
        }
        const std::string_view token(start, static_cast<std::size_t>(p_ - start));
        // Up to 18 digits always fit the library's integers, which it
        // writes as they are; all but "-0".
        constexpr std::size_t kSurelyFits = 18;
        const std::size_t digits = token.size() - (token.starts_with('-') ? 1 : 0);
        if (integral && digits >= 1 && digits <= kSurelyFits) return token != "-0";
        try {
            return !token.empty() && Json::parse(token).dump() == token;
        } catch (const Json::exception&) {
            return false;
        }
    }

    const char* p_;
    const char* const end_;
    const std::size_t indent_;
    const std::size_t level_;
    std::array<Open, kMostOpen> stack_;
    std::size_t open_ = 0;
    std::string_view contents_;
};

}  // namespace

bool isDumpedText(std::string_view value, std::size_t indent, std::size_t level) {
    return DumpedTextCheck(value, indent, level).run();
}

namespace detail {

std::string describeJsonType(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "a dictionary";
        case Json::value_t::binary: return "binary data";
        case Json::value_t::discarded: return "nothing";
    }
    return "an unknown value";
}

void throwNotAnObject(const Json& value) {
    throw DecodingError(DecodingError::Kind::typeMismatch, {},
                        "Expected to decode Dictionary but found " + describeJsonType(value) + " instead");
}

void throwTypeMismatch(const char* expectedType, const Json& found, const char* key) {
    throw DecodingError(DecodingError::Kind::typeMismatch, {key},
                        std::string("Expected to decode ") + expectedType + " but found " +
                            describeJsonType(found) + " instead");
}

void throwValueNotFound(const char* expectedType, const char* key) {
    throw DecodingError::valueNotFound(expectedType, {key});
}

void rethrowUnderKey(const DecodingError& error, const char* key) {
    std::vector<std::string> path;
    path.reserve(error.codingPath().size() + 1);
    path.emplace_back(key);
    path.insert(path.end(), error.codingPath().begin(), error.codingPath().end());
    throw DecodingError(error.kind(), std::move(path), error.debugDescription());
}

void rethrowJsonException(const nlohmann::json::exception& error, const char* key) {
    // nlohmann's text starts with "[json.exception.type_error.302] "; the
    // tag means nothing in a log line.
    std::string_view message = error.what();
    if (const auto close = message.find("] "); message.starts_with("[json.exception.") && close != message.npos) {
        message.remove_prefix(close + 2);
    }
    const bool typeError = dynamic_cast<const nlohmann::json::type_error*>(&error) != nullptr;
    throw DecodingError(typeError ? DecodingError::Kind::typeMismatch : DecodingError::Kind::dataCorrupted, {key},
                        std::string(message));
}

std::int64_t decodeInteger(const Json& value, std::int64_t min, std::int64_t max, const char* typeName,
                           const char* key) {
    const auto doesNotFit = [&](const std::string& number) {
        return DecodingError(DecodingError::Kind::dataCorrupted, {key},
                             "Parsed JSON number <" + number + "> does not fit in " + typeName + ".");
    };
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(max)) throw doesNotFit(value.dump());
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < min || n > max) throw doesNotFit(value.dump());
        return n;
    }
    if (value.is_number_float()) {
        // 3.0 is a fine integer; 3.5 or 1e30 is not.
        const double d = value.get<double>();
        // 2^63 and above cannot be converted at all, whatever `max` says.
        constexpr double kTwoToThe63 = 9223372036854775808.0;
        if (std::trunc(d) != d || d < static_cast<double>(min) || d >= kTwoToThe63 ||
            d > static_cast<double>(max)) {
            throw doesNotFit(value.dump());
        }
        return static_cast<std::int64_t>(d);
    }
    throwTypeMismatch(typeName, value, key);
}

}  // namespace detail

namespace {
thread_local int nonFiniteAllowed = 0;
}  // namespace

NonFiniteNumbersAllowed::NonFiniteNumbersAllowed() { ++nonFiniteAllowed; }
NonFiniteNumbersAllowed::~NonFiniteNumbersAllowed() { --nonFiniteAllowed; }

double requireFinite(double value, const char* what) {
    if (!std::isfinite(value) && nonFiniteAllowed == 0) {
        throw std::domain_error(std::string("Refusing to encode a non-finite ") + what + ": " +
                                formatNumber(value));
    }
    return value;
}

Json encodePoint(const Point& p) {
    return Json::array({requireFinite(p.x, "point x"), requireFinite(p.y, "point y")});
}

Json encodeSize(const Size& s) {
    return Json::array({requireFinite(s.width, "size width"), requireFinite(s.height, "size height")});
}

Json encodeRect(const Rect& r) {
    return Json::array({Json::array({requireFinite(r.origin.x, "rect x"), requireFinite(r.origin.y, "rect y")}),
                        Json::array({requireFinite(r.size.width, "rect width"),
                                     requireFinite(r.size.height, "rect height")})});
}

Point decodePoint(const Json& j) {
    Point p;
    if (!readPair(j, p.x, p.y)) throwShape("Point", "[x, y]", j);
    return p;
}

Size decodeSize(const Json& j) {
    Size s;
    if (!readPair(j, s.width, s.height)) throwShape("Size", "[width, height]", j);
    return s;
}

Rect decodeRect(const Json& j) {
    Rect r;
    if (!j.is_array() || j.size() != 2 || !readPair(j[0], r.origin.x, r.origin.y) ||
        !readPair(j[1], r.size.width, r.size.height)) {
        throwShape("Rect", "[[x, y], [width, height]]", j);
    }
    return r;
}

Json encodeDate(const Date& d) { return requireFinite(d.secondsSinceReferenceDate, "date"); }

Date decodeDate(const Json& j) {
    if (!j.is_number()) {
        throw DecodingError(DecodingError::Kind::typeMismatch, {},
                            "Expected to decode Date as a number but found " + detail::describeJsonType(j) +
                                " instead");
    }
    return Date{j.get<double>()};
}

Json encodeIso8601Date(const Date& d) {
    // No text for a time that is no number: it stays one, when allowed.
    if (!std::isfinite(d.secondsSinceReferenceDate)) return requireFinite(d.secondsSinceReferenceDate, "date");
    return iso8601(d);
}

Date decodeIso8601Date(const Json& j) {
    if (!j.is_string()) {
        throw DecodingError(DecodingError::Kind::typeMismatch, {},
                            "Expected to decode Date as ISO 8601 text but found " +
                                detail::describeJsonType(j) + " instead");
    }
    const auto date = parseIso8601(j.get<std::string>());
    if (!date) throw DecodingError::dataCorrupted("Expected date string to be ISO8601-formatted.");
    return *date;
}

}  // namespace jsoncodec
}  // namespace quorvale
