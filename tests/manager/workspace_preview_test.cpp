// Tests of the workspace preview's model on the simulated desktop: scene, migration off displays that are gone, timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "displays/window_layout_manager.h"
#include "manager/preview_display_cache.h"
#include "manager/workspace_preview.h"
#include "platform/application_catalogue.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using sim::SimDesktop;

// Builds a window the way a saved workspace holds it. The frame is in fractions of the display's
// usable area, and a window may be saved with no display at all. The title, index and the two menu
// fields get values other than empty or 0 so that the migration test can see them being reset.
WindowInfo savedWindow(std::optional<Uuid> display, std::string bundle, std::int64_t zOrder,
                       Rect frame = Rect(0.1, 0.1, 0.5, 0.5)) {
    WindowInfo window;
    window.frame = frame;
    window.monitorID = display;
    window.appBundleIdentifier = std::move(bundle);
    window.zOrder = zOrder;
    // Reads the identifier back from the window because bundle has already been moved from.
    window.windowTitle = "Title of " + *window.appBundleIdentifier;
    window.windowIndex = 3;
    window.newWindowMenuName = "File";
    window.newWindowItemTitle = "New Window";
    return window;
}

// The worked example's desktop: a 1440 × 900 main display with a 25 pt top
// panel, and a 1920 × 1080 display to its right, raised by 180 points.
class WorkspacePreviewTest : public ::testing::Test {
protected:
    // The first screen added becomes display 1 and the main one. The two ids and the arrangement
    // are taken here, while both displays are connected, so a test can still name a display after
    // removing it.
    WorkspacePreviewTest() {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desk.addScreen(Rect(1440, 0, 1920, 1080));
        // The one application the catalogue can name. Its name differs from the last part of its
        // identifier, so a test can tell a looked-up name from one derived from the identifier.
        desk.installApplication({"org.example.Editor", "Editor Studio", "", "", {}});
        left = layout.uuidForDisplay(1);
        right = layout.uuidForDisplay(2);
        bothDisplays = layout.captureCurrentDisplayArrangement();
    }

    // Opens a preview on the given windows. Leaving out the arrangement turns off migration from
    // missing displays, and leaving out onClose makes the preview read-only.
    std::unique_ptr<WorkspacePreview> open(std::vector<WindowInfo> windows, bool withArrangement = true,
                                           std::function<void(const WindowInfo&)> onClose = {}) {
        WorkspacePreviewInput input;
        input.windowInfos = std::move(windows);
        if (withArrangement) input.savedDisplayArrangement = bothDisplays;
        input.showDisplayLabels = true;
        input.onWindowClose = std::move(onClose);
        return std::make_unique<WorkspacePreview>(parts(), std::move(input));
    }
    WorkspacePreviewParts parts() {
        return WorkspacePreviewParts{cache, layout, desk.scheduler(), desk.notifications(), log.service(), catalogue};
    }
    // Lists the identifiers of the drawn windows in scene order, so one comparison checks both
    // which windows were kept and how they are stacked.
    std::vector<std::string> bundlesOf(const PreviewScene& scene) const {
        std::vector<std::string> out;
        for (const auto& item : scene.windows) out.push_back(item.window.appBundleIdentifier.value_or("-"));
        return out;
    }

    // The order of these members matters, as they are built from top to bottom and destroyed in
    // reverse. The layout takes the desktop and the log, the observer's callback uses the layout,
    // and the cache is built on the layout.
    testing::LogCapture log;
    SimDesktop desk;
    WindowLayoutManager layout{desk, log.service(), &desk.scheduler()};
    // Stands in for the shell, which drops the display model's list on a screen change.
    ObserverToken dropsDisplayList = desk.notifications().addObserver(
        notification_names::screenParametersChanged, [this](const Notification&) { layout.dropCache(); });
    DisplaySystemCache cache{layout, desk.notifications()};
    ApplicationCatalogue catalogue{desk};
    Uuid left;
    Uuid right;
    DisplayArrangementInfo bothDisplays;
};

