// The shortcuts of single workspaces, spaces and custom layouts: full and immediate registration, and their presses.
#include <utility>
#include <vector>

#include "bindings/shortcut_service.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "spaces/space_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

// Gives workspaces, spaces and custom layouts a shortcut each and binds what a press does. The
// three register functions share one path: build the item's name, map it through the bridge, let
// chooseShortcut settle the combination, bind a handler only when there is one, and note the id in
// the set for that kind of item. The bulk functions feed that path from the stored spaces and the
// active space's layouts, with no combination given. The immediate ones serve a single item: they
// pass along what the registry holds under a temporary name and ask for a deferred bind.
bool ShortcutService::chooseShortcut(const ShortcutName& name, const std::string& itemName,
                                     const std::optional<Shortcut>& given,
                                     const std::optional<std::uint16_t>& keyCode,
                                     const std::optional<std::uint64_t>& modifiers) {
    // The record is the item's owner's copy; the registry is brought in step
    // with it at every registration. One already in step is not stored
    // again: a refresh registers every workspace of the list, and storing
    // each would rewrite the settings and announce a change per workspace.
    const std::optional<Shortcut> wanted = given ? given : shortcutFromFields(keyCode, modifiers);
    // `given` wins over the record's fields, and those win over the registry. With a given A,
    // fields saying B and C in the registry, A is stored over C and B is never looked at.
    if (wanted) {
        if (!registry_.holds(name, *wanted)) bridge_.setShortcut(*wanted, name);
        return true;
    }
    // Neither the caller nor the record has a combination, but the registry does: it counts as
    // found and the handler is bound. Emptying the fields of a record is therefore not enough to
    // lose a shortcut; the registry's entry has to go as well.
    if (registry_.getShortcut(name)) {
        logDebug([&] { return "Using the shortcut the registry already holds for '" + itemName + "'"; });
        return true;
    }
    logDebug([&] { return "No shortcut found for '" + itemName + "'"; });
    return false;
}

void ShortcutService::registerWorkspaceShortcut(Uuid id, const Workspace& workspace, std::optional<Shortcut> shortcut,
                                                bool deferred) {
    // The null record tells registerWorkspaceRecord to make its own copy if it needs one, so a
    // caller with a plain workspace need not allocate.
    registerWorkspaceRecord(id, workspace, nullptr, std::move(shortcut), deferred);
}

// `workspace` supplies the name and the combination, `shared` is what the press restores, so a
// caller passing both must pass the same workspace twice.
void ShortcutService::registerWorkspaceRecord(Uuid id, const Workspace& workspace,
                                              std::shared_ptr<const Workspace> shared,
                                              std::optional<Shortcut> shortcut, bool deferred) {
    logDebug([&] { return "Registering shortcut for workspace '" + workspace.name + "' with ID " + id.uuidString(); });
    const ShortcutName name = ShortcutName::workspace(id);
    bridge_.mapName(name, name.rawValue());
    const bool found =
        chooseShortcut(name, workspace.name, shortcut, workspace.shortcutKeyCode, workspace.shortcutModifiers);
    if (found) {
        // Copied only once a combination is known, so a workspace without a shortcut costs no
        // allocation.
        if (!shared) shared = std::make_shared<const Workspace>(workspace);
        // The handler keeps the record it was bound with and does not look the workspace up again
        // at the press. A later edit reaches the press only through another registration.
        bindItem(
            name,
            [this, record = std::move(shared)] {
                logInfo("Workspace shortcut triggered for '" + record->name + "'");
                if (actions_.restoreWorkspace) {
                    actions_.restoreWorkspace(*record, false);
                } else {
                    logInfo("Restoring workspaces is not available");
                }
            },
            deferred);
    }
    // Noted with or without a combination, so the set tells which workspaces were gone through,
    // not which have a handler.
    workspaceIds().insert(id);
    if (found) {
        logDebug([&] { return "Successfully registered shortcut handler for workspace '" + workspace.name + "'"; });
    }
}

