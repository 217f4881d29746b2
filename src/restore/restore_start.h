// The start of a restore: the workspace's own applications, the system components it spares, and closing or unhiding the others.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "displays/display_fingerprint.h"
#include "workspaces/workspace.h"

namespace quorvale {

class Applications;
class LoggingService;
class Scheduler;

// The Linux ids of the desktop's own components (desktops, panels,
// notification daemons, trays, settings) and of this program: closing or
// hiding one of them would take away the desktop's furniture, not an
// application the user opened.
const std::vector<std::string>& linuxDesktopComponents();

// Parts of the desktop itself that closing other applications never
// touches: the system components of the platform the saved workspaces may
// come from, then linuxDesktopComponents().
const std::vector<std::string>& componentsNeverClosed();

// The application ids the workspace's saved windows carry, and the
// program's own when it is known.
std::set<std::string> workspaceBundleIDs(const Workspace& workspace, const std::optional<std::string>& ownBundleID);

// Whether the main display of `current` is another than that of `saved`:
// one of them without a main display, or their stable identifiers differ.
bool mainDisplayChanged(const DisplayArrangementInfo& saved, const DisplayArrangementInfo& current);

// Asks every regular application outside the workspace (and outside the
// components above) to quit, politely, and waits up to 2 s, looking every
// 0.1 s, for them to be gone. One that refuses or takes longer keeps
// running. Blocks the calling background task.
void closeNonWorkspaceApps(const Workspace& workspace, const std::optional<std::string>& ownBundleID,
                           Applications& applications, Scheduler& scheduler, LoggingService& logger);

// Unhides the workspace's applications that are hidden; activates nothing.
void unhideWorkspaceApps(const Workspace& workspace, const std::optional<std::string>& ownBundleID,
                         Applications& applications, LoggingService& logger);

}  // namespace quorvale
