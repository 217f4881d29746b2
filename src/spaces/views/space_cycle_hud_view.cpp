// Binding the space cycle state and the space colour to a cycle strip.
#include "spaces/views/space_cycle_hud_view.h"

#include "themes/theme_color_service.h"
#include "ui/views/cycle_hud_panel.h"
#include "spaces/space_cycle_hud.h"

namespace quorvale {

// Redraws a strip of cells whenever the spaces list, the pending id or the space colour is
// published. All three subscriptions lead to one render, which works out every cell from the
// current values, so the order in which they fire does not matter. The constructor also renders
// once itself, filling the strip without waiting for a change.
SpaceCycleHUDView::SpaceCycleHUDView(SpaceCycleHUDState& state, ThemeColorService& theme,
                                             CycleHUDStrip* strip)
    : QObject(strip), state_(state), theme_(theme), strip_(strip) {
    subscriptions_.push_back(state_.spaces.subscribe([this](const auto&) { render(); }));
    subscriptions_.push_back(state_.pendingSpaceId.subscribe([this](const auto&) { render(); }));
    subscriptions_.push_back(theme_.spaceColor.subscribe([this](const auto&) { render(); }));
    render();
}

void SpaceCycleHUDView::render() { strip_->setCells(spaceCycleCells(state_, theme_)); }

std::shared_ptr<QtCycleHUDPanel> makeSpaceCycleHUDPanel(const CycleHUDPanelContext& context, Size size,
                                                            SpaceCycleHUDState& state, ThemeColorService& theme) {
    auto panel = makeCycleHUDPanel(context, size);
    // The pointer is not kept because the strip is the view's QObject parent and deletes it. The
    // view holds `state` and `theme` by reference, so both must outlive the strip.
    new SpaceCycleHUDView(state, theme, panel->strip());
    return panel;
}

}  // namespace quorvale
