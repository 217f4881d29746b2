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


}  // namespace quorvale
