// How a saved workspace is presented against the displays attached now: at full strength, or dimmed with restore withheld.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/color.h"

namespace quorvale {

class DisplayChangeMonitorService;
struct Workspace;

// Why a workspace cannot be restored now, or nothing when it can. Presenters
// take one of these, so that both styles can be shown and tested whatever the
// monitor answers.
using DisplayChangeReason = std::function<std::optional<std::string>(const Workspace&)>;

// Computed afresh each time a row, card or menu draws a workspace; never kept.
// Which style a workspace gets is the display change monitor's answer alone:
// every call asks it again (it may capture the displays to answer).
struct WorkspaceVisualStyle {
    static constexpr const char* criticalChangeReason = "Critical display configuration change";
    static constexpr const char* displayChangedBadge = "Display Changed";
    static constexpr const char* readyDescription = "Ready to restore";
    static constexpr const char* restoreWarning = ". Restore may not work correctly.";

    double opacity = 1.0;
    double saturation = 1.0;
    std::optional<std::string> badgeText;
    // Clear (fully transparent) when there is no badge.
    Color badgeColor = Color::white(0.0, 0.0);
    std::string statusDescription = readyDescription;
    bool canRestore = true;

    // criticalChangeReason when the workspace was saved with a display
    // arrangement the monitor finds critically changed; nothing otherwise
    // (also for a workspace saved without an arrangement).
    static std::optional<std::string> displayChangeReason(DisplayChangeMonitorService& monitor,
                                                          const Workspace& workspace);
    // The monitor's answer as a DisplayChangeReason; the monitor must outlive it.
    static DisplayChangeReason reasonOf(DisplayChangeMonitorService& monitor);
    // The display-changed style when there is a reason (0.6 opacity, half
    // saturation, an orange "Display Changed" badge, restore withheld), else
    // the ready style.
    static WorkspaceVisualStyle forReason(const std::optional<std::string>& reason);
    static WorkspaceVisualStyle forWorkspace(DisplayChangeMonitorService& monitor, const Workspace& workspace) {
        return forReason(displayChangeReason(monitor, workspace));
    }
};

}  // namespace quorvale
