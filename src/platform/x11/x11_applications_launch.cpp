// X11 applications: launching from desktop entries and their new-window actions, and key events typed into an application's own focused window.
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/x11/x11_applications.h"
#include "platform/x11/x11_desktop_shared.h"
#include "platform/x11/x11_key_loans.h"

namespace quorvale {

namespace {

// The virtual key codes we can type, as keysyms.
constexpr std::uint16_t kVirtualKeyN = 45;
constexpr xcb_keysym_t kKeysymN = 0x6e;
constexpr xcb_keysym_t kKeysymShiftL = 0xffe1;
constexpr xcb_keysym_t kKeysymControlL = 0xffe3;
constexpr xcb_keysym_t kKeysymAltL = 0xffe9;

constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kCommand = 0x100000;

}  // namespace

bool X11Applications::openApplication(const std::string& bundleIdentifier, bool activates,
                                      LaunchCompletion completion) {
    return launches_->launch(bundleIdentifier, [this, activates, completion = std::move(completion)](
                                                   LaunchOutcome outcome) {
        if (activates && outcome.application) activate(outcome.application->pid);
        completion(std::move(outcome));
    });
}

bool X11Applications::runNewWindowAction(const std::string& bundleIdentifier) {
    return launches_->runNewWindowAction(bundleIdentifier);
}

std::vector<pid_t> X11Applications::processesOf(pid_t pid) const {
    const X11DesktopShared::Snapshot snap = shared_.snapshot(X11WindowState::geometry);
    std::vector<pid_t> processes{pid};
    for (const auto& [process, application] : snap.applicationOf) {
        if (process != pid && application == snap.applicationPid(pid)) processes.push_back(process);
    }
    return processes;
}

xcb_window_t X11Applications::focusOwnedBy(const std::vector<pid_t>& processes) const {
    xcb_connection_t* c = connection_.xcb();
    const auto focus = connection_.reply(xcb_get_input_focus_reply, xcb_get_input_focus(c));
    if (!focus) return XCB_WINDOW_NONE;
    // The focus may sit on a child of the application's window (a toolkit's
    // focus proxy); the window that names its process is above it.
    xcb_window_t window = focus->focus;
    for (int depth = 0; depth < 8 && window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT; ++depth) {
        const pid_t owner = readWindowState(connection_, window, X11WindowState::owner).pid;
        if (std::find(processes.begin(), processes.end(), owner) != processes.end()) return window;
        const auto tree = connection_.reply(xcb_query_tree_reply, xcb_query_tree(c, window));
        if (!tree || tree->parent == tree->root) return XCB_WINDOW_NONE;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<pid_t> X11Applications::focusedProcess(pid_t pid) const {
    if (connection_.isBroken()) return std::nullopt;
    const xcb_window_t window = focusOwnedBy(processesOf(pid));
    if (window == XCB_WINDOW_NONE) return std::nullopt;
    return readWindowState(connection_, window, X11WindowState::owner).pid;
}

bool X11Applications::postKeyEvent(pid_t pid, std::uint16_t keyCode, std::uint64_t modifiers, bool keyDown) {
    if (keyCode != kVirtualKeyN || connection_.isBroken()) return false;
    std::vector<xcb_keysym_t> held;
    if (modifiers & (kCommand | kControl)) held.push_back(kKeysymControlL);
    if (modifiers & kShift) held.push_back(kKeysymShiftL);
    if (modifiers & kOption) held.push_back(kKeysymAltL);

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_.xcb());
    if (!symbols) return false;
    auto codeOf = [&](xcb_keysym_t sym) -> xcb_keycode_t {
        const X11Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, sym));
        return codes ? codes.get()[0] : XCB_NO_SYMBOL;
    };
    const xcb_keycode_t key = codeOf(kKeysymN);
    std::vector<xcb_keycode_t> heldCodes;
    for (xcb_keysym_t sym : held) heldCodes.push_back(codeOf(sym));
    xcb_key_symbols_free(symbols);
    if (key == XCB_NO_SYMBOL) return false;

    // XTEST types into whatever has the focus: a press may only go out
    // while the application's own window has it. Its release goes out
    // regardless, or the server would keep the keys down.
    bool releasing = false;
    if (!keyDown) {
        std::lock_guard lock(keysMutex_);
        const auto pressed = std::find(keysDown_.begin(), keysDown_.end(), pid);
        releasing = pressed != keysDown_.end();
        if (releasing) keysDown_.erase(pressed);
    }
    const bool checked = !releasing;
    const std::vector<pid_t> processes = checked ? processesOf(pid) : std::vector<pid_t>{};
    xcb_connection_t* c = connection_.xcb();
    // The check and the press happen with the server held: a window manager
    // handing the focus to a window that has just appeared (another
    // application starting beside this one) cannot come between them.
    std::optional<X11Connection::ServerGrab> grab;
    if (checked) grab.emplace(connection_);
    if (checked && focusOwnedBy(processes) == XCB_WINDOW_NONE) return false;

