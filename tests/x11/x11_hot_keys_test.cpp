// Tests of hot keys as X key grabs: presses, lock keys, combinations held elsewhere, remapping.
#include "platform/key_codes.h"
#include "platform/x11/x11_hot_keys.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"
#include "x11/x11_fixture.h"

extern char** environ;

namespace quorvale::testing {
namespace {

constexpr xcb_keysym_t kLeftSym = 0xff51;
constexpr std::uint16_t kControlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr std::uint16_t kNumLockMask = XCB_MOD_MASK_2;  // where the test server's keymap puts it

constexpr std::uint16_t kLeftArrowCode = 123;
constexpr std::uint16_t kRightArrowCode = 124;
constexpr std::uint64_t kControlOption = modifier::control | modifier::option;

// Every key the shortcut texts have a name for is a key the backend can grab,
// and no other.
TEST(X11HotKeyTable, MapsExactlyTheNamedKeys) {
    int mapped = 0;
    for (std::uint16_t code = 0; code < 256; ++code) {
        const bool named = shortcutDisplayString(code, 0) != "[" + std::to_string(code) + "]";
        EXPECT_EQ(!keysymsForKeyCode(code).empty(), named) << "key code " << code;
        mapped += named ? 1 : 0;
    }
    EXPECT_EQ(mapped, 99);
}

class X11HotKeysTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        hotKeys_ = std::make_unique<X11HotKeys>(desk_->connection());
        hotKeys_->setHotKeyHandler([this](std::uint32_t id) {
            pressed_.push_back(id);
            handlerThreads_.push_back(std::this_thread::get_id());
        });
    }

    void TearDown() override {
        hotKeys_.reset();
        X11DesktopTest::TearDown();
    }

