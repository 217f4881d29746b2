// Binding the workspace cycle state and the workspace colour to a cycle strip.
#include "workspaces/views/workspace_cycle_hud_view.h"

#include "themes/theme_color_service.h"
#include "ui/views/cycle_hud_panel.h"
#include "workspaces/workspace_cycle_hud.h"

namespace quorvale {

// Keeps a strip's cells current by rebuilding all of them whenever one of three published values
// changes. The constructor subscribes to each value, then renders once so that the strip is filled
// without waiting for a change. The factory builds the panel first, because the view needs the
// panel's strip.
WorkspaceCycleHUDView::WorkspaceCycleHUDView(WorkspaceCycleHUDState& state, ThemeColorService& theme,
                                             CycleHUDStrip* strip)
    : QObject(strip), state_(state), theme_(theme), strip_(strip) {
    subscriptions_.push_back(state_.workspaces.subscribe([this](const auto&) { render(); }));
    subscriptions_.push_back(state_.pendingWorkspaceId.subscribe([this](const auto&) { render(); }));
    subscriptions_.push_back(theme_.workspaceColor.subscribe([this](const auto&) { render(); }));
    render();
}

void WorkspaceCycleHUDView::render() { strip_->setCells(workspaceCycleCells(state_, theme_)); }

std::shared_ptr<QtCycleHUDPanel> makeWorkspaceCycleHUDPanel(const CycleHUDPanelContext& context, Size size,
                                                            WorkspaceCycleHUDState& state, ThemeColorService& theme) {
    auto panel = makeCycleHUDPanel(context, size);
    // No pointer is kept because the constructor makes the strip the view's QObject parent, and Qt
    // deletes children with their parent.
    new WorkspaceCycleHUDView(state, theme, panel->strip());
    return panel;
}

}  // namespace quorvale
