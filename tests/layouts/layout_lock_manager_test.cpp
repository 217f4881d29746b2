// Tests of Layout Lock sessions on virtual time: begin, following a resize, learning sizes, leaving the group.
#include "layouts/layout_lock_manager.h"
#include "layouts/sim_lock_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "layouts/learned_min_size_store.h"
#include "layouts/mouse_up_source.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

// Stands for the desktop's mouse: the test says when the button goes up.
class ScriptedMouseUps final : public MouseUpSource {
public:
    // A std::function cannot be compared, so each handler is wrapped in a shared pointer, whose
    // address lets the Subscription erase exactly this entry when it ends. The cancel callback
    // captures this, so the source must outlive its subscriptions.
    Subscription subscribeMouseUp(std::function<void()> handler) override {
        auto held = std::make_shared<std::function<void()>>(std::move(handler));
        handlers_.push_back(held);
        return Subscription([this, held] { std::erase(handlers_, held); });
    }
    // Runs over a copy of the list, because a handler may end its own or another subscription, and
    // erasing from the vector being iterated would invalidate the loop. The copied pointers also
    // keep every handler alive until the loop is done.
    void release() {
        const auto snapshot = handlers_;
        for (const auto& handler : snapshot) (*handler)();
    }
    // The tests read this as the sign of a session: 1 while one is running, 0 once it has ended
    // and dropped its subscription.
    std::size_t listeners() const { return handlers_.size(); }

private:
    std::vector<std::shared_ptr<std::function<void()>>> handlers_;
};

// A 1440 × 900 screen whose top 25 points are a bar; frames below are in
// accessibility space, 4 points apart.
struct LayoutLockTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    UserDefaults defaults;
    LearnedMinSizeStore learned{defaults, log.service()};
    ScriptedMouseUps mouse;
    // Declared after everything it is given, since members are destroyed in reverse order: the
    // manager goes first, while the desktop, log, store and mouse it uses still exist.
    LayoutLockManager lock{testing::simLockParts(desk, defaults, learned, log.service(), &mouse)};
    sim::SimApplication& editor = desk.addApplication("org.example.Editor", "Editor");
    sim::SimApplication& viewer = desk.addApplication("org.example.Viewer", "Viewer");

    void SetUp() override { desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)); }

    void advance(double seconds) { desk.scheduler().advance(seconds); }

    // Two windows side by side, grouped and settled.
    std::pair<sim::SimWindow*, sim::SimWindow*> sideBySide() {
        // The left window ends at 718 and the right one starts at 722, which gives the 4-point
        // gap; 722 + 718 = 1440 reaches the screen's right edge.
        sim::SimWindow& left = editor.addWindow(Rect(0, 25, 718, 875));
        sim::SimWindow& right = viewer.addWindow(Rect(722, 25, 718, 875));
        lock.start({left.element(), right.element()});
        // Long enough for both delayed steps after a start: the begin, which comes between 0.2 and
        // 0.3 seconds, and the later check of the settled frames. Tests that need a moment between
        // the two call start themselves.
        advance(1.0);
        return {&left, &right};
    }
};

TEST_F(LayoutLockTest, AWindowClosedBeforeTheBeginIsLeftOut) {
    sim::SimWindow& main = editor.addWindow(Rect(0, 25, 718, 875));
    sim::SimWindow& upper = viewer.addWindow(Rect(722, 25, 718, 435));
    sim::SimWindow& lower = viewer.addWindow(Rect(722, 464, 718, 436));
    lock.start({main.element(), upper.element(), lower.element()});
    advance(0.2);
    // At 0.2 seconds the begin is still pending, so the window disappears after it was handed to
    // start but before any map is built. The begin must look at the windows again instead of
    // relying on the list from the start.
    lower.close();
    EXPECT_FALSE(lock.map());
    advance(0.1);
    ASSERT_TRUE(lock.map());
    EXPECT_EQ(lock.map()->windows.size(), 2u);
    EXPECT_TRUE(log.contains("Layout Lock active: 2 tiled windows"));
    EXPECT_EQ(mouse.listeners(), 1u);
}

TEST_F(LayoutLockTest, TheNeighbourFollowsAResizedEdgeAfterTheRelease) {
    auto [left, right] = sideBySide();
    left->setFrame(Rect(0, 25, 900, 875));
    mouse.release();
    // Two checks bracket the delay after the release: at 0.11 seconds the neighbour has not moved
    // yet, at 0.13 it has.
    advance(0.11);
    EXPECT_EQ(right->frame(), Rect(722, 25, 718, 875));
    advance(0.02);
    // The neighbour's left edge goes to 900 + 4 = 904 and its right edge stays at 1440, so its
    // width becomes 1440 - 904 = 536.
    EXPECT_EQ(right->frame(), Rect(904, 25, 536, 875));
    EXPECT_EQ(left->frame(), Rect(0, 25, 900, 875));
    EXPECT_EQ(lock.map()->windows.at(AXWindowRef{right->element()}).frame, Rect(904, 25, 536, 875));
    EXPECT_TRUE(lock.driftPillShown.get());
}

