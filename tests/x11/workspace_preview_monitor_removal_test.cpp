// On a real X server: an open workspace preview redraws after a monitor is removed, moving the windows saved on it.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "displays/window_layout_manager.h"
#include "manager/preview_display_cache.h"
#include "manager/workspace_preview.h"
#include "platform/application_catalogue.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_scheduler.h"
#include "support/log_capture.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

// The test removes a monitor: on a desktop of its own, so that no test
// after it meets one monitor, even when it aborts.
class WorkspacePreviewMonitorRemoval : public X11DesktopTest {
protected:
    WorkspacePreviewMonitorRemoval() { useOwnDesktop(); }
};

TEST_F(WorkspacePreviewMonitorRemoval, TheWindowsOfARemovedMonitorMoveToTheOtherHalfASecondLater) {
    sim::SimScheduler scheduler;
    LogCapture log;
    WindowLayoutManager layout(desk_->screens(), log.service(), &scheduler);
    // Stands in for the shell, which drops the display model's list on a screen change.
    ObserverToken dropsList = notifications_.addObserver(notification_names::screenParametersChanged,
                                                         [&](const Notification&) { layout.dropCache(); });
    DisplaySystemCache cache(layout, notifications_);
    ApplicationCatalogue catalogue(desk_->applications());

    const std::vector<DisplayInfo> displays = layout.getAllDisplays();
    ASSERT_EQ(displays.size(), 2u) << "the harness defines two monitors";
    const DisplayInfo& left = displays[0].logicalFrame.minX() < displays[1].logicalFrame.minX() ? displays[0]
                                                                                                : displays[1];
    const DisplayInfo& right = &left == &displays[0] ? displays[1] : displays[0];
    const Uuid leftUuid = layout.uuidForDisplay(left.id);
    const Uuid rightUuid = layout.uuidForDisplay(right.id);

    // Saved on both monitors; the windows that have a display are on the right one.
    WorkspacePreviewInput input;
    input.savedDisplayArrangement = layout.captureCurrentDisplayArrangement();
    WindowInfo terminal;
    terminal.frame = Rect(0.1, 0.1, 0.5, 0.5);
    terminal.monitorID = rightUuid;
    terminal.appBundleIdentifier = "org.example.Terminal";
    WindowInfo browser = terminal;
    browser.frame = Rect(0.5, 0.5, 0.4, 0.4);
    browser.appBundleIdentifier = "org.example.Browser";
    browser.zOrder = 1;
    WindowInfo loose = terminal;
    loose.monitorID.reset();
    loose.appBundleIdentifier = "org.example.Notes";
    loose.zOrder = 2;
    input.windowInfos = {terminal, browser, loose};
    WorkspacePreview preview(
        WorkspacePreviewParts{cache, layout, scheduler, notifications_, log.service(), catalogue}, input);
    ASSERT_EQ(preview.scene->displays.size(), 2u);
    ASSERT_EQ(preview.scene->windows.size(), 3u);
    EXPECT_EQ(preview.scene->windows[0].displayId, right.id);

    int status = 0;
    const std::string out = runCommandLine("xrandr --delmonitor right", &status);
    ASSERT_EQ(status, 0) << out;
    const auto monitorCount = [&] {
        return desk_->screens().activeDisplays().value_or(std::vector<std::uint32_t>{}).size();
    };
    ASSERT_TRUE(eventually([&] { return monitorCount() == 1; })) << runCommandLine("xrandr --listmonitors");
    // xrandr's monitor commands tell no client (see the display identity
    // tests); a real unplug comes with the screen change RandR reports,
    // which the backend posts as this.
    notifications_.post(notification_names::screenParametersChanged);

    scheduler.runUntilIdle();
    ASSERT_EQ(preview.scene->displays.size(), 1u);
    EXPECT_EQ(preview.scene->displays[0].display.id, left.id);
    ASSERT_EQ(preview.scene->windows.size(), 1u);
    EXPECT_EQ(preview.scene->windows[0].window.appBundleIdentifier, "org.example.Notes");

    scheduler.advance(WorkspacePreview::settleDelay);
    ASSERT_EQ(preview.scene->windows.size(), 3u);
    const std::string expected[] = {"org.example.Terminal", "org.example.Browser", "org.example.Notes"};
    for (std::size_t i = 0; i < 3; ++i) {
        const PreviewWindowItem& item = preview.scene->windows[i];
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(item.window.appBundleIdentifier, expected[i]);
        EXPECT_EQ(item.displayId, left.id);
        EXPECT_TRUE(preview.scene->displays[0].rect.contains(item.rect.origin));
    }
    EXPECT_EQ(preview.scene->windows[0].originalMonitorID, rightUuid);
    EXPECT_EQ(preview.scene->windows[0].window.monitorID, leftUuid);
    EXPECT_EQ(preview.displayMigrationMap().at(rightUuid), leftUuid);
}

}  // namespace
}  // namespace quorvale::testing
