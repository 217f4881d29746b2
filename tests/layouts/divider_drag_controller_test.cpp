// Tests of divider mode on virtual time: the strips, the grab, the drag within minimum sizes, the release and the applying state.
#include "layouts/divider_drag_controller.h"

#include <gtest/gtest.h>

#include "layouts/ghost_overlay_controller.h"
#include "layouts/layout_lock_manager.h"
#include "layouts/sim_lock_parts.h"
#include "layouts/learned_min_size_store.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_window_stacking.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using Edge = AdjacencyMap::Edge;

AXWindowRef ref(std::uint32_t number) { return AXWindowRef{AXElement{1, number}}; }

struct StripCase {
    const char* name;
    std::vector<std::pair<AXWindowRef, Rect>> windows;
    std::vector<DividerStrip> strips;
};

TEST(DividerStrips, CoverEachGapOnceFromTheWindowLeftOfOrAboveIt) {
    const std::vector<StripCase> cases = {
        {"side by side",
         {{ref(1), Rect(0, 25, 716, 875)}, {ref(2), Rect(724, 25, 716, 875)}},
         {{ref(1), Edge::right, Rect(711, 16, 18, 893)}}},
        {"one above the other",
         {{ref(1), Rect(0, 25, 1440, 437)}, {ref(2), Rect(0, 470, 1440, 430)}},
         {{ref(1), Edge::bottom, Rect(-9, 457, 1458, 18)}}},
        {"touching",
         {{ref(1), Rect(0, 0, 500, 400)}, {ref(2), Rect(500, 0, 500, 400)}},
         {{ref(1), Edge::right, Rect(495, -5, 10, 410)}}},
        {"overlapping by 5",
         {{ref(1), Rect(0, 0, 500, 400)}, {ref(2), Rect(495, 0, 500, 400)}},
         {{ref(1), Edge::right, Rect(490, -7.5, 15, 415)}}},
        {"two right-hand neighbours",
         {{ref(1), Rect(0, 0, 716, 900)}, {ref(2), Rect(724, 0, 716, 380)}, {ref(3), Rect(726, 410, 714, 490)}},
         {{ref(1), Edge::right, Rect(711, -9, 18, 918)}}},
        {"two by two",
         {{ref(1), Rect(0, 0, 716, 446)},
          {ref(2), Rect(724, 0, 716, 446)},
          {ref(3), Rect(0, 454, 716, 446)},
          {ref(4), Rect(724, 454, 716, 446)}},
         {{ref(1), Edge::bottom, Rect(-9, 441, 734, 18)},
          {ref(2), Edge::bottom, Rect(715, 441, 734, 18)},
          {ref(1), Edge::right, Rect(711, -9, 18, 464)},
          {ref(3), Edge::right, Rect(711, 445, 18, 464)}}},
    };
    for (const StripCase& c : cases) {
        EXPECT_EQ(DividerDragController::computeStrips(AdjacencyMap::build(c.windows)), c.strips) << c.name;
    }
}

TEST(DividerSetting, IsOnUnlessStoredAsFalse) {
    UserDefaults defaults;
    EXPECT_TRUE(DividerDragController::isEnabled(defaults));
    defaults.setString(DividerDragController::enabledKey, "no");
    EXPECT_TRUE(DividerDragController::isEnabled(defaults));
    defaults.setBool(DividerDragController::enabledKey, false);
    EXPECT_FALSE(DividerDragController::isEnabled(defaults));
}

// Reconciles nothing, as if the manager's pass never came back: only the
// safety timeout can end the applying state.
class StalledLock final : public LayoutLockManager {
public:
    using LayoutLockManager::LayoutLockManager;
    void reconcile() override { ++passes; }
    int passes = 0;
};

// A 1440 × 900 screen, its top 25 points a bar; A and B side by side with an
// 8-point gap, grouped by Layout Lock in divider mode.
template <class Lock>
struct DividerFixture : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    UserDefaults defaults;
    LearnedMinSizeStore learned{defaults, log.service()};
    Lock lock{testing::simLockParts(desk, defaults, learned, log.service())};
    sim::SimApplication& editor = desk.addApplication("org.example.Editor", "Editor");
    sim::SimApplication& viewer = desk.addApplication("org.example.Viewer", "Viewer");
    sim::SimWindow* a = nullptr;
    sim::SimWindow* b = nullptr;

    void SetUp() override {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        a = &editor.addWindow(Rect(0, 25, 716, 875));
        b = &viewer.addWindow(Rect(724, 25, 716, 875));
    }
    void group() {
        lock.start({a->element(), b->element()});
        desk.scheduler().advance(1.0);
        ASSERT_TRUE(lock.dividerMode());
    }
    DividerDragController& divider() { return *lock.dividerDrag(); }
    // The pointer at x (accessibility space), halfway down the screen.
    void pointAt(double x) { desk.setMouseLocation(Point{x, 450}); }
    void press(double x) {
        pointAt(x);
        divider().beginDrag(divider().strips.get().at(0));
    }
    void dragTo(double x) {
        pointAt(x);
        divider().drag();
    }
    std::vector<GhostCard> previews() { return divider().previews.get(); }
};

