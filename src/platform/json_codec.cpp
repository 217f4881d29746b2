// Decoding errors and their log lines, depth-limited JSON parsing, geometry coding, and the JSON library compiled once.
#include "platform/json_codec.h"

#include <cmath>
#include <string_view>
#include <utility>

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