    static void run(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0) << arguments[0];
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments[0] << " " << arguments[1];
    }

    static void press(const std::string& keys) { run({"xdotool", "key", keys}); }

    // Waits until the handler has been called with exactly `ids`, in order.
    bool pressedExactly(const std::vector<std::uint32_t>& ids) {
        return eventually([&] { return pressed_.size() >= ids.size(); }) && pressed_ == ids;
    }

    void setLock(const std::string& key, std::uint16_t mask, bool on) {
        if (((modifiersOn() & mask) != 0) == on) return;
        press(key);
        EXPECT_TRUE(eventually([&] { return ((modifiersOn() & mask) != 0) == on; }, 2000ms))
            << key << " did not turn " << (on ? "on" : "off");
    }

    // Whether a client other than the program can grab `keysym` with
    // `modifiers` in every lock variant (it lets go again at once).
    static bool othersCanGrab(xcb_keysym_t keysym, std::uint16_t modifiers) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        X11Reply<xcb_keycode_t> keycodes(xcb_key_symbols_get_keycode(symbols, keysym));
        bool all = keycodes && *keycodes != XCB_NO_SYMBOL;
        for (const xcb_keycode_t* k = keycodes.get(); all && *k != XCB_NO_SYMBOL; ++k) {
            for (int lock : {0, XCB_MOD_MASK_LOCK | 0, kNumLockMask | 0, XCB_MOD_MASK_LOCK | kNumLockMask}) {
                const auto mods = static_cast<std::uint16_t>(modifiers | lock);
                X11Reply<xcb_generic_error_t> error(xcb_request_check(
                    c, xcb_grab_key_checked(c, 0, root, mods, *k, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
                all = all && !error;
                if (!error) xcb_ungrab_key(c, *k, root, mods);
            }
        }
        // Let go before answering: a grab that outlived the answer would
        // look like someone else's to the hot keys.
        const X11Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_key_symbols_free(symbols);
        xcb_disconnect(c);
        return all;
    }

    // Starts a client that holds `combination` (see the test client's
    // --grab-key) and waits until it does.
    pid_t holder(const std::string& combination) { return launch({"--grab-key", combination}).pid; }

    void stopChild(pid_t pid) {
        stop(pid);
        std::erase(children_, pid);
    }

    std::unique_ptr<X11HotKeys> hotKeys_;
    std::vector<std::uint32_t> pressed_;
    std::vector<std::thread::id> handlerThreads_;
};

TEST_F(X11HotKeysTest, PressingARegisteredCombinationCallsTheHandlerOnTheEventLoopThread) {
    struct Case {
        KeyCombination combination;
        const char* keys;
    };
    const Case cases[] = {
        // Arrows come with the function bit from the original keyboard.
        {{kLeftArrowCode, kControlOption | modifier::function}, "ctrl+alt+Left"},
        {{40, modifier::command | modifier::shift}, "super+shift+k"},
        {{69, modifier::control}, "ctrl+KP_Add"},
        {{33, modifier::option}, "alt+bracketleft"},
        {{96, modifier::control | modifier::shift}, "ctrl+shift+F5"},
        {{36, modifier::command}, "super+Return"},
    };
    for (std::uint32_t id = 0; id < std::size(cases); ++id) {
        ASSERT_EQ(hotKeys_->registerHotKey(id, cases[id].combination), HotKeys::Result::registered) << cases[id].keys;
    }
    std::vector<std::uint32_t> expected;
    for (std::uint32_t id = 0; id < std::size(cases); ++id) {
        press(cases[id].keys);
        expected.push_back(id);
        ASSERT_TRUE(pressedExactly(expected)) << cases[id].keys;
    }
    // Keypad Enter is not Return, nor is a combination with a modifier more
    // the one registered; the next registered press shows they were ignored.
    press("super+KP_Enter");
    press("ctrl+alt+shift+Left");
    press("ctrl+KP_Add");
    expected.push_back(2);
    EXPECT_TRUE(pressedExactly(expected));
    for (const auto& thread : handlerThreads_) EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(X11HotKeysTest, LockKeysDoNotMatter) {
    ASSERT_EQ(hotKeys_->registerHotKey(7, {kLeftArrowCode, kControlOption}), HotKeys::Result::registered);
    const struct {
        const char* key;
        std::uint16_t mask;
    } locks[] = {{"Num_Lock", kNumLockMask}, {"Caps_Lock", XCB_MOD_MASK_LOCK}};
    std::vector<std::uint32_t> expected;
    for (const auto& lock : locks) {
        setLock(lock.key, lock.mask, true);
        press("ctrl+alt+Left");
        expected.push_back(7);
        EXPECT_TRUE(pressedExactly(expected)) << lock.key;
        setLock(lock.key, lock.mask, false);
    }
    // Both at once.
    for (const auto& lock : locks) setLock(lock.key, lock.mask, true);
    press("ctrl+alt+Left");
    expected.push_back(7);
    EXPECT_TRUE(pressedExactly(expected));
}

TEST_F(X11HotKeysTest, ACombinationAnotherClientHoldsIsTakenAndNothingOfItIsKept) {
    // The other client holds the plain combination, or only its NumLock
    // variant: either way the registration fails whole, and the variants
    // that were granted on the way are given back.
    for (const char* held : {"Left+control+alt", "Left+control+alt+numlock"}) {
        SCOPED_TRACE(held);
        const pid_t pid = holder(held);
        EXPECT_EQ(hotKeys_->registerHotKey(1, {kLeftArrowCode, kControlOption}), HotKeys::Result::taken);
        EXPECT_TRUE(hotKeys_->isTaken({kLeftArrowCode, kControlOption}));
        EXPECT_FALSE(hotKeys_->isTaken({kRightArrowCode, kControlOption}));
        stopChild(pid);
        // The server lets the dead client's grab go in its own time.
        EXPECT_TRUE(eventually([] { return othersCanGrab(kLeftSym, kControlAlt); }));
    }
}

// A window manager that grabs through XInput 2 (Mutter) leaves the core
// grab free, yet the press is its own: such a combination counts as taken
// and is not grabbed, while the same key with other modifiers is ours.
TEST_F(X11HotKeysTest, ACombinationTheWindowManagerHoldsIsTakenAndNotGrabbed) {
    hotKeys_->setWindowManagerKeys({WindowManagerKey{kLeftSym, kControlOption}});
    EXPECT_EQ(hotKeys_->registerHotKey(1, {kLeftArrowCode, kControlOption | modifier::function}),
              HotKeys::Result::taken);
    EXPECT_TRUE(hotKeys_->isTaken({kLeftArrowCode, kControlOption}));
    EXPECT_TRUE(othersCanGrab(kLeftSym, kControlAlt));
    EXPECT_EQ(hotKeys_->registerHotKey(2, {kLeftArrowCode, kControlOption | modifier::command}),
              HotKeys::Result::registered);
    EXPECT_EQ(hotKeys_->registerHotKey(3, {kRightArrowCode, kControlOption}), HotKeys::Result::registered);
}

TEST_F(X11HotKeysTest, OwnHotKeysAreNotTakenAndUnregisteringLetsGo) {
    ASSERT_EQ(hotKeys_->registerHotKey(1, {kLeftArrowCode, kControlOption}), HotKeys::Result::registered);
    ASSERT_EQ(hotKeys_->registerHotKey(2, {kRightArrowCode, kControlOption}), HotKeys::Result::registered);
    EXPECT_FALSE(hotKeys_->isTaken({kLeftArrowCode, kControlOption}));
    EXPECT_FALSE(othersCanGrab(kLeftSym, kControlAlt));
    // Asking did not cost the grab.
    press("ctrl+alt+Left");
    EXPECT_TRUE(pressedExactly({1}));

    hotKeys_->unregisterHotKey(1);
    EXPECT_FALSE(hotKeys_->isTaken({kLeftArrowCode, kControlOption}));
    EXPECT_TRUE(othersCanGrab(kLeftSym, kControlAlt));
    press("ctrl+alt+Left");
    press("ctrl+alt+Right");
    EXPECT_TRUE(pressedExactly({1, 2}));
}

// A busy program reads a press after it let go of the grab that took it
// (a recorder started by the key typed just before): the press was made for
// the id, and the handler hears of it. Once the id holds another
// combination, a press of its old one no longer stands for it.
TEST_F(X11HotKeysTest, APressReadAfterItsGrabWentIsStillToldForItsId) {
    ASSERT_EQ(hotKeys_->registerHotKey(1, {kLeftArrowCode, kControlOption}), HotKeys::Result::registered);
    press("ctrl+alt+Left");
    hotKeys_->unregisterHotKey(1);
    EXPECT_TRUE(pressedExactly({1}));

    ASSERT_EQ(hotKeys_->registerHotKey(1, {kLeftArrowCode, kControlOption}), HotKeys::Result::registered);
    press("ctrl+alt+Left");
    ASSERT_EQ(hotKeys_->registerHotKey(1, {kRightArrowCode, kControlOption}), HotKeys::Result::registered);
    press("ctrl+alt+Right");
    EXPECT_TRUE(pressedExactly({1, 1}));
    // Read in the same pass or not, the old press added nothing.
    press("ctrl+alt+Right");
    EXPECT_TRUE(pressedExactly({1, 1, 1}));
}

// While a window of the program holds the keyboard, the program's other
// connection (Qt's) reads the presses the grabs would have taken.
TEST_F(X11HotKeysTest, APressAnOwnWindowReadIsTakenOnlyForACombinationHeldNow) {
    ASSERT_EQ(hotKeys_->registerHotKey(1, {kLeftArrowCode, kControlOption}), HotKeys::Result::registered);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(desk_->connection().xcb());
    X11Reply<xcb_keycode_t> keycodes(xcb_key_symbols_get_keycode(symbols, kLeftSym));
    xcb_key_symbols_free(symbols);
    ASSERT_TRUE(keycodes && *keycodes != XCB_NO_SYMBOL);
    const xcb_keycode_t left = *keycodes;
    constexpr std::uint16_t kSecondGroup = 1 << 13;
    const struct {
        xcb_keycode_t keycode;
        std::uint16_t state;
        bool taken;
    } cases[] = {
        {left, kControlAlt, true},
        // Lock keys, a held button and the keyboard group are not part of it.
        {left, kControlAlt | XCB_MOD_MASK_LOCK | kNumLockMask | XCB_BUTTON_MASK_1 | kSecondGroup, true},
        {left, XCB_MOD_MASK_CONTROL, false},
        {left, kControlAlt | XCB_MOD_MASK_SHIFT, false},
        {static_cast<xcb_keycode_t>(left + 1), kControlAlt, false},
    };
    std::vector<std::uint32_t> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(hotKeys_->takeOwnWindowPress(c.keycode, c.state, 0), c.taken) << c.keycode << " " << c.state;
        if (c.taken) expected.push_back(1);
        EXPECT_EQ(pressed_, expected);
    }
    // Let go of, the combination is the window's again: a recorder that
    // suspended the grabs listens for exactly it.
    hotKeys_->unregisterHotKey(1);
    EXPECT_FALSE(hotKeys_->takeOwnWindowPress(left, kControlAlt, 0));
    EXPECT_EQ(pressed_, expected);
}

TEST_F(X11HotKeysTest, IdsSharingACombinationAndReplacedCombinations) {
    ASSERT_EQ(hotKeys_->registerHotKey(1, {kLeftArrowCode, kControlOption}), HotKeys::Result::registered);
    ASSERT_EQ(hotKeys_->registerHotKey(2, {kLeftArrowCode, kControlOption}), HotKeys::Result::registered);
    press("ctrl+alt+Left");
    EXPECT_TRUE(pressedExactly({1, 2}));

    // The other id still needs the grab.
    hotKeys_->unregisterHotKey(1);
    press("ctrl+alt+Left");
    EXPECT_TRUE(pressedExactly({1, 2, 2}));

    // Registering the same again keeps it; a new combination lets the old go.
    ASSERT_EQ(hotKeys_->registerHotKey(2, {kLeftArrowCode, kControlOption}), HotKeys::Result::registered);
    EXPECT_FALSE(othersCanGrab(kLeftSym, kControlAlt));
    ASSERT_EQ(hotKeys_->registerHotKey(2, {kRightArrowCode, kControlOption}), HotKeys::Result::registered);
    EXPECT_TRUE(othersCanGrab(kLeftSym, kControlAlt));

    // A replacement that fails leaves the id with no combination at all.
    const pid_t pid = holder("Up+control+alt");
    EXPECT_EQ(hotKeys_->registerHotKey(2, {126, kControlOption}), HotKeys::Result::taken);
    stopChild(pid);
    press("ctrl+alt+Right");
    ASSERT_EQ(hotKeys_->registerHotKey(3, {kLeftArrowCode, kControlOption}), HotKeys::Result::registered);
    press("ctrl+alt+Left");
    EXPECT_TRUE(pressedExactly({1, 2, 2, 3}));
}

// The start registers every combination in one go: each fares as it would
// alone, and one refused on a single lock variant keeps none of the others.
TEST_F(X11HotKeysTest, CombinationsRegisteredTogetherFareAsEachAlone) {
    using R = HotKeys::Result;
    ASSERT_EQ(hotKeys_->registerHotKey(9, {kRightArrowCode, kControlOption}), R::registered);
    const pid_t pid = holder("Left+control+alt+numlock");
    const std::vector<HotKeys::Registration> batch{
        {1, {kLeftArrowCode, kControlOption}},
        {2, {kRightArrowCode, kControlOption}},
        {3, {10, kControlOption}},
        // Id 9 lets go of Right for Up; id 2 still holds Right.
        {9, {126, kControlOption}},
        {4, {kLeftArrowCode, kControlOption | modifier::shift}},
    };
    EXPECT_EQ(hotKeys_->registerHotKeys(batch),
              (std::vector<R>{R::taken, R::registered, R::unsupported, R::registered, R::registered}));
    stopChild(pid);
    EXPECT_TRUE(eventually([] { return othersCanGrab(kLeftSym, kControlAlt); }));
    EXPECT_FALSE(othersCanGrab(kLeftSym, kControlAlt | XCB_MOD_MASK_SHIFT));
    press("ctrl+alt+Right");
    press("ctrl+alt+Up");
    press("ctrl+alt+shift+Left");
    EXPECT_TRUE(pressedExactly({2, 9, 4}));
}

// While a recorder listens the program holds none of its combinations, so
// the press reaches the focused window as it would without the program.
TEST_F(X11HotKeysTest, ASuspendedRegistryLeavesItsCombinationsToTheFocusedWindowUntilItEnds) {
    UserDefaults defaults;
    NotificationCenter center;
    LogCapture log;
    ShortcutRegistry registry(*hotKeys_, defaults, center, log.service());
    int snaps = 0;
    registry.setEnabled(true);
    registry.onKeyDown(ShortcutName::leftHalf(), [&] { ++snaps; });  // Ctrl+Alt+Left by default

    const Client editor = launch({"--title", "Editor", "--record-keys"});
    ASSERT_TRUE(desk_->applications().activate(editor.pid));
    X11Connection& x = desk_->connection();
    ASSERT_TRUE(eventually([&] {
        X11Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(x.xcb(), xcb_get_input_focus(x.xcb()), nullptr));
        return focus && focus->focus == static_cast<xcb_window_t>(editor.window().id);
    })) << "the editor never got the focus";
    const std::string name = "_QUORVALE_TEST_KEY_PRESSES";
    X11Reply<xcb_intern_atom_reply_t> record(xcb_intern_atom_reply(
        x.xcb(), xcb_intern_atom(x.xcb(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    ASSERT_TRUE(record);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x.xcb());
    X11Reply<xcb_keycode_t> leftKeys(xcb_key_symbols_get_keycode(symbols, kLeftSym));
    xcb_key_symbols_free(symbols);
    ASSERT_TRUE(leftKeys && *leftKeys != XCB_NO_SYMBOL);
    // How many presses of the Left key the editor saw.
    const auto leftsSeen = [&] {
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x.xcb(),
            xcb_get_property(x.xcb(), 0, static_cast<xcb_window_t>(editor.window().id), record->atom,
                             XCB_ATOM_CARDINAL, 0, 1024),
            nullptr));
        if (!reply || reply->format != 32) return 0L;
        const auto* codes = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return static_cast<long>(
            std::count(codes, codes + xcb_get_property_value_length(reply.get()) / 4, std::uint32_t{*leftKeys}));
    };

    press("ctrl+alt+Left");
    ASSERT_TRUE(eventually([&] { return snaps == 1; })) << "the registered combination did nothing";

    {
        const auto suspension = registry.suspend();
        EXPECT_TRUE(othersCanGrab(kLeftSym, kControlAlt));
        press("ctrl+alt+Left");
        EXPECT_TRUE(eventually([&] { return leftsSeen() == 1; })) << "the editor never saw the press";
        EXPECT_EQ(snaps, 1);
    }

    EXPECT_FALSE(othersCanGrab(kLeftSym, kControlAlt));
    press("ctrl+alt+Left");
    EXPECT_TRUE(eventually([&] { return snaps == 2; })) << "the combination was not grabbed again";
    EXPECT_EQ(leftsSeen(), 1);
}

TEST_F(X11HotKeysTest, KeyCodesWithoutAKeyAreUnsupported) {
    // The ISO section key, the right Command key, and no key at all.
    for (std::uint16_t code : {10, 54, 0xffff}) {
        EXPECT_EQ(hotKeys_->registerHotKey(code, {code, kControlOption}), HotKeys::Result::unsupported) << code;
        EXPECT_FALSE(hotKeys_->isTaken({code, kControlOption})) << code;
    }
}

// A key the keymap leaves without symbols; 0 when there is none.
xcb_keycode_t spareKeycode(X11Connection& c) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c.xcb());
    xcb_keycode_t spare = 0;
    const xcb_setup_t* setup = xcb_get_setup(c.xcb());
    for (int k = setup->max_keycode; k > setup->min_keycode && !spare; --k) {
        bool empty = true;
        for (int column = 0; column < 4; ++column) {
            empty = empty && xcb_key_symbols_get_keysym(symbols, static_cast<xcb_keycode_t>(k), column) == 0;
        }
        if (empty) spare = static_cast<xcb_keycode_t>(k);
    }
    xcb_key_symbols_free(symbols);
    return spare;
}

