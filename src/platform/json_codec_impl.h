// The per-type checks behind reading a stored field, and rethrowing a failure under the field's key.
#pragma once

// Template bodies of jsoncodec::require / optional; included by json_codec.h.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace quorvale::jsoncodec {

namespace detail {

// "a string", "an array", "null" … for messages.
std::string describeJsonType(const Json& value);

[[noreturn]] void throwNotAnObject(const Json& value);
[[noreturn]] void throwTypeMismatch(const char* expectedType, const Json& found, const char* key);
// The throw helpers here must never return: decodeField's catch branches end in a call to one with
// no return after it, and the checks before a get or a dereference rely on control stopping there.
[[noreturn]] void throwValueNotFound(const char* expectedType, const char* key);
// A decoding error from inside a field's own decoder, moved under the key.
[[noreturn]] void rethrowUnderKey(const DecodingError& error, const char* key);
[[noreturn]] void rethrowJsonException(const nlohmann::json::exception& error, const char* key);

// The int branch of decodeField narrows the result with a plain cast, so nothing outside min to
// max may come back from here.
std::int64_t decodeInteger(const Json& value, std::int64_t min, std::int64_t max, const char* typeName,
                           const char* key);

// Picks the check by the exact type T; a type not listed, such as float or a struct, goes through
// nlohmann's own get. Null gets no special treatment here, so callers deal with it first.
template <class T>
T decodeField(const Json& value, const char* key) {
    if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) throwTypeMismatch("Bool", value, key);
        return value.get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
        return static_cast<int>(decodeInteger(value, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max(), "Int", key));
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return decodeInteger(value, std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max(), "Int64", key);
    } else if constexpr (std::is_same_v<T, double>) {
        // Whole numbers pass too: a stored 3 reads as 3.0.
        if (!value.is_number()) throwTypeMismatch("Double", value, key);
        return value.get<double>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) throwTypeMismatch("String", value, key);
        return value.get<std::string>();
    } else {
        try {
            return value.get<T>();
        } catch (const DecodingError& error) {
            rethrowUnderKey(error, key);
        } catch (const nlohmann::json::exception& error) {
            rethrowJsonException(error, key);
        }
    }
}

// These names must stay the same as those decodeField passes, so that a null and a mistyped field
// name the expected type alike.
template <class T>
constexpr const char* fieldTypeName() {
    if constexpr (std::is_same_v<T, bool>) return "Bool";
    else if constexpr (std::is_same_v<T, int>) return "Int";
    else if constexpr (std::is_same_v<T, std::int64_t>) return "Int64";
    else if constexpr (std::is_same_v<T, double>) return "Double";
    else if constexpr (std::is_same_v<T, std::string>) return "String";
    else return "value";
}

}  // namespace detail

template <class T>
T require(const Json& object, const char* key) {
    // Checked first because find on a non-object simply returns end, which would be reported as a
    // missing key.
    if (!object.is_object()) detail::throwNotAnObject(object);
    const auto it = object.find(key);
    if (it == object.end()) throw DecodingError::keyNotFound(key);
    // For Json itself null is a legitimate value and is returned.
    if constexpr (!std::is_same_v<T, Json>) {
        if (it->is_null()) detail::throwValueNotFound(detail::fieldTypeName<T>(), key);
    }
    return detail::decodeField<T>(*it, key);
}

// Only a missing key or a null gives nullopt; a wrong type still throws. Read as std::string,
// {"a": null} gives nullopt but {"a": 5} throws a type mismatch.
template <class T>
std::optional<T> optional(const Json& object, const char* key) {
    if (!object.is_object()) detail::throwNotAnObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return detail::decodeField<T>(*it, key);
}

// The reference points into the object, so it must not outlive it or be used after the entry is
// erased. A null entry is returned as is, unlike in require.
inline const Json& requireRef(const Json& object, const char* key) {
    if (!object.is_object()) detail::throwNotAnObject(object);
    const auto it = object.find(key);
    if (it == object.end()) throw DecodingError::keyNotFound(key);
    return *it;
}

// Null and missing both give nullptr, so a caller never sees a null value; the pointer has the
// same lifetime limits as requireRef's reference.
inline const Json* optionalRef(const Json& object, const char* key) {
    if (!object.is_object()) detail::throwNotAnObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace quorvale::jsoncodec
