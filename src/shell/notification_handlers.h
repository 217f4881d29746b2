// The shell's notification handlers: what the program does when a setting, the permission, a display, a space or the frontmost application changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/applications.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "shell/main_queue_while_alive.h"
#include "shell/service_container.h"

namespace quorvale {

class StatusMenuController;

// Registers the shell's observers, in groups the launch asks for one at a
// time, and handles what they deliver. Every observer and subscription goes
// with the handlers.
//
// Main thread only.
class NotificationHandlers {
public:
    static constexpr const char* serviceName = ServiceContainer::serviceName;

    NotificationHandlers(ServiceContainer& services, StatusMenuController& statusMenu);
    // Removes every observer and cancels every subscription it made.
    ~NotificationHandlers();
    NotificationHandlers(const NotificationHandlers&) = delete;
    NotificationHandlers& operator=(const NotificationHandlers&) = delete;

    // The last frontmost application other than this program; never reset.
    Published<std::optional<RunningApplication>> previousFrontmostApp;
    // The previous-frontmost rule: `candidate` replaces previousFrontmostApp
    // unless it carries this program's own id (two absent ids count as the
    // same) or is this very process.
    void notePossiblyPreviousFrontmost(const RunningApplication& candidate);

    // --- the groups of observers ---

    // A granted permission is greeted with the welcome toast.
    void observeWelcomeToast();
    // A failed save of the workspace list is shown, whatever asked for it.
    void observeSaveFailures();
    // The follow banner's request reaches the window manager.
    void observeFollowBanner();
    // A changed logging setting refreshes the status item.
    void observeLoggingSettings();
    // The permission's changes, refresh requests and the window management
    // switch.
    void observePermissionRefreshAndWindowManagement();
    // Drag-to-snap's switch, its modifiers and its conflict avoidance.
    void observeDragToSnapSettings();
    // The workspace list and the restoring flag: each assignment, and once
    // right away, refreshes the status item.
    void followWorkspaces();
    // Space switches, display changes, changed shortcuts and activated
    // applications.
    void observeDesktopChanges();

private:
    void handleExternalAppActivated(const Notification& notification);
    void handlePermissionStatusChanged(const Notification& notification);
    void handleRefreshStatusMenu();
    void handleDisplayConfigurationChanged();
    void handleWindowManagementEnabledChanged(const Notification& notification);
    void handleDragToSnapEnabledChanged(const Notification& notification);
    void handleSnapModifiersChanged(const Notification& notification);
    void handleAvoidSystemConflictsChanged(const Notification& notification);
    void showWelcomeToast();

    void observe(const std::string& name, NotificationCenter::Handler handler);

    ServiceContainer& services_;
    StatusMenuController& statusMenu_;
    const AppDelegateParts& parts_;
    NotificationCenter& notifications_;
    MainQueueWhileAlive mainQueue_;
    std::vector<Subscription> workspaceSubscriptions_;
    std::vector<ObserverToken> loggingObservers_;
    std::vector<ObserverToken> observers_;
};

}  // namespace quorvale
