// The older shortcut store's record of one combination and its stored form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json_codec.h"

namespace quorvale {

// The keys of a stored key combination, the same in both of its stored forms.
inline constexpr const char* kKeyCodeKey = "keyCode";
inline constexpr const char* kModifiersKey = "_modifiers";

// The older shortcut store's record of one combination: a key code and the
// modifier flags, every bit kept.
//
// Stored form, version 1 (one JSON object per name in the user defaults):
//
//     {"version": 1, "keyCode": 123, "_modifiers": 786432}
//
// the same object the shortcut registry writes, plus the version, so that a
// later form can be told apart instead of misread.
struct ArchivedShortcut {
    std::int64_t keyCode = 0;
    std::uint64_t modifierFlags = 0;

    friend bool operator==(const ArchivedShortcut&, const ArchivedShortcut&) = default;
};

inline constexpr std::int64_t archivedShortcutVersion = 1;

Json archiveShortcut(const ArchivedShortcut& shortcut);

// What a stored value held: the record, or why it could not be read.
struct UnarchivedShortcut {
    std::optional<ArchivedShortcut> shortcut;
    // Empty when `shortcut` is set. Never quotes the value itself, which may
    // be anything, however large.
    std::string problem;
};

// Reads exactly the stored form above and nothing else: another version, a
// missing, extra or mistyped key, or a key code no key has (outside
// 0…65535) leaves the record absent. Never throws.
UnarchivedShortcut unarchiveShortcut(const Json& stored);

}  // namespace quorvale