// Restores the keyboard mapping of some keys when it goes.
class KeyboardMappingGuard {
public:
    KeyboardMappingGuard(X11Connection& connection, std::vector<xcb_keycode_t> keys)
        : c_(connection.xcb()), keys_(std::move(keys)) {
        for (xcb_keycode_t k : keys_) saved_.push_back(read(k));
    }
    ~KeyboardMappingGuard() {
        for (std::size_t i = 0; i < keys_.size(); ++i) write(keys_[i], saved_[i]);
        xcb_flush(c_);
    }
    KeyboardMappingGuard(const KeyboardMappingGuard&) = delete;
    KeyboardMappingGuard& operator=(const KeyboardMappingGuard&) = delete;

    std::vector<xcb_keysym_t> read(xcb_keycode_t key) const {
        X11Reply<xcb_get_keyboard_mapping_reply_t> reply(
            xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, key, 1), nullptr));
        if (!reply) return {};
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        return {syms, syms + reply->keysyms_per_keycode};
    }
    void write(xcb_keycode_t key, const std::vector<xcb_keysym_t>& syms) const {
        xcb_change_keyboard_mapping(c_, 1, key, static_cast<std::uint8_t>(syms.size()), syms.data());
    }

private:
    xcb_connection_t* c_;
    std::vector<xcb_keycode_t> keys_;
    std::vector<std::vector<xcb_keysym_t>> saved_;
};

