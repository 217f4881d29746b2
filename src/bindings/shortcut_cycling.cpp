// Workspace and space cycling: moving the pending choice, filling the displays, and committing when Control is let go.
#include "bindings/shortcut_cycling.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "logging/logging_service.h"
#include "platform/hot_keys.h"
#include "spaces/space_cycle_hud.h"
#include "spaces/space_manager.h"
#include "themes/hex_color.h"
#include "workspaces/workspace_cycle_hud.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

// Runs a cycle from the first press to the release of Control. A press moves a pending choice on,
// fills the state of the matching display and makes sure one modifier monitor is installed; the
// monitor's handler commits the choice and then calls endCycle, which clears up. The pending
// workspace is kept here, while the pending space belongs to the space manager, so the two commits
// take different ways. The services are held by reference and used as late as the destructor, so
// they must outlive this object.
ShortcutCycling::ShortcutCycling(ShortcutCyclingServices services) : services_(std::move(services)) {}

ShortcutCycling::~ShortcutCycling() {
    *alive_ = false;
    if (releaseMonitor_) services_.modifierMonitor.removeMonitor(*releaseMonitor_);
}

void ShortcutCycling::cycleWorkspaces() {
    const SharedList<Workspace> list = services_.workspaceService.workspacesForActiveSpace();
    // Returns before the pending choice, the display or the monitor is touched, so a cycle already
    // under way stays as it was.
    if (list.size() < 2) {
        logDebug("Cycle: only " + std::to_string(list.size()) + " workspace(s) in active space — nothing to cycle");
        return;
    }

    // Ids compare as optionals: a workspace without one matches an absent
    // pending id, as the saved list may hold such a record.
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const Workspace& w) { return w.id == pendingWorkspaceId_; });
    // One on from the pending workspace, wrapping at the end: of three, index 0 leads to 1 and
    // index 2 to (2 + 1) % 3 = 0. A pending id that is not in the list, as when its workspace was
    // deleted during the hold, starts again at 0.
    const std::size_t next =
        found == list.end() ? 0 : (static_cast<std::size_t>(found - list.begin()) + 1) % list.size();
    const Workspace& chosen = list[next];
    pendingWorkspaceId_ = chosen.id;
    logInfo("Cycle: pending workspace set to '" + chosen.name + "'");

    const Color color = hudColor();
    WorkspaceCycleHUDState& state = services_.workspaceHUD.state;
    // The state is set before the window is made, so the panel that follows it has this press's
    // list and choice from the start.
    state.workspaces.set(list);
    state.pendingWorkspaceId.set(pendingWorkspaceId_);
    state.activeColor.set(color);
    state.activeSpaceId.set(services_.workspaceService.activeSpaceId.get());
    makeCycleHUDWindow(services_.workspaceHUD.hudController, list.size(), services_.screens,
                       services_.makeWorkspacePanel);

    installReleaseMonitor(ReleaseCommit::workspace);
}

void ShortcutCycling::cycleSpaces() {
    SpaceManager& spaces = services_.spaceManager;
    // Must come first: the pending space read further down is the one this call has just chosen.
    spaces.previewNextSpace();

    const WorkspaceService* holder = spaces.workspaceService();
    const std::optional<Uuid> activeId = holder ? holder->activeSpaceId.get() : std::nullopt;
    // Without a workspace service or an active space, the fallback space counts as the active one.
    const Uuid active = activeId ? *activeId : spaces.defaultFallbackSpace().id;

    std::vector<WorkspaceSpace> candidates = spaces.spaces();
    // The active space is no target, so it is neither shown nor counted. With A active among A, B
    // and C, two candidates are left and the display appears; with only A and B, one is left and
    // it does not.
    std::erase_if(candidates, [&](const WorkspaceSpace& s) { return s.id == active; });

    const std::optional<Uuid>& pending = spaces.pendingSpaceId();
    const auto pendingSpace = std::find_if(candidates.begin(), candidates.end(),
                                           [&](const WorkspaceSpace& s) { return pending && s.id == *pending; });
    const std::string name = pendingSpace == candidates.end() ? "none" : pendingSpace->name;
    logInfo("Cycle: previewing space '" + name + "' (" + std::to_string(candidates.size()) + " candidates)");

    if (candidates.size() >= 2) {
        const Color color = hudColor();
        SpaceCycleHUDState& state = services_.spaceHUD.state;
        // Taken before the list is moved into the state, after which its size could no longer be
        // relied on.
        const std::size_t count = candidates.size();
        state.spaces.set(std::move(candidates));
        state.pendingSpaceId.set(pending);
        state.activeSpaceId.set(active);
        state.activeColor.set(color);
        makeCycleHUDWindow(services_.spaceHUD.hudController, count, services_.screens, services_.makeSpacePanel);
    }

    // Also with a single other space: the release then switches to it
    // without a display.
    installReleaseMonitor(ReleaseCommit::space);
}

