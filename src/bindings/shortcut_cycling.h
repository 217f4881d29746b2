// Cycling through the workspaces or spaces of the active space while Control is held: the pending choice, the heads-up displays, and the commit on release.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bindings/cycle_actions.h"
#include "platform/color.h"
#include "platform/modifier_monitor.h"
#include "platform/uuid.h"
#include "ui/cycle_hud.h"
#include "workspaces/workspace.h"

namespace quorvale {

class LoggingService;
class Screens;
class SpaceCycleHUDManager;
class SpaceManager;
class WorkspaceCycleHUDManager;
class WorkspaceService;

// Everything a cycle works with. The program hands in the shared HUD
// managers and panel factories bound to its styler; tests hand in their own.
struct ShortcutCyclingServices {
    WorkspaceService& workspaceService;
    SpaceManager& spaceManager;
    ModifierMonitor& modifierMonitor;
    // Where a display goes: the screen under the pointer.
    const Screens& screens;
    LoggingService& logger;
    WorkspaceCycleHUDManager& workspaceHUD;
    SpaceCycleHUDManager& spaceHUD;
    // The panels of the two displays, each following its manager's state.
    CycleHUDPanelFactory makeWorkspacePanel;
    CycleHUDPanelFactory makeSpacePanel;
    // The theme's accent as hex text (the theme store's accentHex), read at
    // every press.
    std::function<std::string()> accentHex;
    // The desktop's accent colour, for an accent text that does not parse;
    // none (or no function): the displays' own default accent.
    std::function<std::optional<Color>()> systemAccent;
    // The workspace restore; `automatic` set, so that it never closes other
    // applications. Returns at once; the restore runs on its own.
    std::function<void(Workspace workspace, bool automatic)> restoreWorkspace;
};

// The cycling part of the shortcut service. Each press of the cycle-workspaces
// shortcut moves the pending workspace one on (wrapping) and shows the
// workspace display; each press of the cycle-spaces shortcut moves the space
// manager's pending space one on and shows the space display. The first press
// of a cycle installs one modifier monitor; the first change of the modifiers
// without Control commits (the pending workspace is restored, or the pending
// space becomes the active one) and ends the cycle. Only Control is watched:
// Escape or any other key neither commits nor cancels.
//
// The monitor's handler holds the cycling weakly: a monitor still installed
// when the cycling is gone does nothing. Destruction removes it.
//
// Main thread only.
class ShortcutCycling final : public CycleActions {
public:
    // The service name of every log line, which puts them under "shortcuts".
    static constexpr const char* serviceName = "ShortcutService";

    explicit ShortcutCycling(ShortcutCyclingServices services);
    ~ShortcutCycling() override;
    ShortcutCycling(const ShortcutCycling&) = delete;
    ShortcutCycling& operator=(const ShortcutCycling&) = delete;

    // One press of the cycle-workspaces shortcut. Fewer than two workspaces
    // for the active space: a debug line and nothing else.
    void cycleWorkspaces() override;
    // One press of the cycle-spaces shortcut. The display shows only with at
    // least two spaces to go to, but the release is always watched for, so
    // that with one other space the release still switches to it.
    void cycleSpaces() override;
    // Removes the monitor, hides the space display and then the workspace
    // display, and forgets the pending workspace; the space manager's pending
    // space is left alone. Harmless when no cycle runs.
    void endCycle() override;

    // Restores the pending workspace (found afresh among the active space's
    // workspaces; nothing when it is gone) and forgets it.
    void commitWorkspaceCycle();

    // The workspace the latest press chose; none between cycles.
    const std::optional<Uuid>& pendingWorkspaceId() const { return pendingWorkspaceId_; }
    // Whether the release of Control is being watched for.
    bool isWatchingRelease() const { return releaseMonitor_.has_value(); }

private:
    enum class ReleaseCommit { workspace, space };

    Color hudColor() const;
    void installReleaseMonitor(ReleaseCommit commit);
    void onModifiersChanged(ReleaseCommit commit, const KeyEvent& event);

    void logDebug(const std::string& message) const;
    void logInfo(const std::string& message) const;

    ShortcutCyclingServices services_;
    std::optional<Uuid> pendingWorkspaceId_;
    std::optional<ModifierMonitor::Handle> releaseMonitor_;
    // The monitor's handler checks this before touching the cycling.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvale
