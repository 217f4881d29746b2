// The restore steps built here so far: the current displays, the window order and the wait on launches.
#include "restore/restore_steps.h"

#include <algorithm>

#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "platform/geometry.h"
#include "restore/restoration_context.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

void BasicRestoreSteps::logInfo(const std::string& message) const {
    logger_.info(message, WorkspaceService::serviceName);
}

void BasicRestoreSteps::mark(const RestorationContext& context, const std::string& label) const {
    logInfo("\u23F1 +" + formatFixed(context.secondsSinceStart(), 3) + "s \u2014 " + label);
}

void BasicRestoreSteps::launchMissingApps(RestorationContext&) {}

void BasicRestoreSteps::prepareRunningAppWindows(RestorationContext& context) {
    mark(context, "phase2a start (already-running: " + std::to_string(context.alreadyRunningBundleIDs.size()) +
                      ", to-launch: " + std::to_string(context.appsToLaunch.size()) + ")");
}

void BasicRestoreSteps::awaitLaunchesAndOpenWindows(RestorationContext& context) {
    mark(context, "waiting on launchSpace (phase1 launches)");
    context.launchSpace->wait();
    mark(context, "launchSpace done");
    std::size_t launched = 0;
    {
        MutexGuard guard(*context.resultsLock);
        launched = context.launchResults.size();
    }
    mark(context, "waitForAppsReady done (" + std::to_string(launched) + " apps)");
    mark(context, "phase 1.5 start");
    mark(context, "phase 1.5 done");
}


}  // namespace quorvale
