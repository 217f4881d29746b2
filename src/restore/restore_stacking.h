// The end of a restore's placing: windows raised in saved order, other applications hidden, the frontmost application chosen.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "window/window_info.h"
#include "workspaces/workspace.h"

namespace quorvale {

class Applications;
class LoggingService;

// Parts of the desktop that hiding other applications never touches: the
// system components of the platform the saved workspaces may come from
// (its file manager is hidden like any application), then
// linuxDesktopComponents().
const std::vector<std::string>& componentsNeverHidden();

// Hides every regular application with no window in the workspace. Runs on
// the main thread.
void hideNonWorkspaceWindows(const Workspace& workspace, const std::optional<std::string>& ownBundleID,
                             Applications& applications, LoggingService& logger);

// The application of the frontmost saved window (the smallest zOrder, the
// first listed among equals) that the restore did not leave out; none when
// every window was left out or the chosen one names no application.
std::optional<std::string> intendedFrontmost(const std::vector<WindowInfo>& windows,
                                             const std::set<std::string>& skippedBundleIDs);

}  // namespace quorvale
