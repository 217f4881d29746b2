// Which shortcut of the program, if any, already uses a combination about to be recorded.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/uuid.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"

namespace quorvale {

class ShortcutRegistry;

// One item that can own a shortcut (a workspace, a space or a custom
// layout), as its owner collects it: the folders that keep those items sit
// above this one.
struct ShortcutOwner {
    // A workspace without an id is never reported.
    std::optional<Uuid> id;
    std::string name;
    // Nothing unless the item has both a key code and modifier flags.
    std::optional<Shortcut> shortcut;
    // Workspaces only: the space they belong to; nothing for the global space.
    std::optional<Uuid> spaceId;
};

// Everything the finder compares, each list in the order it reports in.
struct ShortcutOwners {
    std::vector<ShortcutOwner> workspaces;  // store order
    std::vector<ShortcutOwner> spaces;      // the global space, then the stored order
    std::vector<ShortcutOwner> layouts;     // store order, every space's
};

struct ShortcutConflictQuery {
    // The items being edited: never reported.
    std::optional<Uuid> excludeWorkspaceId = {};
    std::optional<Uuid> excludeSpaceId = {};
    std::optional<Uuid> excludeLayoutId = {};
    // When given, only the workspaces of this space are compared.
    std::optional<Uuid> workspaceSpaceId = {};
    // With a space given: the global space's workspaces are compared too,
    // since their shortcuts work in every space.
    bool includeGlobalWorkspaces = false;
    // The predefined name being recorded: the registry already holds the
    // combination under it when the recorder asks.
    std::optional<ShortcutName> excludeName = {};
};

struct ShortcutConflict {
    // "predefined", "workspace", "space" or "layout".
    std::string kind;
    // The predefined name's raw value, or the item's name.
    std::string name;

    friend bool operator==(const ShortcutConflict&, const ShortcutConflict&) = default;
};

// The first owner of `candidate`: the predefined names (their combinations in
// the registry, in predefinedNames() order, but the query's own), then the
// workspaces, the spaces and the layouts. Only the hot-key bits of the
// candidate count; an item's combination must equal them exactly, so one
// with any other flag bit never matches. Changes and logs nothing; the
// caller refuses the combination on a conflict.
std::optional<ShortcutConflict> findShortcutConflict(ShortcutRegistry& registry, const KeyCombination& candidate,
                                                     const ShortcutOwners& owners, const ShortcutConflictQuery& query);

// The first owner of a combination among the program's shortcuts, as
// findShortcutConflict answers it over the items as they are at the call.
// The folders that see every kind of item build one; the forms below them
// are handed it.
using ShortcutConflictLookup =
    std::function<std::optional<ShortcutConflict>(const KeyCombination&, const ShortcutConflictQuery&)>;

// The owner as the user reads it: a predefined name's action title ("Left
// Third"), else the item's name.
std::string shortcutConflictOwnerName(const ShortcutConflict& conflict);

// What a recorder tells the user when it refuses `candidate`: who owns it
// ("Ctrl+Alt+K is used by the layout “Halves”."), and, when the recorder
// went back to a combination it held before, " Kept Ctrl+Alt+J." A
// predefined owner is named by its action's title.
std::string shortcutConflictNotice(const ShortcutConflict& conflict, const KeyCombination& candidate,
                                   const std::optional<Shortcut>& kept);

}  // namespace quorvale