    if (keyDown) {
        for (xcb_keycode_t code : heldCodes) {
            if (code != XCB_NO_SYMBOL) xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::lock_guard lock(keysMutex_);
        keysDown_.push_back(pid);
    } else {
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = heldCodes.rbegin(); it != heldCodes.rend(); ++it) {
            if (*it != XCB_NO_SYMBOL) xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
    }
    connection_.flush();
    return true;
}

namespace {

constexpr xcb_keysym_t kKeysymReturn = 0xff0d;
constexpr xcb_keysym_t kKeysymTab = 0xff09;

std::string codePointName(std::uint32_t cp) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "U+";
    for (int shift = cp > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) out += digits[(cp >> shift) & 0xF];
    return out;
}

// The keys of a UTF-8 text, one keysym per character, Return for a line
// feed and Tab for a tab, each with the character it stands for; or the
// first character that no key stands for (another control character, or a
// byte that is not UTF-8).
struct TextKeys {
    std::vector<std::pair<xcb_keysym_t, std::string>> keys;
    std::optional<std::string> refused;
};

TextKeys keysOf(const std::string& text) {
    TextKeys out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0;
        std::size_t length = 1;
        if (byte < 0x80) {
            cp = byte;
        } else if ((byte & 0xE0) == 0xC0) {
            cp = byte & 0x1F, length = 2;
        } else if ((byte & 0xF0) == 0xE0) {
            cp = byte & 0x0F, length = 3;
        } else if ((byte & 0xF8) == 0xF0) {
            cp = byte & 0x07, length = 4;
        } else {
            out.refused = "byte 0x" + codePointName(byte).substr(4);
            return out;
        }
        bool valid = i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.refused = "byte 0x" + codePointName(byte).substr(4);
            return out;
        }
        const std::string character = text.substr(i, length);
        i += length;
        if (cp == '\n') {
            out.keys.emplace_back(kKeysymReturn, character);
            continue;
        }
        if (cp == '\t') {
            out.keys.emplace_back(kKeysymTab, character);
            continue;
        }
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            out.refused = codePointName(cp);
            return out;
        }
        // Latin-1 keysyms are the code points; the rest of Unicode is offset.
        out.keys.emplace_back(cp < 0x100 ? cp : 0x01000000 + cp, character);
    }
    return out;
}

}  // namespace

Applications::TypedText X11Applications::typeText(pid_t pid, const std::string& text, std::string_view controlKeys) {
    using Outcome = TypedText::Outcome;
    if (connection_.isBroken()) return {Outcome::focusElsewhere, {}};
    TextKeys keys = keysOf(text);
    if (keys.refused) return {Outcome::untypeable, *keys.refused};
    keys.keys.emplace_back(kKeysymReturn, "\n");
    // Control and a letter's key make the letter's control character,
    // whatever the letter's case: the key alone is enough. They go first.
    std::vector<xcb_keysym_t> keysyms;
    for (const char c : controlKeys) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x01 || byte > 0x1A) return {Outcome::untypeable, codePointName(byte)};
        keysyms.push_back(static_cast<xcb_keysym_t>('a' + byte - 1));
    }
    for (const auto& [sym, character] : keys.keys) keysyms.push_back(sym);

    const std::vector<pid_t> processes = processesOf(pid);
    // The focus check, the reading of the keyboard map, the keys lent to
    // what it lacks and the keys themselves happen with the server held: no
    // window manager moves the focus and no other client changes the map in
    // between, and every client hears of the map's change before the keys.
    X11KeyLoans::Typing typing(connection_.keyLoans());
    const xcb_window_t reader = focusOwnedBy(processes);
    if (reader == XCB_WINDOW_NONE) return {Outcome::focusElsewhere, {}};
    const std::optional<X11KeyPlan> plan = typing.keysFor(keysyms);
    if (!plan) return {Outcome::focusElsewhere, {}};
    if (plan->refused) {
        const std::size_t refused = *plan->refused;
        if (refused < controlKeys.size()) {
            return {Outcome::untypeable, codePointName(static_cast<unsigned char>(controlKeys[refused]))};
        }
        return {Outcome::untypeable, keys.keys[refused - controlKeys.size()].second};
    }
    if (!controlKeys.empty() && plan->controlKey == 0) {
        // What the plan lent goes back as after any typing.
        typing.typedInto(XCB_WINDOW_NONE);
        return {Outcome::untypeable, codePointName(static_cast<unsigned char>(controlKeys.front()))};
    }
    xcb_connection_t* c = connection_.xcb();
    const xcb_keycode_t shift = plan->shiftKey;
    const xcb_keycode_t control = plan->controlKey;
    for (std::size_t i = 0; i < plan->strokes.size(); ++i) {
        const X11KeyPlan::Stroke& stroke = plan->strokes[i];
        const bool controlled = i < controlKeys.size();
        if (controlled) xcb_test_fake_input(c, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (stroke.shifted) xcb_test_fake_input(c, XCB_KEY_PRESS, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_PRESS, stroke.key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, stroke.key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (stroke.shifted) xcb_test_fake_input(c, XCB_KEY_RELEASE, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (controlled) xcb_test_fake_input(c, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    typing.typedInto(reader);
    return {Outcome::typed, {}};
}

}  // namespace quorvale