TEST_F(WorkspacePreviewTest, DrawsDisplaysLabelsAndWindowsFrontMostFirst) {
    // The stacking places are passed as 2, 0, 1, so the expected order can only come from sorting.
    // The list also mixes a window on each display with one that has no display.
    const auto preview = open({savedWindow(right, "org.example.Editor", 2), savedWindow(left, "org.example.Mail", 0),
                               savedWindow(std::nullopt, "org.example.Notes", 1, Rect(0, 0, 0.01, 0.01))});
    const PreviewScene& scene = *preview->scene;

    ASSERT_EQ(scene.displays.size(), 2u);
    // Both displays together are 3360 points wide and are drawn at a scale of 0.118929. The left
    // one is therefore 1440 × 0.118929 = 171.26 wide, and the right one starts at 50.2 + 171.26 =
    // 221.46. The left top edge lies 180 × 0.118929 = 21.41 below the right one, which gives 45.78
    // + 21.41 = 67.19.
    EXPECT_TRUE(scene.displays[0].rect.isClose(Rect(50.2, 67.19, 171.26, 107.04), 0.01)) << scene.displays[0].rect;
    EXPECT_TRUE(scene.displays[1].rect.isClose(Rect(221.46, 45.78, 228.34, 128.44), 0.01)) << scene.displays[1].rect;
    // The left display's usable area is 25 points shorter than its frame, which shows as a strip
    // at the top. The right one was added without a separate usable area.
    EXPECT_TRUE(scene.displays[0].strips.top);
    EXPECT_FALSE(scene.displays[1].strips.top);
    EXPECT_EQ(scene.displays[0].label, "Main");
    EXPECT_EQ(scene.displays[1].label, "Display 2");

    // This has to stop the test on a mismatch, because the loop below indexes the three expected
    // entries by the scene's window count.
    ASSERT_EQ(bundlesOf(scene), (std::vector<std::string>{"org.example.Mail", "org.example.Notes",
                                                          "org.example.Editor"}));
    struct Expected {
        // The two run in opposite directions: index 0 is the front-most window, and it has the
        // highest zIndex, here 3 for three windows.
        std::size_t index, zIndex;
        std::uint32_t display;
        const char* name;
    };
    // Mail and Notes are not installed, so they are expected under the last part of their
    // identifier. The installed editor is expected under its catalogue name.
    const Expected expected[] = {{0, 3, 1, "Mail"}, {1, 2, 1, "Notes"}, {2, 1, 2, "Editor Studio"}};
    for (std::size_t i = 0; i < scene.windows.size(); ++i) {
        const PreviewWindowItem& item = scene.windows[i];
        SCOPED_TRACE(item.appName);
        EXPECT_EQ(item.index, expected[i].index);
        EXPECT_EQ(item.zIndex, expected[i].zIndex);
        EXPECT_EQ(item.displayId, expected[i].display);
        EXPECT_EQ(item.appName, expected[i].name);
        EXPECT_FALSE(item.originalMonitorID);
        // Small windows are enlarged to stay visible. The Notes window would otherwise be 0.01 ×
        // 1440 × 0.118929, about 1.7 wide.
        EXPECT_GE(item.rect.width(), 40);
        EXPECT_GE(item.rect.height(), 40);
    }
    // The window without a display is on the main one, at its usable area's
    // top-left corner (below the top panel) and raised to 40 × 40.
    EXPECT_TRUE(scene.windows[1].rect.isClose(Rect(50.2, 67.19 + 25 * 0.118929, 40, 40), 0.01))
        << scene.windows[1].rect;
    // Equal colours for equal windows, none of them the grey of an unknown one.
    EXPECT_NE(scene.windows[0].color, Color::white(0.5, 0.7));
    EXPECT_DOUBLE_EQ(scene.windows[0].color.alpha, 0.7);
}

