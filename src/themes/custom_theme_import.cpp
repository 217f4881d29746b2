// Decoding and validating a pasted theme, its errors, and the ids imported themes get.
#include "themes/custom_theme_import.h"

#include "platform/text.h"
#include "platform/uuid.h"
#include "themes/hex_color.h"

namespace quorvale {

ThemeImportError::ThemeImportError(Kind kind, std::string payload, const std::string& message)
    : std::runtime_error(message), kind_(kind), payload_(std::move(payload)) {}

ThemeImportError ThemeImportError::missingField(std::string key) {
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

void to_json(Json& j, const CustomThemeImport& value) {
    j = Json::object();
    j["name"] = value.name;
    jsoncodec::putOptional(j, "light", value.light);
    jsoncodec::putOptional(j, "dark", value.dark);
}

void from_json(const Json& j, CustomThemeImport& value) {
    CustomThemeImport out;
    out.name = jsoncodec::require<std::string>(j, "name");
    out.light = jsoncodec::optional<ThemeAppearanceColors>(j, "light");
    out.dark = jsoncodec::optional<ThemeAppearanceColors>(j, "dark");
    value = std::move(out);
}

std::optional<CustomThemeImport> CustomThemeImport::decode(std::string_view json) {
    try {
        return jsoncodec::parseDocument(json).get<CustomThemeImport>();
    } catch (const DecodingError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

ThemeDefinition CustomThemeImport::makeTheme(std::string_view json, std::optional<std::string> existingID) {
    std::optional<CustomThemeImport> found = decode(json);
    if (!found) throw ThemeImportError::invalidFormat();
    CustomThemeImport decoded = std::move(*found);

    std::string name = text::trimmed(decoded.name);
    if (name.empty()) throw ThemeImportError::missingField("name");

    if (!decoded.light && !decoded.dark) throw ThemeImportError::missingVariant();

    for (const auto* variant : {&decoded.light, &decoded.dark}) {
        if (!*variant) continue;
        for (const auto& entry : (*variant)->definedColorEntries()) {
            if (!parseHexColor(entry.value)) throw ThemeImportError::invalidColorValue(entry.field);
        }
    }

    ThemeDefinition theme;
    theme.schemaVersion = 1;
    theme.id = existingID ? std::move(*existingID)
                          : std::string(importedThemeIDPrefix) + Uuid::random().uuidString();
    theme.name = std::move(name);
    theme.source = ThemeSource::imported;
    theme.useVibrancy = true;
    theme.light = std::move(decoded.light);
    theme.dark = std::move(decoded.dark);
    return theme;
}

bool isImportedThemeID(std::string_view id) {
    if (!id.starts_with(importedThemeIDPrefix)) return false;
    const std::string_view uuid = id.substr(importedThemeIDPrefix.size());
    if (uuid.size() != 36) return false;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace quorvale
