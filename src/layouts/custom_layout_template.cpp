// A user layout's JSON, strict about its shortcut numbers.
#include "layouts/custom_layout_template.h"

#include <cmath>
#include <limits>
#include <utility>

namespace quorvale {

namespace {

std::optional<std::uint64_t> optionalUnsigned(const Json& object, const char* key, std::uint64_t max) {
    const Json* value = jsoncodec::optionalRef(object, key);
    if (!value || value->is_null()) return std::nullopt;
    const auto doesNotFit = [&] {
        return DecodingError(DecodingError::Kind::dataCorrupted, {key},
                             "Parsed JSON number <" + value->dump() + "> does not fit.");
    };
    std::uint64_t n = 0;
    // Tested before the signed case because is_number_integer() is true for unsigned values too,
    // and one above 2^63-1 read as signed would come out negative.
    if (value->is_number_unsigned()) {
        n = value->get<std::uint64_t>();
    } else if (value->is_number_integer()) {
        if (value->get<std::int64_t>() < 0) throw doesNotFit();
        n = static_cast<std::uint64_t>(value->get<std::int64_t>());
    } else if (value->is_number_float()) {
        const double d = value->get<double>();
        // The cast below is undefined for a double outside the target's range, so everything is
        // ruled out first. The limit is 2^64, which a double holds exactly; 2^64-1 would round up
        // to it, hence `>=`.
        if (!std::isfinite(d) || std::trunc(d) != d || d < 0 || d >= 18446744073709551616.0) throw doesNotFit();
        n = static_cast<std::uint64_t>(d);
    } else {
        throw DecodingError::typeMismatch("UInt", {key});
    }
    if (n > max) throw doesNotFit();
    return n;
}

}  // namespace

void to_json(Json& j, const CustomLayoutTemplate& layout) {
    j = Json::object();
    j["id"] = layout.id;
    j["name"] = layout.name;
    j["templateDescription"] = layout.templateDescription;
    Json panes = Json::array();
    for (const Rect& pane : layout.panes) panes.push_back(jsoncodec::encodeRect(pane));
    j["panes"] = std::move(panes);
    jsoncodec::putOptional(j, "spaceId", layout.spaceId);
    jsoncodec::putOptional(j, "folder", layout.folder);
    jsoncodec::putOptional(j, "shortcutKeyCode", layout.shortcutKeyCode);
    jsoncodec::putOptional(j, "shortcutModifiers", layout.shortcutModifiers);
    jsoncodec::putOptional(j, "defaultTemplateKey", layout.defaultTemplateKey);
    j["applyToAllDisplays"] = layout.applyToAllDisplays;
}

void from_json(const Json& j, CustomLayoutTemplate& layout) {
    // Filled in a local and moved over at the end, so a throw halfway leaves the caller's layout
    // as it was.
    CustomLayoutTemplate out;
    out.id = jsoncodec::require<Uuid>(j, "id");
    out.name = jsoncodec::require<std::string>(j, "name");
    out.templateDescription = jsoncodec::require<std::string>(j, "templateDescription");
    const Json& panes = jsoncodec::requireRef(j, "panes");
    if (!panes.is_array()) throw DecodingError::typeMismatch("Array", {"panes"});
    for (const Json& pane : panes) out.panes.push_back(jsoncodec::decodeRect(pane));
    out.spaceId = jsoncodec::optional<Uuid>(j, "spaceId");
    out.folder = jsoncodec::optional<std::string>(j, "folder");
    // The limit passed here is what makes the narrowing cast lossless: 65536 throws instead of
    // wrapping to 0.
    if (const auto code = optionalUnsigned(j, "shortcutKeyCode", std::numeric_limits<std::uint16_t>::max())) {
        out.shortcutKeyCode = static_cast<std::uint16_t>(*code);
    }
    out.shortcutModifiers = optionalUnsigned(j, "shortcutModifiers", std::numeric_limits<std::uint64_t>::max());
    out.defaultTemplateKey = jsoncodec::optional<std::string>(j, "defaultTemplateKey");
    out.applyToAllDisplays = jsoncodec::optional<bool>(j, "applyToAllDisplays").value_or(false);
    layout = std::move(out);
}

}  // namespace quorvale
