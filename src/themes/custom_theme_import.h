// User-pasted themes: the import object, its validation and the errors the user sees.
#pragma once

// Themes pasted by the user (typically written by a language model from the
// design prompt): their JSON, their validation and the errors shown for them.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "themes/theme_definition.h"

namespace quorvale {

// Why a theme could not be imported. what() is the message shown to the user.
class ThemeImportError : public std::runtime_error {
public:
    enum class Kind {
        missingField,
        invalidColorValue,
        readFailed,
        writeFailed,
        userCancelled,
        invalidFormat,
        missingVariant,
        unknownColorKeys,
    };

    static ThemeImportError missingField(std::string key);
    static ThemeImportError invalidColorValue(std::string key);
    // `underlying` is the underlying error's own description.
    static ThemeImportError readFailed(const std::string& underlying);
    static ThemeImportError writeFailed(const std::string& underlying);
    static ThemeImportError userCancelled();
    static ThemeImportError invalidFormat();
    static ThemeImportError missingVariant();
    // `keys`: the colour keys no colour set has, in the order to name them.
    static ThemeImportError unknownColorKeys(const std::vector<std::string>& keys);

    Kind kind() const { return kind_; }
    // The JSON key of missingField and invalidColorValue, the unknown keys
    // of unknownColorKeys joined by ", "; empty otherwise.
    const std::string& payload() const { return payload_; }
    std::string localizedDescription() const { return what(); }

private:
    ThemeImportError(Kind kind, std::string payload, const std::string& message);
    Kind kind_;
    std::string payload_;
};

// The import object: a name and at least one colour set. Keys it does not
// name at the top level are ignored, so a whole theme file is accepted too;
// inside a colour set, a key that names no colour is refused by makeTheme
// (a misspelt colour would otherwise import as no colour at all).
struct CustomThemeImport {
    std::string name;
    std::optional<ThemeAppearanceColors> light;
    std::optional<ThemeAppearanceColors> dark;

    // The import object `json` holds, as typed (nothing trimmed or
    // checked beyond the JSON's shape); none when it is not one.
    static std::optional<CustomThemeImport> decode(std::string_view json);

    // Validates `json` (UTF-8) and makes an imported theme of it, with
    // `existingID` as its id or else "custom." and a new UUID. Checks, in
    // order, the first failure ending it: the JSON decodes (invalidFormat);
    // the trimmed name is not empty (missingField "name"); a variant is
    // present (missingVariant); every key of light and dark names a colour
    // (unknownColorKeys naming the others); every defined colour of light,
    // then of dark, in field order, parses as hex (invalidColorValue naming
    // its key).
    // Colour texts are kept exactly as written. No side effects.
    static ThemeDefinition makeTheme(std::string_view json, std::optional<std::string> existingID = std::nullopt);

    friend bool operator==(const CustomThemeImport&, const CustomThemeImport&) = default;
};

// "name" always, a variant only when present.
void to_json(Json& j, const CustomThemeImport& value);
void from_json(const Json& j, CustomThemeImport& value);

// The prefix of every imported theme's id.
inline constexpr std::string_view importedThemeIDPrefix = "custom.";
// Whether `id` is "custom." followed by a UUID in its 36-character text form,
// the only ids the program ever gives imported themes, and so the only ones
// it will turn into a file name.
bool isImportedThemeID(std::string_view id);

}  // namespace quorvale