// The keyboard map is the server's: it is changed on a desktop of the
// test's own, so that no test after it meets a letter moved, even when it
// aborts.
class X11KeyboardMappingTest : public X11HotKeysTest {
protected:
    X11KeyboardMappingTest() { useOwnDesktop(); }
};

TEST_F(X11KeyboardMappingTest, FollowsTheKeyWhenTheKeyboardMappingChanges) {
    X11Connection& c = desk_->connection();
    const xcb_keysym_t j = 'j';
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c.xcb());
    X11Reply<xcb_keycode_t> jKeys(xcb_key_symbols_get_keycode(symbols, j));
    xcb_key_symbols_free(symbols);
    ASSERT_TRUE(jKeys && *jKeys != XCB_NO_SYMBOL);
    const xcb_keycode_t oldKey = *jKeys;
    // A key the keymap leaves without symbols, to move the letter to.
    const xcb_keycode_t spareKey = spareKeycode(c);
    ASSERT_NE(spareKey, 0) << "the keymap has no free key";

    ASSERT_EQ(hotKeys_->registerHotKey(5, {38, kControlOption}), HotKeys::Result::registered);
    {
        KeyboardMappingGuard guard(c, {oldKey, spareKey});
        const std::vector<xcb_keysym_t> letter = guard.read(oldKey);
        guard.write(spareKey, letter);
        guard.write(oldKey, std::vector<xcb_keysym_t>(letter.size(), 0));
        c.flush();
        // The hot keys re-grab on the new key once they see the change.
        ASSERT_TRUE(eventually([&] { return !othersCanGrab(j, kControlAlt); }));
        press("ctrl+alt+j");
        EXPECT_TRUE(pressedExactly({5}));
    }
    c.flush();
    // And back.
    ASSERT_TRUE(eventually([&] { return !othersCanGrab(j, kControlAlt); }));
    press("ctrl+alt+j");
    EXPECT_TRUE(pressedExactly({5, 5}));
}

