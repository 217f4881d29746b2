// How a restore ends: what it hands the main thread, the outcome toast it earns, and the hand-off of its deeplinks.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "restore/restore_gate.h"
#include "window/window_info.h"
#include "workspaces/workspace.h"

namespace quorvale {

// What the last step of a restore hands to the main thread: copies, so that
// the finish never touches the restore's context.
struct RestoreOutcome {
    RestoreClaim claim;
    Workspace workspace;
    // Names of what the restore left out (an application that is not
    // installed, a window whose display is gone); duplicates possible.
    std::vector<std::string> skippedApps;
    // Names of applications with a window moved to a replacement display.
    std::set<std::string> adaptedApps;
    // "<bundle id>|<window index>" of the windows left out.
    std::set<std::string> skippedWindowDeeplinkKeys;
    // Slot key -> the live window placed for it.
    std::map<std::string, AXElement> windowSnapshot;
    std::optional<std::string> intendedFrontmostBundleID;
    // The saved windows back to front.
    std::vector<WindowInfo> sortedWindowInfos;
};

// The toast a restore ends with.
struct OutcomeToast {
    std::string text;
    double duration = 0;
    friend bool operator==(const OutcomeToast&, const OutcomeToast&) = default;
};

// Anything left out makes a partial restore, even when other windows had to
// move to a replacement display; a restore without either is plain.
OutcomeToast outcomeToast(const std::string& workspaceName, const std::vector<std::string>& skippedApps,
                          const std::set<std::string>& adaptedApps);

// The deeplinks whose key is not among `keys` (all of them for no keys).
std::map<std::string, std::string> deeplinksExcludingKeys(const std::map<std::string, std::string>& deeplinks,
                                                           const std::set<std::string>& keys);

// What the finish hands on when the restored workspace has deeplinks left to
// start: the dispatcher starts them and ends the restore's loading toast
// with `toast` itself.
struct DeeplinkHandoff {
    // Stored key "<bundle id>|<window index>" -> deeplink text.
    std::map<std::string, std::string> deeplinks;
    std::map<std::string, AXElement> windowSnapshot;
    Workspace workspace;
    OutcomeToast toast;
    std::optional<std::string> intendedFrontmostBundleID;
    std::vector<WindowInfo> sortedWindowInfos;
};

// What a restore's finish needs from the deeplinks, which sit above the
// restore: a lower folder calling a higher one.
//
// The restore may not include the deeplinks (folders depend downwards
// only), yet its finish has deeplink work to do: say what it schedules, in
// the deeplinks' own words, and start them later. So the restore declares
// here, in its own terms, the little it needs of them; the deeplinks
// implement it; and whoever builds both (the service container, a test)
// hands the implementation to the restore entry. Includes still run
// downwards only, the call runs up through an object the lower folder was
// given, and the behaviour is whole rather than left out. Until one is
// given, the restore does without: no deeplink is started and the finish
// ends the loading toast itself.
//
// Both calls come on the main queue.
class DeeplinkDispatcher {
public:
    virtual ~DeeplinkDispatcher() = default;
    // The line the finish logs (debug level, category "deeplinks") as it
    // schedules `handoff` to be dispatched `delaySeconds` from now.
    virtual std::string scheduleSummary(const DeeplinkHandoff& handoff, double delaySeconds) const = 0;
    // Starts the handoff's deeplinks and ends the restore's loading toast
    // with `handoff.toast`.
    virtual void dispatch(DeeplinkHandoff handoff) = 0;
};

}  // namespace quorvale
