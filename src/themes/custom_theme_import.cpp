// Decoding and validating a pasted theme, its errors, and the ids imported themes get.
#include "themes/custom_theme_import.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/uuid.h"
#include "themes/hex_color.h"

namespace quorvale {

// Turns pasted JSON text into a theme or throws an error whose message can be shown as it is. The
// text is parsed once; the document is decoded into a typed import object and also kept, because
// the check for unknown colour names needs the raw keys. Name, variants, key names and colour
// values are then checked in turn, and only a text that passes them all becomes a theme. Errors
// are made by named factories, which pair each kind with its message and payload. A separate check
// recognises the ids that generated themes receive.
ThemeImportError::ThemeImportError(Kind kind, std::string payload, const std::string& message)
    : std::runtime_error(message), kind_(kind), payload_(std::move(payload)) {}

ThemeImportError ThemeImportError::missingField(std::string key) {
    // Built before the key is moved into the payload; the other order would read a moved-from
    // string.
    const std::string message = "The theme text is missing a required \"" + key + "\" value.";
    return ThemeImportError(Kind::missingField, std::move(key), message);
}

ThemeImportError ThemeImportError::invalidColorValue(std::string key) {
    const std::string message =
        "The color \"" + key + "\" isn't a valid hex color (expected a format like #RRGGBB or #RRGGBBAA).";
    return ThemeImportError(Kind::invalidColorValue, std::move(key), message);
}

ThemeImportError ThemeImportError::readFailed(const std::string& underlying) {
    return ThemeImportError(Kind::readFailed, {}, "The file couldn't be read: " + underlying);
}

ThemeImportError ThemeImportError::writeFailed(const std::string& underlying) {
    return ThemeImportError(Kind::writeFailed, {}, "The theme couldn't be saved: " + underlying);
}

ThemeImportError ThemeImportError::userCancelled() {
    return ThemeImportError(Kind::userCancelled, {}, "Import was cancelled.");
}

ThemeImportError ThemeImportError::invalidFormat() {
    return ThemeImportError(
        Kind::invalidFormat, {},
        "This text isn't a valid Quorvale theme. Make sure it's JSON matching the Quorvale theme format.");
}

ThemeImportError ThemeImportError::missingVariant() {
    return ThemeImportError(Kind::missingVariant, {}, "The theme must define at least one of \"light\" or \"dark\".");
}

ThemeImportError ThemeImportError::unknownColorKeys(const std::vector<std::string>& keys) {
    std::string named;
    for (const std::string& key : keys) named += (named.empty() ? "\"" : ", \"") + key + "\"";
    std::string known;
    // The list of allowed names comes from the same field table that keysNamingNoColor checks
    // against, so a new colour field appears in both without an edit here.
    for (const auto& field : ThemeAppearanceColors::fields()) known += (known.empty() ? "" : ", ") + std::string(field.name);
    const std::string message = (keys.size() == 1 ? "The color " + named + " isn't a Quorvale theme color."
                                                   : "The colors " + named + " aren't Quorvale theme colors.") +
                                " A \"light\" or \"dark\" set may hold: " + known + ".";
    return ThemeImportError(Kind::unknownColorKeys, text::joined(keys, ", "), message);
}

namespace {

// The keys of the document's colour sets that name no colour, light's
// before dark's, each once.
std::vector<std::string> keysNamingNoColor(const Json& document) {
    const auto& fields = ThemeAppearanceColors::fields();
    std::vector<std::string> unknown;
    for (const char* variant : {"light", "dark"}) {
        const auto set = document.find(variant);
        // A variant that is missing or null has no keys to check. Both are legal as long as the
        // other variant is present.
        if (set == document.end() || !set->is_object()) continue;
        for (const auto& [key, value] : set->items()) {
            const bool known = std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return key == f.name; });
            // A misspelling used in both light and dark is reported once, at its first place. The
            // linear search is enough for the handful of keys a set holds.
            if (!known && std::find(unknown.begin(), unknown.end(), key) == unknown.end()) unknown.push_back(key);
        }
    }
    return unknown;
}

