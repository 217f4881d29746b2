// The restore steps as far as they are built: status, report, displays, window order, waits and finish.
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

void BasicRestoreSteps::beginRestorationAndAnalyzeDisplays(RestorationContext& context) {
    host_.updateRestorationStatus("Launching apps\u2026");
    // Every restore's report starts afresh.
    context.restorationLog = "WORKSPACE RESTORATION:\n\nWORKSPACE INFO:\n- Name: " + context.workspace.name +
                             "\n- Windows: " + std::to_string(context.workspace.windowInfos.size());
    context.shouldCloseNonWorkspaceWindows = context.workspace.closeNonWorkspaceWindows.value_or(false);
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

void BasicRestoreSteps::awaitPositioningAndRaise(RestorationContext& context) {
    mark(context, "waiting on positionSpace");
    context.positionSpace->wait();
    mark(context, "phase2 done (all windows positioned)");
}

void BasicRestoreSteps::hideOthersIfNotClosing(RestorationContext&) {}

void BasicRestoreSteps::activateIntendedFrontmost(RestorationContext&) {
    host_.updateRestorationStatus("Finishing up\u2026");
}

void BasicRestoreSteps::finishRestorationTiming(RestorationContext& context) {
    const std::string total = formatFixed(context.secondsSinceStart(), 3);
    context.restorationLog += "\n\nTIMING SUMMARY:";
    context.restorationLog += "\n- Total: " + total + "s";
    logInfo("\u23F1 RESTORE DONE '" + context.workspace.name + "' \u2014 total " + total + "s");
    logInfo(context.restorationLog);
    host_.finishRestoration(context.claim, context.workspace.name);
}

}  // namespace quorvale
