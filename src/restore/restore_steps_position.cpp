// The positioning steps of a restore: prepareWindowPositioning, assignRunningAppWindows and the two queueing steps.
#include <algorithm>
#include <set>

#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "platform/text.h"
#include "restore/content_assignment.h"
#include "restore/display_migration.h"
#include "restore/positioning_tasks.h"
#include "restore/restoration_context.h"
#include "restore/restore_steps.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Works out which saved displays are still there, under which id, and how many windows each
// application should have, then hands the placing to PositioningTasks. prepareWindowPositioning
// leaves the display maps, the back-to-front order and the expected counts in the context;
// assignRunningAppWindows uses that order to match open windows to saved ones by content; the two
// queueing steps pass the same context on, once for each phase. Preparation therefore has to run
// before the others, and after launchMissingApps, whose not-installed ids it reports.
std::string sortedUuidTexts(const std::set<Uuid>& uuids) {
    std::vector<std::string> texts;
    for (const Uuid& uuid : uuids) texts.push_back(uuid.uuidString());
    std::sort(texts.begin(), texts.end());
    return text::joined(texts, ",");
}

}  // namespace

// Divides the saved display ids into those present, those matched to a current display by height,
// and those missing; a migration is looked for only for the last group. The display results are
// kept in locals and stored in the context at the end.
void BasicRestoreSteps::prepareWindowPositioning(RestorationContext& context) {
    const Workspace& workspace = context.workspace;
    host_.updateRestorationStatus("Positioning windows\u2026");
    context.restorationLog += "\n\nPHASE 2: WINDOW POSITIONING";
    const double startOffset = context.secondsSinceStart();
    mark(context, "phase2-prep start (display setup, migration map)");

    const std::vector<DisplayInfo> displays = layoutManager_.getAllDisplays();
    std::vector<Uuid> currentUUIDs;
    std::map<Uuid, double> currentHeights;
    for (const DisplayInfo& display : displays) {
        currentUUIDs.push_back(layoutManager_.uuidForDisplay(display.id));
        // If two displays yield the same UUID, emplace keeps the height of the first, while the
        // list of UUIDs holds both entries.
        currentHeights.emplace(currentUUIDs.back(), display.logicalFrame.height());
    }
    const std::set<Uuid> currentSet(currentUUIDs.begin(), currentUUIDs.end());

    // A display that came back under a new UUID is the one current display of its height.
    std::map<Uuid, Uuid> canonical;
    // A workspace without a saved arrangement leaves the canonical map, the missing set and the
    // migration map empty.
    if (workspace.displayArrangement) {
        canonical = matchMonitorsByHeight(workspace.displayArrangement->monitorDisplayHeights, currentHeights);
    }
    if (!canonical.empty()) {
        std::vector<std::string> pairs = renderUuidPairs(canonical);
        std::sort(pairs.begin(), pairs.end());
        context.restorationLog += "\n- Monitor ID canonicalization map: " + text::joined(pairs, ", ");
        logInfo("Monitor ID canonicalization map for '" + workspace.name + "': " + text::joined(pairs, ", "));
    }

    std::set<Uuid> missing;
    if (workspace.displayArrangement) {
        std::set<Uuid> saved;
        for (const WindowInfo& window : workspace.windowInfos) {
            // Windows saved without a display id take no part in the comparison. The set counts a
            // display once however many windows it held.
            if (window.monitorID) saved.insert(*window.monitorID);
        }
        std::size_t overlap = 0;
        for (const Uuid& uuid : saved) {
            // With A, B and C saved, A and D present and B matched to D, the overlap is 1 and only
            // C is missing.
            if (currentSet.contains(uuid)) {
                ++overlap;
            } else if (!canonical.contains(uuid)) {
                missing.insert(uuid);
            }
        }
        const std::string counts = "savedWindowIDs=" + std::to_string(saved.size()) +
                                   ", currentDisplayIDs=" + std::to_string(currentSet.size()) +
                                   ", overlap=" + std::to_string(overlap) +
                                   ", missingByUUID=" + std::to_string(missing.size());
        context.restorationLog += "\n- Monitor UUID diagnostics: " + counts;
        if (!missing.empty()) {
            logger_.warning("Monitor UUID mismatch detected for '" + workspace.name + "': " + counts,
                            WorkspaceService::serviceName);
            std::vector<std::string> perWindow;
            for (const WindowInfo& window : workspace.windowInfos) {
                // Present and missing are judged here by the current UUIDs alone, so a display
                // matched by height shows as missing in this list although it is not in the
                // missing set.
                if (!window.appBundleIdentifier || !window.monitorID) continue;
                perWindow.push_back(*window.appBundleIdentifier + ":" + window.monitorID->uuidString() + ":" +
                                    (currentSet.contains(*window.monitorID) ? "present" : "missing"));
            }
            std::sort(perWindow.begin(), perWindow.end());
            context.restorationLog += "\n- Per-window monitor diagnostics: " + text::joined(perWindow, ",");
            logInfo("Per-window monitor diagnostics for '" + workspace.name + "': " + text::joined(perWindow, ","));
            logInfo("Monitor UUID details for '" + workspace.name + "' | saved=[" + sortedUuidTexts(saved) +
                    "] | current=[" + sortedUuidTexts(currentSet) + "] | missing=[" + sortedUuidTexts(missing) + "]");
        }
    }

    std::map<Uuid, Uuid> migration;
    if (workspace.displayArrangement && !missing.empty()) {
        // An arrangement left by an earlier step is kept, so the restore works from one picture of
        // the displays; capturing is the fallback.
        if (!context.currentArrangement) context.currentArrangement = layoutManager_.captureCurrentDisplayArrangement();
        migration = buildDisplayMigrationMap(layoutManager_, missing, workspace.windowInfos,
                                             *workspace.displayArrangement, *context.currentArrangement, currentUUIDs);
        if (!migration.empty()) {
            logInfo("Display migration map created for '" + workspace.name +
                    "': " + text::joined(renderUuidPairs(migration), ", "));
        }
    }
    // This mark counts from the step's own start.
    logInfo("\u23F1 +" + formatFixed(context.secondsSinceStart() - startOffset, 3) +
            "s \u2014 phase2-prep done (getAllDisplays + migration map)");

    // Assigned and not merged, so it holds exactly the ids that launchMissingApps found not
    // installed.
    context.skippedBundleIDs = context.notInstalledBundleIDs;
    if (!context.notInstalledBundleIDs.empty()) {
        const std::vector<std::string> ids(context.notInstalledBundleIDs.begin(), context.notInstalledBundleIDs.end());
        for (const std::string& id : ids) {
            const auto dot = id.rfind('.');
            // The short name is what follows the last dot: com.example.editor becomes editor. An
            // id without a dot is used whole.
            context.skippedApps.push_back(dot == std::string::npos ? id : id.substr(dot + 1));
        }
        context.restorationLog += "\n- Not installed (skipped): " + text::joined(ids, ", ");
        logger_.warning("Skipping " + std::to_string(ids.size()) + " app(s) not installed: " + text::joined(ids, ", "),
                        WorkspaceService::serviceName);
    }

    // Back to front: a larger zOrder lies further back. Equal places keep
    // their saved order.
    context.sortedWindowInfos = workspace.windowInfos;
    // Places 0, 2, 1 become 2, 1, 0. The comparison must stay strict: with >= equal places would
    // each come before the other, which the sort does not allow.
    std::stable_sort(context.sortedWindowInfos.begin(), context.sortedWindowInfos.end(),
                     [](const WindowInfo& a, const WindowInfo& b) { return a.zOrder > b.zOrder; });

    const std::optional<std::string> own = positioning_ ? positioning_->ownBundleID() : std::nullopt;
    // Cleared first because the loop adds to the entries, and leftover counts would make the
    // launch steps open too many windows.
    context.expectedWindowCountByBundleID.clear();
    for (const WindowInfo& window : workspace.windowInfos) {
        // Windows without a bundle id are sorted out first, so the comparison with an empty own id
        // is false for the rest and excludes none of them.
        if (!window.appBundleIdentifier || window.appBundleIdentifier == own) continue;
        // Windows with no display to go to are left out of the count. Of three saved windows with
        // one on a skipped display, 2 are expected, and the launch steps do not open a third that
        // could not be placed.
        if (resolveDisplay(window.monitorID, canonical, missing, migration).kind == ResolvedDisplay::Kind::skipped) {
            continue;
        }
        ++context.expectedWindowCountByBundleID[*window.appBundleIdentifier];
    }

    // This total covers each saved window, including those on skipped displays and those without a
    // bundle id, so it can be higher than the expected counts together.
    context.restorationLog += "\n- Total windows to position: " + std::to_string(workspace.windowInfos.size()) +
                              "\n- Window order (back to front):";
    // The number printed is the place in the sorted list, so it jumps where a window without a
    // bundle id is left out.
    for (std::size_t i = 0; i < context.sortedWindowInfos.size(); ++i) {
        const WindowInfo& window = context.sortedWindowInfos[i];
        if (!window.appBundleIdentifier) continue;
        context.restorationLog += "\n  \u2022 " + std::to_string(i) + ": " + *window.appBundleIdentifier +
                                  " (z-order: " + std::to_string(window.zOrder) + ")";
    }

    // The later steps take displays and maps from here, so they resolve a window's display with
    // the same data as the counts above.
    context.allDisplays = displays;
    context.currentDisplayUUIDs = currentUUIDs;
    context.monitorIDCanonicalizationMap = canonical;
    context.missingMonitorIDs = missing;
    context.displayMigrationMap = migration;
}

