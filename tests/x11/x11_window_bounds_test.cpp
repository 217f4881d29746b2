// Window bounds on a real X server: the frame's configure events keep a watched window's bounds current and are told to subscribers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/sim_scheduler.h"
#include "platform/x11/x11_window_bounds.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

// Changes are handed over on the main queue, here the simulated scheduler's.
class X11WindowBoundsTest : public X11DesktopTest {
protected:
    // As a fixture member it outlives the X11WindowBounds that each test builds on it as a local.
    sim::SimScheduler scheduler_;
};

// The scheduler is not run in this test, so the stored bounds have to follow the window without
// the queue that carries notices to subscribers.
TEST_F(X11WindowBoundsTest, FollowsMovesAndResizesAndForgetsWhatItNoLongerWatches) {
    const Client client = launch({"--class", "quorvale-bounds-test", "--geometry", "400x300+80+90"});
    const AXElement window = client.window();
    X11WindowBounds bounds(desk_->connection(), desk_->screens(), desk_->windowServer(), scheduler_);
    const auto number = static_cast<std::uint32_t>(window.id);
    // A window has no bounds until it is watched; afterwards they are there at once, before it has
    // moved.
    EXPECT_FALSE(bounds.bounds(number));
    ASSERT_TRUE(bounds.watch(number));
    ASSERT_TRUE(bounds.bounds(number));
    EXPECT_TRUE(bounds.bounds(number)->isClose(frame(window), 1.0)) << *bounds.bounds(number) << frame(window);

    const Rect target(200, 150, 520, 360);
    ASSERT_EQ(setFrame(window, target), AXError::success);
    // The comparison with the target is needed: before the move takes effect, the old bounds still
    // match the old frame, and the wait would end at once.
    EXPECT_TRUE(eventually([&] {
        const auto now = bounds.bounds(number);
        return now && now->isClose(frame(window), 1.0) && frame(window).isClose(target, 1.0);
    })) << frame(window);

    bounds.unwatch(number);
    EXPECT_FALSE(bounds.bounds(number));
    EXPECT_FALSE(bounds.watch(0xfffff0));
}

TEST_F(X11WindowBoundsTest, TellsOfEachChangeOfAWindowWatchedUntilItsLastWatchIsUndone) {
    const Client client = launch({"--class", "quorvale-bounds-test", "--geometry", "400x300+80+90"});
    const AXElement window = client.window();
    X11WindowBounds bounds(desk_->connection(), desk_->screens(), desk_->windowServer(), scheduler_);
    const auto number = static_cast<std::uint32_t>(window.id);
    std::vector<std::uint32_t> changed;
    // Declared after the vector its callback fills, so it is destroyed first.
    const Subscription subscription = bounds.subscribeChanges([&](std::uint32_t n) { changed.push_back(n); });
    // Watches are counted: two calls here need two unwatch calls before the window is let go.
    ASSERT_TRUE(bounds.watch(number));
    ASSERT_TRUE(bounds.watch(number));
    // Returns true as soon as a notice arrives after the move, or false once two seconds have
    // passed without one. Each call needs a target that differs from the last, or nothing would
    // change.
    const auto moveAndWait = [&](const Rect& target) {
        // Taken before the move, so that an early notice counts as well.
        const std::size_t before = changed.size();
        EXPECT_EQ(setFrame(window, target), AXError::success);
        return eventually([&] {
            // Notices wait in the simulated queue; without running it, `changed` would not grow.
            scheduler_.runUntilIdle();
            return changed.size() > before;
        }, 2000ms);
    };

    EXPECT_TRUE(moveAndWait(Rect(200, 150, 520, 360))) << "a move and resize was not told";
    EXPECT_EQ(changed.back(), number);
    bounds.unwatch(number);
    EXPECT_TRUE(bounds.bounds(number)) << "one watch is still on";
    EXPECT_TRUE(moveAndWait(Rect(240, 150, 520, 360))) << "a move under the second watch was not told";
    bounds.unwatch(number);
    // Here the wait is expected to run its full two seconds, while the move itself must still
    // succeed.
    EXPECT_FALSE(moveAndWait(Rect(280, 150, 520, 360))) << "a window no longer watched was told";
}

}  // namespace
}  // namespace quorvale::testing