TEST_F(LayoutLockTest, AnApplicationThatHoldsAWindowWiderRaisesItsLearnedWidth) {
    auto [left, right] = sideBySide();
    // Plays an application that silently refuses any width under 586 without publishing a minimum,
    // so the refusal shows only in the frame read back after the request.
    right->faults().sizeFilter = [](Size requested) { return Size{std::max(requested.width, 586.0), requested.height}; };
    left->setFrame(Rect(0, 25, 900, 875));
    mouse.release();
    advance(0.2);
    // Asked for 536, it kept 586: the edge is held back so that the gap stays.
    EXPECT_EQ(right->frame(), Rect(854, 25, 586, 875));
    // With its right edge at 1440 the viewer starts at 1440 - 586 = 854, and the 4-point gap puts
    // the left window's edge at 850, so the user's 900 is cut by 50. The height was not refused,
    // so the entry stored for it stays 0.
    EXPECT_EQ(left->frame(), Rect(0, 25, 850, 875));
    EXPECT_EQ(learned.all().at("org.example.Viewer"), (std::vector<double>{586.0, 0.0}));
    EXPECT_GE(lock.minWidth(AXWindowRef{right->element()}), 586.0);
}

TEST_F(LayoutLockTest, AWindowKeptWiderByItsOwnPublishedRulesTeachesNothing) {
    auto [left, right] = sideBySide();
    // Its published rules (a minimum here, resize increments in a terminal)
    // hold it wider: that is not a refusal to learn from.
    right->setMinimumSize(Size{560, 100});
    // The viewer's share would be 1440 - 904 = 536, below the 560 it publishes. A wider result is
    // therefore explained by its own attribute, and the store must stay empty.
    left->setFrame(Rect(0, 25, 900, 875));
    mouse.release();
    advance(0.2);
    EXPECT_TRUE(learned.all().empty());
}

TEST_F(LayoutLockTest, AThreePointMoveLeavesTheGroup) {
    auto [left, right] = sideBySide();
    // Both vertical edges shift by 3 while the width stays 718, which makes this a move and not a
    // resize, so the neighbour is not asked to follow.
    left->setFrame(Rect(3, 25, 718, 875));
    mouse.release();
    advance(0.2);
    // A window that leaves keeps its entry in the map and only loses isTiled; the lookup with at
    // would throw if the entry were erased.
    EXPECT_FALSE(lock.map()->windows.at(AXWindowRef{left->element()}).isTiled);
    EXPECT_TRUE(log.contains("Window moved out of Layout Lock tiling group"));
    EXPECT_EQ(right->frame(), Rect(722, 25, 718, 875));
}

TEST_F(LayoutLockTest, WhenEveryWindowHasLeftTheSessionEnds) {
    auto [left, right] = sideBySide();
    // One window is moved at its old size and the other grown over the full width, so a single
    // release takes both out of the group. With no tiled window left, the session drops its map
    // and its mouse subscription by itself, without a call to stop.
    left->setFrame(Rect(40, 60, 718, 875));
    right->setFrame(Rect(0, 25, 1440, 875));
    mouse.release();
    advance(0.2);
    EXPECT_TRUE(log.contains("All windows left the tiling group \u2014 ending Layout Lock session"));
    EXPECT_FALSE(lock.map());
    EXPECT_EQ(mouse.listeners(), 0u);
}

TEST_F(LayoutLockTest, ResetPutsEveryWindowBackAndHidesThePill) {
    auto [left, right] = sideBySide();
    left->setFrame(Rect(0, 25, 900, 875));
    mouse.release();
    advance(0.2);
    // A window minimised before the reset leaves the group, while the other still gets its
    // original frame back. The checks follow without advancing the clock, so the reset has to act
    // at once.
    right->setMinimized(true);
    lock.resetToOriginal();
    EXPECT_EQ(left->frame(), Rect(0, 25, 718, 875));
    EXPECT_FALSE(lock.map()->windows.at(AXWindowRef{right->element()}).isTiled);
    EXPECT_FALSE(lock.driftPillShown.get());
    EXPECT_TRUE(log.contains("Layout Lock reset to original frames"));
}

TEST_F(LayoutLockTest, OnlyTheLastStartBeginsAndAStopCancelsAPendingBegin) {
    sim::SimWindow& a = editor.addWindow(Rect(0, 25, 718, 875));
    sim::SimWindow& b = viewer.addWindow(Rect(722, 25, 718, 875));
    lock.start({a.element(), b.element()});
    advance(0.1);
    // This second start falls inside the first one's delay and replaces it. Had both begun, there
    // would be two log lines, even if only one subscription remained.
    lock.start({a.element(), b.element()});
    advance(1.0);
    EXPECT_EQ(mouse.listeners(), 1u);
    EXPECT_EQ(log.linesContaining("Layout Lock active").size(), 1u);

    lock.start({a.element(), b.element()});
    lock.stop();
    advance(1.0);
    EXPECT_FALSE(lock.map());
    EXPECT_EQ(mouse.listeners(), 0u);

    lock.start({a.element(), b.element()});
    // The setting is turned off after start has returned but before the begin is due, and that
    // alone must keep the session from beginning.
    defaults.setBool(LayoutLockManager::enabledKey, false);
    advance(1.0);
    EXPECT_FALSE(lock.map());
}

