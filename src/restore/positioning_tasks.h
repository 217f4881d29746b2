// Per-window positioning tasks: queueing a restore's saved windows and finding, claiming and placing each one's window.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "displays/display_info.h"
#include "platform/accessibility.h"
#include "platform/applications.h"
#include "restore/content_assignment.h"
#include "window/window_info.h"

namespace quorvale {

class LoggingService;
class RestorationContext;
class Scheduler;
class WindowPlacer;
class WindowProbes;

// Turns the saved windows of one group of applications (those running when
// the restore began, or those it launched) into one task each on the
// restore's positioning queue (Finder's on its serial queue), all inside the
// context's positionSpace. A task finds the live window of its slot (by the
// content assignment, else by position, else after opening the application
// again), claims it so that no two slots move one window, places it and
// records a result line. A window that cannot be found is reported (result,
// log line, 3 s error toast) and the restore goes on.
//
// The queueing runs on the driver's task; the tasks run concurrently and
// touch the context's shared maps only under their locks.
class PositioningTasks {
public:
    enum class Phase { runningApps, launchedApps };

    // Opens the application again, activating it, and calls `done` exactly
    // once with whether it opened (at once when it cannot be opened).
    using Relauncher = std::function<void(std::string bundleIdentifier, std::function<void(bool opened)> done)>;
    // Shows an error-style toast for 3 s; callable from any task.
    using ErrorToast = std::function<void(std::string message)>;

    PositioningTasks(Accessibility& accessibility, Applications& applications, Scheduler& scheduler,
                     const WindowProbes& probes, WindowPlacer& placer, LoggingService& logger);

    // Until set: no application can be opened again; no toast is shown.
    void setRelauncher(Relauncher relauncher) { relaunch_ = std::move(relauncher); }
    void setErrorToast(ErrorToast toast) { errorToast_ = std::move(toast); }
    // This program's own id: its windows are never positioned.
    void setOwnBundleID(std::optional<std::string> bundleIdentifier) { ownBundleID_ = std::move(bundleIdentifier); }
    const std::optional<std::string>& ownBundleID() const { return ownBundleID_; }
    const ContentAssigner& contentAssigner() const { return assigner_; }

    // The processes running now. Read once for a whole walk over the saved
    // windows: each listing reads the whole desktop.
    std::set<pid_t> runningPids() const;
    // The first of `apps` with the id that is among `running`.
    static std::optional<pid_t> runningPid(const std::vector<RunningApplication>& apps, const std::string& bundleID,
                                           const std::set<pid_t>& running);
    // The application's windows in its own order; Finder's real ones only.
    std::vector<AXElement> listWindows(pid_t pid, const std::string& bundleID) const;

    // Walks the saved windows back to front, records the skipped ones and
    // queues one task per remaining window of the phase's applications.
    // Returns without waiting for the tasks.
    void queuePositioning(RestorationContext& context, Phase phase);

private:
    struct Task {
        Phase phase = Phase::runningApps;
        RunningApplication app;
        WindowInfo window;
        bool adapted = false;
        bool finderNewWindowsOpened = false;
        std::map<std::string, std::int64_t> expectedCounts;
        std::vector<DisplayInfo> displays;
        std::map<std::string, AXElement> preferred;
        std::optional<std::map<std::string, std::string>> deeplinks;
        std::vector<WindowInfo> sortedWindows;
    };

    void position(RestorationContext& context, const Task& task);
    std::vector<AXElement> liveWindows(const Task& task) const;
    std::optional<AXElement> afterRelaunch(const Task& task) const;
    void toast(std::string message) const;

    Accessibility& accessibility_;
    Applications& applications_;
    Scheduler& scheduler_;
    const WindowProbes& probes_;
    WindowPlacer& placer_;
    LoggingService& logger_;
    ContentAssigner assigner_;
    Relauncher relaunch_;
    ErrorToast errorToast_;
    std::optional<std::string> ownBundleID_;
};

}  // namespace quorvale
