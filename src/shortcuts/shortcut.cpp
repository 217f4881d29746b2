// Key names and modifier glyphs for showing a shortcut, its JSON, and conversion to and from hot keys.
#include "shortcuts/shortcut.h"

#include <array>
#include <limits>
#include <unordered_map>
#include <utility>

#include "platform/text.h"
#include "shortcuts/archived_shortcut.h"

namespace quorvale {

namespace {

struct KeyName {
    std::uint16_t keyCode;
    const char* name;
};

// Virtual key codes of an ANSI keyboard and the names people know them by.
constexpr std::array<KeyName, 99> kKeyNames{{
    // Editing and navigation
    {36, "\u23CE"}, {48, "\u21E5"}, {49, "Space"}, {51, "\u232B"}, {53, "\u238B"},
    {117, "\u2326"}, {114, "Help"}, {115, "\u2196"}, {119, "\u2198"}, {116, "\u21DE"},
    {121, "\u21DF"}, {123, "\u2190"}, {124, "\u2192"}, {126, "\u2191"}, {125, "\u2193"},
    // Function keys
    {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"}, {98, "F7"},
    {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"},
    {107, "F14"}, {113, "F15"}, {106, "F16"}, {64, "F17"}, {79, "F18"}, {80, "F19"}, {90, "F20"},
    // Keypad (its Enter shows as Return)
    {82, "0"}, {83, "1"}, {84, "2"}, {85, "3"}, {86, "4"}, {87, "5"}, {88, "6"}, {89, "7"},
    {91, "8"}, {92, "9"}, {67, "*"}, {69, "+"}, {78, "-"}, {65, "."}, {75, "/"},
    {76, "\u23CE"}, {81, "="},
    // Letters
    {0, "A"}, {11, "B"}, {8, "C"}, {2, "D"}, {14, "E"}, {3, "F"}, {5, "G"}, {4, "H"},
    {34, "I"}, {38, "J"}, {40, "K"}, {37, "L"}, {46, "M"}, {45, "N"}, {31, "O"}, {35, "P"},
    {12, "Q"}, {15, "R"}, {1, "S"}, {17, "T"}, {32, "U"}, {9, "V"}, {13, "W"}, {7, "X"},
    {16, "Y"}, {6, "Z"},
    // Digits of the main row
    {29, "0"}, {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {23, "5"}, {22, "6"}, {26, "7"},
    {28, "8"}, {25, "9"},
    // Punctuation
    {24, "="}, {27, "-"}, {30, "]"}, {33, "["}, {39, "'"}, {41, ";"}, {42, "\\"}, {43, ","},
    {44, "/"}, {47, "."}, {50, "`"},
}};

// Built on first use (thread-safe static), already in capitals, so that each
// later call is a single look-up.
const std::unordered_map<std::uint16_t, std::string>& keyNames() {
    static const std::unordered_map<std::uint16_t, std::string> names = [] {
        std::unordered_map<std::uint16_t, std::string> map;
        map.reserve(kKeyNames.size());
        for (const auto& entry : kKeyNames) map.emplace(entry.keyCode, text::uppercased(entry.name));
        return map;
    }();
    return names;
}

struct ModifierGlyph {
    std::uint64_t bit;
    const char* glyph;
};

constexpr std::array<ModifierGlyph, 4> kModifierGlyphs{{
    {modifier::control, "\u2303"},
    {modifier::option, "\u2325"},
    {modifier::shift, "\u21E7"},
    {modifier::command, "\u2318"},
}};

template <class BasicJson>
void encode(BasicJson& j, const Shortcut& shortcut) {
    j = BasicJson::object();
    j[kKeyCodeKey] = shortcut.keyCode;
    j[kModifiersKey] = shortcut.modifiers_;
}

}  // namespace

std::optional<Shortcut> Shortcut::fromEvent(const KeyEvent& event) {
    if (event.type != KeyEvent::Type::keyDown && event.type != KeyEvent::Type::keyUp) return std::nullopt;
    return Shortcut(event.keyCode, event.modifierFlags);
}

void to_json(Json& j, const Shortcut& shortcut) { encode(j, shortcut); }

void to_json(nlohmann::ordered_json& j, const Shortcut& shortcut) { encode(j, shortcut); }

void from_json(const Json& j, Shortcut& shortcut) {
    const auto keyCode = jsoncodec::require<std::int64_t>(j, kKeyCodeKey);
    const auto it = j.find(kModifiersKey);
    if (it == j.end()) throw DecodingError::keyNotFound(kModifiersKey);
    if (it->is_null()) throw DecodingError::valueNotFound("UInt64", {kModifiersKey});
    // nlohmann reads every non-negative integer as unsigned; anything else
    // (a negative number, a fraction, a text) is not a flag set.
    if (!it->is_number_unsigned()) throw DecodingError::typeMismatch("UInt64", {kModifiersKey});
    shortcut = Shortcut(keyCode, it->get<std::uint64_t>());
}

std::optional<std::string> shortcutKeyName(std::uint16_t keyCode) {
    const auto& names = keyNames();
    const auto it = names.find(keyCode);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> shortcutDisplayString(std::uint16_t keyCode, std::uint64_t modifiers) {
    std::string result;
    std::size_t glyphCount = 0;
    for (const auto& [bit, glyph] : kModifierGlyphs) {
        if ((modifiers & bit) != 0) {
            result += glyph;
            ++glyphCount;
        }
    }
    const auto& names = keyNames();
    if (const auto it = names.find(keyCode); it != names.end()) {
        result += it->second;
    } else {
        result += "[" + std::to_string(keyCode) + "]";
    }
    if (text::characterCount(result) > glyphCount) return result;
    return std::nullopt;
}

Shortcut ShortcutConverter::toShortcut(const KeyCombination& combination) {
    return Shortcut(combination.keyCode, combination.modifiers & modifier::hotKeyMask);
}

KeyCombination ShortcutConverter::toRegistryShortcut(const Shortcut& shortcut) {
    return KeyCombination{static_cast<std::uint16_t>(shortcut.keyCode), shortcut.modifiers_ & modifier::hotKeyMask};
}

ArchivedShortcut ShortcutConverter::toArchivedShortcut(const Shortcut& shortcut) {
    return ArchivedShortcut{shortcut.keyCode, shortcut.modifiers_};
}

Shortcut ShortcutConverter::fromArchivedShortcut(const ArchivedShortcut& archived) {
    return Shortcut(archived.keyCode, archived.modifierFlags);
}

ArchivedShortcut ShortcutConverter::archivedFromRegistry(const KeyCombination& combination) {
    return toArchivedShortcut(toShortcut(combination));
}

KeyCombination ShortcutConverter::registryFromArchived(const ArchivedShortcut& archived) {
    return toRegistryShortcut(fromArchivedShortcut(archived));
}

std::optional<std::string> ShortcutConverter::displayString(const Shortcut& shortcut) {
    if (shortcut.keyCode < 0 || shortcut.keyCode > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    return shortcutDisplayString(static_cast<std::uint16_t>(shortcut.keyCode), shortcut.modifiers_);
}

std::optional<std::string> ShortcutConverter::displayString(const KeyCombination& combination) {
    return shortcutDisplayString(combination.keyCode, combination.modifiers & modifier::hotKeyMask);
}

std::optional<std::string> ShortcutConverter::displayString(const ArchivedShortcut& archived) {
    return displayString(fromArchivedShortcut(archived));
}

}  // namespace quorvale

std::size_t std::hash<quorvale::Shortcut>::operator()(const quorvale::Shortcut& shortcut) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(shortcut.keyCode);
    seed ^= std::hash<std::uint64_t>{}(shortcut.modifiers_) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
