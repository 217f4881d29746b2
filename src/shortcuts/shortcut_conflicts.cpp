// The conflict finder's walk: predefined names first, then workspaces, spaces and layouts.
#include "shortcuts/shortcut_conflicts.h"

#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale {

namespace {

bool excluded(const std::optional<Uuid>& id, const std::optional<Uuid>& exclude) {
    return exclude && id && *id == *exclude;
}

const ShortcutOwner* firstMatch(const std::vector<ShortcutOwner>& owners, const Shortcut& wanted,
                                const std::optional<Uuid>& exclude) {
    for (const auto& owner : owners) {
        if (excluded(owner.id, exclude) || !owner.shortcut) continue;
        if (*owner.shortcut == wanted) return &owner;
    }
    return nullptr;
}

}  // namespace

std::optional<ShortcutConflict> findShortcutConflict(ShortcutRegistry& registry, const KeyCombination& candidate,
                                                     const ShortcutOwners& owners, const ShortcutConflictQuery& query) {
    const Shortcut wanted = ShortcutConverter::toShortcut(candidate);

    for (const auto& name : ShortcutName::predefinedNames()) {
        if (registry.getShortcut(name) == wanted) return ShortcutConflict{"predefined", name.rawValue()};
    }

    for (const auto& workspace : owners.workspaces) {
        if (!workspace.id || excluded(workspace.id, query.excludeWorkspaceId) || !workspace.shortcut) continue;
        // A workspace of the global space has no space id, so it is left out
        // whenever a space is asked for.
        if (query.workspaceSpaceId && workspace.spaceId != query.workspaceSpaceId) continue;
        if (*workspace.shortcut == wanted) return ShortcutConflict{"workspace", workspace.name};
    }

    if (const auto* space = firstMatch(owners.spaces, wanted, query.excludeSpaceId)) {
        return ShortcutConflict{"space", space->name};
    }
    if (const auto* layout = firstMatch(owners.layouts, wanted, query.excludeLayoutId)) {
        return ShortcutConflict{"layout", layout->name};
    }
    return std::nullopt;
}

}  // namespace quorvale
