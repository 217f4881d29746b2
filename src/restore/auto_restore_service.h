// Brings the last restored workspace back by itself after a wake or a display change.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "displays/display_change_analysis.h"
#include "platform/accessibility.h"
#include "platform/date.h"
#include "platform/notification_center.h"
#include "platform/scheduler.h"
#include "platform/settings_keys.h"
#include "platform/uuid.h"
#include "workspaces/workspace.h"

namespace quorvale {

class Applications;
class DisplayChangeMonitorService;
class LoggingService;
class UserDefaults;
class WorkspaceService;

struct AutoRestoreServiceParts {
    Scheduler& scheduler;
    // Where the wake (notification_names::systemDidWake) and the display
    // monitor's notification_names::displayConfigurationChanged arrive.
    NotificationCenter& notifications;
    UserDefaults& defaults;
    Applications& applications;
    Accessibility& accessibility;
    // Compares a workspace's saved displays with the connected ones.
    DisplayChangeMonitorService& displayMonitor;
    LoggingService& logger;
};

// Follows the workspace recorded as last restored. Wake and display-change
// signals are gathered into bursts (evaluated after 0.4 s of quiet, at the
// latest 8 s after the burst's first signal); each burst is one decision
// (restore/auto_restore_decision.h). On a yes it waits until the
// accessibility interface accepts window moves again (a probe every 0.3 s,
// at most 10 s) and then asks the workspace service for an automatic restore.
//
// The setting settings_keys::autoRestoreOnWakeEnabled and the record are read afresh at
// every evaluation. Main thread only. The owner destroys it before the
// workspace service it was started with.
class AutoRestoreOnWakeService {
public:
    static constexpr const char* serviceName = "AutoRestoreOnWakeService";
    static constexpr const char* enabledKey = settings_keys::autoRestoreOnWakeEnabled;
    static constexpr double cooldown = 3.0;
    static constexpr double axReadinessPollInterval = 0.3;
    static constexpr double axReadinessTimeout = 10.0;
    static constexpr double quietPeriod = 0.4;
    static constexpr double maximumWait = 8.0;

    explicit AutoRestoreOnWakeService(AutoRestoreServiceParts parts);
    // Cancels the pending burst and any wait for accessibility.
    ~AutoRestoreOnWakeService();
    AutoRestoreOnWakeService(const AutoRestoreOnWakeService&) = delete;
    AutoRestoreOnWakeService& operator=(const AutoRestoreOnWakeService&) = delete;

    // Seeds the missing-display memory from the recorded workspace and
    // starts listening; a second call does nothing.
    void start(WorkspaceService& workspaceService);
    bool isStarted() const { return started_; }

    void handleDidWake();
    void handleDisplayConfigChanged();

    // Whether a display of the tracked workspace was missing at the last look.
    bool missingDisplayForWorkspace() const { return missingDisplayForWorkspace_; }
    const std::optional<Uuid>& trackedWorkspaceID() const { return trackedWorkspaceID_; }

    // The saved displays of `workspace` against the connected ones; none
    // without a workspace or a saved arrangement.
    std::optional<DisplayChangeType> changeTypeForWorkspace(const std::optional<Workspace>& workspace);

private:
    void handleSignal(const std::string& signal, bool wake);
    void firePendingSignal(const char* itemName);
    void evaluate(const std::string& signal, bool wake);
    void waitForAXReadinessThenRestore(Date deadline, Date start, Workspace workspace);
    bool axWritesAccepted(const Workspace& workspace);
    std::optional<AXElement> probeWindow(const AXElement& application);
    std::optional<Workspace> recordedWorkspace() const;

    AutoRestoreServiceParts parts_;
    WorkspaceService* workspaceService_ = nullptr;
    bool started_ = false;
    bool missingDisplayForWorkspace_ = false;
    std::optional<Uuid> trackedWorkspaceID_;
    std::optional<Date> lastAutoRestoreFireTime_;
    TimerHandle quietWork_;
    TimerHandle maxWaitWork_;
    // Present exactly while a burst is gathered: its first signal.
    std::optional<std::string> pendingReason_;
    bool pendingIncludesWake_ = false;
    // Re-polls of the accessibility waits; several may run at once.
    std::vector<TimerHandle> readinessPolls_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<ObserverToken> observers_;
};

}  // namespace quorvale