// Matches the open windows of each application that was already running to its saved ones. The old
// assignment is cleared before the check for positioning_, so a run without it does not carry on
// with stale windows.
void BasicRestoreSteps::assignRunningAppWindows(RestorationContext& context) {
    context.preferredWindowAssignment.clear();
    if (!positioning_) return;
    const PositioningTasks& positioning = *positioning_;

    std::map<std::string, AXElement> overall;
    // Read once, now, and passed along with the older snapshot, so that the lookup can rule out a
    // process that has quit since.
    const std::set<pid_t> running = positioning.runningPids();
    for (const std::string& bundleID : context.alreadyRunningBundleIDs) {
        const std::optional<pid_t> pid =
            PositioningTasks::runningPid(context.runningAppsBeforeLaunch, bundleID, running);
        if (!pid) continue;
        std::vector<AXElement> windows = positioning.listWindows(*pid, bundleID);
        // An application without windows has nothing to match and adds no entry.
        if (windows.empty()) continue;
        const auto own = deeplinksForApp(context.workspace.appDeeplinks, bundleID);
        for (auto& [key, window] :
             positioning.contentAssigner().assignWindowsByContent(bundleID, windows, own, context.sortedWindowInfos)) {
            // The results of the applications share one map; if a key came up twice, the later
            // window would replace the earlier.
            overall[key] = window;
        }
    }
    if (!overall.empty()) {
        std::vector<std::string> keys;
        for (const auto& [key, window] : overall) keys.push_back(key);
        logger_.debug("\U0001FA9F preferredWindowAssignment: " + text::joined(keys, ", "), WorkspaceService::serviceName);
    }
    context.preferredWindowAssignment = std::move(overall);
}

// Comes before the wait on launches in the driver's order, so windows of running applications need
// not wait for slow launches.
void BasicRestoreSteps::queueRunningAppPositioning(RestorationContext& context) {
    if (positioning_) positioning_->queuePositioning(context, PositioningTasks::Phase::runningApps);
}

// Comes after awaitLaunchesAndOpenWindows, when the launches have reported back and the further
// windows have been asked for.
void BasicRestoreSteps::queueLaunchedAppPositioning(RestorationContext& context) {
    if (positioning_) positioning_->queuePositioning(context, PositioningTasks::Phase::launchedApps);
}

}  // namespace quorvale
