// The twelve steps of a restore, as the driver calls them, and the least each needs until its own work is built.
#pragma once

#include <string>

#include "restore/restore_host.h"

namespace quorvale {

class LoggingService;
class PositioningTasks;
class RestorationContext;
class WindowLayoutManager;

// The steps of one restore, in the order the driver calls them, all on the
// driver's task. Each takes what the steps before it left in the context and
// leaves its own findings there; none of them can stop the ones after it.
class RestoreSteps {
public:
    virtual ~RestoreSteps() = default;
    virtual void beginRestorationAndAnalyzeDisplays(RestorationContext& context) = 0;  // 1
    virtual void launchMissingApps(RestorationContext& context) = 0;                   // 2
    virtual void prepareWindowPositioning(RestorationContext& context) = 0;            // 3
    virtual void prepareRunningAppWindows(RestorationContext& context) = 0;            // 4
    virtual void assignRunningAppWindows(RestorationContext& context) = 0;             // 5
    virtual void queueRunningAppPositioning(RestorationContext& context) = 0;          // 6
    virtual void awaitLaunchesAndOpenWindows(RestorationContext& context) = 0;         // 7
    virtual void queueLaunchedAppPositioning(RestorationContext& context) = 0;         // 8
    virtual void awaitPositioningAndRaise(RestorationContext& context) = 0;            // 9
    virtual void hideOthersIfNotClosing(RestorationContext& context) = 0;              // 10
    virtual void activateIntendedFrontmost(RestorationContext& context) = 0;           // 11
    virtual void finishRestorationTiming(RestorationContext& context) = 0;             // 12
};

// The steps as far as the restore engine has them: the status texts, the
// report's frame, display migration and the saved windows back to front,
// content assignment and the positioning tasks (restore_steps_position.cpp),
// the waits on the launch and positioning groups with their timing marks,
// and the finish. Launching, stacking and hiding are not here yet; their
// steps only leave their marks.
class BasicRestoreSteps : public RestoreSteps {
public:
    BasicRestoreSteps(RestoreHost& host, WindowLayoutManager& layoutManager, LoggingService& logger)
        : host_(host), layoutManager_(layoutManager), logger_(logger) {}

    void beginRestorationAndAnalyzeDisplays(RestorationContext& context) override;
    void launchMissingApps(RestorationContext& context) override;
    void prepareWindowPositioning(RestorationContext& context) override;
    void prepareRunningAppWindows(RestorationContext& context) override;
    void assignRunningAppWindows(RestorationContext& context) override;
    void queueRunningAppPositioning(RestorationContext& context) override;
    void awaitLaunchesAndOpenWindows(RestorationContext& context) override;
    void queueLaunchedAppPositioning(RestorationContext& context) override;
    void awaitPositioningAndRaise(RestorationContext& context) override;
    void hideOthersIfNotClosing(RestorationContext& context) override;
    void activateIntendedFrontmost(RestorationContext& context) override;
    void finishRestorationTiming(RestorationContext& context) override;

    // --- positioning: display migration, content assignment, positioning tasks ---
    // Until given, steps 5, 6 and 8 leave nothing assigned and queue no task.
    void usePositioning(PositioningTasks& positioning) { positioning_ = &positioning; }

protected:
    // "⏱ +<seconds since the start> — <label>" at info level.
    void mark(const RestorationContext& context, const std::string& label) const;
    void logInfo(const std::string& message) const;

    RestoreHost& host_;
    WindowLayoutManager& layoutManager_;
    LoggingService& logger_;

    // --- positioning ---
    PositioningTasks* positioning_ = nullptr;
};

}  // namespace quorvale
