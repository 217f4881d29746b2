// Typing characters the keyboard map lacks through keys lent for the moment: what clients read, and the map after.
#include "platform/x11/x11_key_loans.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/key_codes.h"
#include "platform/x11/x11_hot_keys.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;
using Outcome = Applications::TypedText::Outcome;

constexpr xcb_keysym_t kShiftL = 0xffe1;
constexpr xcb_keysym_t kReturn = 0xff0d;
constexpr xcb_keysym_t kF35 = 0xffe0;

// A map of keys 8 to 8 + n - 1 from what each holds: nothing (blank), one
// keysym alone, or one alone and one with Shift.
X11KeyboardMap mapOf(const std::vector<std::vector<xcb_keysym_t>>& keys) {
    X11KeyboardMap map;
    map.firstKey = 8;
    for (const auto& key : keys) {
        X11MapKey entry;
        if (!key.empty()) {
            entry.alone = entry.written = key[0];
            entry.shifted = key.size() > 1 ? key[1] : key[0];
            entry.blank = false;
        }
        map.keys.push_back(entry);
    }
    return map;
}

TEST(X11KeyPlan, TypesWhatTheMapHasAndLendsBlankKeysToTheRest) {
    using Stroke = X11KeyPlan::Stroke;
    using Lent = std::map<xcb_keycode_t, xcb_keysym_t>;
    // Keys 8 to 17: blank, "a A", Shift_L, blank, "ü" with nothing shifted,
    // blank, blank, a blank key a modifier holds, blank, "Return".
    const X11KeyboardMap map = mapOf({{}, {'a', 'A'}, {kShiftL}, {}, {0xfc, 0}, {}, {}, {}, {}, {kReturn}});
    const std::set<xcb_keycode_t> modifiers{10, 15};
    struct Case {
        const char* what;
        Lent lent;
        std::vector<xcb_keysym_t> keysyms;
        std::vector<Stroke> strokes;
        Lent lend;
        std::optional<std::size_t> refused;
    } cases[] = {
        {"the map's own keys, alone and with Shift",
         {},
         {'a', 'A', kReturn},
         {{9, false}, {9, true}, {17, false}},
         {},
         {}},
        {"one blank key per keysym, from the longest run of blank keys",
         {},
         {'e', 0x20ac, 'e'},
         {{13, false}, {14, false}, {13, false}},
         {{13, 'e'}, {14, 0x20ac}},
         {}},
        {"a key lent to the keysym already, and never a lent key for another",
         {{16, 0x20ac}, {13, 'q'}},
         {0x20ac, 'e'},
         {{16, false}, {14, false}},
         {{14, 'e'}},
         {}},
        {"a lent key is no key of the map's", {{9, 'x'}}, {'a'}, {{13, false}}, {{13, 'a'}}, {}},
        {"all or nothing when blank keys run out",
         {},
         {'1', '2', '3', '4', '5', '6'},
         {},
         {},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const X11KeyPlan plan = planKeys(map, modifiers, c.lent, c.keysyms);
        EXPECT_EQ(plan.strokes, c.strokes);
        EXPECT_EQ(plan.lend, c.lend);
        EXPECT_EQ(plan.refused, c.refused);
        EXPECT_EQ(plan.shiftKey, 10);
    }
}

TEST(X11KeyPlan, AKeysymTheMapHasOnlyWithShiftIsLentWhenNoKeyTypesShift) {
    const X11KeyboardMap map = mapOf({{'a', 'A'}, {}});
    const X11KeyPlan plan = planKeys(map, {}, {}, {'A'});
    EXPECT_EQ(plan.shiftKey, 0);
    EXPECT_EQ(plan.strokes, (std::vector<X11KeyPlan::Stroke>{{9, false}}));
    EXPECT_EQ(plan.lend, (std::map<xcb_keycode_t, xcb_keysym_t>{{9, 'A'}}));
}

// The keyboard as clients read it: the core map and the modifiers' keys.
struct KeyboardState {
    xcb_keycode_t firstKey = 0;
    int width = 0;
    std::vector<xcb_keysym_t> keysyms;
    std::vector<xcb_keycode_t> modifierKeys;
    friend bool operator==(const KeyboardState&, const KeyboardState&) = default;
};

KeyboardState keyboardState(xcb_connection_t* c) {
    KeyboardState state;
    const xcb_setup_t* setup = xcb_get_setup(c);
    X11Reply<xcb_get_keyboard_mapping_reply_t> keys(xcb_get_keyboard_mapping_reply(
        c,
        xcb_get_keyboard_mapping(c, setup->min_keycode,
                                 static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
        nullptr));
    X11Reply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!keys || !modifiers) return state;
    state.firstKey = setup->min_keycode;
    state.width = keys->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keys.get());
    state.keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(keys.get()));
    const xcb_keycode_t* held = xcb_get_modifier_mapping_keycodes(modifiers.get());
    state.modifierKeys.assign(held, held + xcb_get_modifier_mapping_keycodes_length(modifiers.get()));
    return state;
}

