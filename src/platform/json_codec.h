// Decoding errors, the stored JSON forms of geometry, and checked reads of fields from stored documents.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <forward_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/date.h"
#include "platform/geometry.h"

// The JSON library is all templates: left alone, every batch that touches a
// Json value compiles the value, its parser and its writer again, and the
// sanitizer tree instruments each copy: a quarter of a one-file test batch's
// compile time, a tenth of an eight-file one. They are compiled once, in
// json_codec.cpp; a parse from another kind of input still compiles its own.
#define QUORVALE_JSON_TEMPLATES(kind)                                                                    \
    kind template class nlohmann::basic_json<>;                                                          \
    kind template class nlohmann::detail::serializer<nlohmann::json>;                                    \
    kind template class nlohmann::detail::json_sax_dom_parser<nlohmann::json>;                           \
    kind template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::json>;                  \
    kind template class nlohmann::detail::json_ref<nlohmann::json>;                                      \
    kind template class nlohmann::detail::lexer<nlohmann::json,                                          \
                                                nlohmann::detail::iterator_input_adapter<const char*>>;  \
    kind template class nlohmann::detail::parser<nlohmann::json,                                         \
                                                 nlohmann::detail::iterator_input_adapter<const char*>>; \
    kind template class nlohmann::detail::lexer<                                                         \
        nlohmann::json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;          \
    kind template class nlohmann::detail::parser<                                                        \
        nlohmann::json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;
QUORVALE_JSON_TEMPLATES(extern)

namespace quorvale {

using Json = nlohmann::json;

// Why a stored value could not be read back: the four kinds a JSON decoder
// reports. what() names the kind, the coding path and the description, for
// logs; `debugDescription()` is the description alone.
class DecodingError : public std::runtime_error {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    DecodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription);

    static DecodingError keyNotFound(const std::string& key, std::vector<std::string> path = {});
    static DecodingError valueNotFound(const std::string& expectedType, std::vector<std::string> path = {});
    static DecodingError typeMismatch(const std::string& expectedType, std::vector<std::string> path = {});
    static DecodingError dataCorrupted(const std::string& debugDescription, std::vector<std::string> path = {});

    Kind kind() const { return kind_; }
    const std::vector<std::string>& codingPath() const { return codingPath_; }
    const std::string& debugDescription() const { return debugDescription_; }

private:
    Kind kind_;
    std::vector<std::string> codingPath_;
    std::string debugDescription_;
};

// The JSON forms of the geometry types, as stored files carry them:
// a point [x, y], a size [w, h], a rectangle [[x, y], [w, h]]. Decoding
// throws DecodingError::typeMismatch for anything of another shape.
// No non-finite number is ever written: encoding one throws
// std::domain_error, so a bad value can never reach a file.
namespace jsoncodec {

// Deeper than this no stored or received document of ours ever goes; it
// keeps a hostile or damaged file from exhausting the stack in the
// recursive destructor, copy and walks of a Json value.
inline constexpr std::size_t maxNestingDepth = 512;

// The one way core turns stored or received text into a Json value.
// Syntax errors throw nlohmann's parse_error, as Json::parse does. A
// document with more than `maxDepth` arrays/objects nested in one another
// throws DecodingError::dataCorrupted; its deep value is never built.
Json parseDocument(std::string_view text, std::size_t maxDepth = maxNestingDepth);

// The type of the document's outermost value, with the text checked as
// parseDocument checks it (the same errors), and nothing built: for saying
// why a text of tens of megabytes cannot be read, which a parse would say
// only after holding a document many times its size.
Json::value_t documentType(std::string_view text, std::size_t maxDepth = maxNestingDepth);

// One member of a document's outermost object, as the text writes it.
struct ObjectMember {
    // The key as the library reads it: a view into the text, or, for a key
    // the text writes with escapes, into the ObjectMembers that holds it.
    std::string_view key;
    // The value's own text, without the white space around it.
    std::string_view value;
};

// The members of a document's outermost object in the text's order,
// duplicate keys included, each value left as text. The keys the text
// writes with escapes are held here, unescaped; every view stays valid as
// long as the text and this do, moves of this included.
struct ObjectMembers {
    ObjectMembers() = default;
    ObjectMembers(ObjectMembers&&) = default;
    ObjectMembers& operator=(ObjectMembers&&) = default;
    // A copy's keys would point into the original.
    ObjectMembers(const ObjectMembers&) = delete;
    ObjectMembers& operator=(const ObjectMembers&) = delete;

