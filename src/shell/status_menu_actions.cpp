// Each status-menu action forwarded to the service or window that carries it out.
#include "shell/status_menu_actions.h"

#include <optional>
#include <utility>

#include "logging/logging_manager.h"
#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"
#include "spaces/space_manager.h"
#include "window/snap_position.h"
#include "window/window_snapping_service.h"

namespace quorvale {

// Takes over the parts by move, but its services stay references, so the snapping service, spaces,
// notifications, defaults, scheduler and logger must outlive this object. The callbacks and the
// logging manager's getter are held by value.
StatusMenuActions::StatusMenuActions(StatusMenuActionParts parts) : parts_(std::move(parts)) {}

void StatusMenuActions::perform(const MenuItem& item) { perform(item.action, item.representedObject); }

// Tries three stages in turn: snap positions, logging presets, then the switch. Each of the first
// two returns as soon as it recognises the action, so a new snap or preset belongs in its own
// mapping and needs no case here. An action that no stage knows reaches the default and does
// nothing.
void StatusMenuActions::perform(StatusMenuAction action, const MenuRepresentedObject& object) {
    if (const auto position = snapPositionFor(action)) {
        parts_.snapping.snap(*position);
        return;
    }
    if (applyLoggingPreset(action)) return;
    const auto& callbacks = parts_.callbacks;
    switch (action) {
        case StatusMenuAction::moveWindowToPreviousDisplay: parts_.snapping.moveToPreviousDisplay(); return;
        case StatusMenuAction::moveWindowToNextDisplay: parts_.snapping.moveToNextDisplay(); return;
        case StatusMenuAction::restoreSavedWorkspace:
            // get_if gives null when the object holds anything but a Workspace, and the item is
            // then ignored without a log line, even if the callback is missing too.
            if (const auto* workspace = std::get_if<Workspace>(&object)) {
                // restoreWorkspace takes arguments and so cannot be handed to call. An empty
                // function goes in its place, which leads call straight to its "is not available"
                // warning.
                if (!callbacks.restoreWorkspace) return call({}, action);
                // Asked for by the user, so the workspace's own choice to
                // close other applications applies.
                callbacks.restoreWorkspace(*workspace, false);
            }
            return;
        case StatusMenuAction::switchSpace: switchSpace(object); return;
        case StatusMenuAction::saveCurrentWorkspace: call(callbacks.saveCurrentWorkspace, action); return;
        case StatusMenuAction::newLayout: call(callbacks.newLayout, action); return;
        case StatusMenuAction::addSpace: call(callbacks.addSpace, action); return;
        case StatusMenuAction::openWorkspaceManager: openWorkspaceManager(); return;
        case StatusMenuAction::openCommandPalette: call(callbacks.toggleCommandPalette, action); return;
        case StatusMenuAction::openSettings: call(callbacks.openSettings, action); return;
        case StatusMenuAction::openAbout: call(callbacks.openAbout, action); return;
        case StatusMenuAction::openHelp: openHelp(); return;
        // Both ask the updater to check; it then offers the pending update.
        case StatusMenuAction::checkForUpdates:
        case StatusMenuAction::installPendingUpdate: call(callbacks.checkForUpdates, action); return;
        case StatusMenuAction::requestPermissions: call(callbacks.requestPermissions, action); return;
        case StatusMenuAction::toggleDragToSnap: toggleDragToSnap(); return;
        case StatusMenuAction::setLogLevel:
            // The level is checked first, so an item without one does not bring the logging
            // manager into being.
            if (const auto* level = std::get_if<LogLevel>(&object)) loggingManager().setMinimumLogLevel(*level);
            return;
        case StatusMenuAction::quit: call(callbacks.quit, action); return;
        default: return;
    }
}

LoggingManager& StatusMenuActions::loggingManager() {
    // Both branches yield a reference, so the presets change the manager itself and not a copy.
    return parts_.loggingManager ? parts_.loggingManager() : LoggingManager::shared();
}

// Runs the callback, or logs a warning that names the action when it is empty. Callers with a
// callback of another signature test it themselves and pass {} here just for the warning.
void StatusMenuActions::call(const std::function<void()>& callback, StatusMenuAction action) {
    if (callback) {
        callback();
        return;
    }
    parts_.logger.warning(std::string(actionSelector(action)) + " is not available", serviceName);
}

void StatusMenuActions::openHelp() {
    if (!parts_.callbacks.openURL) {
        call({}, StatusMenuAction::openHelp);
        return;
    }
    // The two failures are told apart in the log: a missing opener is a warning from call, while
    // an opener that returns false is an error.
    if (!parts_.callbacks.openURL(parts_.websiteBaseURL + "/help")) {
        // Built at the first failure and reused for later ones.
        static const LoggingService::LogCategory userInterface("userInterface");
        parts_.logger.error("Failed to open help website", serviceName, userInterface);
    }
}

void StatusMenuActions::openWorkspaceManager() {
    // The window manager's own line, so it reads like every other window it opens.
    parts_.logger.info("Opening Workspace Manager window", "WindowManager");
    // The info line is already written by now, so without a callback the log shows both the
    // opening and the warning.
    call(parts_.callbacks.openWorkspaceManager, StatusMenuAction::openWorkspaceManager);
}

void StatusMenuActions::switchSpace(const MenuRepresentedObject& object) {
    const auto* id = std::get_if<Uuid>(&object);
    if (!id) return;
    // The space is set before the notification is posted, so that a refresh it sets off does not
    // run ahead of the switch.
    parts_.spaces.setActiveSpace(*id);
    parts_.notifications.post(notification_names::refreshStatusMenu);
}

void StatusMenuActions::toggleDragToSnap() {
    // The new value is worked out once and then both stored and applied, so the setting and the
    // drag machinery get the same answer.
    const bool enabled = !parts_.defaults.boolValue(dragToSnapEnabledKey);
    parts_.defaults.setBool(dragToSnapEnabledKey, enabled);
    // The switch and the status item change now; the drag machinery follows
    // on the main queue, after this action has returned.
    if (parts_.callbacks.setDragToSnapEnabled) {
        // The task takes a copy of the callback and of the value, and does not touch this object,
        // which may be gone when it runs. Two quick toggles post two tasks, each with its own
        // value.
        auto apply = parts_.callbacks.setDragToSnapEnabled;
        parts_.scheduler.post([apply, enabled] { apply(enabled); });
    } else {
        // The setting has been flipped and stays so; just the applying is reported as unavailable.
        call({}, StatusMenuAction::toggleDragToSnap);
    }
    // Runs after setBool, so a status item that reads the setting sees the new value. Unlike the
    // other callbacks, a missing one is skipped without a warning.
    if (parts_.callbacks.updateStatusItem) parts_.callbacks.updateStatusItem();
}

bool StatusMenuActions::applyLoggingPreset(StatusMenuAction action) {
    using Preset = void (LoggingManager::*)();
    // Set by each case that breaks out of the switch; the other two return first, so it is not
    // null at the call below.
    Preset preset = nullptr;
    switch (action) {
        case StatusMenuAction::enableWindowSnappingLogging: preset = &LoggingManager::enableWindowManagementDebugging; break;
        case StatusMenuAction::enableScreenDetectionLogging: preset = &LoggingManager::enableScreenDetectionDebugging; break;
        case StatusMenuAction::enableWorkspacesLogging: preset = &LoggingManager::enableWorkspacesDebugging; break;
        case StatusMenuAction::enableUserInterfaceLogging: preset = &LoggingManager::enableUserInterfaceDebugging; break;
        case StatusMenuAction::enableShortcutsLogging: preset = &LoggingManager::enableShortcutsDebugging; break;
        case StatusMenuAction::enableSystemLogging: preset = &LoggingManager::enableSystemDebugging; break;
        case StatusMenuAction::enableGeneralLogging: preset = &LoggingManager::enableGeneralUsageLogging; break;
        case StatusMenuAction::enableWarningsAndErrorsOnly: preset = &LoggingManager::disableDebugLogs; break;
        case StatusMenuAction::enableAllLogging: preset = &LoggingManager::enableAllLogging; break;
        case StatusMenuAction::enableDeeplinksLogging: preset = &LoggingManager::enableDeeplinksDebugging; break;
        case StatusMenuAction::enableMCPLogging: preset = &LoggingManager::enableMCPDebugging; break;
        // An item some menus still carry; it switches no setting and posts
        // nothing.
        case StatusMenuAction::enableWorkspacePreviewLogging: return true;
        // Leaves before loggingManager() is asked for, so an unrelated action does not create the
        // manager. The caller then goes on to its own switch.
        default: return false;
    }
    (loggingManager().*preset)();
    return true;
}

}  // namespace quorvale
