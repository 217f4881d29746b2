// The twelve steps of a restore, as the driver calls them, and the least each needs until its own work is built.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "restore/restore_host.h"

namespace quorvale {

class Accessibility;
class AppLauncher;
class Applications;
class DisplayArrangementStabilityService;
class DisplayChangeMonitorService;
class FinderWindows;
class LoggingService;
class NewWindowOpener;
class PositioningTasks;
class RestorationContext;
class Scheduler;
class WindowLayoutManager;
class WindowProbes;

// The steps of one restore, in the order the driver calls them, all on the
// driver's task. Each takes what the steps before it left in the context and
// leaves its own findings there; none of them can stop the ones after it.
class RestoreSteps {
public:
    virtual ~RestoreSteps() = default;
    virtual void beginRestorationAndAnalyzeDisplays(RestorationContext& context) = 0;
    virtual void launchMissingApps(RestorationContext& context) = 0;
    virtual void prepareWindowPositioning(RestorationContext& context) = 0;
    virtual void prepareRunningAppWindows(RestorationContext& context) = 0;
    virtual void assignRunningAppWindows(RestorationContext& context) = 0;
    virtual void queueRunningAppPositioning(RestorationContext& context) = 0;
    virtual void awaitLaunchesAndOpenWindows(RestorationContext& context) = 0;
    virtual void queueLaunchedAppPositioning(RestorationContext& context) = 0;
    virtual void awaitPositioningAndRaise(RestorationContext& context) = 0;
    virtual void hideOthersIfNotClosing(RestorationContext& context) = 0;
    virtual void activateIntendedFrontmost(RestorationContext& context) = 0;
    virtual void finishRestorationTiming(RestorationContext& context) = 0;
};

// The steps as the restore engine has them: the start with its display
// check and the other applications closed or the workspace's own unhidden,
// display migration and the saved windows back to front, content assignment
// and the positioning tasks (restore_steps_position.cpp), the waits on the
// launch and positioning groups with their timing marks, the raise in saved
// order, the hiding of other applications, the frontmost application and
// the finish. Launching is not here yet; its steps only leave their marks.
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
    // Until given, assignRunningAppWindows assigns nothing, and
    // queueRunningAppPositioning and queueLaunchedAppPositioning queue no task.
    void usePositioning(PositioningTasks& positioning) { positioning_ = &positioning; }

    // --- restore start, stacking and finish (restore_start.cpp, restore_stacking.cpp, restore_finish.cpp) ---
    // The desktop whose applications these steps close, unhide, raise, hide
    // and activate; until it is given they only keep the report.
    void useDesktop(Applications& applications, Accessibility& accessibility, Scheduler& scheduler);
    // The display services beginRestorationAndAnalyzeDisplays compares the
    // saved arrangement through. Without them it captures the displays
    // itself, analyses them with a stability service of its own and finds no
    // change critical, as the monitor would.
    void useDisplayServices(DisplayChangeMonitorService* monitor, DisplayArrangementStabilityService* stability);

    // --- launching and additional windows (restore_steps_launch.cpp) ---
    // What the launch steps work with; without them launchMissingApps and
    // prepareRunningAppWindows only leave their marks, and
    // awaitLaunchesAndOpenWindows only waits on the launch group.
    struct LaunchCollaborators {
        Accessibility& accessibility;
        Applications& applications;
        Scheduler& scheduler;
        const WindowProbes& probes;
        const AppLauncher& launcher;
        const NewWindowOpener& opener;
        const FinderWindows& finder;
        // This program's own id: its windows are never launched or counted.
        std::optional<std::string> ownBundleID;
    };
    void setLaunchCollaborators(LaunchCollaborators collaborators) { launch_.emplace(std::move(collaborators)); }

protected:
    // Waits while an application the restore launched is still starting:
    // until each that runs and may get windows made for it shows as many
    // windows as the workspace holds of it, or its count (at least one) has
    // held still a while, within the launch's limit. Its own windows, late
    // on a busy machine, are never taken for missing ones.
    void waitWhileLaunchedAppsStart(RestorationContext& context);
    // "⏱ +<seconds since the start> — <label>" at info level.
    void mark(const RestorationContext& context, const std::string& label) const;
    void logInfo(const std::string& message) const;

    RestoreHost& host_;
    WindowLayoutManager& layoutManager_;
    LoggingService& logger_;

    // --- positioning ---
    PositioningTasks* positioning_ = nullptr;

    // --- restore start, stacking and finish ---
    // The one given, else one of its own once a scheduler is known; none before.
    DisplayArrangementStabilityService* displayStability();
    Applications* applications_ = nullptr;
    Accessibility* accessibility_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    DisplayChangeMonitorService* displayMonitor_ = nullptr;
    DisplayArrangementStabilityService* displayStability_ = nullptr;
    std::shared_ptr<DisplayArrangementStabilityService> ownDisplayStability_;

    // --- launching and additional windows ---
    std::optional<LaunchCollaborators> launch_;
};

}  // namespace quorvale