void ShortcutCycling::commitWorkspaceCycle() {
    if (!pendingWorkspaceId_) {
        logDebug("Cycle: commitPendingWorkspace called but no pending workspace");
        return;
    }
    // Forgotten before the restore starts, so a second commit finds nothing pending and cannot
    // restore the same workspace twice.
    const Uuid pending = *std::exchange(pendingWorkspaceId_, std::nullopt);
    // Afresh: the workspace may have been deleted or moved to another space
    // while Control was held, and then nothing is restored.
    const SharedList<Workspace> list = services_.workspaceService.workspacesForActiveSpace();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const Workspace& w) { return w.id == pending; });
    if (found == list.end()) return;
    logInfo("Cycle: committing workspace '" + found->name + "'");
    if (services_.restoreWorkspace) services_.restoreWorkspace(*found, true);
}

void ShortcutCycling::endCycle() {
    logDebug("Cycle: removing monitors");
    // The handle is emptied before removeMonitor runs, so a further endCycle, even one made during
    // that call, does not remove the same monitor again.
    if (releaseMonitor_) services_.modifierMonitor.removeMonitor(*std::exchange(releaseMonitor_, std::nullopt));
    services_.spaceHUD.hide();
    services_.workspaceHUD.hide();
    pendingWorkspaceId_.reset();
}

// Takes the first colour to be had: the theme's accent if its text parses, then the desktop's,
// then the displays' default. A missing function is passed over like a missing colour.
Color ShortcutCycling::hudColor() const {
    if (services_.accentHex) {
        if (const std::optional<Color> parsed = parseHexColor(services_.accentHex())) return *parsed;
    }
    if (services_.systemAccent) {
        if (const std::optional<Color> system = services_.systemAccent()) return *system;
    }
    return WorkspaceCycleHUDState::defaultActiveColor();
}

void ShortcutCycling::installReleaseMonitor(ReleaseCommit commit) {
    // The first press of a cycle decides what the release commits, also when
    // the other cycle shortcut is pressed later in the same hold.
    if (releaseMonitor_) {
        logDebug("Cycle: monitors already installed, skipping");
        return;
    }
    logDebug("Cycle: installing modifier-release monitors");
    // Captured weakly, because a strong copy in the handler would keep the flag alive after the
    // cycling is gone, and lock() could then no longer tell.
    std::weak_ptr<bool> alive = alive_;
    releaseMonitor_ = services_.modifierMonitor.addMonitor([this, alive, commit](const KeyEvent& event) {
        const auto held = alive.lock();
        if (!held || !*held) return;
        onModifiersChanged(commit, event);
    });
}

void ShortcutCycling::onModifiersChanged(ReleaseCommit commit, const KeyEvent& event) {
    if (event.type != KeyEvent::Type::flagsChanged) return;
    // Only Control, whatever else the shortcut was recorded with.
    if (event.modifierFlags & modifier::control) return;
    if (commit == ReleaseCommit::workspace) {
        logInfo("Cycle: modifier released — committing pending workspace");
        commitWorkspaceCycle();
    } else {
        logInfo("Cycle: modifier released — committing pending space");
        services_.spaceManager.commitPendingSpace();
    }
    // Has to follow the commit: endCycle forgets the pending workspace, and with the order
    // reversed commitWorkspaceCycle would find none and restore nothing.
    endCycle();
}

void ShortcutCycling::logDebug(const std::string& message) const { services_.logger.debug(message, serviceName); }

void ShortcutCycling::logInfo(const std::string& message) const { services_.logger.info(message, serviceName); }

}  // namespace quorvale
