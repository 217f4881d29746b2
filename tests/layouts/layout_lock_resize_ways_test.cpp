// Tests of Layout Lock following a resize whichever way the window manager performs it: any mouse button, or the keyboard.
#include <gtest/gtest.h>

#include "layouts/layout_lock_manager.h"
#include "layouts/sim_lock_parts.h"
#include "layouts/learned_min_size_store.h"
#include "layouts/mouse_up_source.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_modifier_monitor.h"
#include "platform/sim/sim_mouse_events.h"
#include "platform/sim/sim_window_bounds.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

// Counts the reconciliations, whatever asked for them.
class CountingLock final : public LayoutLockManager {
public:
    using LayoutLockManager::LayoutLockManager;
    void reconcile() override {
        ++reconciles;
        LayoutLockManager::reconcile();
    }
    int reconciles = 0;
};

// A 1440 × 900 screen whose top 25 points are a bar; two windows side by
// side, 4 points apart (accessibility space), grouped with the desktop's
// mouse, window list and window bounds, as the program wires them.
struct LayoutLockResizeWaysTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    UserDefaults defaults;
    LearnedMinSizeStore learned{defaults, log.service()};
    sim::SimModifierMonitor modifiers{desk.scheduler()};
    sim::SimMouseEvents mouse{desk, modifiers};
    MonitorMouseUpSource mouseUps{mouse};
    sim::SimWindowBounds bounds{desk};
    CountingLock lock{[this] {
        LayoutLockParts parts = testing::simLockParts(desk, defaults, learned, log.service(), &mouseUps);
        parts.mouseEvents = &mouse;
        parts.windowServer = &desk;
        parts.windowBounds = &bounds;
        return parts;
    }()};
    sim::SimWindow* left = nullptr;
    sim::SimWindow* right = nullptr;

    void SetUp() override {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        group();
    }

    // Two new windows, grouped and settled.
    void group() {
        left = &desk.addApplication("org.example.Editor", "Editor").addWindow(Rect(0, 25, 718, 875));
        right = &desk.addApplication("org.example.Viewer", "Viewer").addWindow(Rect(722, 25, 718, 875));
        lock.start({left->element(), right->element()});
        advance(1.0);
        ASSERT_TRUE(lock.map());
        lock.reconciles = 0;
    }

    void advance(double seconds) { desk.scheduler().advance(seconds); }
    // The window manager widens the left window to 900 by its right edge.
    void widenLeft() { left->setFrame(Rect(0, 25, 900, 875)); }
    bool followed() const { return right->frame() == Rect(904, 25, 536, 875); }
};

TEST_F(LayoutLockResizeWaysTest, AResizeWithAnyButtonIsFollowedOnceThatButtonIsLetGoOf) {
    for (const auto& [name, down, up] : {
             std::tuple{"left", MouseEvent::Type::leftMouseDown, MouseEvent::Type::leftMouseUp},
             std::tuple{"right (Alt + right drag)", MouseEvent::Type::rightMouseDown, MouseEvent::Type::rightMouseUp},
             std::tuple{"middle", MouseEvent::Type::otherMouseDown, MouseEvent::Type::otherMouseUp},
         }) {
        if (lock.map()) {
            lock.stop();
            left->close();
            right->close();
            group();
        }
        mouse.send(down, Point{718, 400}, false);
        widenLeft();
        advance(1.0);
        EXPECT_FALSE(followed()) << name << ": followed while the button was held";
        mouse.send(up, Point{900, 400}, false);
        advance(0.2);
        EXPECT_TRUE(followed()) << name << ": " << right->frame();
        EXPECT_TRUE(lock.driftPillShown.get()) << name;
    }
}

// A keyboard resize: the window manager holds the keyboard and changes the
// window step by step, no button involved.
TEST_F(LayoutLockResizeWaysTest, AResizeWithoutAButtonIsFollowedAMomentLaterAndOurOwnMovesStartNoLoop) {
    left->setFrame(Rect(0, 25, 800, 875));
    advance(0.05);
    widenLeft();
    advance(0.06);
    EXPECT_FALSE(followed()) << "followed before a moment passed";
    advance(0.02);
    EXPECT_TRUE(followed()) << right->frame();
    EXPECT_TRUE(lock.driftPillShown.get());
    EXPECT_EQ(lock.map()->windows.at(AXWindowRef{left->element()}).frame, Rect(0, 25, 900, 875));

    // The neighbour's move is this program's own: heard back, it changes
    // nothing, and the session falls idle.
    advance(5.0);
    EXPECT_LE(lock.reconciles, 2);
    EXPECT_EQ(desk.scheduler().pendingTimerCount(), 0u);
}

// A change made while a button was down is the release's to settle, even
// when the change is heard only after the release.
TEST_F(LayoutLockResizeWaysTest, AChangeUnderTheMouseWaitsForTheReleaseAndIsSettledOnce) {
    mouse.down(Point{718, 400});
    widenLeft();
    mouse.up(Point{900, 400});
    advance(0.05);
    EXPECT_EQ(lock.reconciles, 0) << "the change was settled before the release's scan";
    advance(0.1);
    EXPECT_TRUE(followed()) << right->frame();
    EXPECT_EQ(lock.reconciles, 1);

    lock.stop();
    advance(0.1);
    EXPECT_TRUE(bounds.watched().empty()) << "the session's watches outlived it";
    EXPECT_EQ(mouse.installedCount(), 0u);
    left->setFrame(Rect(0, 25, 700, 875));
    advance(1.0);
    EXPECT_EQ(lock.reconciles, 1);
}

}  // namespace
}  // namespace quorvale
