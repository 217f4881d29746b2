// A key combination as the program keeps it, every bit as recorded, with its JSON and its one display text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/hot_keys.h"
#include "platform/json_codec.h"
#include "platform/key_event.h"
#include "shortcuts/archived_shortcut.h"

namespace quorvale {

// A key combination as the program keeps and exchanges it: the virtual key
// code and the modifier flags exactly as recorded. Unlike a registered hot
// key, every bit is kept (caps lock, keypad, device-dependent bits), so two
// values that look alike on screen can still differ.
//
// JSON: {"keyCode": <integer>, "_modifiers": <unsigned integer>}.
struct Shortcut {
    std::int64_t keyCode = 0;
    // Stored as "_modifiers"; read it through modifiers().
    std::uint64_t modifiers_ = 0;

    Shortcut() = default;
    Shortcut(std::int64_t code, std::uint64_t flags) : keyCode(code), modifiers_(flags) {}

    // The combination a key press or release shows: its key code and its
    // flags exactly as delivered, unmasked. Nothing for any other event,
    // such as a change of the modifier keys alone.
    static std::optional<Shortcut> fromEvent(const KeyEvent& event);

    std::uint64_t modifiers() const { return modifiers_; }

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// nlohmann::json keeps object keys sorted, so the written order is only
// "keyCode" first with an ordered_json; readers never depend on the order.
void to_json(Json& j, const Shortcut& shortcut);
void to_json(nlohmann::ordered_json& j, const Shortcut& shortcut);
// Both keys are required: DecodingError (keyNotFound, valueNotFound or
// typeMismatch) otherwise.
void from_json(const Json& j, Shortcut& shortcut);

// A combination as the records of workspaces, spaces and layouts keep it:
// two stored fields, the key code in 16 bits (every key's fits) and every
// flag bit. A record has a shortcut only when both are set.
struct ShortcutFields {
    std::optional<std::uint16_t> keyCode;
    std::optional<std::uint64_t> modifiers;

    friend bool operator==(const ShortcutFields&, const ShortcutFields&) = default;
};

// The record's combination, every bit as stored; none unless both are set.
std::optional<Shortcut> shortcutFromFields(const std::optional<std::uint16_t>& keyCode,
                                           const std::optional<std::uint64_t>& modifiers);
// The fields a record stores for `shortcut`: both none for none, and for a
// key code outside 0…65535 (no keyboard has one), which is refused rather
// than cut down to another key.
ShortcutFields shortcutFields(const std::optional<Shortcut>& shortcut);
// Writes `shortcut` into a record's two fields (`shortcutKeyCode` and
// `shortcutModifiers`: a workspace's, a space's or a layout's) as
// shortcutFields gives them; true when the record now has a shortcut.
template <class Record>
bool setShortcutFields(Record& record, const std::optional<Shortcut>& shortcut) {
    ShortcutFields fields = shortcutFields(shortcut);
    record.shortcutKeyCode = fields.keyCode;
    record.shortcutModifiers = fields.modifiers;
    return fields.keyCode.has_value();
}

// The one text of a combination, wherever a user reads one (menus, the
// palette, notices, logs): the desktop's way, each modifier that is set in
// the order Ctrl, Alt, Shift, Super (Command is the Super key, Option the
// Alt key), then the key's name, joined by "+" ("Ctrl+Alt+Left",
// "Super+Space", "Ctrl+Alt+Shift+Q"); a key without a name is its key code in
// brackets ("[10]"). Every other flag bit, the function bit included, is
// never shown. Always a text; optional for the converters below, which have
// none for a key code no keyboard has.
std::optional<std::string> shortcutDisplayString(std::uint16_t keyCode, std::uint64_t modifiers);
// The modifiers alone in the same way ("Super", "Ctrl+Alt"); empty when
// none of the four is set.
std::string modifiersDisplayString(std::uint64_t modifiers);

// Moves a combination between the program's own value, the hot-key form and
// the older store's record.
class ShortcutConverter {
public:
    ShortcutConverter() = delete;

    // The hot-key flags only, as a registered combination answers them.
    static Shortcut toShortcut(const KeyCombination& combination);
    // Keeps only the bits a hot key is made of (modifier::hotKeyMask). Key
    // codes are 16-bit on every keyboard; callers only pass real keys.
    static KeyCombination toRegistryShortcut(const Shortcut& shortcut);

    // Every bit goes across both ways.
    static ArchivedShortcut toArchivedShortcut(const Shortcut& shortcut);
    static Shortcut fromArchivedShortcut(const ArchivedShortcut& archived);
    // The hot-key flags only, as a registered combination answers them.
    static ArchivedShortcut archivedFromRegistry(const KeyCombination& combination);
    // Keeps only the hot-key bits, as toRegistryShortcut does.
    static KeyCombination registryFromArchived(const ArchivedShortcut& archived);

    // Nothing for a key code outside 0…65535: no key has one.
    static std::optional<std::string> displayString(const Shortcut& shortcut);
    static std::optional<std::string> displayString(const KeyCombination& combination);
    static std::optional<std::string> displayString(const ArchivedShortcut& archived);
};

}  // namespace quorvale

template <>
struct std::hash<quorvale::Shortcut> {
    std::size_t operator()(const quorvale::Shortcut& shortcut) const noexcept;
};