void ShortcutService::registerSpaceShortcut(Uuid id, WorkspaceSpace space, std::optional<Shortcut> shortcut,
                                            bool deferred) {
    logDebug([&] { return "Registering shortcut for space '" + space.name + "' with ID " + id.uuidString(); });
    const ShortcutName name = ShortcutName::space(id);
    bridge_.mapName(name, name.rawValue());
    const bool found = chooseShortcut(name, space.name, shortcut, space.shortcutKeyCode, space.shortcutModifiers);
    if (found) {
        // Only the id and the name are kept, not the space: the switch goes by id, and the name is
        // for the log line, as it was at registration.
        bindItem(
            name,
            [this, id, spaceName = space.name] {
                logInfo("Space shortcut triggered for '" + spaceName + "'");
                spaces_.setActiveSpace(id);
            },
            deferred);
    }
    spaceIds().insert(id);
    if (found) logDebug([&] { return "Successfully registered shortcut handler for space '" + space.name + "'"; });
}

void ShortcutService::registerLayoutShortcut(LayoutShortcutItem layout, std::optional<Shortcut> shortcut,
                                             bool deferred) {
    const ShortcutName name = ShortcutName::layout(layout.id);
    bridge_.mapName(name, name.rawValue());
    const bool found = chooseShortcut(name, layout.name, shortcut, layout.shortcutKeyCode, layout.shortcutModifiers);
    if (found) {
        // The layout is copied into the handler, not moved, because its id is still read after the
        // bind. The press hands on the layout as it was registered.
        bindItem(
            name,
            [this, layout] {
                if (actions_.applyCustomLayout) {
                    actions_.applyCustomLayout(layout);
                } else {
                    logInfo("Custom layouts are not available");
                }
            },
            deferred);
    }
    layoutIds().insert(layout.id);
}

void ShortcutService::registerAllSpaceShortcuts() {
    logDebug("Registering space shortcuts...");
    const Uuid globalId = spaces_.defaultFallbackSpace().id;
    // A copy: registering stores combinations, and a listener may change the
    // spaces while this walks them.
    const std::vector<WorkspaceSpace> stored = spaces_.storedSpaces();
    for (const WorkspaceSpace& space : stored) {
        // The fallback space stands for the global space and gets no shortcut here, even if the
        // stored list holds it.
        if (space.id == globalId) continue;
        registerSpaceShortcut(space.id, space, std::nullopt, false);
    }
    logDebug("Space shortcuts registration complete");
}

void ShortcutService::registerAllLayoutShortcuts() {
    logDebug("Registering custom layout shortcuts...");
    // With no active space this asks for the global space's layouts alone.
    std::vector<LayoutShortcutItem> layouts = layouts_.layoutsForSpace(workspaces_.activeSpaceId.get());
    // Room is added on top of what the set already holds, as earlier ids stay in it. The size is
    // read before the loop moves the layouts out one by one.
    layoutIds().reserve(layoutIds().size() + layouts.size());
    for (LayoutShortcutItem& layout : layouts) {
        registerLayoutShortcut(std::move(layout), std::nullopt, false);
    }
    logDebug("Custom layout shortcuts registration complete");
}

void ShortcutService::registerWorkspaceShortcutImmediately(Workspace workspace) {
    if (!workspace.id) {
        // Nothing names its shortcut until it has an id.
        logDebug([&] {
            return "Skipping immediate shortcut registration for workspace '" + workspace.name +
                   "' because it has no id";
        });
        return;
    }
    // A workspace without a space passes whichever space is active. With A active, one of A and
    // one of no space go on, and one of B is left out; with no active space, any workspace that
    // names a space is left out.
    if (workspace.spaceId && workspace.spaceId != workspaces_.activeSpaceId.get()) {
        logDebug([&] {
            return "Skipping immediate shortcut registration for workspace '" + workspace.name +
                   "' because it belongs to inactive space";
        });
        return;
    }
    // When something is recorded under the temporary name it overrides the workspace's own fields;
    // when nothing is, chooseShortcut falls back to those fields and then to the registry. The
    // temporary entry is only read here, not removed.
    auto recorded = registry_.getShortcut(ShortcutName::tempWorkspaceShortcut());
    const Uuid id = *workspace.id;
    registerWorkspaceShortcut(id, workspace, std::move(recorded), true);
}

void ShortcutService::registerLayoutShortcutImmediately(LayoutShortcutItem layout) {
    // Same rule as for workspaces: no space passes, another space than the active one does not.
    if (layout.spaceId && layout.spaceId != workspaces_.activeSpaceId.get()) {
        logDebug([&] {
            return "Skipping immediate shortcut registration for layout '" + layout.name +
                   "' because it belongs to inactive space";
        });
        return;
    }
    auto recorded = registry_.getShortcut(ShortcutName::tempLayoutShortcut());
    registerLayoutShortcut(std::move(layout), std::move(recorded), true);
}

}  // namespace quorvale
