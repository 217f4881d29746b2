// Tests of a workspace's status style against the displays attached now.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "displays/display_arrangement_stability_service.h"
#include "displays/display_change_monitor_service.h"
#include "displays/window_layout_manager.h"
#include "manager/workspace_visual_style.h"
#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"
#include "themes/theme_color_service.h"
#include "workspaces/workspace.h"

namespace quorvale {
namespace {

// forReason works from the optional reason alone, so both styles are checked here without a
// desktop or a monitor. An absent reason is what makes a workspace ready; there is no separate
// ready flag to pass.
TEST(WorkspaceVisualStyle, TheReasonAloneChoosesBetweenTheReadyAndTheDisplayChangedStyle) {
    const WorkspaceVisualStyle ready = WorkspaceVisualStyle::forReason(std::nullopt);
    EXPECT_EQ(ready.opacity, 1.0);
    EXPECT_EQ(ready.saturation, 1.0);
    EXPECT_FALSE(ready.badgeText);
    // A missing badge text goes with a fully transparent colour, so the colour need not be
    // optional.
    EXPECT_EQ(ready.badgeColor.alpha, 0.0);
    EXPECT_EQ(ready.statusDescription, "Ready to restore");
    EXPECT_TRUE(ready.canRestore);

    const WorkspaceVisualStyle changed =
        WorkspaceVisualStyle::forReason(std::string("Critical display configuration change"));
    EXPECT_EQ(changed.opacity, 0.6);
    EXPECT_EQ(changed.saturation, 0.5);
    EXPECT_EQ(changed.badgeText, "Display Changed");
    EXPECT_EQ(changed.badgeColor, ThemeColorService::systemOrange);
    // The description is the reason text followed by a fixed sentence, so rewording a reason also
    // changes this string.
    EXPECT_EQ(changed.statusDescription,
              "Critical display configuration change. Restore may not work correctly.");
    EXPECT_FALSE(changed.canRestore);
}

// The monitor finds no change critical, with or without a saved arrangement,
// so every workspace is offered for restore.
TEST(WorkspaceVisualStyle, TheMonitorOffersEveryWorkspaceForRestore) {
    testing::LogCapture log;
    sim::SimDesktop desk;
    desk.addScreen(Rect(0, 0, 1440, 900), std::nullopt, 1.0, "Laptop");
    WindowLayoutManager layout(desk, log.service(), &desk.scheduler());
    DisplayArrangementStabilityService stability(desk.scheduler(), log.service());
    DisplayChangeMonitorService monitor(layout, stability, desk.notifications(), desk.scheduler(), log.service());

    // This workspace keeps no displayArrangement, which covers the case where the monitor has
    // nothing to compare with.
    Workspace unsaved;
    unsaved.name = "Loose";
    Workspace saved;
    saved.name = "Desk";
    // The capture has to come before the screens are swapped. The saved arrangement then describes
    // the 1440 by 900 Laptop, while the display attached during the checks is the 2560 by 1440
    // Studio. Captured later, it would match the desk and the test would prove nothing about a
    // change.
    saved.displayArrangement = layout.captureCurrentDisplayArrangement();
    desk.removeScreen(0);
    desk.addScreen(Rect(0, 0, 2560, 1440), std::nullopt, 1.0, "Studio");

    for (const Workspace* workspace : {&unsaved, &saved}) {
        SCOPED_TRACE(workspace->name);
        EXPECT_EQ(WorkspaceVisualStyle::displayChangeReason(monitor, *workspace), std::nullopt);
        EXPECT_TRUE(WorkspaceVisualStyle::forWorkspace(monitor, *workspace).canRestore);
    }
}

}  // namespace
}  // namespace quorvale
