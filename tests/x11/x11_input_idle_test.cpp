// Tests of the per-kind idle times on the X server: a click and a key press are told apart from the other kinds.
#include "platform/x11/x11_input_idle.h"

#include <gtest/gtest.h>

#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

class X11InputIdleTest : public X11DesktopTest {
protected:
    static void xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        ASSERT_EQ(runToEnd(arguments), 0) << arguments[1];
    }
};

TEST_F(X11InputIdleTest, AClickAndAKeyPressCountOnlyForTheirOwnKind) {
    X11InputIdleTimes idle(desk_->connection());
    ASSERT_TRUE(idle.seesRawEvents()) << "the test server has no XInput 2.1";
    xdotool({"click", "1"});
    ASSERT_TRUE(eventually([&] { return idle.secondsSinceLastEvent(InputEventKind::leftMouseDown) < 2.0; }));
    // Nothing else was pressed since the listening began.
    EXPECT_EQ(idle.secondsSinceLastEvent(InputEventKind::keyDown), InputIdleTimes::never);
    EXPECT_EQ(idle.secondsSinceLastEvent(InputEventKind::rightMouseDown), InputIdleTimes::never);
    EXPECT_EQ(idle.secondsSinceLastEvent(InputEventKind::scrollWheel), InputIdleTimes::never);

    xdotool({"key", "Shift_L"});
    ASSERT_TRUE(eventually([&] { return idle.secondsSinceLastEvent(InputEventKind::keyDown) < 2.0; }));
    xdotool({"click", "5"});
    ASSERT_TRUE(eventually([&] { return idle.secondsSinceLastEvent(InputEventKind::scrollWheel) < 2.0; }));
}

}  // namespace
}  // namespace quorvale::testing
