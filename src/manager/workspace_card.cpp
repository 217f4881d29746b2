// The workspace card's contents and menu items.
#include "manager/workspace_card.h"

#include "shortcuts/action_lookups.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_titles.h"
#include "shortcuts/unavailable_shortcuts.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

WorkspaceCard WorkspaceCard::make(const Workspace& workspace, const WorkspaceVisualStyle& style,
                                  ShortcutRegistry& registry, bool isOnNamedSpace, bool canEdit,
                                  const ShortcutTitleOf& title) {
    WorkspaceCard card;
    card.workspace = workspace;
    card.style = style;
    card.showsGlobalBadge = !workspace.spaceId.has_value();
    card.isOnNamedSpace = isOnNamedSpace;
    // Without an id the tag stays nullopt, which differs from a tag that reads "None": that one
    // means a named workspace with no shortcut to show.
    if (workspace.id) card.shortcutTag = shortcutTagText(registry, *workspace.id, title);
    card.menu = menuItems(style.canRestore, canEdit, workspace.id.has_value());
    return card;
}

ShortcutTagText WorkspaceCard::shortcutTagText(ShortcutRegistry& registry, const Uuid& id,
                                               const ShortcutTitleOf& title) {
    const ShortcutName name = ShortcutName::workspace(id);
    const std::optional<Shortcut> shortcut = registry.getShortcut(name);
    // The default result carries the text "None", present false and no reason.
    if (!shortcut) return {};
    const std::optional<std::string> text = ShortcutConverter::displayString(*shortcut);
    // A stored shortcut that has no display text reads the same as no shortcut at all.
    if (!text) return {};
    // Calling an empty std::function throws, so a missing title is replaced before it is passed
    // on.
    const ShortcutTitleOf titled =
        title ? title : ShortcutTitleOf([](const ShortcutName& other) { return actionTitle(other.rawValue()); });
    // present stays true even when a reason is found, so the tag keeps its combination.
    return {*text, true, unavailableShortcutReason(registry, name, titled)};
}

ShortcutTitleOf workspaceShortcutKeeperTitle(const WorkspaceService& workspaces) {
    return [&workspaces](const ShortcutName& name) {
        // Built again on each call, so a renamed workspace is named correctly, at the cost of a
        // pass over the whole list.
        ShortcutOwners owners;
        for (const Workspace& each : workspaces.workspaces.get()) {
            // The shortcut is left as nullopt because the owners serve only to find a title here.
            owners.workspaces.push_back({each.id, each.name, std::nullopt, each.spaceId});
        }
        return shortcutTitle(name, owners);
    };
}

// With canRestore and canEdit false and hasId true this gives five entries: Restore disabled,
// divider, Clone, divider, Delete.
std::vector<WorkspaceCardMenuItem> WorkspaceCard::menuItems(bool canRestore, bool canEdit, bool hasId) {
    std::vector<WorkspaceCardMenuItem> items;
    items.push_back({WorkspaceCardAction::restore, "Restore", canRestore, false});
    items.push_back({});
    if (canEdit) items.push_back({WorkspaceCardAction::edit, "Edit", true, false});
    // Copying and deleting go by the stored record's id.
    items.push_back({WorkspaceCardAction::clone, "Clone", hasId, false});
    items.push_back({});
    items.push_back({WorkspaceCardAction::remove, "Delete", hasId, true});
    return items;
}

}  // namespace quorvale
