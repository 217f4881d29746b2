// The restore engine wired over one desktop: entry, driver, steps, probes, placement and settle passes, one of each.
#pragma once

#include <memory>

#include "platform/desktop.h"
#include "platform/other_applications.h"
#include "restore/app_launcher.h"
#include "restore/finder_windows.h"
#include "restore/new_window_opener.h"
#include "restore/positioning_tasks.h"
#include "restore/restore_driver.h"
#include "restore/restore_entry.h"
#include "restore/restore_generation.h"
#include "restore/restore_steps.h"
#include "restore/settle_passes.h"
#include "restore/window_placement.h"
#include "restore/window_probes.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

// The restore engine as the program owns it, and the tests too. Building it
// installs the entry as the workspace service's restoration handler. The
// owner lets every restore finish (or stops its scheduler) before it drops
// the engine, since a running driver uses its parts.
struct RestoreEngine {
    RestoreEngine(WorkspaceService& service, Desktop& desktop, InputIdleTimes& input,
                  WindowLayoutManager& layoutManager, pipbloom::ToastManager& toasts, LayoutLockManager& layoutLock,
                  LoggingService& logger)
        : applications(desktop.applications),
          probes(desktop.accessibility, applications, desktop.scheduler, logger),
          settle(SettlePasses::make(desktop.accessibility, desktop.scheduler, input, generation, probes, logger)),
          placer(desktop.accessibility, applications, desktop.scheduler, layoutManager, probes, settle, logger),
          positioning(desktop.accessibility, applications, desktop.scheduler, probes, placer, logger),
          entry(RestoreEntry::make(service, desktop.scheduler, toasts, logger)),
          launcher(applications, logger),
          opener(desktop.accessibility, applications, desktop.scheduler, probes, logger),
          finderWindows(desktop.accessibility, applications, desktop.scheduler, probes, logger),
          steps(*entry, layoutManager, logger),
          driver(desktop.scheduler, layoutLock, generation, steps, logger) {
        entry->setDriver(
            [this](Workspace workspace, RestoreClaim claim) { driver.performRestoration(std::move(workspace), claim); });
        entry->install();
        positioning.setOwnBundleID(service.ownBundleID());
        positioning.setErrorToast([&scheduler = desktop.scheduler, &toasts](std::string message) {
            scheduler.post([&toasts, message = std::move(message)] { toasts.error(message, 3.0); });
        });
        steps.usePositioning(positioning);
        // Restore start, stacking and finish: the applications they close, raise, hide and activate.
        steps.useDesktop(applications, desktop.accessibility, desktop.scheduler);
        // Launching and additional windows: launchMissingApps,
        // prepareRunningAppWindows, awaitLaunchesAndOpenWindows.
        steps.setLaunchCollaborators({desktop.accessibility, applications, desktop.scheduler, probes,
                                      launcher, opener, finderWindows, service.ownBundleID()});
        // A positioning task that finds no window of its application opens
        // it again, to the front; the task waits for exactly one answer.
        positioning.setRelauncher([this](std::string bundleIdentifier, std::function<void(bool opened)> done) {
            if (!launcher.relaunchApp(std::move(bundleIdentifier), done)) done(false);
        });
    }
    RestoreEngine(const RestoreEngine&) = delete;
    RestoreEngine& operator=(const RestoreEngine&) = delete;

    // Whatever the restore acts on: never this program's own windows, which
    // it neither places, raises, hides, closes nor types into.
    OtherApplications applications;
    RestoreGeneration generation;
    WindowProbes probes;
    std::shared_ptr<SettlePasses> settle;
    // Places one window; the positioning tasks of the steps use it.
    WindowPlacer placer;
    // The positioning steps queue their tasks here; a gone application is
    // opened again through the launcher.
    PositioningTasks positioning;
    std::shared_ptr<RestoreEntry> entry;
    // Launching and additional windows.
    AppLauncher launcher;
    NewWindowOpener opener;
    FinderWindows finderWindows;
    BasicRestoreSteps steps;
    RestoreDriver driver;
};

}  // namespace quorvale
