// finishRestorationTiming: the report's timing summary, the window snapshot, and the outcome handed to the main thread.
#include "restore/restore_finish.h"

#include "logging/logging_service.h"
#include "platform/geometry.h"
#include "restore/restoration_context.h"
#include "restore/restore_steps.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

// Closes a restore: copies the context's results into an outcome, ends the report with the total
// time, writes it to the log and moves the outcome to the host. The outcome carries the restore's
// claim, which is what the gate asks for when it is freed. The two free functions change no state:
// one picks the closing toast, the other filters deeplinks by key.
OutcomeToast outcomeToast(const std::string& workspaceName, const std::vector<std::string>& skippedApps,
                          const std::set<std::string>& adaptedApps) {
    if (!skippedApps.empty()) return {workspaceName + " partially restored", 4.0};
    if (!adaptedApps.empty()) return {workspaceName + " restored with adjusted positions", 3.0};
    return {workspaceName + " restored", 1.5};
}

std::map<std::string, std::string> deeplinksExcludingKeys(const std::map<std::string, std::string>& deeplinks,
                                                           const std::set<std::string>& keys) {
    std::map<std::string, std::string> kept;
    for (const auto& [key, link] : deeplinks) {
        // Keys are compared as whole strings: with "a|1" in the set, "a|1" is dropped and "a|10"
        // stays.
        if (keys.count(key) == 0) kept.emplace(key, link);
    }
    return kept;
}

void BasicRestoreSteps::finishRestorationTiming(RestorationContext& context) {
    // Every positioning task has ended (awaitPositioningAndRaise waited for
    // them), so nothing writes the context any more.
    RestoreOutcome outcome;
    outcome.claim = context.claim;
    outcome.workspace = context.workspace;
    outcome.skippedApps = context.skippedApps;
    outcome.adaptedApps = context.adaptedApps;
    outcome.skippedWindowDeeplinkKeys = context.skippedWindowDeeplinkKeys;
    outcome.intendedFrontmostBundleID = context.intendedFrontmostBundleID;
    outcome.sortedWindowInfos = context.sortedWindowInfos;

    // Read once, so that the report and the log line show the same total.
    const std::string total = formatFixed(context.secondsSinceStart(), 3);
    context.restorationLog += "\n\nTIMING SUMMARY:";
    context.restorationLog += "\n- Total: " + total + "s";
    logInfo("\u23F1 RESTORE DONE '" + context.workspace.name + "' \u2014 total " + total + "s");
    // Logged after the last append, so the log holds the whole report with its timing summary.
    logInfo(context.restorationLog);

    outcome.windowSnapshot = context.foundWindowElements;
    std::string keys;
    for (const auto& [key, element] : outcome.windowSnapshot) keys += (keys.empty() ? "" : ", ") + key;
    logger_.debug("\U0001F517 Window snapshot captured (" + std::to_string(outcome.windowSnapshot.size()) +
                      " entries): " + keys,
                  WorkspaceService::serviceName);
    // The outcome is moved away here, so the debug line has to read its snapshot before this call.
    host_.finishRestoration(std::move(outcome));
}

}  // namespace quorvale
