// Tests of the modifier monitor on the X server: Control let go while another client has the focus, and polling only while watched.
#include "platform/x11/x11_modifier_monitor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/hot_keys.h"
#include "platform/sim/sim_scheduler.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

TEST(X11ModifierFlags, TheCoreStateBitsBecomeTheProgramsFlags) {
    const struct {
        std::uint16_t state;
        std::uint64_t flags;
    } cases[] = {
        {0, 0},
        {XCB_MOD_MASK_CONTROL, modifier::control},
        {XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1, modifier::shift | modifier::option},
        {XCB_MOD_MASK_4 | XCB_MOD_MASK_LOCK, modifier::command | modifier_flag::capsLock},
        // NumLock (Mod2) and the pointer buttons (Button1 0x100) are no
        // modifiers of ours.
        {XCB_MOD_MASK_2 | XCB_MOD_MASK_CONTROL | 0x100, modifier::control},
    };
    for (const auto& c : cases) EXPECT_EQ(X11ModifierMonitor::flagsFromState(c.state), c.flags) << c.state;
}

// The monitor polls on virtual time: each step of the simulated scheduler is
// one real query of the server.
class X11ModifierMonitorTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        monitor_ = std::make_unique<X11ModifierMonitor>(desk_->connection(), scheduler_);
    }

    void TearDown() override {
        // The key state is the server's: leave nothing held for the next test.
        if (desk_) xdotool({"keyup", "ctrl", "shift"});
        monitor_.reset();
        X11DesktopTest::TearDown();
    }

    static void xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        ASSERT_EQ(runToEnd(arguments), 0) << arguments[1];
    }

    // Lets polls run until `condition` holds, for at most five seconds.
    bool pollUntil(const std::function<bool()>& condition) {
        return eventually([&] {
            scheduler_.advance(X11ModifierMonitor::defaultInterval);
            return condition();
        });
    }

    sim::SimScheduler scheduler_;
    std::unique_ptr<X11ModifierMonitor> monitor_;
    std::vector<KeyEvent> seen_;
};

TEST_F(X11ModifierMonitorTest, LettingGoOfControlIsSeenWhileAnotherClientHasTheFocus) {
    // A window of another client takes the focus, as the user's application
    // would while the cycle runs.
    const Client other = launch({});
    ASSERT_TRUE(eventually([&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == other.pid;
    })) << "the test client never got the focus";
    xdotool({"keydown", "ctrl"});
    ASSERT_TRUE(eventually([&] { return (monitor_->currentModifierFlags() & modifier::control) != 0; }));

    const auto handle = monitor_->addMonitor([&](const KeyEvent& e) { seen_.push_back(e); });
    ASSERT_TRUE(handle);
    // Held keys are where the watch starts, not a change.
    scheduler_.advance(X11ModifierMonitor::defaultInterval * 3);
    EXPECT_TRUE(seen_.empty());

    xdotool({"keydown", "shift"});
    ASSERT_TRUE(pollUntil([&] { return !seen_.empty(); }));
    EXPECT_EQ(seen_.back().type, KeyEvent::Type::flagsChanged);
    EXPECT_EQ(seen_.back().modifierFlags & modifier::hotKeyMask, modifier::control | modifier::shift);
    EXPECT_EQ(seen_.back().keyCode, 56);

    xdotool({"keyup", "ctrl"});
    ASSERT_TRUE(pollUntil([&] { return (seen_.back().modifierFlags & modifier::control) == 0; }));
    EXPECT_EQ(seen_.back().modifierFlags & modifier::hotKeyMask, modifier::shift);
    EXPECT_EQ(seen_.back().keyCode, 59);
    EXPECT_EQ(seen_.size(), 2u);
    monitor_->removeMonitor(*handle);
}

TEST_F(X11ModifierMonitorTest, PollsOnlyWhileAMonitorIsInstalledAndAHandlerMayRemoveItself) {
    EXPECT_EQ(scheduler_.pendingTimerCount(), 0u);
    std::optional<ModifierMonitor::Handle> own;
    int calls = 0;
    own = monitor_->addMonitor([&](const KeyEvent&) {
        ++calls;
        monitor_->removeMonitor(*own);
    });
    ASSERT_TRUE(own);
    EXPECT_EQ(scheduler_.pendingTimerCount(), 1u);

    xdotool({"keydown", "ctrl"});
    ASSERT_TRUE(pollUntil([&] { return calls > 0; }));
    EXPECT_EQ(scheduler_.pendingTimerCount(), 0u);
    xdotool({"keyup", "ctrl"});
    ASSERT_TRUE(eventually([&] { return (monitor_->currentModifierFlags() & modifier::control) == 0; }));
    scheduler_.advance(X11ModifierMonitor::defaultInterval * 3);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quorvale::testing
