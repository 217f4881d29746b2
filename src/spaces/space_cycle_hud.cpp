// The space cycle display's cells: initials of each space, the pending space selected.
#include "spaces/space_cycle_hud.h"

#include <memory>

#include "platform/shared_instance.h"
#include "themes/color_arithmetic.h"
#include "themes/hex_color.h"
#include "themes/theme_color_service.h"

namespace quorvale {

// Supplies the starting accent colour, the shared manager and the cells of the space cycle
// display. Cells are computed afresh from the published state and theme at each call, so nothing
// here caches them.
Color SpaceCycleHUDState::defaultActiveColor() {
    return parseHexColor(fallbackSystemAccentHex).value_or(Color::srgb(0.0, 122.0 / 255.0, 1.0));
}

SpaceCycleHUDManager& SpaceCycleHUDManager::shared() {
    static SharedInstance<SpaceCycleHUDManager> instance([] { return std::make_shared<SpaceCycleHUDManager>(); });
    return instance.get();
}

std::vector<CycleHUDItemCell> spaceCycleCells(const SpaceCycleHUDState& state, const ThemeColorService& themeColors) {
    const Color color = themeColors.spaceColor.get();
    // Selection compares ids, not positions. With spaces A and B listed and B pending, the cells
    // get false and true; with nothing pending, or an id that is not listed, no cell is selected.
    const std::optional<Uuid>& pending = state.pendingSpaceId.get();
    std::vector<CycleHUDItemCell> cells;
    cells.reserve(state.spaces->size());
    for (const WorkspaceSpace& space : state.spaces.get()) {
        cells.push_back(CycleHUDItemCell{
            .name = space.name,
            .color = color,
            .icon = spaceCycleHUDIcon,
            .isSelected = pending && space.id == *pending,
            .appBundleIDs = {},
            .monogram = cycleHUDMonogram(space.name),
            .identity = space.id.uuidString(),
        });
    }
    return cells;
}

}  // namespace quorvale
