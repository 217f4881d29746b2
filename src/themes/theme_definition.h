// A theme, its light and dark colour sets and its origin, in the JSON form of a theme file.
#pragma once

// The theme model: a theme, its two colour sets and its origin, with their
// JSON form (the form of a theme file).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json_codec.h"

namespace quorvale {

// Where a theme comes from. JSON: the raw text.
enum class ThemeSource { builtIn, imported };

std::string_view rawValue(ThemeSource source);
// Only the exact raw texts name a source.
std::optional<ThemeSource> themeSourceFromRaw(std::string_view raw);

void to_json(Json& j, ThemeSource source);
// A text other than the two raw texts is a DecodingError.
void from_json(const Json& j, ThemeSource& source);

// The colours of one appearance. Each is hex text as written (never trimmed,
// re-cased or validated here) or absent; the six kind colours from `accent`
// on may hold "auto" in any case, meaning "derive it".
struct ThemeAppearanceColors {
    std::optional<std::string> backgroundWindow;
    std::optional<std::string> backgroundCard;
    std::optional<std::string> borderCard;
    std::optional<std::string> borderPanel;
    std::optional<std::string> textPrimary;
    std::optional<std::string> textSecondary;
    std::optional<std::string> accent;
    std::optional<std::string> layoutColor;
    std::optional<std::string> workspaceColor;
    std::optional<std::string> hotkeyColor;
    std::optional<std::string> spaceColor;
    std::optional<std::string> appActionColor;

    using Field = std::optional<std::string> ThemeAppearanceColors::*;
    struct FieldInfo {
        const char* name;  // the JSON key
        Field member;
        bool mayBeAuto;
    };
    // The twelve fields in their fixed order: six surfaces, six kinds.
    static const std::array<FieldInfo, 12>& fields();

    struct Entry {
        std::string field;
        std::string value;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Every field of this set, and the fallback's where this one is absent.
    // A present value is kept whatever it says ("auto", empty, unreadable).
    ThemeAppearanceColors merged(const ThemeAppearanceColors& fallback) const;
    // The colours that count as set, in field order: every present surface
    // colour, and every present kind colour whose lower-cased text is not
    // exactly "auto" (no trimming: " auto" is listed).
    std::vector<Entry> definedColorEntries() const;

    friend bool operator==(const ThemeAppearanceColors&, const ThemeAppearanceColors&) = default;
};

// Every key optional (absent or null: absent), each a string; a present field
// is written, an absent one is not. Unknown keys are ignored.
void to_json(Json& j, const ThemeAppearanceColors& colors);
void from_json(const Json& j, ThemeAppearanceColors& colors);

// One theme. Identified by `id` (exact text) everywhere.
struct ThemeDefinition {
    std::int64_t schemaVersion = 1;
    std::string id;
    std::string name;
    ThemeSource source = ThemeSource::imported;
    bool useVibrancy = true;
    std::optional<ThemeAppearanceColors> light;
    std::optional<ThemeAppearanceColors> dark;

    // The variant for the appearance, else the other one, else an empty set.
    ThemeAppearanceColors colors(bool isDark) const;
    // Whether the theme has a variant of its own for the appearance.
    bool hasVariant(bool isDark) const { return isDark ? dark.has_value() : light.has_value(); }

    // The twenty built-in themes in their fixed order; the first is the
    // default theme.
    static const std::vector<ThemeDefinition>& builtInThemes();
    static const ThemeDefinition& defaultTheme();
    static constexpr const char* defaultThemeID = "default";

    friend bool operator==(const ThemeDefinition&, const ThemeDefinition&) = default;
};

// "id" and "name" required; "schemaVersion" (integer, default 1), "source"
// (default imported), "useVibrancy" (default true), "light", "dark"
// optional, null counting as absent. Any wrong type fails the whole value
// with a DecodingError. Writing puts the five scalars always and a variant
// only when present.
void to_json(Json& j, const ThemeDefinition& theme);
void from_json(const Json& j, ThemeDefinition& theme);

// A theme file's text: a theme, pretty-printed with sorted keys.
std::string encodeThemeFile(const ThemeDefinition& theme);
// Reads a theme file's text through the depth-limited parser. Throws
// nlohmann's parse_error, DecodingError or nlohmann's type_error.
ThemeDefinition decodeThemeFile(std::string_view text);

}  // namespace quorvale
