// Every item of the program that can own a shortcut, collected for the conflict finder, and a lookup over them.
#pragma once

#include <functional>
#include <optional>

#include "platform/hot_keys.h"
#include "shortcuts/shortcut_conflicts.h"

namespace quorvale {

class CustomLayoutStore;
class ShortcutRegistry;
class SpaceManager;

// The workspaces of the space manager's workspace service in store order
// (none while it has none), the global space and then the stored spaces in
// the spaces file's order (a stored entry carrying the global space's id is
// not listed twice), and the custom layouts of every space in store order.
// Read now; nothing is kept.
ShortcutOwners collectShortcutOwners(const SpaceManager& spaces, const CustomLayoutStore& layouts);

// A lookup over the registry's predefined names and the items the space
// manager, its workspace service (read at each call: it may be set later)
// and the layout store hold. Every reference must outlive the lookup.
ShortcutConflictLookup shortcutConflictLookup(ShortcutRegistry& registry, const SpaceManager& spaces,
                                              const CustomLayoutStore& layouts);

}  // namespace quorvale
