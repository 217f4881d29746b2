// Layout Lock's mouse releases from the mouse event monitor: every button, both kinds of window, releases only, and nothing after the subscription ends.
#include <gtest/gtest.h>

#include "layouts/mouse_up_source.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_modifier_monitor.h"
#include "platform/sim/sim_mouse_events.h"

namespace quorvale {
namespace {

// The source refers to the mouse, which in turn uses the desktop and the modifiers, so the members
// are declared in that order and destroyed in reverse.
struct MonitorMouseUpSourceTest : ::testing::Test {
    sim::SimDesktop desk;
    sim::SimModifierMonitor modifiers{desk.scheduler()};
    sim::SimMouseEvents mouse{desk, modifiers};
    MonitorMouseUpSource source{mouse};
    int releases = 0;
};

TEST_F(MonitorMouseUpSourceTest, ReleasesOfAnyButtonInAnyWindowArriveAndNothingElse) {
    Subscription subscription = source.subscribeMouseUp([this] { ++releases; });
    ASSERT_TRUE(subscription.isActive());
    mouse.down(Point(10, 10));
    mouse.drag(Point(20, 10));
    mouse.up(Point(30, 10));
    // The true flag marks the other kind of window, and this release counts as well. The press and
    // the drag before it add nothing, which makes 2; the right and middle releases below bring it
    // to 4.
    mouse.up(Point(30, 10), true);
    EXPECT_EQ(releases, 2);
    mouse.send(MouseEvent::Type::rightMouseDown, Point(30, 10), false);
    mouse.send(MouseEvent::Type::rightMouseUp, Point(40, 10), false);
    mouse.send(MouseEvent::Type::otherMouseDown, Point(40, 10), false);
    mouse.send(MouseEvent::Type::otherMouseUp, Point(40, 10), false);
    EXPECT_EQ(releases, 4);

    subscription.reset();
    // Ending the subscription must take the monitors off the desktop, not merely silence the
    // handler.
    EXPECT_EQ(mouse.installedCount(), 0u);
    mouse.up(Point(30, 10));
    EXPECT_EQ(releases, 4);
}

TEST_F(MonitorMouseUpSourceTest, AMonitorTheDesktopRefusesGivesAnInactiveSubscription) {
    mouse.refuseMonitors(true);
    // A refusal is reported only through the returned subscription, so a caller has to check
    // isActive to notice it.
    const Subscription subscription = source.subscribeMouseUp([this] { ++releases; });
    EXPECT_FALSE(subscription.isActive());
}

}  // namespace
}  // namespace quorvale
