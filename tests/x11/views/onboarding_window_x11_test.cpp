// The onboarding window on a real X server: shown at its size, walked to the end with the Return key as a user types it, and closed by itself.
#include <QApplication>
#include <QWindow>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <memory>

#include "platform/qt/qt_scheduler.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "shell/permission_manager.h"
#include "shell/views/onboarding_window.h"
#include "support/log_capture.h"
#include "views/fixtures/onboarding_samples.h"
#include "views/fixtures/view_rig.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

// An X keysym names the symbol, not a key. The server has to be asked which keycode carries it
// before a press can be faked.
constexpr std::uint32_t kReturnKeysym = 0xff0d;

class OnboardingWindowX11Test : public X11ViewTest {
protected:
    void TearDown() override {
        // The table was allocated on the base fixture's connection, so it goes before the base
        // teardown. It is still null when no Return was typed, as in a skipped test.
        if (symbols_) xcb_key_symbols_free(symbols_);
        X11ViewTest::TearDown();
    }

    // A press and release of Return through XTest, with no gap between them.
    void typeReturn() {
        if (!symbols_) symbols_ = xcb_key_symbols_alloc(watcher_.get());
        // The list of keycodes ends with XCB_NO_SYMBOL, so finding that in first place means the
        // keyboard has no such key.
        X11Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols_, kReturnKeysym));
        ASSERT_TRUE(codes && codes.get()[0] != XCB_NO_SYMBOL) << "no key for Return";
        const xcb_keycode_t code = codes.get()[0];
        // XTest input names no target window: the server routes it like a real key press, to
        // whatever holds the focus. The test therefore waits for the focus before typing.
        xcb_test_fake_input(watcher_.get(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(watcher_.get(), XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        // xcb buffers requests; without the flush both events could sit in the client while the
        // test waits for their effect.
        xcb_flush(watcher_.get());
    }

    xcb_key_symbols_t* symbols_ = nullptr;
};

TEST_F(OnboardingWindowX11Test, ReturnWalksItToTheEndAndItClosesItself) {
    // The monitor asks this display whether a window manager runs, as the program does.
    qt::QtScheduler scheduler;
    UserDefaults defaults;
    LogCapture log;
    PermissionManager monitor(scheduler, desk_->accessibility(), defaults, notifications_, log.service());
    ASSERT_TRUE(*monitor.isAccessibilityPermissionGranted);
    ViewRig view(StylerOptions{.compositing = desk_->compositingManagerRuns()});
    // Declared last and so destroyed first, while the scheduler, defaults, monitor and styler
    // handed to it still exist.
    OnboardingWindow window({scheduler, defaults, monitor, log.service(), std::uint64_t{0x100000}}, *view.styler,
                            makeStandInVideo);

    window.show();
    window.activateWindow();
    const auto id = static_cast<xcb_window_t>(window.winId());
    ASSERT_TRUE(waitFor([&] { return viewable(id) && QApplication::activeWindow() == &window; }))
        << "the onboarding window was not shown with the focus";
    // Asks the server for the size, not Qt, whose own idea of it could differ.
    X11Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(watcher_.get(), xcb_get_geometry(watcher_.get(), id), nullptr));
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, OnboardingWindow::windowWidth);
    EXPECT_EQ(geometry->height, OnboardingWindow::windowHeight);

    // Each step is awaited before the next press, so a failure names the step that stuck: the
    // first pass goes from 0 to 1.
    for (int next = 1; next <= onboardingLastStep; ++next) {
        typeReturn();
        ASSERT_TRUE(waitFor([&] { return *window.flow().step == next; }))
            << "Return did not move from step " << next - 1 << " to " << next;
    }
    // Reaching the last step must not count as completion; the one further Return below sets the
    // flag.
    EXPECT_FALSE(defaults.boolValue(settings_keys::hasCompletedOnboarding));
    typeReturn();
    ASSERT_TRUE(waitFor([&] { return !window.isVisible() && !viewable(id); }))
        << "\"Let's go\" did not close the window";
    EXPECT_TRUE(defaults.boolValue(settings_keys::hasCompletedOnboarding));
}

}  // namespace
}  // namespace quorvale::testing