TEST_F(WorkspacePreviewTest, AWindowIsOnTheDisplayOfItsIdElseOnTheMainOneElseOnTheFirst) {
    // The first screen listed is the main display; a first screen without a
    // display number leaves the others without one.
    struct Case {
        const char* what;
        // Puts a screen whose number has been removed at the head of the list. It is not among the
        // preview's displays, yet it still takes the main place from the others.
        bool unnumberedFirst;
        bool rightFirst;
        // Where the window saved without a display goes.
        bool looseOnRight;
    };
    const Case cases[] = {
        {"the left one is main", false, false, false},
        {"the right one is main", false, true, true},
        // The raised right display comes first in the list.
        {"none is main: the first in the list", true, false, true},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the desktop from nothing, because the order in which screens are
        // added decides which one is main.
        SCOPED_TRACE(c.what);
        while (!desk.screens().empty()) desk.removeScreen(0);
        if (c.unnumberedFirst) desk.addScreen(Rect(0, 0, 1440, 900)).number.reset();
        // Hands back the number the desktop gave the screen, so the test does not rely on the new
        // screens being 1 and 2 again.
        const auto addLeft = [&] { return *desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)).number; };
        const auto addRight = [&] { return *desk.addScreen(Rect(1440, 0, 1920, 1080)).number; };
        std::uint32_t leftId = 0;
        std::uint32_t rightId = 0;
        if (c.rightFirst) {
            rightId = addRight();
            leftId = addLeft();
        } else {
            leftId = addLeft();
            rightId = addRight();
        }
        // Lets the work queued by the screen changes run first, so that the preview opens on the
        // new set of displays.
        desk.scheduler().runUntilIdle();
        const auto preview = open({savedWindow(layout.uuidForDisplay(leftId), "org.example.Left", 0),
                                   savedWindow(layout.uuidForDisplay(rightId), "org.example.Right", 1),
                                   savedWindow(std::nullopt, "org.example.Loose", 2)},
                                  false);
        ASSERT_TRUE(preview->coordinateSystem());
        const auto& displays = preview->coordinateSystem()->displays;
        ASSERT_EQ(displays.size(), 2u);
        EXPECT_EQ(std::count_if(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.isMain; }),
                  c.unnumberedFirst ? 0 : 1);
        ASSERT_EQ(bundlesOf(*preview->scene),
                  (std::vector<std::string>{"org.example.Left", "org.example.Right", "org.example.Loose"}));
        // The id names its display whichever display is main.
        EXPECT_EQ(preview->scene->windows[0].displayId, leftId);
        EXPECT_EQ(preview->scene->windows[1].displayId, rightId);
        EXPECT_EQ(preview->scene->windows[2].displayId, c.looseOnRight ? rightId : leftId);
        // The window without a display goes to the display that leads the list. The main display
        // leads even when the other one reaches higher, as the first case shows.
        EXPECT_EQ(displays.front().id, c.looseOnRight ? rightId : leftId);
    }
}

TEST_F(WorkspacePreviewTest, EqualStackingPlacesKeepTheSavedOrder) {
    // Two windows share place 1, and the one saved first has the later name. A sort that broke
    // ties by name, or did not keep equal entries in order, would swap them.
    const auto preview = open({savedWindow(left, "b.Second", 1), savedWindow(left, "a.First", 1),
                               savedWindow(left, "c.Front", 0)});
    EXPECT_EQ(bundlesOf(*preview->scene), (std::vector<std::string>{"c.Front", "b.Second", "a.First"}));
}

TEST_F(WorkspacePreviewTest, WithoutASavedArrangementWindowsOfMissingDisplaysAreLeftOut) {
    // A fixed id that belongs to neither connected display.
    const Uuid gone = *Uuid::parse("0E0E0E0E-0000-4000-A000-000000000000");
    const auto preview = open({savedWindow(gone, "org.example.Gone", 0), savedWindow(left, "org.example.Mail", 1),
                               savedWindow(std::nullopt, "org.example.Notes", 2)},
                              false);
    // Only the window that names a missing display is dropped. Notes names no display, so it falls
    // back to the main one and is not counted as filtered.
    EXPECT_EQ(bundlesOf(*preview->scene), (std::vector<std::string>{"org.example.Mail", "org.example.Notes"}));
    EXPECT_TRUE(preview->displayMigrationMap().empty());
    EXPECT_TRUE(log.loggedEntry(WorkspacePreview::serviceName,
                                "[workspaces] Filtered 1 windows (on missing displays with no migration map)"));
    // The check for missing displays is skipped altogether when there is no arrangement, rather
    // than run with an empty result.
    EXPECT_FALSE(log.contains("Migration check: "));
    EXPECT_TRUE(log.logged(WorkspacePreview::serviceName, "Preview setupDisplays called: arrangement=no"));
}

TEST_F(WorkspacePreviewTest, AllDisplaysConnectedMigratesNothing) {
    const auto preview = open({savedWindow(left, "org.example.Mail", 0), savedWindow(right, "org.example.Editor", 1)});
    EXPECT_TRUE(log.logged(WorkspacePreview::serviceName, "Migration check: 2 windows, 0 on missing displays"));
    EXPECT_TRUE(preview->displayMigrationMap().empty());
    EXPECT_EQ(preview->scene->windows.size(), 2u);
}

