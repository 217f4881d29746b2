// A space's JSON, with strict reading of its shortcut numbers.
#include "spaces/workspace_space.h"

#include <cmath>
#include <limits>
#include <utility>

namespace quorvale {

namespace {

// An unsigned integer of at most `max`. A number with a fraction, a negative
// one or one beyond `max` does not fit; an integral number written with a
// fraction part (3.0) is read as the integer.
std::uint64_t decodeUnsigned(const Json& value, std::uint64_t max, const char* typeName, const char* key) {
    if (!value.is_number()) jsoncodec::detail::throwTypeMismatch(typeName, value, key);
    const auto doesNotFit = [&] {
        return DecodingError(DecodingError::Kind::dataCorrupted, {key},
                             "Parsed JSON number <" + value.dump() + "> does not fit in " + typeName + ".");
    };
    std::uint64_t n = 0;
    if (value.is_number_unsigned()) {
        n = value.get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        const auto signedValue = value.get<std::int64_t>();
        if (signedValue < 0) throw doesNotFit();
        n = static_cast<std::uint64_t>(signedValue);
    } else {
        const double d = value.get<double>();
        // 2^64 is the first value out of range of the widest type.
        if (!std::isfinite(d) || std::trunc(d) != d || d < 0 || d >= 18446744073709551616.0) throw doesNotFit();
        n = static_cast<std::uint64_t>(d);
    }
    if (n > max) throw doesNotFit();
    return n;
}

template <class T>
std::optional<T> optionalUnsigned(const Json& object, const char* key, const char* typeName) {
    const auto value = jsoncodec::optional<Json>(object, key);
    if (!value) return std::nullopt;
    return static_cast<T>(decodeUnsigned(*value, std::numeric_limits<T>::max(), typeName, key));
}

}  // namespace

void to_json(Json& j, const WorkspaceSpace& space) {
    j = Json::object();
    j["id"] = space.id;
    j["name"] = space.name;
    jsoncodec::putOptional(j, "shortcutKeyCode", space.shortcutKeyCode);
    jsoncodec::putOptional(j, "shortcutModifiers", space.shortcutModifiers);
    jsoncodec::putOptional(j, "folder", space.folder);
}

void from_json(const Json& j, WorkspaceSpace& space) {
    WorkspaceSpace out;
    out.id = jsoncodec::require<Uuid>(j, "id");
    out.name = jsoncodec::require<std::string>(j, "name");
    out.shortcutKeyCode = optionalUnsigned<std::uint16_t>(j, "shortcutKeyCode", "UInt16");
    out.shortcutModifiers = optionalUnsigned<std::uint64_t>(j, "shortcutModifiers", "UInt64");
    out.folder = jsoncodec::optional<std::string>(j, "folder");
    space = std::move(out);
}

}  // namespace quorvale