TEST_F(LayoutLockTest, LearnedSizesSeedTheMinimumsAtTheBegin) {
    learned.raise("org.example.Viewer", 640, 480);
    auto [left, right] = sideBySide();
    EXPECT_EQ(lock.minWidth(AXWindowRef{right->element()}), 640.0);
    EXPECT_EQ(lock.minHeight(AXWindowRef{right->element()}), 480.0);
    EXPECT_EQ(lock.minWidth(AXWindowRef{left->element()}), 100.0);
    // Set after the begin, yet it counts at once. The published width of 60 stays under the floor
    // of 100 and changes nothing, while the height of 300 is above it and takes effect.
    left->setAttribute(ax::minimumSize, Size{60, 300});
    EXPECT_EQ(lock.minWidth(AXWindowRef{left->element()}), 100.0);
    EXPECT_EQ(lock.minHeight(AXWindowRef{left->element()}), 300.0);
}

TEST_F(LayoutLockTest, TheVerificationRecordsWindowsThatSettledMoreThanAPointAway) {
    sim::SimWindow& a = editor.addWindow(Rect(0, 25, 718, 875));
    sim::SimWindow& b = viewer.addWindow(Rect(722, 25, 718, 875));
    lock.start({a.element(), b.element()});
    // The begin has run by now and the check of the settled frames has not, so the moves below
    // fall between the two.
    advance(0.3);
    a.setFrame(Rect(1.5, 25, 718, 875));
    // A shift of exactly 1 point, 722 to 723, is not more than a point, so the map keeps 722; the
    // 1.5 points of the other window are recorded. Its originalFrame stays as it was, because that
    // is where a reset returns to.
    b.setFrame(Rect(723, 25, 718, 875));
    advance(0.5);
    EXPECT_EQ(lock.map()->windows.at(AXWindowRef{a.element()}).frame, Rect(1.5, 25, 718, 875));
    EXPECT_EQ(lock.map()->windows.at(AXWindowRef{a.element()}).originalFrame, Rect(0, 25, 718, 875));
    EXPECT_EQ(lock.map()->windows.at(AXWindowRef{b.element()}).frame, Rect(722, 25, 718, 875));
    EXPECT_TRUE(log.contains("Layout Lock re-read window frames after settling"));
}

TEST_F(LayoutLockTest, TheEndOfADividerDragLearnsWhatWasRefusedAndLowersWhatWasAccepted) {
    learned.raise("org.example.Editor", 700, 0);
    auto [left, right] = sideBySide();
    // The viewer kept its window 30 wider than the drag asked; the editor
    // took a size well below what was learned for it.
    right->setFrame(Rect(600, 25, 840, 875));
    left->setFrame(Rect(0, 25, 596, 875));
    // The argument holds the frames the drag asked for, and the windows already have the ones they
    // took. The viewer has 840 where 810 was asked, so 840 is learned; the editor took 596 as
    // asked, so its 700 drops to 596. The map then records the real frame, starting at 600, not
    // the requested 630.
    lock.dividerDragEnded({{AXWindowRef{left->element()}, Rect(0, 25, 596, 875)},
                           {AXWindowRef{right->element()}, Rect(630, 25, 810, 875)}});
    EXPECT_EQ(learned.all().at("org.example.Viewer"), (std::vector<double>{840.0, 0.0}));
    EXPECT_EQ(learned.all().at("org.example.Editor"), (std::vector<double>{596.0, 0.0}));
    EXPECT_EQ(lock.map()->windows.at(AXWindowRef{right->element()}).frame, Rect(600, 25, 840, 875));
}

TEST_F(LayoutLockTest, WithoutAMouseSourceTheSessionSaysSoAndStillGroups) {
    // Built without the mouse argument, so there is nothing to subscribe to. The failure is
    // logged, and the windows are still grouped.
    LayoutLockManager deaf{testing::simLockParts(desk, defaults, learned, log.service())};
    sim::SimWindow& a = editor.addWindow(Rect(0, 25, 718, 875));
    sim::SimWindow& b = viewer.addWindow(Rect(722, 25, 718, 875));
    deaf.start({a.element(), b.element()});
    advance(0.5);
    EXPECT_TRUE(log.contains("Failed to install event tap \u2014 accessibility permission required"));
    EXPECT_TRUE(deaf.map());
}

}  // namespace
}  // namespace quorvale
