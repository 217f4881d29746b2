// Shortcuts typed by tools that send every key event the moment the one before went out.
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint32_t kLeftArrow = 0xff51;
constexpr std::uint32_t kRightArrow = 0xff53;

// Remote-desktop clients, macro tools and `xdotool --delay 0` send a whole
// combination at once: each key event is in the server before the program
// has read the one before. The program's own round trips then pull the
// presses into its queue while it waits for an answer, and a press left
// there unread would wait for the next event from anywhere.
class HotKeyBurst : public ProgramTest {
protected:
    HotKeyBurst() : ProgramTest("quorvale-key-burst-test") {}

    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sender_.reset(xcb_connect(nullptr, nullptr));
        ASSERT_EQ(xcb_connection_has_error(sender_.get()), 0);
        symbols_ = xcb_key_symbols_alloc(sender_.get());
        ASSERT_NE(symbols_, nullptr);
    }

    void TearDown() override {
        // Keys left down, or without their repeat, would reach the next test.
        if (sender_) {
            release(held_);
            for (xcb_keycode_t k : unrepeated_) EXPECT_TRUE(repeat(k, XCB_AUTO_REPEAT_MODE_DEFAULT));
        }
        if (symbols_) xcb_key_symbols_free(symbols_);
        ProgramTest::TearDown();
    }

    xcb_keycode_t code(std::uint32_t keysym) {
        X11Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols_, keysym));
        return codes ? codes.get()[0] : XCB_NO_SYMBOL;
    }

    std::vector<xcb_keycode_t> shortcut(std::uint32_t key) { return {code(kControlL), code(kAltL), code(key)}; }

    // Presses `keys` in turn, or lets go of them in the opposite order; not
    // flushed.
    void fake(std::uint8_t type, const std::vector<xcb_keycode_t>& keys) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const xcb_keycode_t k = type == XCB_KEY_PRESS ? keys[i] : keys[keys.size() - 1 - i];
            xcb_test_fake_input(sender_.get(), type, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
    }

    // Ctrl+Alt+`key`, pressed and let go of in one write.
    void tap(std::uint32_t key) {
        const std::vector<xcb_keycode_t> keys = shortcut(key);
        fake(XCB_KEY_PRESS, keys);
        fake(XCB_KEY_RELEASE, keys);
        xcb_flush(sender_.get());
    }

    // A test client focused, and the program started and answering:
    // Ctrl+Alt+Left has put `window` at the left monitor's left edge.
    void startAnsweringOn(const std::string& title, AXElement& window) {
        const Client client = launch({"--title", title, "--geometry", "500x400+610+240"});
        window = client.window();
        ASSERT_TRUE(desk_->applications().activate(client.pid));
        ASSERT_TRUE(eventually([&] {
            const auto front = desk_->applications().frontmostApplication();
            return front && front->pid == client.pid;
        }));

        // The program grabs its keys a moment after it starts: until the
        // first press moves the window, a press may go to the window instead.
        program_ = startInHome();
        ASSERT_GT(program_, 0);
        bool answered = false;
        for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
            tap(kLeftArrow);
            answered = eventually([&] { return frame(window).x() == 0; }, 1000ms);
        }
        ASSERT_TRUE(answered) << "the program never answered Ctrl+Alt+Left";
    }

    // Ctrl+Alt+`key` pressed in one write and kept down, as a person holds
    // a shortcut for a moment.
    void hold(std::uint32_t key) {
        held_ = shortcut(key);
        fake(XCB_KEY_PRESS, held_);
        xcb_flush(sender_.get());
    }

    void release(std::vector<xcb_keycode_t>& keys) {
        fake(XCB_KEY_RELEASE, keys);
        keys.clear();
        xcb_flush(sender_.get());
    }

    // A key held past the repeat delay sends a release and a press again
    // and again: with repeat on, a program that waited for the release would
    // seem to answer while the key is down.
    bool stopRepeating(std::uint32_t key) {
        unrepeated_.push_back(code(key));
        return repeat(unrepeated_.back(), XCB_AUTO_REPEAT_MODE_OFF);
    }

    // Sets `key`'s repeat; true once the server has done so.
    bool repeat(xcb_keycode_t key, std::uint32_t mode) {
        const std::uint32_t values[] = {key, mode};
        X11Reply<xcb_generic_error_t> error(xcb_request_check(
            sender_.get(),
            xcb_change_keyboard_control_checked(sender_.get(), XCB_KB_KEY | XCB_KB_AUTO_REPEAT_MODE, values)));
        return !error;
    }

    OwnedXcbConnection sender_;
    xcb_key_symbols_t* symbols_ = nullptr;
    std::vector<xcb_keycode_t> held_;
    std::vector<xcb_keycode_t> unrepeated_;
};

TEST_F(HotKeyBurst, EveryPressOfAShortcutSentWithoutGapsIsActedOnAtOnce) {
    AXElement window;
    ASSERT_NO_FATAL_FAILURE(startAnsweringOn("Burst", window));

    // Halves of the left monitor in turn: each press moves the window, and
    // nothing else happens on the display that could wake a stuck press.
    std::vector<int> lost;
    for (int press = 0; press < 200 && lost.size() < 3; ++press) {
        const bool right = press % 2 == 0;
        const double expectedX = right ? 960 : 0;
        tap(right ? kRightArrow : kLeftArrow);
        // Nothing comes after a stuck press to wake it, so a long wait tells
        // a lost press from one a busy machine was slow to act on.
        if (!eventually([&] { return frame(window).x() == expectedX; }, 10000ms)) lost.push_back(press);
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " presses were not acted on within 10 s, the first #" << lost.front();
}

// A person holds a shortcut for a tenth of a second or so: the window moves
// while the keys are still down, not once they are let go of.
TEST_F(HotKeyBurst, AHeldShortcutIsActedOnBeforeItsKeysAreLetGoOf) {
    ASSERT_TRUE(stopRepeating(kLeftArrow));
    ASSERT_TRUE(stopRepeating(kRightArrow));
    AXElement window;
    ASSERT_NO_FATAL_FAILURE(startAnsweringOn("Held", window));

    // Each way a few times: one press acted on at once could be luck of
    // when the loop woke.
    for (int press = 0; press < 6; ++press) {
        const bool right = press % 2 == 0;
        const double expectedX = right ? 960 : 0;
        hold(right ? kRightArrow : kLeftArrow);
        const bool moved = eventually([&] { return frame(window).x() == expectedX; }, 3000ms);
        release(held_);
        ASSERT_TRUE(moved) << "press #" << press << " moved nothing while its keys were down";
    }
}

}  // namespace
}  // namespace quorvale::testing
