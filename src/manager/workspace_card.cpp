// The workspace card's contents and menu items.
#include "manager/workspace_card.h"

#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale {

WorkspaceCard WorkspaceCard::make(const Workspace& workspace, const WorkspaceVisualStyle& style,
                                  ShortcutRegistry& registry, bool isOnNamedSpace, bool canEdit) {
    WorkspaceCard card;
    card.workspace = workspace;
    card.style = style;
    card.showsGlobalBadge = !workspace.spaceId.has_value();
    card.isOnNamedSpace = isOnNamedSpace;
    if (workspace.id) card.shortcutTag = shortcutTagText(registry, *workspace.id);
    card.menu = menuItems(style.canRestore, canEdit, workspace.id.has_value());
    return card;
}

ShortcutTagText WorkspaceCard::shortcutTagText(ShortcutRegistry& registry, const Uuid& id) {
    const std::optional<Shortcut> shortcut = registry.getShortcut(ShortcutName::workspace(id));
    if (!shortcut) return {};
    const std::optional<std::string> text = ShortcutConverter::displayString(*shortcut);
    if (!text) return {};
    return {*text, true};
}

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