std::optional<Json> parsedDocument(std::string_view json) {
    try {
        return jsoncodec::parseDocument(json);
    } catch (const DecodingError&) {
        // Malformed text becomes an empty result, whichever of the two exception families reports
        // it. Other exceptions, such as running out of memory, still reach the caller.
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<CustomThemeImport> decodedImport(const Json& document) {
    try {
        return document.get<CustomThemeImport>();
    } catch (const DecodingError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void to_json(Json& j, const CustomThemeImport& value) {
    j = Json::object();
    j["name"] = value.name;
    jsoncodec::putOptional(j, "light", value.light);
    jsoncodec::putOptional(j, "dark", value.dark);
}

void from_json(const Json& j, CustomThemeImport& value) {
    // Filled separately and moved over at the end, so a throw part way leaves the caller's value
    // untouched.
    CustomThemeImport out;
    out.name = jsoncodec::require<std::string>(j, "name");
    out.light = jsoncodec::optional<ThemeAppearanceColors>(j, "light");
    out.dark = jsoncodec::optional<ThemeAppearanceColors>(j, "dark");
    value = std::move(out);
}

std::optional<CustomThemeImport> CustomThemeImport::decode(std::string_view json) {
    const std::optional<Json> document = parsedDocument(json);
    if (!document) return std::nullopt;
    return decodedImport(*document);
}

ThemeDefinition CustomThemeImport::makeTheme(std::string_view json, std::optional<std::string> existingID) {
    const std::optional<Json> document = parsedDocument(json);
    std::optional<CustomThemeImport> found = document ? decodedImport(*document) : std::nullopt;
    // Unparsable text and JSON of the wrong shape end in the same error, so a missing name key is
    // reported here; missingField below is for a name that is present but blank.
    if (!found) throw ThemeImportError::invalidFormat();
    CustomThemeImport decoded = std::move(*found);

    std::string name = text::trimmed(decoded.name);
    if (name.empty()) throw ThemeImportError::missingField("name");

    if (!decoded.light && !decoded.dark) throw ThemeImportError::missingVariant();

    // Must look at the raw document: the decoded sets have no place for a key that names no
    // colour. It runs before the colour check, so a misspelt key is reported ahead of a bad value.
    if (const std::vector<std::string> unknown = keysNamingNoColor(*document); !unknown.empty()) {
        throw ThemeImportError::unknownColorKeys(unknown);
    }

    // Pointers avoid copying the sets, and the order makes an error in light win over one in dark.
    for (const auto* variant : {&decoded.light, &decoded.dark}) {
        if (!*variant) continue;
        for (const auto& entry : (*variant)->definedColorEntries()) {
            if (!parseHexColor(entry.value)) throw ThemeImportError::invalidColorValue(entry.field);
        }
    }

    ThemeDefinition theme;
    theme.schemaVersion = 1;
    // A given id is used as it stands. Without one, the prefix and a random UUID make a
    // 43-character id in the form isImportedThemeID accepts.
    theme.id = existingID ? std::move(*existingID)
                          : std::string(importedThemeIDPrefix) + Uuid::random().uuidString();
    theme.name = std::move(name);
    theme.source = ThemeSource::imported;
    theme.useVibrancy = true;
    // The sets are moved out only now, after the last check that reads them.
    theme.light = std::move(decoded.light);
    theme.dark = std::move(decoded.dark);
    return theme;
}

bool isImportedThemeID(std::string_view id) {
    if (!id.starts_with(importedThemeIDPrefix)) return false;
    const std::string_view uuid = id.substr(importedThemeIDPrefix.size());
    // The exact length also bounds the loop below and rules out text trailing the UUID.
    if (uuid.size() != 36) return false;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        // The hyphens of the 8-4-4-4-12 grouping. Every other position must be a hex digit of
        // either case, so an id that passes holds no path separator and no dot after the prefix.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace quorvale