// The keys whose first column holds `keysym`.
std::vector<xcb_keycode_t> keysHolding(const KeyboardState& state, xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> keys;
    for (std::size_t i = 0; i * state.width < state.keysyms.size(); ++i) {
        if (state.keysyms[i * state.width] == keysym) keys.push_back(static_cast<xcb_keycode_t>(state.firstKey + i));
    }
    return keys;
}

// The keys with nothing in any column and held by no modifier.
std::vector<xcb_keycode_t> blankKeys(const KeyboardState& state) {
    std::vector<xcb_keycode_t> keys;
    for (std::size_t i = 0; i * state.width < state.keysyms.size(); ++i) {
        const auto row = state.keysyms.begin() + static_cast<std::ptrdiff_t>(i * state.width);
        const auto key = static_cast<xcb_keycode_t>(state.firstKey + i);
        if (std::all_of(row, row + state.width, [](xcb_keysym_t sym) { return sym == 0; }) &&
            std::find(state.modifierKeys.begin(), state.modifierKeys.end(), key) == state.modifierKeys.end()) {
            keys.push_back(key);
        }
    }
    return keys;
}

// The keyboard map is the server's, and keys are lent on it: each test runs
// on a desktop of its own, so that no test after it meets a key lent or
// taken, even when it aborts.
class X11KeyLoansTest : public X11DesktopTest {
protected:
    X11KeyLoansTest() { useOwnDesktop(); }

    void TearDown() override {
        X11DesktopTest::TearDown();
        std::error_code ec;
        if (!scratch_.empty()) fs::remove_all(scratch_, ec);
    }

    KeyboardState keyboard() { return keyboardState(desk_->connection().xcb()); }

    // Handles whatever the server sent up to now, as the event loop would.
    void catchUp() {
        X11Connection& c = desk_->connection();
        c.reply(xcb_get_input_focus_reply, xcb_get_input_focus(c.xcb()));
        desk_->processPendingEvents();
    }

    bool focusIsOn(const Client& client) {
        xcb_connection_t* x = desk_->connection().xcb();
        X11Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        return focus && focus->focus == static_cast<xcb_window_t>(client.window().id);
    }

    // Activates the client until the focus stays on its window.
    bool focus(const Client& client) {
        return eventually([&] { return focusIsOn(client) || (desk_->applications().activate(client.pid) && false); });
    }

    // What the test client's --record-keysyms kept.
    std::vector<xcb_keysym_t> typedInto(const Client& client) {
        X11Connection& c = desk_->connection();
        const std::string name = "_QUORVALE_TEST_KEYSYMS";
        X11Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            c.xcb(), xcb_intern_atom(c.xcb(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
        if (!atom) return {};
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c.xcb(),
            xcb_get_property(c.xcb(), 0, static_cast<xcb_window_t>(client.window().id), atom->atom,
                             XCB_ATOM_CARDINAL, 0, 1024),
            nullptr));
        if (!reply || reply->format != 32) return {};
        const auto* syms = static_cast<const xcb_keysym_t*>(xcb_get_property_value(reply.get()));
        return {syms, syms + xcb_get_property_value_length(reply.get()) / 4};
    }

    // Leaves the last `left` of the `blank` keys blank and gives the others
    // a keysym.
    void leaveBlank(const std::vector<xcb_keycode_t>& blank, std::size_t left) {
        ASSERT_GE(blank.size(), left) << "the keymap has too few blank keys";
        for (std::size_t i = 0; i < blank.size(); ++i) {
            const xcb_keysym_t keysyms[] = {i + left < blank.size() ? kF35 : 0, i + left < blank.size() ? kF35 : 0};
            xcb_change_keyboard_mapping(desk_->connection().xcb(), 1, blank[i], 2, keysyms);
        }
        catchUp();
    }

    fs::path scratch_;
};

