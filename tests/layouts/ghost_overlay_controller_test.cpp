// Tests of the ghost overlay on virtual time: candidates, recognition of a resize, the extrapolated and throttled preview, the delayed hide.
#include "layouts/ghost_overlay_controller.h"

#include <gtest/gtest.h>

#include "layouts/divider_drag_controller.h"
#include "layouts/layout_lock_manager.h"
#include "layouts/sim_lock_parts.h"
#include "layouts/learned_min_size_store.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_modifier_monitor.h"
#include "platform/sim/sim_mouse_events.h"
#include "platform/sim/sim_window_bounds.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using Edge = AdjacencyMap::Edge;
using TimedFrame = GhostOverlayController::TimedFrame;

AXWindowRef windowRef(std::uint32_t number) { return AXWindowRef{AXElement{1, number}}; }

TEST(GhostCandidates, APressNearTwoEdgesComesBeforeANearerPressNearOne) {
    // Screen 1000 high: window 1's bottom-right corner is at (500, 500) in
    // screen space; window 2 lies right of it, its left edge at 502.
    const AdjacencyMap map = AdjacencyMap::build({{windowRef(1), Rect(0, 500, 500, 500)}, {windowRef(2), Rect(502, 0, 500, 1000)}});
    EXPECT_EQ(GhostOverlayController::collectCandidates(map, Point{505, 495}, 1000),
              (std::vector<AXWindowRef>{windowRef(1), windowRef(2)}));
    // Deep inside window 2 and far from window 1: no candidate.
    EXPECT_TRUE(GhostOverlayController::collectCandidates(map, Point{750, 500}, 1000).empty());
    // Up to 12 points outside an edge counts; 12.5 does not.
    EXPECT_EQ(GhostOverlayController::collectCandidates(map, Point{250, 512}, 1000), (std::vector<AXWindowRef>{windowRef(1)}));
    EXPECT_TRUE(GhostOverlayController::collectCandidates(map, Point{250, 512.5}, 1000).empty());
}

TEST(GhostPrediction, ProjectsTheEdge12MillisecondsAheadAtMost60Points) {
    struct Case {
        const char* name;
        std::vector<TimedFrame> recent;
        Rect expected;
    };
    const Rect live(0, 0, 720, 500);
    const std::vector<Case> cases = {
        {"1000 pt/s", {{1.0, Rect(0, 0, 700, 500)}, {1.02, live}}, Rect(0, 0, 732, 500)},
        {"10000 pt/s", {{1.0, Rect(0, 0, 520, 500)}, {1.02, live}}, Rect(0, 0, 780, 500)},
        {"backwards fast", {{1.0, Rect(0, 0, 920, 500)}, {1.02, live}}, Rect(0, 0, 660, 500)},
        {"span under 15 ms", {{1.0, Rect(0, 0, 700, 500)}, {1.014, live}}, live},
        {"one frame", {{1.0, live}}, live},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GhostOverlayController::predictedFrame(live, {Edge::right}, c.recent), c.expected) << c.name;
    }
    // The left edge overtaking the right one leaves a frame one point wide.
    const Rect thin(100, 0, 1, 500);
    const Rect overtaken =
        GhostOverlayController::predictedFrame(thin, {Edge::left}, {{1.0, Rect(0, 0, 101, 500)}, {1.02, thin}});
    EXPECT_TRUE(overtaken.isClose(Rect(160, 0, 1, 500), 1e-9)) << overtaken;
}

TEST(GhostThrottle, HalfAFrameOfTheMainScreenNeverUnder4Milliseconds) {
    const std::vector<std::pair<double, double>> cases = {
        {60, 0.5 / 60}, {120, 0.5 / 120}, {240, 0.004}, {0, 0.5 / 60}, {-1, 0.5 / 60}};
    for (const auto& [fps, interval] : cases) {
        EXPECT_DOUBLE_EQ(GhostOverlayController::previewInterval(fps), interval) << fps;
    }
}

// A 1440 × 900 screen, its top 25 points a bar; A and B side by side with an
// 8-point gap, grouped by Layout Lock with the divider strips switched off.
// In screen space A's right edge is at x = 716.
struct GhostOverlayTest : ::testing::Test {
    sim::SimDesktop desk;
    sim::SimModifierMonitor modifiers{desk.scheduler()};
    sim::SimMouseEvents mouse{desk, modifiers};
    sim::SimWindowBounds bounds{desk};
    testing::LogCapture log;
    UserDefaults defaults;
    LearnedMinSizeStore learned{defaults, log.service()};
    double fps = 60;
    LayoutLockManager lock{[this] {
        LayoutLockParts parts = testing::simLockParts(desk, defaults, learned, log.service());
        parts.mouseEvents = &mouse;
        parts.windowServer = &desk;
        parts.windowBounds = &bounds;
        parts.maximumFramesPerSecond = [this] { return fps; };
        return parts;
    }()};
    sim::SimApplication& editor = desk.addApplication("org.example.Editor", "Editor");
    sim::SimApplication& viewer = desk.addApplication("org.example.Viewer", "Viewer");
    sim::SimWindow* a = nullptr;
    sim::SimWindow* b = nullptr;

