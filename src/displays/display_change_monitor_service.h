// Watches the screens, keeps the connected display arrangement and announces classified changes.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "displays/display_change_analysis.h"
#include "displays/display_fingerprint.h"
#include "platform/date.h"
#include "platform/notification_center.h"

namespace quorvale {

class DisplayArrangementStabilityService;
class LoggingService;
class Scheduler;
class WindowLayoutManager;

// Keeps the display arrangement that is connected now, classifies every
// change of the screen parameters against the arrangement held before, and
// announces the result as notification_names::displayConfigurationChanged on the notification
// centre it watches.
//
// Screen changes arrive on the main thread; the current arrangement and the
// two checks are also used from the workspace restore's background queue,
// so the arrangement is guarded and handed out as a copy.
class DisplayChangeMonitorService {
public:
    static constexpr const char* serviceName = "DisplayChangeMonitorService";

    // Captures the arrangement connected now and starts watching
    // notification_names::screenParametersChanged on `notifications`. The first capture is not
    // announced.
    DisplayChangeMonitorService(WindowLayoutManager& layoutManager, DisplayArrangementStabilityService& stability,
                                NotificationCenter& notifications, Scheduler& scheduler, LoggingService& logger);
    DisplayChangeMonitorService(const DisplayChangeMonitorService&) = delete;
    DisplayChangeMonitorService& operator=(const DisplayChangeMonitorService&) = delete;

    // The one instance of the program, put in place by the service container
    // with replaceShared; asking before that is a std::logic_error.
    static DisplayChangeMonitorService& shared();
    static void replaceShared(std::shared_ptr<DisplayChangeMonitorService> instance);

    // The arrangement of the last capture; filled from construction on.
    std::optional<DisplayArrangementInfo> currentArrangement() const;
    // The wall-clock time of the last capture.
    Date lastUpdateTime() const;

    // Captures the connected displays and keeps them as the current arrangement.
    void updateCurrentArrangement();

    // The reaction to a change of the screen parameters: capture afresh (past
    // the display model's cache), classify against the arrangement held
    // before and announce it.
    void handleDisplayChange();

    // Both checks analyse (for the log and the analysis history) and answer
    // false: no change of displays is critical enough to stop a restore or
    // warn about a workspace.
    bool hasGlobalCriticalChanges(const DisplayArrangementInfo& savedArrangement);
    // `savedArrangement` is a workspace's saved arrangement; a workspace
    // saved without one is answered at once, without analysis or log line.
    bool hasCriticalChanges(const std::optional<DisplayArrangementInfo>& savedArrangement);

    // The kind of change from `savedArrangement` to the displays connected
    // now (the current arrangement, else a fresh capture that is not kept).
    // Unlike the two checks above it answers what the analysis found, so an
    // automatic restore can tell a display that went away from one that came
    // back. Adds to the analysis history and logs as every analysis does.
    DisplayChangeType changeTypeSince(const DisplayArrangementInfo& savedArrangement);

private:
    // Keeps `captured` as the current arrangement and logs it; answers the
    // arrangement it replaced.
    std::optional<DisplayArrangementInfo> store(const DisplayArrangementInfo& captured);
    // The current arrangement, or a fresh capture (not stored) when none is held.
    DisplayArrangementInfo currentOrCaptured();

    WindowLayoutManager& layoutManager_;
    DisplayArrangementStabilityService& stability_;
    NotificationCenter& notifications_;
    Scheduler& scheduler_;
    LoggingService& logger_;

    mutable std::mutex stateMutex_;
    std::optional<DisplayArrangementInfo> currentArrangement_;
    Date lastUpdateTime_;

    // Last, so that it is unregistered before anything it reaches goes away.
    ObserverToken screenObserver_;
};

}  // namespace quorvale