// xterm reads the map through Xlib, when it handles each key: a capital alone
// on a key would reach it as its lower case.
TEST_F(X11KeyLoansTest, AnXtermGetsEveryCharacterTheKeymapLacksAndTheMapComesBack) {
    if (std::system("command -v xterm >/dev/null 2>&1") != 0) GTEST_SKIP() << "xterm is not installed";
    scratch_ = fs::temp_directory_path() / ("quorvale-key-loans-" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
    const fs::path out = scratch_ / "typed";
    const KeyboardState before = keyboard();

    const pid_t xterm = startProcess({"xterm", "-title", "Key loans", "-e", "/bin/sh"},
                                     ProcessSetup{{{"LC_ALL", "C.UTF-8"}}, {}, {}});
    ASSERT_GT(xterm, 0);
    children_.push_back(xterm);
    const std::string words = "grüße € 漢字 ÜBER";
    const std::string command = "printf '%s\\n' '" + words + "' > '" + out.string() + "'";
    Applications::TypedText typed{Outcome::focusElsewhere, {}};
    ASSERT_TRUE(eventually(
        [&] {
            desk_->applications().activate(xterm);
            typed = desk_->applications().typeText(xterm, command, {});
            return typed.outcome != Outcome::focusElsewhere;
        },
        10000ms))
        << "the xterm never had the focus";
    ASSERT_EQ(typed.outcome, Outcome::typed) << typed.character;

    const auto written = [&] {
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_TRUE(eventually([&] { return written() == words + "\n"; }, 10000ms)) << "the file holds: " << written();
    EXPECT_TRUE(eventually([&] { return keyboard() == before; }, 10000ms)) << "a lent key was never given back";
}

// A client reads the map when it handles the key, however late: the keys
// stay lent until it answers the ping sent after them. The waits without an
// answer are made endless, so that only the answer gives the keys back.
TEST_F(X11KeyLoansTest, AClientThatReadsLateStillFindsTheKeysItWasSent) {
    desk_->connection().keyLoans().setWaits({std::chrono::minutes(10), std::chrono::minutes(10)});
    const KeyboardState before = keyboard();
    const Client client = launch({"--title", "Late reader", "--answer-pings", "--record-keysyms"});
    ASSERT_TRUE(focus(client));

    ::kill(client.pid, SIGSTOP);
    const Applications::TypedText typed = desk_->applications().typeText(client.pid, "Ü€漢", {});
    ASSERT_EQ(typed.outcome, Outcome::typed) << typed.character;
    catchUp();
    EXPECT_NE(keyboard(), before) << "the keys went back before the client read them";
    ::kill(client.pid, SIGCONT);

    const std::vector<xcb_keysym_t> sent{0xdc, 0x10020ac, 0x1006f22, kReturn};
    EXPECT_TRUE(eventually([&] { return typedInto(client).size() >= sent.size(); }));
    EXPECT_EQ(typedInto(client), sent);
    EXPECT_TRUE(eventually([&] { return keyboard() == before; })) << "the answer to the ping gave no key back";
}

TEST_F(X11KeyLoansTest, WhatCannotBeTypedWhollyLendsNoKeyAndTypesNothing) {
    const std::vector<xcb_keycode_t> blank = blankKeys(keyboard());
    const Client reader = launch({"--title", "Reader", "--record-keysyms"});
    const Client other = launch({"--title", "Other"});
    ASSERT_TRUE(focus(reader));
    const struct {
        const char* what;
        std::size_t blankKeysLeft;
        pid_t typedInto;
        std::string text;
        Outcome outcome;
        std::string character;
    } cases[] = {
        {"no blank key", 0, reader.pid, "ü", Outcome::untypeable, "ü"},
        {"fewer blank keys than characters lacked", 1, reader.pid, "üß", Outcome::untypeable, "ß"},
        {"the focus elsewhere", 1, other.pid, "ü", Outcome::focusElsewhere, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        leaveBlank(blank, c.blankKeysLeft);
        if (HasFatalFailure()) return;
        const KeyboardState before = keyboard();
        const Applications::TypedText typed = desk_->applications().typeText(c.typedInto, c.text, {});
        EXPECT_EQ(typed.outcome, c.outcome);
        EXPECT_EQ(typed.character, c.character);
        catchUp();
        EXPECT_EQ(keyboard(), before);
    }
    // One blank key serves a character as often as it comes.
    ASSERT_EQ(desk_->applications().typeText(reader.pid, "üßü", {}).outcome, Outcome::untypeable);
    ASSERT_EQ(desk_->applications().typeText(reader.pid, "üü", {}).outcome, Outcome::typed);
    const std::vector<xcb_keysym_t> sent{0xfc, 0xfc, kReturn};
    EXPECT_TRUE(eventually([&] { return typedInto(reader).size() >= sent.size(); }));
    EXPECT_EQ(typedInto(reader), sent);
}

TEST_F(X11KeyLoansTest, KeysStillLentWhenTheConnectionClosesGoBackWithIt) {
    desk_->connection().keyLoans().setWaits({std::chrono::minutes(10), std::chrono::minutes(10)});
    const KeyboardState before = keyboard();
    const Client client = launch({"--title", "Reader"});
    ASSERT_TRUE(focus(client));
    ASSERT_EQ(desk_->applications().typeText(client.pid, "ü", {}).outcome, Outcome::typed);
    catchUp();
    ASSERT_NE(keyboard(), before);

    desk_.reset();
    OwnedXcbConnection watcher(xcb_connect(nullptr, nullptr));
    ASSERT_EQ(xcb_connection_has_error(watcher.get()), 0);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (keyboardState(watcher.get()) != before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(keyboardState(watcher.get()), before);
}

// A combination whose keysym the keyboard has only in its second group is
// grabbed on that key. While the keysym is lent to a blank key, which types
// it alone, the grab must stay on the user's key, and the lent key must not
// be grabbed.
TEST_F(X11KeyLoansTest, HotKeysKeepTheirKeysWhileAKeyIsLent) {
    desk_->connection().keyLoans().setWaits({std::chrono::minutes(10), std::chrono::minutes(10)});
    X11Connection& c = desk_->connection();
    constexpr xcb_keysym_t kBracketLeft = '[';
    constexpr xcb_keysym_t kBraceLeft = '{';
    const std::vector<xcb_keycode_t> bracketKeys = keysHolding(keyboard(), kBracketLeft);
    ASSERT_EQ(bracketKeys.size(), 1u) << "the keymap has no bracket key";
    const xcb_keycode_t bracket = bracketKeys.front();
    const xcb_keysym_t secondGroup[] = {kBraceLeft, kBraceLeft, kBracketLeft, kBracketLeft};
    xcb_change_keyboard_mapping(c.xcb(), 1, bracket, 4, secondGroup);
    catchUp();
    const KeyboardState before = keyboard();

    X11HotKeys hotKeys(c);
    int pressed = 0;
    hotKeys.setHotKeyHandler([&pressed](std::uint32_t) { ++pressed; });
    ASSERT_EQ(hotKeys.registerHotKey(1, {33, modifier::control | modifier::option}), HotKeys::Result::registered);

    // Control+Alt and the key, as the user's fingers press them.
    OwnedXcbConnection user(xcb_connect(nullptr, nullptr));
    const xcb_keycode_t control = keysHolding(before, 0xffe3).front();
    const xcb_keycode_t alt = keysHolding(before, 0xffe9).front();
    const auto press = [&](xcb_keycode_t key) {
        for (xcb_keycode_t k : {control, alt, key}) xcb_test_fake_input(user.get(), XCB_KEY_PRESS, k, 0, 0, 0, 0, 0);
        for (xcb_keycode_t k : {key, alt, control}) xcb_test_fake_input(user.get(), XCB_KEY_RELEASE, k, 0, 0, 0, 0, 0);
        xcb_flush(user.get());
    };
    // Whether another client can grab the key with Control+Alt: not while
    // the hot keys hold it.
    const auto grabbable = [&](xcb_keycode_t key) {
        const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        X11Reply<xcb_generic_error_t> error(xcb_request_check(
            user.get(), xcb_grab_key_checked(user.get(), 0, c.root(), mods, key, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC)));
        if (!error) xcb_ungrab_key(user.get(), key, c.root(), mods);
        X11Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(user.get(), xcb_get_input_focus(user.get()), nullptr));
        return !error;
    };

    const Client client = launch({"--title", "Reader", "--answer-pings"});
    ASSERT_TRUE(focus(client));
    // Stopped, the client answers no ping: the key stays lent.
    ::kill(client.pid, SIGSTOP);
    ASSERT_EQ(desk_->applications().typeText(client.pid, "[", {}).outcome, Outcome::typed);
    catchUp();
    const std::vector<xcb_keycode_t> lent = keysHolding(keyboard(), kBracketLeft);
    ASSERT_EQ(lent.size(), 1u) << "no key was lent to the bracket";
    EXPECT_FALSE(grabbable(bracket));
    EXPECT_TRUE(grabbable(lent.front()));
    press(bracket);
    EXPECT_TRUE(eventually([&] { return pressed == 1; })) << "the press went past the hot key";

    ::kill(client.pid, SIGCONT);
    ASSERT_TRUE(eventually([&] { return keyboard() == before; }));
    catchUp();
    EXPECT_FALSE(grabbable(bracket));
    EXPECT_TRUE(grabbable(lent.front()));
    press(bracket);
    EXPECT_TRUE(eventually([&] { return pressed == 2; })) << "the press went past the hot key";
}

}  // namespace
}  // namespace quorvale::testing
