// The theme model's JSON, merging colour sets with a fallback, and a theme file's bytes.
#include "themes/theme_definition.h"

#include "platform/text.h"

namespace quorvale {

// Converts themes and their colour sets to and from JSON, and fills or selects colours when some
// are unset. One table of field names and member pointers drives the merging, listing, writing and
// reading of a colour set, so those four agree on the fields and their order. Reading a theme file
// parses the text, then goes through the from_json functions here, which throw on a wrong type or
// an unknown source; writing goes through the matching to_json functions.
std::string_view rawValue(ThemeSource source) {
    switch (source) {
        case ThemeSource::builtIn: return "builtIn";
        case ThemeSource::imported: return "imported";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "imported";
}

std::optional<ThemeSource> themeSourceFromRaw(std::string_view raw) {
    if (raw == "builtIn") return ThemeSource::builtIn;
    if (raw == "imported") return ThemeSource::imported;
    return std::nullopt;
}

void to_json(Json& j, ThemeSource source) { j = std::string(rawValue(source)); }

void from_json(const Json& j, ThemeSource& source) {
    if (!j.is_string()) throw DecodingError::typeMismatch("String");
    const auto parsed = themeSourceFromRaw(j.get_ref<const std::string&>());
    if (!parsed) {
        throw DecodingError::dataCorrupted("Cannot initialize ThemeSource from invalid String value " +
                                           j.get<std::string>());
    }
    // Assigned only after both checks, so a throw leaves the caller's value as it was.
    source = *parsed;
}

const std::array<ThemeAppearanceColors::FieldInfo, 12>& ThemeAppearanceColors::fields() {
    using T = ThemeAppearanceColors;
    // The names are the JSON keys, so renaming one stops existing files' values from being found.
    // A new colour member needs a row here and a larger array size; without the row it is not
    // merged, listed, written or read. The flag marks fields where "auto" is a setting rather than
    // a colour.
    static const std::array<FieldInfo, 12> table{{
        {"backgroundWindow", &T::backgroundWindow, false},
        {"backgroundCard", &T::backgroundCard, false},
        {"borderCard", &T::borderCard, false},
        {"borderPanel", &T::borderPanel, false},
        {"textPrimary", &T::textPrimary, false},
        {"textSecondary", &T::textSecondary, false},
        {"accent", &T::accent, true},
        {"layoutColor", &T::layoutColor, true},
        {"workspaceColor", &T::workspaceColor, true},
        {"hotkeyColor", &T::hotkeyColor, true},
        {"spaceColor", &T::spaceColor, true},
        {"appActionColor", &T::appActionColor, true},
    }};
    return table;
}

ThemeAppearanceColors ThemeAppearanceColors::merged(const ThemeAppearanceColors& fallback) const {
    ThemeAppearanceColors out = *this;
    for (const FieldInfo& field : fields()) {
        // Only an unset field takes the fallback's value. "auto" counts as set: an accent of
        // "auto" over a fallback of "#112233" stays "auto".
        if (!(out.*field.member)) out.*field.member = fallback.*field.member;
    }
    return out;
}

std::vector<ThemeAppearanceColors::Entry> ThemeAppearanceColors::definedColorEntries() const {
    std::vector<Entry> out;
    for (const FieldInfo& field : fields()) {
        const auto& value = this->*field.member;
        if (!value) continue;
        // "auto" is skipped only where the field allows it. In backgroundCard it is returned like
        // any other text, so whoever checks the entries sees it.
        if (field.mayBeAuto && text::lowercased(*value) == "auto") continue;
        out.push_back({field.name, *value});
    }
    return out;
}

void to_json(Json& j, const ThemeAppearanceColors& colors) {
    // Starts as an object so that a set with no colours does not become null, which from_json
    // would refuse.
    j = Json::object();
    for (const auto& field : ThemeAppearanceColors::fields()) {
        jsoncodec::putOptional(j, field.name, colors.*field.member);
    }
}

void from_json(const Json& j, ThemeAppearanceColors& colors) {
    if (!j.is_object()) throw DecodingError::typeMismatch("ThemeAppearanceColors");
    // Filled apart and moved in at the end, so a field that throws leaves `colors` unchanged.
    ThemeAppearanceColors out;
    for (const auto& field : ThemeAppearanceColors::fields()) {
        out.*field.member = jsoncodec::optional<std::string>(j, field.name);
    }
    colors = std::move(out);
}

// Picks a whole variant and never mixes fields of the two: a theme with only a light variant gives
// its light colours in dark mode too. With neither, every field comes back unset.
ThemeAppearanceColors ThemeDefinition::colors(bool isDark) const {
    const auto& own = isDark ? dark : light;
    const auto& other = isDark ? light : dark;
    if (own) return *own;
    if (other) return *other;
    return {};
}

void to_json(Json& j, const ThemeDefinition& theme) {
    j = Json::object();
    j["schemaVersion"] = theme.schemaVersion;
    j["id"] = theme.id;
    j["name"] = theme.name;
    j["source"] = theme.source;
    j["useVibrancy"] = theme.useVibrancy;
    jsoncodec::putOptional(j, "light", theme.light);
    jsoncodec::putOptional(j, "dark", theme.dark);
}

void from_json(const Json& j, ThemeDefinition& theme) {
    ThemeDefinition out;
    // Defaults let a file leave these keys out, while id and name are required. The version is
    // stored as read and not compared with anything here.
    out.schemaVersion = jsoncodec::optional<std::int64_t>(j, "schemaVersion").value_or(1);
    out.id = jsoncodec::require<std::string>(j, "id");
    out.name = jsoncodec::require<std::string>(j, "name");
    out.source = jsoncodec::optional<ThemeSource>(j, "source").value_or(ThemeSource::imported);
    out.useVibrancy = jsoncodec::optional<bool>(j, "useVibrancy").value_or(true);
    out.light = jsoncodec::optional<ThemeAppearanceColors>(j, "light");
    out.dark = jsoncodec::optional<ThemeAppearanceColors>(j, "dark");
    theme = std::move(out);
}

// dump throws nlohmann's type_error when a string is not UTF-8, so a caller gets the complete text
// or an exception.
std::string encodeThemeFile(const ThemeDefinition& theme) {
    // nlohmann keeps object keys sorted, so the file's keys are.
    return Json(theme).dump(2) + "\n";
}

ThemeDefinition decodeThemeFile(std::string_view text) {
    return jsoncodec::parseDocument(text).get<ThemeDefinition>();
}

}  // namespace quorvale
