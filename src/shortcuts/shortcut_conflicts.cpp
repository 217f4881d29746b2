// The conflict finder's walk: predefined names first, then workspaces, spaces and layouts.
#include "shortcuts/shortcut_conflicts.h"

#include "platform/shown_name.h"
#include "shortcuts/action_lookups.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale {

namespace {

// Finds the first owner of a combination and words the refusal shown to the user.
// findShortcutConflict returns at the first match, so the order of its steps decides who is named
// when several owners share a combination. The ShortcutConflict it returns carries a kind string
// that shortcutConflictNotice later turns into a word and a name; "predefined" has no branch of
// its own here and reads as "action".
const char* ownerKindWord(const std::string& kind) {
    if (kind == "workspace") return "workspace";
    if (kind == "space") return "space";
    if (kind == "layout") return "layout";
    return "action";
}

// Both ids must be present: comparing the optionals directly would make an owner without an id
// count as excluded whenever nothing is excluded.
bool excluded(const std::optional<Uuid>& id, const std::optional<Uuid>& exclude) {
    return exclude && id && *id == *exclude;
}

// The result points into the caller's list and is valid only while that list is unchanged. An
// owner without an id can still match here, whereas the workspace loop skips one.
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
    // Masked once, so that each comparison below is a plain equality test.
    const Shortcut wanted = ShortcutConverter::toShortcut(candidate);

    for (const auto& name : ShortcutName::predefinedNames()) {
        if (name == query.excludeName) continue;
        // A name with no combination yields an empty optional, which never equals a present value.
        if (registry.getShortcut(name) == wanted) return ShortcutConflict{"predefined", name.rawValue()};
    }

    for (const auto& workspace : owners.workspaces) {
        if (!workspace.id || excluded(workspace.id, query.excludeWorkspaceId) || !workspace.shortcut) continue;
        // A workspace of the global space has no space id: it is left out
        // whenever a space is asked for, unless the caller counts the global
        // space's workspaces, whose shortcuts work in every space.
        const bool inSpace = workspace.spaceId == query.workspaceSpaceId ||
                             (query.includeGlobalWorkspaces && !workspace.spaceId);
        // With no space in the query this never skips, so workspaces of every space are compared.
        if (query.workspaceSpaceId && !inSpace) continue;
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

std::string shortcutConflictOwnerName(const ShortcutConflict& conflict) {
    return conflict.kind == "predefined" ? actionTitle(conflict.name) : conflict.name;
}

std::string shortcutConflictNotice(const ShortcutConflict& conflict, const KeyCombination& candidate,
                                   const std::optional<Shortcut>& kept) {
    const std::string owner = shortcutConflictOwnerName(conflict);
    std::string text = ShortcutConverter::displayString(candidate).value_or("This shortcut") + " is used by the " +
                       ownerKindWord(conflict.kind) + " \u201C" + shownName(owner) + "\u201D.";
    if (kept) {
        // A kept combination whose key code is out of range has no text, and the sentence is then
        // left out.
        if (const auto keptText = ShortcutConverter::displayString(*kept)) text += " Kept " + *keptText + ".";
    }
    return text;
}

}  // namespace quorvale
