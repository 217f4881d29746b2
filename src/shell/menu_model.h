// The status menu as a value tree: items with their action, key equivalent, icon, state and submenu, which a view renders.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "logging/log_level.h"
#include "platform/uuid.h"
#include "window/snap_position.h"
#include "workspaces/workspace.h"

namespace quorvale {

// What choosing an item does. Each action stands for one method of the
// application's action interface; actionSelector() gives its name.
enum class StatusMenuAction {
    none,
    // One per position with a menu item, named as its row says.
#define QUORVALE_SNAP_MENU_ACTION(position, direction, listedWith, title, menu, ...) \
    QUORVALE_SNAP_IF(QUORVALE_SNAP_ENUMERATOR, , menu)
    QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_MENU_ACTION)
#undef QUORVALE_SNAP_MENU_ACTION
    moveWindowToPreviousDisplay,
    moveWindowToNextDisplay,
    restoreSavedWorkspace,
    switchSpace,
    saveCurrentWorkspace,
    newLayout,
    addSpace,
    openWorkspaceManager,
    openCommandPalette,
    openSettings,
    openAbout,
    openHelp,
    checkForUpdates,
    installPendingUpdate,
    requestPermissions,
    toggleDragToSnap,
    enableWindowSnappingLogging,
    enableScreenDetectionLogging,
    enableWorkspacesLogging,
    enableUserInterfaceLogging,
    enableShortcutsLogging,
    enableSystemLogging,
    enableGeneralLogging,
    enableWarningsAndErrorsOnly,
    enableAllLogging,
    enableDeeplinksLogging,
    enableMCPLogging,
    enableWorkspacePreviewLogging,
    setLogLevel,
    quit,
};

// The position a snap action asks for; nothing for every other action.
std::optional<SnapPosition::Case> snapPositionFor(StatusMenuAction action);
// The snap action of a position; `none` for one the menu has no action for.
StatusMenuAction snapActionFor(SnapPosition::Case position);

// The action's method name as the action interface knows it ("snapLeft",
// "restoreSavedWorkspaceMenuItem:", "terminate:"); empty for none.
std::string_view actionSelector(StatusMenuAction action);

// An item's icon: a name and how the view finds its picture. An own name
// (one of customIconNames) is the program's own template image; any other
// name is a system symbol.
struct MenuIcon {
    // What stands in when an own image cannot be loaded.
    enum class Fallback {
        // The drawn placeholder: a 20 × 20 template with one stroked
        // rectangle at (6, 4, 8, 12).
        placeholder,
        // No image at all.
        nothing,
        // The system symbol of the same name, with the description.
        systemSymbol,
    };

    std::string name;
    bool own = false;
    // What a screen reader says; empty where the image carries none.
    std::string description;
    Fallback fallback = Fallback::placeholder;

    friend bool operator==(const MenuIcon&, const MenuIcon&) = default;
};

// The value an item carries for its action: the workspace a restore item
// restores (a copy of the workspace as the menu was built), the space a
// switch item makes active, the level a level item sets.
using MenuRepresentedObject = std::variant<std::monostate, Workspace, Uuid, LogLevel>;

// One entry of a menu: a separator or an item. A value: building a menu
// copies everything it shows, so a menu never changes under its view.
struct MenuItem {
    bool separator = false;
    std::string title;
    StatusMenuAction action = StatusMenuAction::none;
    // The combination the program holds for the item's action, as the one
    // formatter writes it ("Ctrl+Alt+Left"); empty for none.
    std::string shortcutText;
    std::optional<MenuIcon> icon;
    // As set; see shownEnabled() for what the menu shows.
    bool enabled = true;
    // The check mark.
    bool on = false;
    int indentation = 0;
    MenuRepresentedObject representedObject;
    std::optional<std::string> tooltip;
    // The items of the item's submenu, titled like the item; empty when it
    // has none.
    std::vector<MenuItem> submenu;
    // Instead: makes the submenu's items when it opens, for a list that
    // would cost every opening of the menu too much (thousands of
    // workspaces).
    std::function<std::vector<MenuItem>()> submenuWhenOpened;

    static MenuItem separatorItem();

    bool hasSubmenu() const { return !submenu.empty() || submenuWhenOpened != nullptr; }
    // The submenu's items, made now when they are made on opening.
    std::vector<MenuItem> submenuItems() const;
    // The menu enables its items automatically: an item without an action
    // is shown disabled unless it opens a submenu.
    bool shownEnabled() const;
};

using Menu = std::vector<MenuItem>;

}  // namespace quorvale
