// The workspace cycle display's state, its process-wide manager, and the cells its view draws from them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/published.h"
#include "platform/shared_list.h"
#include "platform/uuid.h"
#include "ui/cycle_hud.h"
#include "workspaces/workspace.h"

namespace quorvale {

class ThemeColorService;

// What the workspace cycle display shows. The cycle shortcut writes all four
// on every press; the view reads the list and the pending id. The state
// keeps the last press's values after the display is hidden.
struct WorkspaceCycleHUDState {
    // The colour the state starts with: the system accent colour of a
    // desktop that offers none.
    static Color defaultActiveColor();

    // In display order.
    Published<SharedList<Workspace>> workspaces;
    Published<std::optional<Uuid>> pendingWorkspaceId;
    // The theme's accent at the last press.
    Published<Color> activeColor{defaultActiveColor()};
    // The active space at the last press; none for the global space.
    Published<std::optional<Uuid>> activeSpaceId;
};

// The one workspace cycle display of the process. Main thread only.
class WorkspaceCycleHUDManager {
public:
    // Made on first use, with a hidden display and a fresh state, and never
    // replaced, so that every cycle fills the same state.
    static WorkspaceCycleHUDManager& shared();

    WorkspaceCycleHUDManager() = default;
    WorkspaceCycleHUDManager(const WorkspaceCycleHUDManager&) = delete;
    WorkspaceCycleHUDManager& operator=(const WorkspaceCycleHUDManager&) = delete;

    // Hides the panel; the state stays as it is.
    void hide() { hudController.hide(); }

    CycleHUDWindowController hudController;
    WorkspaceCycleHUDState state;
};

// The icon drawn on a workspace tile none of whose applications is installed.
inline constexpr const char* workspaceCycleHUDIcon = "MacWindow";

// The application ids a workspace's tile shows: by number of saved windows,
// most first, ties by the position of each application's first window;
// windows without an application id do not count.
std::vector<std::string> workspaceAppBundleIDs(const Workspace& workspace);

// One cell per listed workspace, in list order, in the theme's workspace
// colour; the pending one (ids compared as optionals, so two absent ids
// match) is selected.
std::vector<CycleHUDItemCell> workspaceCycleCells(const WorkspaceCycleHUDState& state,
                                                  const ThemeColorService& themeColors);

}  // namespace quorvale