// Registered once more for xfwm4: a press the grabs miss goes to whichever
// window the window manager focused. The keyboard map is the server's: it
// is changed on a desktop of the test's own, so that no test after it meets
// the change, even when it aborts.
class X11HotKeyRemapTest : public X11HotKeysTest {
protected:
    X11HotKeyRemapTest() { useOwnDesktop(); }
};

// The first XTest press of a session, a layout switch or a second keyboard
// changes the keyboard mapping while presses keep coming. The spare key's
// change moves no key of the hot key's: its grabs must stand throughout.
TEST_F(X11HotKeyRemapTest, NoPressIsLostWhileTheGrabsFollowAMappingChange) {
    constexpr std::size_t kPresses = 50;
    constexpr xcb_keysym_t kF35 = 0xffe0;
    X11Connection& c = desk_->connection();
    ASSERT_EQ(hotKeys_->registerHotKey(9, {40, kControlOption}), HotKeys::Result::registered);  // Ctrl+Alt+K
    const xcb_keycode_t spareKey = spareKeycode(c);
    ASSERT_NE(spareKey, 0) << "the keymap has no free key";
    KeyboardMappingGuard guard(c, {spareKey});
    const std::vector<xcb_keysym_t> blank = guard.read(spareKey);
    const std::vector<xcb_keysym_t> changed(blank.size(), kF35);

    OwnedXcbConnection typist(xcb_connect(nullptr, nullptr));
    ASSERT_EQ(xcb_connection_has_error(typist.get()), 0);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(typist.get());
    std::vector<xcb_keycode_t> chord;
    for (xcb_keysym_t sym : {xcb_keysym_t{0xffe3}, xcb_keysym_t{0xffe9}, xcb_keysym_t{'k'}}) {
        X11Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, sym));
        if (codes && *codes != XCB_NO_SYMBOL) chord.push_back(*codes);
    }
    xcb_key_symbols_free(symbols);
    ASSERT_EQ(chord.size(), 3u) << "the keymap has no Control, Alt or K";

    // Each chord is sent as soon as the server has taken the one before, so
    // that the presses go on while the hot keys read the new mapping; the
    // spare key gets and loses its symbol every ten presses, ending with it.
    std::atomic<bool> typed{false};
    std::thread typing([&] {
        xcb_connection_t* t = typist.get();
        for (std::size_t i = 0; i < kPresses; ++i) {
            if (i % 10 == 0) {
                const std::vector<xcb_keysym_t>& now = i % 20 == 0 ? changed : blank;
                xcb_change_keyboard_mapping(t, 1, spareKey, static_cast<std::uint8_t>(now.size()), now.data());
            }
            for (xcb_keycode_t k : chord) {
                xcb_test_fake_input(t, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            }
            for (auto k = chord.rbegin(); k != chord.rend(); ++k) {
                xcb_test_fake_input(t, XCB_KEY_RELEASE, *k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            }
            std::free(xcb_get_input_focus_reply(t, xcb_get_input_focus(t), nullptr));
        }
        typed = true;
    });
    // Meanwhile the events are handled the moment they come, as the
    // program's event loop handles them.
    const bool all = eventually(
        [&] {
            while (!typed) {
                c.waitForEvents(2ms);
                desk_->processPendingEvents();
            }
            return pressed_.size() >= kPresses;
        },
        10000ms);
    typing.join();
    EXPECT_TRUE(all) << pressed_.size() << " of " << kPresses << " presses reached the hot key";
    EXPECT_EQ(hotKeys_->unmodifiedKeysym(spareKey), kF35) << "the hot keys never read the new mapping";
}

}  // namespace
}  // namespace quorvale::testing
