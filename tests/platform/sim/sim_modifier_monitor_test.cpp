// Tests of the simulated modifier keys: changes reported once, on the virtual timeline, to monitors that may leave mid-call.
#include "platform/sim/sim_modifier_monitor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/hot_keys.h"
#include "platform/sim/sim_scheduler.h"

namespace quorvale::testing {
namespace {

// Presses and releases simulated modifier keys and checks which events reach the monitors added to
// a SimModifierMonitor. A change is reported inside the press or release call, or when the
// scheduler reaches the time of a delayed one. Monitors are named by the handle that addMonitor
// returns, and they stop hearing changes once removed, even in the middle of a report.
TEST(SimModifierMonitor, ReportsEachChangeOfTheFlagsOnceWithTheKeyThatMoved) {
    sim::SimScheduler scheduler;
    sim::SimModifierMonitor keys(scheduler);
    std::vector<KeyEvent> seen;
    const auto handle = keys.addMonitor([&](const KeyEvent& e) { seen.push_back(e); });
    ASSERT_TRUE(handle);

    keys.press(modifier::control);
    keys.press(modifier::control);  // already held: no change
    keys.pressAfter(fromSeconds(0.5), modifier::option);
    keys.releaseAfter(fromSeconds(1.0), modifier::control);
    ASSERT_EQ(seen.size(), 1u);
    // Reaches the option press due at 0.5 but not the control release due at 1.0.
    scheduler.advance(0.6);
    ASSERT_EQ(seen.size(), 2u);
    scheduler.advance(0.5);
    ASSERT_EQ(seen.size(), 3u);

    const struct {
        std::uint16_t keyCode;
        std::uint64_t flags;
    } expected[] = {{59, modifier::control}, {58, modifier::control | modifier::option}, {59, modifier::option}};
    // The flags are those held after the change, so the control release carries option alone.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].type, KeyEvent::Type::flagsChanged) << i;
        EXPECT_EQ(seen[i].keyCode, expected[i].keyCode) << i;
        EXPECT_EQ(seen[i].modifierFlags, expected[i].flags) << i;
    }
    EXPECT_EQ(keys.currentModifierFlags(), modifier::option);

    keys.removeMonitor(*handle);
    keys.release(modifier::option);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(keys.installedCount(), 0u);
    // Counts installations made, so removing the monitor does not lower it.
    EXPECT_EQ(keys.installs(), 1u);
}

TEST(SimModifierMonitor, AHandlerThatRemovesMonitorsStopsThemAtOnce) {
    sim::SimScheduler scheduler;
    sim::SimModifierMonitor keys(scheduler);
    // Declared before the handlers, which capture them by reference: a handle exists only once
    // addMonitor has returned.
    std::optional<ModifierMonitor::Handle> first, second;
    int firstCalls = 0, secondCalls = 0;
    // The first removes itself and the second before the second's turn.
    first = keys.addMonitor([&](const KeyEvent&) {
        ++firstCalls;
        keys.removeMonitor(*first);
        keys.removeMonitor(*second);
    });
    second = keys.addMonitor([&](const KeyEvent&) { ++secondCalls; });
    keys.press(modifier::control);
    keys.release(modifier::control);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(keys.installedCount(), 0u);

    // A refused monitor gives back an empty optional, which callers must check before using the
    // handle.
    keys.refuseMonitors(true);
    EXPECT_FALSE(keys.addMonitor([](const KeyEvent&) {}));
}

}  // namespace
}  // namespace quorvale::testing