    std::vector<ObjectMember> members;
    // A list: its strings stay where they are when it moves.
    std::forward_list<std::string> unescapedKeys;
};

// The members of the object `text` holds, when parseDocument(text,
// maxDepth) would give an object; nothing when it would throw or give
// anything else. Checks all of the text as the library does, UTF-8,
// escapes, numbers past the range of double and depth included, at a
// fraction of its cost, and builds no value: for a reader that needs few
// of an object's thousands of members before the rest. A member's value
// reads as its own document with parseDocument(value, maxDepth - 1).
std::optional<ObjectMembers> objectMembers(std::string_view text, std::size_t maxDepth = maxNestingDepth);

// Whether `value`, the text of one JSON value that the library reads,
// is byte for byte what Json::dump(indent) writes for what it reads as,
// with its lines indented `level` steps as a value nested `level` deep in
// a document: a writer may then copy the text instead of parsing and
// writing it again. May answer false for text dump would write, never
// true for text it would not: a code point written as a six-character
// escape, or nesting past 16 levels, is false either way.
bool isDumpedText(std::string_view value, std::size_t indent, std::size_t level);

// The one way core turns a record into text to store, export or send
// (`indent` as Json::dump takes it: -1 for one line). A text in it that is
// not valid UTF-8 is written with U+FFFD for each ill-formed byte rather
// than failing the document, so that no writer refuses a record another
// one kept. Throws only what a record's own encoding throws.
std::string encodeDocument(const Json& document, int indent = -1);

Json encodePoint(const Point& p);
Json encodeSize(const Size& s);
Json encodeRect(const Rect& r);
Point decodePoint(const Json& j);
Size decodeSize(const Json& j);
Rect decodeRect(const Json& j);

// Dates as seconds since 2001-01-01 UTC (a JSON number), or as ISO 8601 text.
Json encodeDate(const Date& d);
Date decodeDate(const Json& j);
Json encodeIso8601Date(const Date& d);
Date decodeIso8601Date(const Json& j);

// Throws std::domain_error when `value` is NaN or infinite, unless a
// NonFiniteNumbersAllowed lives on this thread.
double requireFinite(double value, const char* what);

// While one lives on this thread, encoding hands non-finite numbers through
// instead of throwing. Only for writing a faithful copy of a record that
// cannot be stored (a quarantine file); never for a value read back.
class NonFiniteNumbersAllowed {
public:
    NonFiniteNumbersAllowed();
    ~NonFiniteNumbersAllowed();
    NonFiniteNumbersAllowed(const NonFiniteNumbersAllowed&) = delete;
    NonFiniteNumbersAllowed& operator=(const NonFiniteNumbersAllowed&) = delete;
};

// Reading fields of a record. A key that is absent is keyNotFound for
// `require`; a key that is absent or null is nothing for `optional`. A
// value of the wrong JSON type is typeMismatch. Keys the reader does not
// ask for are ignored. Supported T: bool, int, int64_t, double, std::string,
// Json, and any type with a from_json overload (its DecodingError passes
// through with the key prepended to its path).
template <class T>
T require(const Json& object, const char* key);
template <class T>
std::optional<T> optional(const Json& object, const char* key);

// As require<Json> and optional<Json>, without copying: the value inside
// `object`, valid as long as it is. Records with nested lists (a
// workspace's windows) read their parts through these; a copy of each part
// cost as much as parsing it.
const Json& requireRef(const Json& object, const char* key);
const Json* optionalRef(const Json& object, const char* key);

// Writing fields of a record: an empty optional is omitted, not null.
template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

}  // namespace jsoncodec
}  // namespace quorvale

#include "platform/json_codec_impl.h"
