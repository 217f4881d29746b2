// Launching and relaunching applications for a restore, with the log lines of each outcome.
#include "restore/app_launcher.h"

#include <utility>

#include "logging/logging_service.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

bool AppLauncher::isAppRunning(const std::string& bundleIdentifier) const {
    if (bundleIdentifier.empty()) return false;
    // The list is asked for afresh at each call, so the answer holds for that moment only.
    for (const RunningApplication& app : applications_.runningApplications()) {
        if (app.bundleIdentifier == bundleIdentifier) return true;
    }
    return false;
}

// An empty id is refused before the platform is asked.
bool AppLauncher::isInstalled(const std::string& bundleIdentifier) const {
    return !bundleIdentifier.empty() && applications_.installedApplication(bundleIdentifier).has_value();
}

void AppLauncher::launchApp(std::string bundleIdentifier, LaunchCompletion completion) const {
    const std::string notFound = "[WorkspaceService - launchApp] Could not find URL for " + bundleIdentifier + ".";
    if (!isInstalled(bundleIdentifier)) {
        logger_.error(notFound, WorkspaceService::serviceName);
        completion(false, std::nullopt);
        return;
    }
    // The completion is shared: the platform either takes it (and calls
    // it later) or refuses at once, and then it is called here.
    auto shared = std::make_shared<LaunchCompletion>(std::move(completion));
    // False asks for no activation. The single call of the completion rests on `openApplication`
    // either accepting and calling the handler once, or returning false and leaving it uncalled.
    const bool requested = applications_.openApplication(
        bundleIdentifier, false, [this, bundleIdentifier, shared](Applications::LaunchOutcome outcome) {
            // An error outweighs an application reported beside it.
            if (!outcome.error.empty()) {
                logger_.error("[WorkspaceService - launchApp] Error launching " + bundleIdentifier + ": " +
                                  outcome.error,
                              WorkspaceService::serviceName);
                (*shared)(false, std::nullopt);
            } else if (!outcome.application) {
                // A launch without a running instance counts as failed here, since true is
                // promised together with an application; `relaunchApp` accepts the same outcome.
                logger_.error("[WorkspaceService - launchApp] Launched " + bundleIdentifier +
                                  " but runningApp instance is nil.",
                              WorkspaceService::serviceName);
                (*shared)(false, std::nullopt);
            } else {
                (*shared)(true, std::move(outcome.application));
            }
        });
    // Being installed a moment ago does not settle it: the platform can still refuse the request,
    // and both refusals log the same line.
    if (!requested) {
        logger_.error(notFound, WorkspaceService::serviceName);
        (*shared)(false, std::nullopt);
    }
}

// Unlike in `launchApp`, a refusal is told by the return value alone, so the completion can be
// moved into the handler and need not be shared.
bool AppLauncher::relaunchApp(std::string bundleIdentifier, RelaunchCompletion completion) const {
    const std::string notFound = "[WorkspaceService - relaunchApp] Could not find URL for " + bundleIdentifier + ".";
    if (!isInstalled(bundleIdentifier)) {
        logger_.error(notFound, WorkspaceService::serviceName);
        return false;
    }
    const bool requested = applications_.openApplication(
        bundleIdentifier, true,
        [this, bundleIdentifier, completion = std::move(completion)](Applications::LaunchOutcome outcome) {
            if (!outcome.error.empty()) {
                logger_.error("[WorkspaceService - relaunchApp] Error re-opening " + bundleIdentifier + ": " +
                                  outcome.error,
                              WorkspaceService::serviceName);
                completion(false);
                return;
            }
            // Only the error text decides; `outcome.application` is not looked at.
            completion(true);
        });
    if (!requested) logger_.error(notFound, WorkspaceService::serviceName);
    return requested;
}

}  // namespace quorvale
