// The status menu's action names and the enabling rule of its items.
#include "shell/menu_model.h"

namespace quorvale {

// The snap actions' cases, expanded from each position's menu column.
#define QUORVALE_SNAP_ACTION_ROW(position, direction, listedWith, title, menu, ...) \
    QUORVALE_SNAP_IF(QUORVALE_SNAP_ACTION_CASE, position, menu)

// The cases come from the position table, so a position whose row names a menu action is mapped
// without an edit here, and a row without one yields no case. Other actions, `none` and `quit`
// among them, reach the default.
std::optional<SnapPosition::Case> snapPositionFor(StatusMenuAction action) {
    switch (action) {
// The row macro only names this case macro, which is looked up where the table expands, so each
// function gives it its own meaning. The #undef must come before the next, different definition,
// which would otherwise be an error.
#define QUORVALE_SNAP_ACTION_CASE(position, action, ...) \
    case StatusMenuAction::action: return SnapPosition::position;
        QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_ACTION_ROW)
#undef QUORVALE_SNAP_ACTION_CASE
        default: return std::nullopt;
    }
}

// The inverse of snapPositionFor. Two rows can't share an action, since that function's switch
// would then hold a duplicate case.
StatusMenuAction snapActionFor(SnapPosition::Case position) {
    switch (position) {
#define QUORVALE_SNAP_ACTION_CASE(position, action, ...) \
    case SnapPosition::position: return StatusMenuAction::action;
        QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_ACTION_ROW)
#undef QUORVALE_SNAP_ACTION_CASE
        default: return StatusMenuAction::none;
    }
}

// Each result is empty or views a string literal, so it stays valid after the call. Having no
// default lets a compiler warn about an enumerator left without a name.
std::string_view actionSelector(StatusMenuAction action) {
    switch (action) {
        case StatusMenuAction::none: return {};
#define QUORVALE_SNAP_ACTION_CASE(position, action, ...) \
    case StatusMenuAction::action: return #action;
        QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_ACTION_ROW)
#undef QUORVALE_SNAP_ACTION_CASE
        case StatusMenuAction::moveWindowToPreviousDisplay: return "moveWindowToPreviousDisplay";
        case StatusMenuAction::moveWindowToNextDisplay: return "moveWindowToNextDisplay";
        // A name may differ from its enumerator, here by "MenuItem:", so these are spelled out
        // rather than stringized like the snap actions.
        case StatusMenuAction::restoreSavedWorkspace: return "restoreSavedWorkspaceMenuItem:";
        case StatusMenuAction::switchSpace: return "switchSpaceMenuItem:";
        case StatusMenuAction::saveCurrentWorkspace: return "saveCurrentWorkspace";
        case StatusMenuAction::newLayout: return "newLayoutMenuItem";
        case StatusMenuAction::addSpace: return "addSpaceMenuItem";
        case StatusMenuAction::openWorkspaceManager: return "openWorkspaceManager";
        case StatusMenuAction::openCommandPalette: return "openCommandPalette";
        case StatusMenuAction::openSettings: return "openSettings";
        case StatusMenuAction::openAbout: return "openAbout";
        case StatusMenuAction::openHelp: return "openHelp";
        case StatusMenuAction::checkForUpdates: return "checkForUpdates:";
        case StatusMenuAction::installPendingUpdate: return "installPendingUpdate:";
        case StatusMenuAction::requestPermissions: return "requestPermissions";
        case StatusMenuAction::toggleDragToSnap: return "toggleDragToSnap";
        case StatusMenuAction::enableWindowSnappingLogging: return "enableWindowSnappingLogging";
        case StatusMenuAction::enableScreenDetectionLogging: return "enableScreenDetectionLogging";
        case StatusMenuAction::enableWorkspacesLogging: return "enableWorkspacesLogging";
        case StatusMenuAction::enableUserInterfaceLogging: return "enableUserInterfaceLogging";
        case StatusMenuAction::enableShortcutsLogging: return "enableShortcutsLogging";
        case StatusMenuAction::enableSystemLogging: return "enableSystemLogging";
        case StatusMenuAction::enableGeneralLogging: return "enableGeneralLogging";
        case StatusMenuAction::enableWarningsAndErrorsOnly: return "enableWarningsAndErrorsOnly";
        case StatusMenuAction::enableAllLogging: return "enableAllLogging";
        case StatusMenuAction::enableDeeplinksLogging: return "enableDeeplinksLogging";
        case StatusMenuAction::enableMCPLogging: return "enableMCPLogging";
        case StatusMenuAction::enableWorkspacePreviewLogging: return "enableWorkspacePreviewLogging";
        case StatusMenuAction::setLogLevel: return "setLogLevel:";
        case StatusMenuAction::quit: return "terminate:";
    }
    return {};
}

#undef QUORVALE_SNAP_ACTION_ROW

MenuItem MenuItem::separatorItem() {
    MenuItem item;
    item.separator = true;
    return item;
}

// The maker wins over a filled `submenu` and runs on every call; nothing is cached, so two calls
// may give different items.
std::vector<MenuItem> MenuItem::submenuItems() const {
    return submenuWhenOpened ? submenuWhenOpened() : submenu;
}

bool MenuItem::shownEnabled() const {
    // Must come first: a separator keeps the default `enabled = true`.
    if (separator) return false;
    // Decided before `enabled` is looked at, so an item with a submenu shows enabled even with
    // `enabled = false` and no action. The same holds when its maker would return an empty list,
    // as hasSubmenu doesn't run it.
    if (hasSubmenu()) return true;
    return action != StatusMenuAction::none && enabled;
}

}  // namespace quorvale
