// The space cycle display's state, its process-wide manager, and the cells its view draws from them.
#pragma once

#include <optional>
#include <vector>

#include "platform/color.h"
#include "platform/published.h"
#include "platform/uuid.h"
#include "spaces/workspace_space.h"
#include "ui/cycle_hud.h"

namespace quorvale {

class ThemeColorService;

// What the space cycle display shows: the spaces one can switch to, the
// active one left out. The cycle shortcut writes all four on every press;
// the view reads the list and the pending id.
struct SpaceCycleHUDState {
    // The colour the state starts with: the system accent colour of a
    // desktop that offers none.
    static Color defaultActiveColor();

    // In display order.
    Published<std::vector<WorkspaceSpace>> spaces;
    Published<std::optional<Uuid>> pendingSpaceId;
    // The active space at the last press.
    Published<std::optional<Uuid>> activeSpaceId;
    // The theme's accent at the last press.
    Published<Color> activeColor{defaultActiveColor()};
};

// The one space cycle display of the process. Main thread only.
class SpaceCycleHUDManager {
public:
    // Made on first use, with a hidden display and a fresh state, and never
    // replaced, so that every cycle fills the same state.
    static SpaceCycleHUDManager& shared();

    SpaceCycleHUDManager() = default;
    SpaceCycleHUDManager(const SpaceCycleHUDManager&) = delete;
    SpaceCycleHUDManager& operator=(const SpaceCycleHUDManager&) = delete;

    // Hides the panel; the state stays as it is.
    void hide() { hudController.hide(); }

    CycleHUDWindowController hudController;
    SpaceCycleHUDState state;
};

// The picture behind a space tile's initials; the initials always show.
inline constexpr const char* spaceCycleHUDIcon = "MacWindowStack";

// One cell per listed space, in list order, in the theme's space colour,
// with the initials of its name; the pending one is selected (none while
// no space is pending).
std::vector<CycleHUDItemCell> spaceCycleCells(const SpaceCycleHUDState& state, const ThemeColorService& themeColors);

}  // namespace quorvale
