/*
 * Turns the display monitor's verdict on a workspace's saved arrangement into the look it is drawn
 * with: displayChangeReason yields a reason or nothing, and forReason maps that to the dimmed or
 * the ready style.
 */
#include "manager/workspace_visual_style.h"

#include "displays/display_change_monitor_service.h"
#include "themes/theme_color_service.h"
#include "workspaces/workspace.h"

namespace quorvale {

std::optional<std::string> WorkspaceVisualStyle::displayChangeReason(DisplayChangeMonitorService& monitor,
                                                                     const Workspace& workspace) {
    if (!workspace.displayArrangement) return std::nullopt;
    if (!monitor.hasCriticalChanges(workspace.displayArrangement)) return std::nullopt;
    return std::string(criticalChangeReason);
}

DisplayChangeReason WorkspaceVisualStyle::reasonOf(DisplayChangeMonitorService& monitor) {
    return [&monitor](const Workspace& workspace) { return displayChangeReason(monitor, workspace); };
}

WorkspaceVisualStyle WorkspaceVisualStyle::forReason(const std::optional<std::string>& reason) {
    if (!reason) return WorkspaceVisualStyle{};
    WorkspaceVisualStyle style;
    style.opacity = 0.6;
    style.saturation = 0.5;
    style.badgeText = displayChangedBadge;
    style.badgeColor = ThemeColorService::systemOrange;
    // The warning brings its own full stop and space, giving "Critical display configuration
    // change. Restore may not work correctly."
    style.statusDescription = *reason + restoreWarning;
    style.canRestore = false;
    return style;
}

}  // namespace quorvale
