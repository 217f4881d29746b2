// The launch: the steps that wire the program once it has started, each named, run in one pass.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/settings_keys.h"
#include "shell/main_queue_while_alive.h"
#include "shell/service_container.h"

namespace quorvale {

class NotificationHandlers;
class StatusMenuController;

// Wires the program in two parts: what the hot keys need, so that they are
// live as soon as they can be, and then everything else (the status item,
// the toasts, the permission check, the observers); afterwards the
// observers it registered, the status menu, the shortcuts and the addresses
// drive everything. The entry point runs the second part from the main
// queue, after the first pass over the X events, so that a key pressed
// during the start is answered before the views are made. Each step stands
// alone (it reaches what it needs through the container), so the steps may
// be run in another order by moving one line of startHotKeys() or finish().
//
// Main thread only.
class LaunchSequence {
public:
    static constexpr const char* serviceName = ServiceContainer::serviceName;
    // Set in the environment of a test host: the launch then does nothing.
    static constexpr const char* testConfigurationVariable = "XCTestConfigurationFilePath";
    static constexpr const char* dragToSnapEnabledKey = settings_keys::dragToSnapEnabled;
    static constexpr const char* allowAnyShortcutKey = settings_keys::allowAnyShortcut;
    static constexpr const char* legacyToastKey = settings_keys::showToastNotifications;
    // How long the notice of a cut-off backup import stays: two sentences.
    static constexpr double cutImportNoticeSeconds = 8;

    LaunchSequence(ServiceContainer& services, StatusMenuController& statusMenu, NotificationHandlers& handlers);
    LaunchSequence(const LaunchSequence&) = delete;
    LaunchSequence& operator=(const LaunchSequence&) = delete;

    // Every step, in order: startHotKeys(), then finish().
    void run();
    // The steps the hot keys need; a test host's launch runs none.
    void startHotKeys();
    // The rest; nothing for a test host, or before startHotKeys().
    void finish();
    // The same one step per turn of the main queue, so that a key pressed
    // meanwhile waits for one step at most; then `done`, also when there
    // is nothing to finish.
    void finishInTurns(std::function<void()> done);

private:
    using Step = void (LaunchSequence::*)();
    // What finish() runs, in order.
    static const std::vector<Step>& finishingSteps();
    void takeTurn(std::size_t step, std::function<void()> done);

    bool isTestHost() const;

    // --- the steps ---
    void announceStart();
    void notePreviousFrontmostApplication();
    void seedDefaultLayouts();
    void setupStatusBar();
    void setupToasts();
    // A backup import a kill cut off in the last run is finished or undone,
    // and the log and a notice say which.
    void settleCutBackupImport();
    void scheduleUpdateCheck();
    void checkPermissions();
    void observeLoggingSettings();
    void observePermissionRefreshAndWindowManagement();
    void connectSpacesToWorkspaces();
    void startShortcuts();
    void scheduleDisplayMonitoring();
    void startDragToSnap();
    void allowAnyShortcutForNewUsers();
    void observeDragToSnapSettings();
    void followWorkspaces();
    void observeDesktopChanges();
    void scheduleAgentBridge();
    // Until the walk-through has been finished once, it is shown.
    void checkOnboarding();
    void announceFinish();

    // --- what the scheduled steps run on the main queue ---
    void checkForUpdatesInBackground();
    void startDisplayMonitoring();
    void startAgentBridge();

    // "true" when absent: written as true; otherwise the stored value.
    bool boolDefaultingToTrue(const char* key);

    ServiceContainer& services_;
    StatusMenuController& statusMenu_;
    NotificationHandlers& handlers_;
    const AppDelegateParts& parts_;
    MainQueueWhileAlive mainQueue_;
    bool hotKeysStarted_ = false;
};

}  // namespace quorvale
