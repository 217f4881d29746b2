// The status menu's action names and the enabling rule of its items.
#include "shell/menu_model.h"

namespace quorvale {

std::optional<SnapPosition::Case> snapPositionFor(StatusMenuAction action) {
    switch (action) {
        case StatusMenuAction::snapLeft: return SnapPosition::leftHalf;
        case StatusMenuAction::snapRight: return SnapPosition::rightHalf;
        case StatusMenuAction::snapTopHalf: return SnapPosition::topHalf;
        case StatusMenuAction::snapBottomHalf: return SnapPosition::bottomHalf;
        case StatusMenuAction::snapFullscreen: return SnapPosition::fullscreen;
        case StatusMenuAction::snapCenter: return SnapPosition::center;
        case StatusMenuAction::snapLeftThird: return SnapPosition::leftThird;
        case StatusMenuAction::snapCenterThird: return SnapPosition::centerThird;
        case StatusMenuAction::snapRightThird: return SnapPosition::rightThird;
        case StatusMenuAction::snapTopLeftQuarter: return SnapPosition::topLeftQuarter;
        case StatusMenuAction::snapTopRightQuarter: return SnapPosition::topRightQuarter;
        case StatusMenuAction::snapBottomLeftQuarter: return SnapPosition::bottomLeftQuarter;
        case StatusMenuAction::snapBottomRightQuarter: return SnapPosition::bottomRightQuarter;
        case StatusMenuAction::snapLeftTwoThirds: return SnapPosition::leftTwoThirds;
        case StatusMenuAction::snapCenterTwoThirds: return SnapPosition::centerTwoThirds;
        case StatusMenuAction::snapRightTwoThirds: return SnapPosition::rightTwoThirds;
        default: return std::nullopt;
    }
}

StatusMenuAction snapActionFor(SnapPosition::Case position) {
    const auto first = static_cast<int>(StatusMenuAction::snapLeft);
    const auto last = static_cast<int>(StatusMenuAction::snapCenter);
    for (int value = first; value <= last; ++value) {
        const auto action = static_cast<StatusMenuAction>(value);
        if (snapPositionFor(action) == position) return action;
    }
    return StatusMenuAction::none;
}

std::string_view actionSelector(StatusMenuAction action) {
    switch (action) {
        case StatusMenuAction::none: return {};
        case StatusMenuAction::snapLeft: return "snapLeft";
        case StatusMenuAction::snapRight: return "snapRight";
        case StatusMenuAction::snapTopHalf: return "snapTopHalf";
        case StatusMenuAction::snapBottomHalf: return "snapBottomHalf";
        case StatusMenuAction::snapTopLeftQuarter: return "snapTopLeftQuarter";
        case StatusMenuAction::snapTopRightQuarter: return "snapTopRightQuarter";
        case StatusMenuAction::snapBottomLeftQuarter: return "snapBottomLeftQuarter";
        case StatusMenuAction::snapBottomRightQuarter: return "snapBottomRightQuarter";
        case StatusMenuAction::snapLeftThird: return "snapLeftThird";
        case StatusMenuAction::snapCenterThird: return "snapCenterThird";
        case StatusMenuAction::snapRightThird: return "snapRightThird";
        case StatusMenuAction::snapLeftTwoThirds: return "snapLeftTwoThirds";
        case StatusMenuAction::snapCenterTwoThirds: return "snapCenterTwoThirds";
        case StatusMenuAction::snapRightTwoThirds: return "snapRightTwoThirds";
        case StatusMenuAction::snapFullscreen: return "snapFullscreen";
        case StatusMenuAction::snapCenter: return "snapCenter";
        case StatusMenuAction::moveWindowToPreviousDisplay: return "moveWindowToPreviousDisplay";
        case StatusMenuAction::moveWindowToNextDisplay: return "moveWindowToNextDisplay";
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

MenuItem MenuItem::separatorItem() {
    MenuItem item;
    item.separator = true;
    return item;
}

bool MenuItem::shownEnabled() const {
    if (separator) return false;
    if (hasSubmenu()) return true;
    return action != StatusMenuAction::none && enabled;
}

}  // namespace quorvale