using DividerDragTest = DividerFixture<LayoutLockManager>;

TEST_F(DividerDragTest, AGroupOfTwoShowsTheStripBetweenThemAndLogsIt) {
    group();
    EXPECT_EQ(divider().strips.get(), (std::vector<DividerStrip>{{AXWindowRef{a->element()}, Edge::right,
                                                                   Rect(711, 16, 18, 893)}}));
    EXPECT_EQ(divider().primaryHeight(), 900);
    EXPECT_TRUE(log.contains("Divider drag active: 2 tiled windows"));
    EXPECT_FALSE(lock.ghostOverlay()->lastDragRef());
}

TEST_F(DividerDragTest, WithTheSettingOffTheGhostOverlayRunsInstead) {
    defaults.setBool(DividerDragController::enabledKey, false);
    lock.start({a->element(), b->element()});
    desk.scheduler().advance(1.0);
    ASSERT_TRUE(lock.map());
    EXPECT_FALSE(lock.dividerMode());
    EXPECT_TRUE(divider().strips.get().empty());
}

TEST_F(DividerDragTest, TheGrabOffsetKeepsTheEdgeWhereThePointerHeldIt) {
    group();
    press(719);
    // Shown at the press already, before the pointer moved.
    ASSERT_EQ(previews().size(), 2u);
    EXPECT_EQ(previews()[0].frame, Rect(0, 25, 716, 875));
    dragTo(819);
    ASSERT_EQ(previews().size(), 2u);
    EXPECT_EQ(previews()[0].ref, AXWindowRef{a->element()});
    EXPECT_EQ(previews()[0].frame, Rect(0, 25, 816, 875));
    EXPECT_EQ(previews()[1].ref, AXWindowRef{b->element()});
    EXPECT_EQ(previews()[1].frame, Rect(824, 25, 616, 875));
    // Nothing is written while the button is down.
    EXPECT_EQ(a->frame(), Rect(0, 25, 716, 875));
    EXPECT_EQ(b->frame(), Rect(724, 25, 716, 875));
}

struct LimitCase {
    const char* name;
    double pointer;
    Size neighbourMinimum;  // published by B's application; 0 × 0: none
    Rect dragged;
    Rect neighbour;
};

TEST_F(DividerDragTest, ProposalsStayWithinTheMinimumSizes) {
    b->setAttribute(ax::minimumSize, AXAttributeValue(Size{300, 200}));
    group();
    desk.scheduler().runUntilIdle();
    const std::vector<LimitCase> cases = {
        {"far right, B at its probed 300", 1400, {}, Rect(0, 25, 1132, 875), Rect(1140, 25, 300, 875)},
        {"far left, A at the 100 floor", 10, {}, Rect(0, 25, 100, 875), Rect(108, 25, 1332, 875)},
    };
    for (const LimitCase& c : cases) {
        press(719);
        dragTo(c.pointer);
        ASSERT_EQ(previews().size(), 2u) << c.name;
        EXPECT_EQ(previews()[0].frame, c.dragged) << c.name;
        EXPECT_EQ(previews()[1].frame, c.neighbour) << c.name;
        divider().end();
        divider().begin(*lock.map());
    }
    EXPECT_EQ(divider().minWidth(AXWindowRef{b->element()}), 300);
    EXPECT_EQ(divider().minWidth(AXWindowRef{a->element()}), 100);
}

TEST_F(DividerDragTest, AFrameOfNoSizeIsNeverShownNorWritten) {
    b->setAttribute(ax::minimumSize, AXAttributeValue(Size{1500, 200}));
    group();
    desk.scheduler().runUntilIdle();
    press(719);
    dragTo(900);
    EXPECT_TRUE(previews().empty());
    a->clearWrites();
    divider().endDrag();
    EXPECT_TRUE(a->writes().empty());
    EXPECT_FALSE(divider().applying());
}

