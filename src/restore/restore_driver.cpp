// Running one restore's steps in order over its own context.
#include "restore/restore_driver.h"

#include <memory>
#include <utility>

#include "layouts/layout_lock_manager.h"
#include "logging/logging_service.h"
#include "restore/restoration_context.h"
#include "restore/restore_generation.h"
#include "restore/restore_steps.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

// Carries one admitted restore from its preparations to its last step on the calling task. Layout
// Lock is stopped before the context exists, and every step then gets that same context. No step's
// return value is looked at, so what one step finds reaches the next only through shared state,
// and their order matters.
void RestoreDriver::performRestoration(Workspace workspace, RestoreClaim claim) {
    // The recorder is optional, and calling an empty std::function would throw.
    if (recordAction_) recordAction_();
    generation_.raise();
    layoutLock_.stop();

    // Shared: tasks the steps queue elsewhere keep it for as long as they run.
    const auto context = std::make_shared<RestorationContext>(std::move(workspace), claim, scheduler_);
    // Read from the context, since the parameter has been moved from.
    logger_.info("\u23F1 RESTORE START '" + context->workspace.name + "' (" +
                     std::to_string(context->workspace.windowInfos.size()) + " windows)",
                 WorkspaceService::serviceName);

    steps_.beginRestorationAndAnalyzeDisplays(*context);
    steps_.launchMissingApps(*context);
    steps_.prepareWindowPositioning(*context);
    steps_.prepareRunningAppWindows(*context);
    steps_.assignRunningAppWindows(*context);
    steps_.queueRunningAppPositioning(*context);
    steps_.awaitLaunchesAndOpenWindows(*context);
    steps_.queueLaunchedAppPositioning(*context);
    steps_.awaitPositioningAndRaise(*context);
    steps_.hideOthersIfNotClosing(*context);
    steps_.activateIntendedFrontmost(*context);
    steps_.finishRestorationTiming(*context);
}

}  // namespace quorvale
