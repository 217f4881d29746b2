// The workspace cycle display's view: keeps a strip's cells in step with the display's state and the theme's workspace colour.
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
struct WorkspaceCycleHUDState;

// Lives as long as its strip (it is the strip's child) and redraws the
// strip's cells, without rebuilding the window, whenever the list, the
// pending id or the workspace colour changes.
class WorkspaceCycleHUDView final : public QObject {
public:
    WorkspaceCycleHUDView(WorkspaceCycleHUDState& state, ThemeColorService& theme, CycleHUDStrip* strip);

private:
    void render();

    WorkspaceCycleHUDState& state_;
    ThemeColorService& theme_;
    CycleHUDStrip* strip_;
    std::vector<Subscription> subscriptions_;
};

// The panel the cycle-workspaces shortcut hands to makeCycleHUDWindow: a
// strip of `size` whose view follows `state` and `theme`.
std::shared_ptr<QtCycleHUDPanel> makeWorkspaceCycleHUDPanel(const CycleHUDPanelContext& context, Size size,
                                                            WorkspaceCycleHUDState& state, ThemeColorService& theme);

}  // namespace quorvale
