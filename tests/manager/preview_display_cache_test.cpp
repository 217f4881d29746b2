// Tests of the previews' display cache: kept between reads, dropped on a screen change.
#include <gtest/gtest.h>

#include "displays/window_layout_manager.h"
#include "manager/preview_display_cache.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

TEST(DisplaySystemCache, KeepsWhatItReadUntilTheScreensChange) {
    testing::LogCapture log;
    sim::SimDesktop desk;
    desk.addScreen(Rect(0, 0, 1440, 900));
    WindowLayoutManager layout(desk, log.service(), &desk.scheduler());
    // A centre of its own, so that the desktop's changes reach the cache only when the test says.
    NotificationCenter screens;
    DisplaySystemCache cache(layout, screens);

    ASSERT_EQ(cache.displays().size(), 1u);
    EXPECT_EQ(cache.coordinateSystem().virtualBounds, Rect(0, 0, 1440, 900));

    desk.addScreen(Rect(1440, 0, 1920, 1080));
    layout.dropCache();
    EXPECT_EQ(cache.displays().size(), 1u);
    EXPECT_EQ(cache.coordinateSystem().virtualBounds, Rect(0, 0, 1440, 900));

    screens.post(notification_names::screenParametersChanged);
    EXPECT_EQ(cache.coordinateSystem().displays.size(), 2u);
    EXPECT_EQ(cache.coordinateSystem().virtualBounds, Rect(0, -180, 3360, 1080));
    EXPECT_EQ(cache.displays().size(), 2u);

    desk.removeScreen(1);
    desk.removeScreen(0);
    layout.dropCache();
    cache.invalidate();
    EXPECT_TRUE(cache.displays().empty());
    EXPECT_EQ(cache.coordinateSystem().virtualBounds, Rect::zero());
}

}  // namespace
}  // namespace quorvale
