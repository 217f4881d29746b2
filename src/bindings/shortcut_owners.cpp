// The program's shortcut owners gathered from the workspace service, the space manager and the layout store.
#include "bindings/shortcut_owners.h"

#include "customlayouts/custom_layout_store.h"
#include "spaces/space_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Gathers whatever can own a shortcut into plain lists of id, name, combination and space, and
// searches them for a conflict with a candidate combination. An owner without a combination is
// listed too, with none.
ShortcutOwner spaceOwner(const WorkspaceSpace& space) {
    return {space.id, space.name, shortcutFromFields(space.shortcutKeyCode, space.shortcutModifiers), std::nullopt};
}

}  // namespace

ShortcutOwners collectShortcutOwners(const SpaceManager& spaces, const CustomLayoutStore& layouts) {
    ShortcutOwners owners;
    // Without a workspace service the list of workspaces stays empty, and spaces and layouts are
    // still gathered.
    if (const WorkspaceService* workspaces = spaces.workspaceService()) {
        for (const Workspace& workspace : workspaces->workspaces.get()) {
            owners.workspaces.push_back({workspace.id, workspace.name,
                                         shortcutFromFields(workspace.shortcutKeyCode, workspace.shortcutModifiers),
                                         workspace.spaceId});
        }
    }
    const WorkspaceSpace& global = spaces.defaultFallbackSpace();
    owners.spaces.push_back(spaceOwner(global));
    for (const WorkspaceSpace& space : spaces.storedSpaces()) {
        // The fallback space went in first, so a stored copy of it is passed over and it is listed
        // once.
        if (space.id != global.id) owners.spaces.push_back(spaceOwner(space));
    }
    for (const CustomLayoutTemplate& layout : layouts.layouts.get()) {
        owners.layouts.push_back(
            {layout.id, layout.name, shortcutFromFields(layout.shortcutKeyCode, layout.shortcutModifiers), std::nullopt});
    }
    return owners;
}

ShortcutConflictLookup shortcutConflictLookup(ShortcutRegistry& registry, const SpaceManager& spaces,
                                              const CustomLayoutStore& layouts) {
    // The owners are gathered anew at every call, so the answer follows later edits. Registry,
    // spaces and layouts are captured by reference and must outlive the returned function.
    return [&registry, &spaces, &layouts](const KeyCombination& candidate, const ShortcutConflictQuery& query) {
        return findShortcutConflict(registry, candidate, collectShortcutOwners(spaces, layouts), query);
    };
}

}  // namespace quorvale