TEST_F(DividerDragTest, TheReleaseAppliesOnceAndTheNeighbourFollows) {
    group();
    press(719);
    dragTo(819);
    a->clearWrites();
    b->clearWrites();
    divider().endDrag();
    EXPECT_EQ(a->frame(), Rect(0, 25, 816, 875));
    EXPECT_EQ(b->frame(), Rect(824, 25, 616, 875));
    // Position and size of A once; B by the manager's own reconciliation.
    EXPECT_EQ(a->writes().size(), 2u);
    EXPECT_FALSE(divider().applying());
    EXPECT_TRUE(previews().empty());
    EXPECT_TRUE(lock.forcedEdges.empty());
    // The strip moved to the new gap.
    EXPECT_EQ(divider().strips.get().at(0).rect, Rect(811, 16, 18, 893));
    // A new drag may start at once; the timeout later finds nothing to do.
    press(819);
    EXPECT_TRUE(divider().dragging());
    desk.scheduler().advance(2.5);
    EXPECT_TRUE(divider().dragging());
}

TEST_F(DividerDragTest, APressAndReleaseWithoutMovingWritesNothing) {
    group();
    press(719);
    EXPECT_EQ(previews().size(), 2u);
    a->clearWrites();
    divider().endDrag();
    EXPECT_TRUE(previews().empty());
    EXPECT_TRUE(a->writes().empty());
    EXPECT_FALSE(divider().applying());
}

TEST_F(DividerDragTest, EndDuringADragDropsItUnapplied) {
    group();
    press(719);
    dragTo(819);
    lock.stop();
    EXPECT_FALSE(divider().dragging());
    EXPECT_TRUE(previews().empty());
    EXPECT_TRUE(divider().strips.get().empty());
    EXPECT_EQ(a->frame(), Rect(0, 25, 716, 875));
}

using StalledDividerTest = DividerFixture<StalledLock>;

TEST_F(StalledDividerTest, TheApplyingStateEndsAfterTwoSecondsWhenNothingElseEndsIt) {
    group();
    press(719);
    dragTo(819);
    divider().endDrag();
    EXPECT_EQ(lock.passes, 1);
    EXPECT_TRUE(divider().applying());
    // While applying, a press is ignored.
    press(819);
    EXPECT_FALSE(divider().dragging());
    desk.scheduler().advance(1.9);
    EXPECT_TRUE(divider().applying());
    EXPECT_FALSE(previews().empty());
    desk.scheduler().advance(0.2);
    EXPECT_FALSE(divider().applying());
    EXPECT_TRUE(previews().empty());
}

// The strips' windows stacked among the tiled windows: a 1440 × 900 screen
// tiled two by two (top-left, top-right, bottom-left, bottom-right, each
// of its own application, opened in that order), grouped in divider mode,
// with the stacking the program uses.
struct DividerStackingTest : ::testing::Test {
    sim::SimDesktop desk;
    sim::SimWindowStacking stacking{desk};
    testing::LogCapture log;
    UserDefaults defaults;
    LearnedMinSizeStore learned{defaults, log.service()};
    LayoutLockManager lock{testing::simLockParts(desk, defaults, learned, log.service(), nullptr, &stacking)};
    std::vector<sim::SimWindow*> tiles;

    void SetUp() override {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900));
        const std::vector<Rect> frames = {Rect(0, 0, 716, 446), Rect(724, 0, 716, 446), Rect(0, 454, 716, 446),
                                          Rect(724, 454, 716, 446)};
        for (std::size_t i = 0; i < frames.size(); ++i) {
            auto& app = desk.addApplication("org.example.Tile" + std::to_string(i), "Tile");
            tiles.push_back(&app.addWindow(frames[i]));
        }
        std::vector<AXElement> elements;
        for (const sim::SimWindow* tile : tiles) elements.push_back(tile->element());
        lock.start(elements);
        desk.scheduler().advance(1.0);
        ASSERT_TRUE(lock.dividerMode());
        ASSERT_EQ(divider().strips.get().size(), 4u);
    }
    DividerDragController& divider() { return *lock.dividerDrag(); }
    // The strip windows as the view hands them over: native id 100 + the
    // strip's index.
    void showStripWindows() { divider().placeStripWindows({100, 101, 102, 103}); }
    // The tile each strip window was last placed above (index into `tiles`;
    // -1 when never or above no tile).
    std::vector<int> placedAbove() const {
        std::vector<int> out;
        for (std::uint64_t id = 100; id < 104; ++id) {
            const auto number = stacking.placedAbove(id);
            int tile = -1;
            for (std::size_t i = 0; number && i < tiles.size(); ++i) {
                if (tiles[i]->number() == *number) tile = static_cast<int>(i);
            }
            out.push_back(tile);
        }
        return out;
    }
};

