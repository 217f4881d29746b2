// Window bounds on a real X server: the frame's configure events keep a watched window's bounds current.
#include <gtest/gtest.h>

#include "platform/x11/x11_window_bounds.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

using X11WindowBoundsTest = X11DesktopTest;

TEST_F(X11WindowBoundsTest, FollowsMovesAndResizesAndForgetsWhatItNoLongerWatches) {
    const Client client = launch({"--class", "quorvale-bounds-test", "--geometry", "400x300+80+90"});
    const AXElement window = client.window();
    X11WindowBounds bounds(desk_->connection(), desk_->screens(), desk_->windowServer());
    const auto number = static_cast<std::uint32_t>(window.id);
    EXPECT_FALSE(bounds.bounds(number));
    ASSERT_TRUE(bounds.watch(number));
    ASSERT_TRUE(bounds.bounds(number));
    EXPECT_TRUE(bounds.bounds(number)->isClose(frame(window), 1.0)) << *bounds.bounds(number) << frame(window);

    const Rect target(200, 150, 520, 360);
    ASSERT_EQ(setFrame(window, target), AXError::success);
    EXPECT_TRUE(eventually([&] {
        const auto now = bounds.bounds(number);
        return now && now->isClose(frame(window), 1.0) && frame(window).isClose(target, 1.0);
    })) << frame(window);

    bounds.unwatch(number);
    EXPECT_FALSE(bounds.bounds(number));
    EXPECT_FALSE(bounds.watch(0xfffff0));
}

}  // namespace
}  // namespace quorvale::testing