// A screen change has two effects: a redraw from the displays now connected, and a delayed setup
// that works out the migration. The log is cleared after opening, so a later setup line must come
// from the delayed part.
TEST_F(WorkspacePreviewTest, RemovingADisplayRedrawsAtOnceAndMigratesItsWindowsHalfASecondLater) {
    const auto preview = open({savedWindow(right, "org.example.Editor", 0, Rect(0.5, 0.5, 0.25, 0.25)),
                               savedWindow(std::nullopt, "org.example.Notes", 1)});
    ASSERT_EQ(preview->scene->displays.size(), 2u);
    log.clear();

    desk.removeScreen(1);
    desk.scheduler().runUntilIdle();
    // At once: the displays connected now, and no partner for the missing one yet.
    ASSERT_EQ(preview->scene->displays.size(), 1u);
    // One display alone is drawn larger, at 0.164: 1440 × 0.164 = 236.16 wide and 900 × 0.164 =
    // 147.6 high.
    EXPECT_TRUE(preview->scene->displays[0].rect.isClose(Rect(131.92, 36.2, 236.16, 147.6), 0.01));
    EXPECT_EQ(bundlesOf(*preview->scene), (std::vector<std::string>{"org.example.Notes"}));
    EXPECT_FALSE(log.contains("Preview setupDisplays called"));

    // Stops just short of the half second to show that nothing has moved yet. The next step
    // completes it.
    desk.scheduler().advance(0.49);
    EXPECT_EQ(preview->scene->windows.size(), 1u);
    desk.scheduler().advance(0.01);
    EXPECT_TRUE(log.logged(WorkspacePreview::serviceName, "Migration check: 2 windows, 1 on missing displays"));
    // The log shortens each id to its first eight characters. The left display can take the
    // windows because Notes, though drawn there, does not name it.
    EXPECT_TRUE(log.loggedEntry(WorkspacePreview::serviceName, "[workspaces] Migration map: [\"" +
                                                                   right.uuidString().substr(0, 8) + " → " +
                                                                   left.uuidString().substr(0, 8) + "\"]"));
    ASSERT_EQ(bundlesOf(*preview->scene), (std::vector<std::string>{"org.example.Editor", "org.example.Notes"}));
    const PreviewWindowItem& moved = preview->scene->windows[0];
    // The original id is kept beside the window, whose own monitorID now names the new display.
    // The frame's fractions stay as saved, while the title, index and menu fields are reset.
    EXPECT_EQ(moved.originalMonitorID, right);
    EXPECT_EQ(moved.window.monitorID, left);
    EXPECT_EQ(moved.displayId, 1u);
    EXPECT_EQ(moved.window.frame, Rect(0.5, 0.5, 0.25, 0.25));
    EXPECT_FALSE(moved.window.windowTitle);
    EXPECT_EQ(moved.window.windowIndex, 0);
    EXPECT_FALSE(moved.window.newWindowMenuName);
    EXPECT_FALSE(moved.window.newWindowItemTitle);
    // At the same fractions of the usable area of the display it moved to.
    EXPECT_TRUE(moved.rect.isClose(Rect(131.92 + 720 * 0.164, 36.2 + (25 + 437.5) * 0.164, 59.04, 40), 0.01))
        << moved.rect;
}

// Here Mail names the left display, so that display counts as in use and cannot take the right
// one's windows. The check still reports the missing window, but the map stays empty and the
// editor is left out.
TEST_F(WorkspacePreviewTest, WindowsOfAMissingDisplayStayOutWhileEveryOtherDisplayIsInUse) {
    const auto preview = open({savedWindow(right, "org.example.Editor", 0), savedWindow(left, "org.example.Mail", 1)});
    desk.removeScreen(1);
    desk.scheduler().advance(0.5);
    EXPECT_TRUE(log.logged(WorkspacePreview::serviceName, "Migration check: 2 windows, 1 on missing displays"));
    EXPECT_TRUE(preview->displayMigrationMap().empty());
    EXPECT_EQ(bundlesOf(*preview->scene), (std::vector<std::string>{"org.example.Mail"}));
}

