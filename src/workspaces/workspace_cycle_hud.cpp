// The workspace cycle display's cells: application ids by window count, the pending workspace selected.
#include "workspaces/workspace_cycle_hud.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/shared_instance.h"
#include "themes/color_arithmetic.h"
#include "themes/hex_color.h"
#include "themes/theme_color_service.h"

namespace quorvale {

Color WorkspaceCycleHUDState::defaultActiveColor() {
    // The constant is used only if the fallback hex text does not parse.
    return parseHexColor(fallbackSystemAccentHex).value_or(Color::srgb(0.0, 122.0 / 255.0, 1.0));
}

WorkspaceCycleHUDManager& WorkspaceCycleHUDManager::shared() {
    static SharedInstance<WorkspaceCycleHUDManager> instance(
        [] { return std::make_shared<WorkspaceCycleHUDManager>(); });
    return instance.get();
}

// Tallies by id, then sorts the tallies. Windows of A, B, B, C give A one window from position 0,
// B two from 1 and C one from 3, so the result is B, A, C.
std::vector<std::string> workspaceAppBundleIDs(const Workspace& workspace) {
    struct Tally {
        std::size_t windows = 0;
        std::size_t firstPosition = 0;
    };
    std::map<std::string, Tally> tallies;
    for (std::size_t position = 0; position < workspace.windowInfos.size(); ++position) {
        const auto& bundleIdentifier = workspace.windowInfos[position].appBundleIdentifier;
        if (!bundleIdentifier) continue;
        // Does nothing for an id already tallied, so firstPosition keeps the earliest window's
        // position and only the count below grows.
        auto [entry, added] = tallies.try_emplace(*bundleIdentifier, Tally{0, position});
        ++entry->second.windows;
    }
    std::vector<std::pair<std::string, Tally>> ordered(tallies.begin(), tallies.end());
    // No two entries share a first position, as each window has a single id. The order is
    // therefore complete, and std::sort not being stable cannot make tiles swap places between
    // calls.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.second.windows != b.second.windows) return a.second.windows > b.second.windows;
        return a.second.firstPosition < b.second.firstPosition;
    });
    std::vector<std::string> ids;
    ids.reserve(ordered.size());
    for (auto& [id, tally] : ordered) ids.push_back(id);
    return ids;
}

std::vector<CycleHUDItemCell> workspaceCycleCells(const WorkspaceCycleHUDState& state,
                                                  const ThemeColorService& themeColors) {
    // Read once for the whole list, and from the theme service: the activeColor held in the state
    // plays no part in the cells.
    const Color color = themeColors.workspaceColor.get();
    // While nothing is pending, a workspace that has an id is not selected.
    const std::optional<Uuid>& pending = state.pendingWorkspaceId.get();
    std::vector<CycleHUDItemCell> cells;
    cells.reserve(state.workspaces->size());
    for (const Workspace& workspace : state.workspaces.get()) {
        cells.push_back(CycleHUDItemCell{
            .name = workspace.name,
            .color = color,
            .icon = workspaceCycleHUDIcon,
            .isSelected = workspace.id == pending,
            .appBundleIDs = workspaceAppBundleIDs(workspace),
            .monogram = std::nullopt,
            .identity = workspace.id ? workspace.id->uuidString() : std::string(),
        });
    }
    return cells;
}

}  // namespace quorvale
