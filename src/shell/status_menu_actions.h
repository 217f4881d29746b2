// What the status menu's items do: snaps, display moves, restores, space switches, logging presets and the windows they open.
#pragma once

#include <functional>
#include <string>

#include "platform/settings_keys.h"
#include "shell/menu_model.h"
#include "workspaces/workspace.h"

namespace quorvale {

class LoggingManager;
class LoggingService;
class NotificationCenter;
class Scheduler;
class SpaceManager;
class UserDefaults;
class WindowSnappingService;

// What the shell does not own itself: the windows, the restore, the updater
// and the application. An empty callback is a part the program does not have
// (yet); choosing it only logs that it is not available.
struct StatusMenuCallbacks {
    // A restore the user asked for: `automatic` is false.
    std::function<void(Workspace workspace, bool automatic)> restoreWorkspace;
    // Captures the windows on screen and opens the save form with them.
    std::function<void()> saveCurrentWorkspace;
    std::function<void()> newLayout;
    std::function<void()> addSpace;
    std::function<void()> openWorkspaceManager;
    // Shows the command palette, or closes it while it is shown: the same
    // request as its global shortcut.
    std::function<void()> toggleCommandPalette;
    std::function<void()> openSettings;
    std::function<void()> openAbout;
    // Opens an address in the browser; false when it could not.
    std::function<bool(std::string address)> openURL;
    std::function<void()> checkForUpdates;
    std::function<void()> requestPermissions;
    // Applies the drag-to-snap switch to the drag-to-snap machinery.
    std::function<void(bool enabled)> setDragToSnapEnabled;
    std::function<void()> updateStatusItem;
    std::function<void()> quit;
};

struct StatusMenuActionParts {
    WindowSnappingService& snapping;
    SpaceManager& spaces;
    NotificationCenter& notifications;
    UserDefaults& defaults;
    Scheduler& scheduler;
    LoggingService& logger;
    // The logging presets' manager, asked for only when a logging item is
    // chosen, so that it comes into being then. None: the shared one.
    std::function<LoggingManager&()> loggingManager;
    // The product's website, without a trailing slash; help is under "/help".
    std::string websiteBaseURL;
    StatusMenuCallbacks callbacks;
};

// Carries out a chosen status-menu item. Each action only forwards to the
// service that does the work and returns at once: snaps and display moves
// run as the snapping service's own tasks and log their own failures.
// Main thread only.
class StatusMenuActions {
public:
    static constexpr const char* serviceName = "AppDelegate";
    static constexpr const char* dragToSnapEnabledKey = settings_keys::dragToSnapEnabled;

    explicit StatusMenuActions(StatusMenuActionParts parts);

    // The item's action with the item's represented object.
    void perform(const MenuItem& item);
    // An action with the value it acts on. A restore, space switch or level
    // whose value is missing or of another kind does nothing.
    void perform(StatusMenuAction action, const MenuRepresentedObject& object = {});

    void toggleDragToSnap();

private:
    LoggingManager& loggingManager();
    void call(const std::function<void()>& callback, StatusMenuAction action);
    void openHelp();
    void openWorkspaceManager();
    void switchSpace(const MenuRepresentedObject& object);
    // False for an action that is no logging preset.
    bool applyLoggingPreset(StatusMenuAction action);

    StatusMenuActionParts parts_;
};

}  // namespace quorvale
