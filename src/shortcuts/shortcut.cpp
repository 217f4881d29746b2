// The one text of a key combination ("Ctrl+Alt+Left"), its JSON, and conversion to and from hot keys.
#include "shortcuts/shortcut.h"

#include <array>
#include <limits>
#include <utility>

#include "shortcuts/archived_shortcut.h"

namespace quorvale {

namespace {

// Turns a key code and its modifier flags into display text, and moves the same pair between JSON,
// record fields, hot keys and archived records. The text comes from two tables:
// modifiersDisplayString walks one, keyName searches the other, and shortcutDisplayString joins
// the results. Flags are masked to modifier::hotKeyMask only where a KeyCombination is the source
// or the target; the JSON, record and archive paths carry them unchanged.
struct KeyName {
    std::uint16_t keyCode;
    const char* name;
};

// Virtual key codes of an ANSI keyboard and the names Linux desktops give
// their keys in shortcut texts.
constexpr std::array<KeyName, 99> kKeyNames{{
    // Editing and navigation. The Help key sits where PC keyboards have
    // Insert, which is the key it is grabbed as.
    {36, "Return"}, {48, "Tab"}, {49, "Space"}, {51, "Backspace"}, {53, "Esc"},
    {117, "Delete"}, {114, "Insert"}, {115, "Home"}, {119, "End"}, {116, "Page Up"},
    {121, "Page Down"}, {123, "Left"}, {124, "Right"}, {126, "Up"}, {125, "Down"},
    // Function keys
    {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"}, {98, "F7"},
    {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"},
    {107, "F14"}, {113, "F15"}, {106, "F16"}, {64, "F17"}, {79, "F18"}, {80, "F19"}, {90, "F20"},
    // Keypad
    {82, "Keypad 0"}, {83, "Keypad 1"}, {84, "Keypad 2"}, {85, "Keypad 3"}, {86, "Keypad 4"},
    {87, "Keypad 5"}, {88, "Keypad 6"}, {89, "Keypad 7"}, {91, "Keypad 8"}, {92, "Keypad 9"},
    {67, "Keypad *"}, {69, "Keypad +"}, {78, "Keypad -"}, {65, "Keypad ."}, {75, "Keypad /"},
    {76, "Keypad Enter"}, {81, "Keypad ="},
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

// Searches the table from the front and returns the first entry with this code. A null result
// means the key has no name, and shortcutDisplayString then writes the code in brackets, so
// callers have to test the pointer before using it.
const char* keyName(std::uint16_t keyCode) {
    for (const auto& entry : kKeyNames) {
        if (entry.keyCode == keyCode) return entry.name;
    }
    return nullptr;
}

// One flag bit and the word shown for it. The order of the entries in the table below is the order
// of the words in every text, so moving an entry changes what users read.
struct ModifierName {
    std::uint64_t bit;
    const char* name;
};

// Command is the Super key here, Option the Alt key.
constexpr std::array<ModifierName, 4> kModifierNames{{
    {modifier::control, "Ctrl"},
    {modifier::option, "Alt"},
    {modifier::shift, "Shift"},
    {modifier::command, "Super"},
}};

// A template so that the sorted and the ordered JSON types share one encoding. An ordered_json
// keeps insertion order, which is why the key code is assigned first.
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
    // Any 64-bit integer is accepted here, even one outside 0…65535; shortcutFields and
    // displayString are where such a code is turned away.
    const auto keyCode = jsoncodec::require<std::int64_t>(j, kKeyCodeKey);
    const auto it = j.find(kModifiersKey);
    // A missing key and a null value raise different errors, so the two cases are tested
    // separately and before the type check, which a null would also fail.
    if (it == j.end()) throw DecodingError::keyNotFound(kModifiersKey);
    if (it->is_null()) throw DecodingError::valueNotFound("UInt64", {kModifiersKey});
    // nlohmann reads every non-negative integer as unsigned; anything else
    // (a negative number, a fraction, a text) is not a flag set.
    if (!it->is_number_unsigned()) throw DecodingError::typeMismatch("UInt64", {kModifiersKey});
    // Assigned last, so a decoding error leaves the caller's value as it was.
    shortcut = Shortcut(keyCode, it->get<std::uint64_t>());
}

std::optional<Shortcut> shortcutFromFields(const std::optional<std::uint16_t>& keyCode,
                                           const std::optional<std::uint64_t>& modifiers) {
    if (!keyCode || !modifiers) return std::nullopt;
    return Shortcut(*keyCode, *modifiers);
}

ShortcutFields shortcutFields(const std::optional<Shortcut>& shortcut) {
    // The range is tested before the cast because a cast keeps only the low 16 bits: 65536 would
    // become 0, which is the A key.
    if (!shortcut || shortcut->keyCode < 0 || shortcut->keyCode > std::numeric_limits<std::uint16_t>::max()) return {};
    return {static_cast<std::uint16_t>(shortcut->keyCode), shortcut->modifiers()};
}

std::string modifiersDisplayString(std::uint64_t modifiers) {
    std::string result;
    // With the control and shift bits set, the first match gives "Ctrl", alt is skipped, and shift
    // adds "+" and its name for "Ctrl+Shift".
    for (const auto& [bit, name] : kModifierNames) {
        if ((modifiers & bit) == 0) continue;
        if (!result.empty()) result += "+";
        result += name;
    }
    return result;
}

std::optional<std::string> shortcutDisplayString(std::uint16_t keyCode, std::uint64_t modifiers) {
    std::string result = modifiersDisplayString(modifiers);
    // Without a modifier there is no separator, so key code 49 alone reads "Space" and not
    // "+Space".
    if (!result.empty()) result += "+";
    if (const char* name = keyName(keyCode)) {
        result += name;
    } else {
        result += "[" + std::to_string(keyCode) + "]";
    }
    return result;
}

// Masks here as well as in toRegistryShortcut, so a value made from a hot key can be compared bit
// for bit with one that holds hot-key flags only.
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

// The mask is applied in the first step, by toShortcut; the step into the archive form changes
// nothing more.
ArchivedShortcut ShortcutConverter::archivedFromRegistry(const KeyCombination& combination) {
    return toArchivedShortcut(toShortcut(combination));
}

// Here the mask comes in the last step: the archived flags arrive whole and toRegistryShortcut
// drops the extra bits.
KeyCombination ShortcutConverter::registryFromArchived(const ArchivedShortcut& archived) {
    return toRegistryShortcut(fromArchivedShortcut(archived));
}

std::optional<std::string> ShortcutConverter::displayString(const Shortcut& shortcut) {
    // Unlike toRegistryShortcut, this checks the range before narrowing, so a stray code gives no
    // text instead of another key's name.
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

// Mixes in both fields that operator== compares, so equal shortcuts hash alike. Any field added to
// that comparison can be added here too, but a field left out of it must stay out of the hash.
std::size_t std::hash<quorvale::Shortcut>::operator()(const quorvale::Shortcut& shortcut) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(shortcut.keyCode);
    seed ^= std::hash<std::uint64_t>{}(shortcut.modifiers_) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