    void SetUp() override {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        defaults.setBool(DividerDragController::enabledKey, false);
        a = &editor.addWindow(Rect(0, 25, 716, 875));
        b = &viewer.addWindow(Rect(724, 25, 716, 875));
        lock.start({a->element(), b->element()});
        desk.scheduler().advance(1.0);
        ASSERT_TRUE(lock.map());
        ASSERT_FALSE(lock.dividerMode());
    }
    GhostOverlayController& overlay() { return *lock.ghostOverlay(); }
    const std::vector<GhostCard>& ghosts() { return overlay().ghosts.get(); }
    // The user grabs A's right edge and the application widens A as the
    // pointer goes: recognised after 4 points of travel.
    void startResize() {
        mouse.down(Point{716, 400});
        a->setFrame(Rect(0, 25, 720, 875));
        mouse.drag(Point{720, 400});
        ASSERT_EQ(overlay().phase(), GhostOverlayController::Phase::dragging);
    }
};

TEST_F(GhostOverlayTest, AResizeIsRecognisedOnlyAfterMoreThanThreePointsOfTravel) {
    mouse.down(Point{716, 400});
    EXPECT_EQ(overlay().phase(), GhostOverlayController::Phase::pending);
    a->setFrame(Rect(0, 25, 740, 875));
    mouse.drag(Point{719, 400});
    EXPECT_EQ(overlay().phase(), GhostOverlayController::Phase::pending);
    mouse.drag(Point{719.1, 400});
    EXPECT_EQ(overlay().phase(), GhostOverlayController::Phase::dragging);
    EXPECT_EQ(overlay().lastDragRef(), AXWindowRef{a->element()});
    EXPECT_TRUE(bounds.watched().count(a->number()));
    // The event that recognised the drag draws nothing; the next one does.
    EXPECT_TRUE(ghosts().empty());
    mouse.drag(Point{724, 400});
    ASSERT_EQ(ghosts().size(), 1u);
    EXPECT_EQ(ghosts()[0].ref, AXWindowRef{b->element()});
    EXPECT_EQ(ghosts()[0].frame, Rect(748, 25, 692, 875));
    EXPECT_EQ(ghosts()[0].iconSize, 64);
    EXPECT_GT(bounds.questions(), 0);
}

TEST_F(GhostOverlayTest, ATitleBarMoveIsNotAResize) {
    mouse.down(Point{300, 870});
    ASSERT_EQ(overlay().phase(), GhostOverlayController::Phase::pending);
    a->setFrame(Rect(30, 45, 716, 875));
    mouse.drag(Point{330, 850});
    mouse.drag(Point{340, 840});
    EXPECT_EQ(overlay().phase(), GhostOverlayController::Phase::pending);
    EXPECT_FALSE(overlay().lastDragRef());
    EXPECT_TRUE(ghosts().empty());
}

TEST_F(GhostOverlayTest, PreviewsComeAtMostOncePerHalfFrame) {
    fps = 120;
    startResize();
    mouse.drag(Point{722, 400});
    ASSERT_EQ(ghosts().size(), 1u);
    const Rect first = ghosts()[0].frame;
    a->setFrame(Rect(0, 25, 760, 875));
    desk.scheduler().advance(0.004);
    mouse.drag(Point{760, 400});
    EXPECT_EQ(ghosts()[0].frame, first);
    desk.scheduler().advance(0.0002);
    mouse.drag(Point{760, 400});
    EXPECT_NE(ghosts()[0].frame, first);
}

TEST_F(GhostOverlayTest, GhostsStayUpToSixTenthsOfASecondAfterTheRelease) {
    startResize();
    mouse.drag(Point{724, 400});
    ASSERT_FALSE(ghosts().empty());
    mouse.up(Point{724, 400});
    EXPECT_TRUE(overlay().idle());
    desk.scheduler().advance(0.59);
    EXPECT_FALSE(ghosts().empty());
    desk.scheduler().advance(0.02);
    EXPECT_TRUE(ghosts().empty());
    // The window stays remembered for Layout Lock's quick settle.
    EXPECT_EQ(overlay().lastDragRef(), AXWindowRef{a->element()});
}

TEST_F(GhostOverlayTest, AReleaseWithoutADragHidesAtOnceAndStopEndsTheWatch) {
    mouse.down(Point{716, 400});
    mouse.up(Point{716, 400});
    EXPECT_TRUE(ghosts().empty());
    startResize();
    mouse.drag(Point{724, 400});
    ASSERT_FALSE(ghosts().empty());
    lock.stop();
    EXPECT_TRUE(ghosts().empty());
    EXPECT_EQ(mouse.installedCount(), 0u);
    EXPECT_TRUE(bounds.watched().empty());
}

}  // namespace
}  // namespace quorvale
