// Workspaces' and their layouts' JSON, strict on numbers, with the hash by id.
#include "workspaces/workspace.h"

#include <cmath>
#include <limits>
#include <utility>

namespace quorvale {

namespace {

// Folds one value into the running seed. The shifted copies of the old seed make the result depend
// on the order of the calls, so swapping two calls changes the hash.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Goes by the number's value, not its spelling: 5 and 5.0 both give 5, while -1 and 5.5 throw
// dataCorrupted under the key. A value that is no number at all is a type mismatch instead.
std::uint64_t decodeUnsigned64(const Json& value, const char* key) {
    const auto doesNotFit = [&] {
        return DecodingError(DecodingError::Kind::dataCorrupted, {key},
                             "Parsed JSON number <" + value.dump() + "> does not fit in UInt64.");
    };
    // Has to come before the signed test: is_number_integer is true for unsigned numbers as well,
    // and one above the int64_t maximum would come out negative there and be refused.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < 0) throw doesNotFit();
        return static_cast<std::uint64_t>(n);
    }
    if (value.is_number_float()) {
        // These tests must precede the cast, since converting a double outside the target's range
        // is undefined. NaN fails the first comparison because it differs from itself, and
        // infinity fails the last.
        const double d = value.get<double>();
        // 2^64 itself is the first value out of range.
        if (std::trunc(d) != d || d < 0 || d >= 18446744073709551616.0) throw doesNotFit();
        return static_cast<std::uint64_t>(d);
    }
    jsoncodec::detail::throwTypeMismatch("UInt64", value, key);
}

std::optional<std::uint64_t> optionalUnsigned64(const Json& object, const char* key) {
    const Json* value = jsoncodec::optionalRef(object, key);
    if (!value) return std::nullopt;
    return decodeUnsigned64(*value, key);
}

// Reads through the 64-bit decoder to share its rule on whole numbers, then narrows: 65535 passes,
// 65536 throws.
std::optional<std::uint16_t> optionalUnsigned16(const Json& object, const char* key) {
    const Json* value = jsoncodec::optionalRef(object, key);
    if (!value) return std::nullopt;
    // Checked before the decoder runs, because the catch below treats each DecodingError as a
    // number out of range and would hide a wrong type.
    if (!value->is_number()) jsoncodec::detail::throwTypeMismatch("UInt16", *value, key);
    std::uint64_t n = 0;
    try {
        n = decodeUnsigned64(*value, key);
    } catch (const DecodingError&) {
        // Stands for a number the decoder refused, such as -1 or 2.5. Being above 65535, it falls
        // into the throw below, so the message names UInt16 and not UInt64.
        n = std::numeric_limits<std::uint64_t>::max();
    }
    if (n > std::numeric_limits<std::uint16_t>::max()) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, {key},
                            "Parsed JSON number <" + value->dump() + "> does not fit in UInt16.");
    }
    return static_cast<std::uint16_t>(n);
}

// One entry that is not a string fails the whole map, with the entry's name after the key in the
// error's path. An empty object gives an empty map, which stays distinct from no value.
std::optional<std::map<std::string, std::string>> optionalTextMap(const Json& object, const char* key) {
    const Json* value = jsoncodec::optionalRef(object, key);
    if (!value) return std::nullopt;
    if (!value->is_object()) jsoncodec::detail::throwTypeMismatch("Dictionary<String, String>", *value, key);
    std::map<std::string, std::string> out;
    for (const auto& [name, text] : value->items()) {
        if (!text.is_string()) {
            throw DecodingError(DecodingError::Kind::typeMismatch, {key, name},
                                "Expected to decode String but found " +
                                    jsoncodec::detail::describeJsonType(text) + " instead");
        }
        out.emplace(name, text.get<std::string>());
    }
    return out;
}

std::vector<WindowInfo> requireWindows(const Json& object) {
    const Json& value = jsoncodec::requireRef(object, "windowInfos");
    // Null is tested ahead of the array check so that it is reported as a missing value and not as
    // a wrong type.
    if (value.is_null()) throw DecodingError::valueNotFound("Array<WindowInfo>", {"windowInfos"});
    if (!value.is_array()) jsoncodec::detail::throwTypeMismatch("Array<WindowInfo>", value, "windowInfos");
    std::vector<WindowInfo> windows;
    windows.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        try {
            windows.push_back(value[i].get<WindowInfo>());
        } catch (const DecodingError& error) {
            // The window's decoder knows only the path inside its own record. The list's key and
            // the index go in front, so a failure at "x" in the third window reads windowInfos,
            // Index 2, x.
            std::vector<std::string> path{"windowInfos", "Index " + std::to_string(i)};
            path.insert(path.end(), error.codingPath().begin(), error.codingPath().end());
            throw DecodingError(error.kind(), std::move(path), error.debugDescription());
        }
    }
    return windows;
}

// Reads the arrangement by hand because its date needs the form passed along. A failure inside it
// is rethrown with the key added to its path.
std::optional<DisplayArrangementInfo> optionalArrangement(const Json& object, DateForm form) {
    const Json* value = jsoncodec::optionalRef(object, "displayArrangement");
    if (!value) return std::nullopt;
    try {
        return arrangementFromJson(*value, form);
    } catch (const DecodingError& error) {
        jsoncodec::detail::rethrowUnderKey(error, "displayArrangement");
    }
}

}  // namespace

