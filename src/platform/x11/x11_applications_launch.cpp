// X11 applications: launching from desktop entries and key events typed into an application's own focused window.
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <utility>

#include "platform/x11/x11_applications.h"
#include "platform/x11/x11_desktop_shared.h"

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

    // XTEST types into whatever has the focus: the event may only go out
    // while the application's own window is the active one.
    const auto active = shared_.activeWindow();
    if (!active || readWindowState(connection_, *active, X11WindowState::owner).pid != pid) return false;

    xcb_connection_t* c = connection_.xcb();
    if (keyDown) {
        for (xcb_keycode_t code : heldCodes) {
            if (code != XCB_NO_SYMBOL) xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    } else {
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = heldCodes.rbegin(); it != heldCodes.rend(); ++it) {
            if (*it != XCB_NO_SYMBOL) xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
    }
    connection_.flush();
    return true;
}

}  // namespace quorvale
