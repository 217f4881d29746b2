// One of the user's spaces: a named context that workspaces and custom layouts belong to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/json_codec.h"
#include "platform/uuid.h"

namespace quorvale {

// One of the user's spaces: a named context that workspaces and custom
// layouts belong to through their optional space id. The built-in global
// space is never stored; the space manager makes it in memory.
//
// A plain value: change a copy and hand it back to the space manager.
struct WorkspaceSpace {
    // Never changes once made; also names the space's global shortcut,
    // "space_<ID>".
    Uuid id;
    // Any text, empty included: the forms validate names, the record does not.
    std::string name;
    // The space's own shortcut: virtual key code and modifier flags (shift
    // 0x20000, control 0x40000, option 0x80000, command 0x100000). Both
    // absent when the space has none.
    std::optional<std::uint16_t> shortcutKeyCode;
    std::optional<std::uint64_t> shortcutModifiers;
    // The group the settings pages show the space in; none: ungrouped.
    std::optional<std::string> folder;

    // Identity is the id alone, whatever the name, shortcut and folder.
    friend bool operator==(const WorkspaceSpace& a, const WorkspaceSpace& b) { return a.id == b.id; }
};

// JSON, the same in the spaces file and in the setup backup: "id" (upper-case
// UUID text, read in either case) and "name" are required and never null;
// "shortcutKeyCode" (0…65535), "shortcutModifiers" (0…2^64-1) and "folder"
// are written only when set and read as absent when missing or null. Other
// members are ignored. Decoding throws DecodingError.
void to_json(Json& j, const WorkspaceSpace& space);
void from_json(const Json& j, WorkspaceSpace& space);

}  // namespace quorvale

// Consistent with ==: the id alone.
template <>
struct std::hash<quorvale::WorkspaceSpace> {
    std::size_t operator()(const quorvale::WorkspaceSpace& space) const noexcept {
        return std::hash<quorvale::Uuid>{}(space.id);
    }
};