TEST_F(WorkspacePreviewTest, ANewScreenChangeRestartsTheWaitAndAClosedPreviewWaitsForNothing) {
    auto preview = open({savedWindow(right, "org.example.Editor", 0)});
    log.clear();
    desk.removeScreen(1);
    // The first wait would end at 0.5 s. The second change comes at 0.3 s and moves the end to 0.8
    // s, so nothing has run at 0.6 s and exactly one setup has run at 0.8 s.
    desk.scheduler().advance(0.3);
    desk.setVisibleFrame(0, Rect(0, 0, 1440, 850));
    desk.scheduler().advance(0.3);
    EXPECT_FALSE(log.contains("Preview setupDisplays called"));
    desk.scheduler().advance(0.2);
    EXPECT_EQ(log.count("Preview setupDisplays called"), 1u);

    log.clear();
    desk.setVisibleFrame(0, Rect(0, 0, 1440, 875));
    // Closed while a wait is about to start. The clock then runs well past the half second to show
    // that no setup follows for a preview that is gone.
    preview.reset();
    desk.scheduler().advance(1.0);
    EXPECT_FALSE(log.contains("Preview setupDisplays called"));
}

TEST_F(WorkspacePreviewTest, ClosingAWindowGoesToTheHandlerWithTheWindowAsDrawn) {
    std::vector<WindowInfo> closed;
    const auto preview = open({savedWindow(left, "org.example.Mail", 0)}, true,
                              [&](const WindowInfo& window) { closed.push_back(window); });
    ASSERT_TRUE(preview->canCloseWindows());
    preview->closeWindow(preview->scene->windows.at(0).window);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].appBundleIdentifier, "org.example.Mail");
    EXPECT_TRUE(log.loggedEntry(WorkspacePreview::serviceName,
                                "[workspaces] Window close requested for org.example.Mail"));

    // Without a handler the preview reports that windows cannot be closed, and a close request is
    // dropped. The count stays at the one from the first preview.
    const auto readOnly = open({savedWindow(left, "org.example.Mail", 0)});
    EXPECT_FALSE(readOnly->canCloseWindows());
    readOnly->closeWindow(readOnly->scene->windows.at(0).window);
    EXPECT_EQ(closed.size(), 1u);
}

TEST_F(WorkspacePreviewTest, NothingIsDrawnWithoutDisplaysOrRoom) {
    // The higher index goes first, so that index 0 still names the remaining screen.
    desk.removeScreen(1);
    desk.removeScreen(0);
    desk.scheduler().runUntilIdle();
    const auto empty = open({savedWindow(left, "org.example.Mail", 0), savedWindow(std::nullopt, "org.example.Notes", 1)});
    EXPECT_TRUE(empty->scene->displays.empty());
    EXPECT_TRUE(empty->scene->windows.empty());
    ASSERT_TRUE(empty->coordinateSystem());
    EXPECT_EQ(empty->coordinateSystem()->virtualBounds, Rect::zero());

    desk.addScreen(Rect(0, 0, 1440, 900));
    desk.scheduler().runUntilIdle();
    WorkspacePreviewInput cramped;
    cramped.windowInfos = {savedWindow(std::nullopt, "org.example.Notes", 0)};
    // The expected rectangle of a single display implies a drawing height of 36.2 + 147.6 + 36.2 =
    // 220. Padding of 110 on both sides uses all of it, so neither a display nor a window is drawn
    // even though a screen is connected.
    cramped.padding = 110;
    const WorkspacePreview tooPadded(parts(), cramped);
    EXPECT_TRUE(tooPadded.scene->displays.empty());
    EXPECT_TRUE(tooPadded.scene->windows.empty());
}

TEST_F(WorkspacePreviewTest, CreationIsLoggedWithTheWindowCountAndArrangement) {
    const auto preview = open({savedWindow(left, "org.example.Mail", 0)});
    const auto lines = log.messages(WorkspacePreview::serviceName);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("WorkspacePreview init: ", 0), 0u) << lines[0];
    // The id in the line differs from run to run, so the test checks the start, the ending and the
    // total length. Together they leave exactly eight characters for the id.
    EXPECT_EQ(lines[0].size(), std::string("WorkspacePreview init: 12345678, windowInfos=1, arrangement=yes").size());
    EXPECT_NE(lines[0].find(", windowInfos=1, arrangement=yes"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace quorvale