// Strips in the order the controller publishes them: the bottom edges of
// top-left and top-right, then the right edges of top-left and bottom-left.
TEST_F(DividerStackingTest, EachStripGoesJustAboveTheFrontmostOfTheWindowsItDividesAsTheOrderChanges) {
    ASSERT_EQ(divider().strips.get()[0].ref, AXWindowRef{tiles[0]->element()});
    ASSERT_EQ(divider().strips.get()[3].ref, AXWindowRef{tiles[2]->element()});
    showStripWindows();
    // Opened last, bottom-right is in front of the others, then bottom-left.
    EXPECT_EQ(placedAbove(), (std::vector<int>{2, 3, 1, 3}));

    struct Step {
        const char* raised;
        int tile;
        std::vector<int> placed;
    };
    const std::vector<Step> steps = {
        {"top-left", 0, {0, 3, 0, 3}},
        {"top-right", 1, {0, 1, 1, 3}},
        {"bottom-left", 2, {2, 1, 1, 2}},
    };
    for (const Step& step : steps) {
        desk.raise(*tiles[static_cast<std::size_t>(step.tile)]);
        desk.scheduler().runUntilIdle();
        EXPECT_EQ(placedAbove(), step.placed) << step.raised << " raised";
    }
}

TEST_F(DividerStackingTest, AWindowRaisedOverTheTilesIsNeverOneAStripGoesAbove) {
    showStripWindows();
    const std::vector<int> before = placedAbove();
    auto& settings = desk.addApplication("org.example.Settings", "Settings");
    sim::SimWindow& cover = settings.addWindow(Rect(300, 200, 800, 500));
    desk.scheduler().runUntilIdle();
    desk.raise(cover);
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(placedAbove(), before);
    for (const auto& [own, below] : stacking.placings()) EXPECT_NE(below, cover.number()) << own;
}

// Some window managers keep every window they do not manage above those they
// do. A strip they will not let lie under a window in front of the tiles
// hides while that window overlaps it, and only then.
TEST_F(DividerStackingTest, AStripTheWindowManagerKeepsOnTopHidesWhileAWindowInFrontOverlapsIt) {
    showStripWindows();
    auto& settings = desk.addApplication("org.example.Settings", "Settings");
    // Over the right edge of the top-left tile only.
    sim::SimWindow& cover = settings.addWindow(Rect(600, 100, 300, 200));
    desk.raise(cover);
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(divider().hiddenStrips.get(), (std::vector<bool>{false, false, false, false}))
        << "a strip was hidden where the window manager lets it lie under the cover";

    for (std::uint64_t id = 100; id < 104; ++id) stacking.refusePlacement(id);
    desk.raise(cover);
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(divider().hiddenStrips.get(), (std::vector<bool>{false, false, true, false}));

    // The top-left tile raised over the cover: nothing in front of it.
    desk.raise(*tiles[0]);
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(divider().hiddenStrips.get(), (std::vector<bool>{false, false, false, false}));

    desk.raise(cover);
    desk.scheduler().runUntilIdle();
    ASSERT_EQ(divider().hiddenStrips.get(), (std::vector<bool>{false, false, true, false}));
    lock.stop();
    EXPECT_TRUE(divider().hiddenStrips.get().empty());
}

TEST_F(DividerStackingTest, WhereTwoStripsGoAboveOneWindowTheRightEdgeStripIsPlacedOnTop) {
    desk.raise(*tiles[0]);
    desk.scheduler().runUntilIdle();
    showStripWindows();
    // Each placing goes directly above its window, under those placed above
    // it before: the right-edge strips are placed first.
    const auto& placings = stacking.placings();
    ASSERT_EQ(placings.size(), 4u);
    EXPECT_EQ(placings[1], (std::pair<std::uint64_t, std::uint32_t>{102, tiles[0]->number()}));
    EXPECT_EQ(placings[3], (std::pair<std::uint64_t, std::uint32_t>{100, tiles[0]->number()}));
}

TEST_F(DividerStackingTest, NothingIsRestackedWithoutAChangeOfOrderNorOnceTheStripsAreGone) {
    showStripWindows();
    const std::size_t shown = stacking.placings().size();
    desk.scheduler().advance(60.0);
    EXPECT_EQ(stacking.placings().size(), shown);

    lock.stop();
    desk.raise(*tiles[0]);
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(stacking.placings().size(), shown);
}

}  // namespace
}  // namespace quorvale
