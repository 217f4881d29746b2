// What one card of the workspace manager window shows: status, badges, shortcut tag and the items of its menus.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "manager/workspace_visual_style.h"
#include "shortcuts/unavailable_shortcuts.h"
#include "workspaces/workspace.h"

namespace quorvale {

class ShortcutRegistry;
class WorkspaceService;

// What a card's menu item does; the owner of the card carries it out.
enum class WorkspaceCardAction { restore, edit, clone, remove };

// One line of a card's "⋮" menu and of its context menu: an action, or a
// divider (no action).
struct WorkspaceCardMenuItem {
    std::optional<WorkspaceCardAction> action;
    std::string title;
    bool enabled = true;
    bool destructive = false;

    friend bool operator==(const WorkspaceCardMenuItem&, const WorkspaceCardMenuItem&) = default;
};

// The workspace's shortcut as the card's tag reads it: the registry's
// combination in the desktop's words, or "None" (in the secondary colour).
struct ShortcutTagText {
    static constexpr const char* noneText = "None";

    std::string text = noneText;
    bool present = false;
    // Why the combination does nothing when pressed (another program holds
    // it, the keyboard lacks it, another shortcut keeps it): the tag then
    // reads faded and says why.
    std::optional<std::string> unavailable;

    friend bool operator==(const ShortcutTagText&, const ShortcutTagText&) = default;
};

// Names a shortcut that keeps a combination a workspace's shortcut shares: a
// predefined one by its title, an earlier workspace by its name (the
// registry binds predefined names first, then the workspaces). `workspaces`
// must outlive the function; its list is read at each call.
ShortcutTitleOf workspaceShortcutKeeperTitle(const WorkspaceService& workspaces);

// Everything a card draws, computed afresh each time the list is drawn from
// the workspace, its status style, the registry and the active space; the
// card keeps nothing between drawings.
struct WorkspaceCard {
    static constexpr const char* iconName = "inset.filled.leadinghalf.toptrailing.bottomtrailing.rectangle";

    Workspace workspace;
    WorkspaceVisualStyle style;
    // A workspace of the global space carries the global badge, which reads
    // "global" only while a named space is active.
    bool showsGlobalBadge = false;
    bool isOnNamedSpace = false;
    // None for a workspace without an id: it has no shortcut name.
    std::optional<ShortcutTagText> shortcutTag;
    // The same items in the "⋮" menu and in the context menu.
    std::vector<WorkspaceCardMenuItem> menu;

    double opacity() const { return style.opacity; }
    double saturation() const { return style.saturation; }
    const std::string& tooltip() const { return style.statusDescription; }

    // `canEdit`: the owner offers editing (an Edit item is listed).
    // `title` names the shortcut that keeps a combination the workspace's
    // shares; without it, predefined names by their titles and items by
    // their raw names.
    static WorkspaceCard make(const Workspace& workspace, const WorkspaceVisualStyle& style,
                              ShortcutRegistry& registry, bool isOnNamedSpace, bool canEdit,
                              const ShortcutTitleOf& title = {});
    // The tag of the shortcut the registry holds under the workspace's name.
    static ShortcutTagText shortcutTagText(ShortcutRegistry& registry, const Uuid& id,
                                           const ShortcutTitleOf& title = {});
    // Restore (enabled only when the style offers it), a divider, Edit (when
    // offered), Clone, a divider, Delete; Clone and Delete are enabled only
    // for a workspace that has an id.
    static std::vector<WorkspaceCardMenuItem> menuItems(bool canRestore, bool canEdit, bool hasId);
};

}  // namespace quorvale