// Equality looks at the id alone, so no other field may enter here: two records with one id but
// different names are equal and must hash alike. Those without an id all get the same hash.
std::size_t hashValue(const Workspace& workspace) {
    std::size_t seed = 0;
    combine(seed, workspace.id ? 1 : 0);
    if (workspace.id) combine(seed, std::hash<Uuid>{}(*workspace.id));
    return seed;
}

std::size_t hashValue(const CustomLayout& layout) { return std::hash<Uuid>{}(layout.id); }

void to_json(Json& target, const CustomLayout& layout) {
    // Built aside and moved in only when complete: this JSON library never
    // frees what a to_json had put into its target before throwing (a
    // non-finite number).
    Json j = Json::object();
    j["id"] = layout.id;
    j["name"] = layout.name;
    Json rects = Json::array();
    for (const Rect& rect : layout.layout) rects.push_back(jsoncodec::encodeRect(rect));
    j["layout"] = std::move(rects);
    target = std::move(j);
}

// Fills a local record and assigns it last, so a throw part way leaves the caller's layout as it
// was.
void from_json(const Json& j, CustomLayout& layout) {
    CustomLayout out;
    out.id = jsoncodec::require<Uuid>(j, "id");
    out.name = jsoncodec::require<std::string>(j, "name");
    const Json& rects = jsoncodec::requireRef(j, "layout");
    if (rects.is_null()) throw DecodingError::valueNotFound("Array<CGRect>", {"layout"});
    if (!rects.is_array()) jsoncodec::detail::throwTypeMismatch("Array<CGRect>", rects, "layout");
    for (std::size_t i = 0; i < rects.size(); ++i) {
        try {
            out.layout.push_back(jsoncodec::decodeRect(rects[i]));
        } catch (const DecodingError& error) {
            // The path ends at the rectangle's index: unlike the windows' errors, whatever path
            // the inner error carried is dropped, and only its kind and description are kept.
            throw DecodingError(error.kind(), {"layout", "Index " + std::to_string(i)}, error.debugDescription());
        }
    }
    layout = std::move(out);
}

Json toJson(const Workspace& w, DateForm form) {
    Json j = Json::object();
    jsoncodec::putOptional(j, "id", w.id);
    // Written without a condition, as is the window list, because workspaceFromJson throws when
    // either key is absent.
    j["name"] = w.name;
    j["windowInfos"] = w.windowInfos;
    jsoncodec::putOptional(j, "shortcutKeyCode", w.shortcutKeyCode);
    jsoncodec::putOptional(j, "shortcutModifiers", w.shortcutModifiers);
    // Set directly and not through putOptional, since the date form has to reach the arrangement's
    // own encoder.
    if (w.displayArrangement) j["displayArrangement"] = toJson(*w.displayArrangement, form);
    jsoncodec::putOptional(j, "customLayout", w.customLayout);
    jsoncodec::putOptional(j, "closeNonWorkspaceWindows", w.closeNonWorkspaceWindows);
    jsoncodec::putOptional(j, "skipLaunchMissingApps", w.skipLaunchMissingApps);
    jsoncodec::putOptional(j, "spaceId", w.spaceId);
    jsoncodec::putOptional(j, "folder", w.folder);
    if (w.appDeeplinks) {
        // An empty map is a value: written as {} rather than dropped.
        Json links = Json::object();
        for (const auto& [key, text] : *w.appDeeplinks) links[key] = text;
        j["appDeeplinks"] = std::move(links);
    }
    return j;
}

// The form must be the one the record was written with. Fields are read in the order below and the
// first bad one throws, so a record with several faults reports only that one.
Workspace workspaceFromJson(const Json& j, DateForm form) {
    Workspace w;
    w.id = jsoncodec::optional<Uuid>(j, "id");
    w.name = jsoncodec::require<std::string>(j, "name");
    w.windowInfos = requireWindows(j);
    // The two halves of the shortcut are read independently: a record holding just one of them
    // still loads, so code that builds a shortcut has to check both.
    w.shortcutKeyCode = optionalUnsigned16(j, "shortcutKeyCode");
    w.shortcutModifiers = optionalUnsigned64(j, "shortcutModifiers");
    w.displayArrangement = optionalArrangement(j, form);
    w.customLayout = jsoncodec::optional<CustomLayout>(j, "customLayout");
    w.closeNonWorkspaceWindows = jsoncodec::optional<bool>(j, "closeNonWorkspaceWindows");
    w.skipLaunchMissingApps = jsoncodec::optional<bool>(j, "skipLaunchMissingApps");
    w.spaceId = jsoncodec::optional<Uuid>(j, "spaceId");
    w.folder = jsoncodec::optional<std::string>(j, "folder");
    w.appDeeplinks = optionalTextMap(j, "appDeeplinks");
    return w;
}

void to_json(Json& j, const Workspace& workspace) { j = toJson(workspace, DateForm::referenceSeconds); }

// The assignment happens only once the whole record has been read, so a failed read leaves the
// target unchanged.
void from_json(const Json& j, Workspace& workspace) {
    workspace = workspaceFromJson(j, DateForm::referenceSeconds);
}

}  // namespace quorvale
