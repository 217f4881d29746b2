// The space cycle display's view: keeps a strip's cells in step with the display's state and the theme's space colour.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

#include "platform/geometry.h"
#include "platform/published.h"

namespace quorvale {

class CycleHUDStrip;
class QtCycleHUDPanel;
class ThemeColorService;
struct CycleHUDPanelContext;
struct SpaceCycleHUDState;

// Lives as long as its strip (it is the strip's child) and redraws the
// strip's cells, without rebuilding the window, whenever the list, the
// pending id or the space colour changes.
class SpaceCycleHUDView final : public QObject {
public:
    SpaceCycleHUDView(SpaceCycleHUDState& state, ThemeColorService& theme, CycleHUDStrip* strip);

private:
    void render();

    SpaceCycleHUDState& state_;
    ThemeColorService& theme_;
    CycleHUDStrip* strip_;
    std::vector<Subscription> subscriptions_;
};

// The panel the cycle-spaces shortcut hands to makeCycleHUDWindow: a
// strip of `size` whose view follows `state` and `theme`.
std::shared_ptr<QtCycleHUDPanel> makeSpaceCycleHUDPanel(const CycleHUDPanelContext& context, Size size,
                                                            SpaceCycleHUDState& state, ThemeColorService& theme);

}  // namespace quorvale
