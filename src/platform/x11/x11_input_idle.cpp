// Raw key and button presses from XInput 2, and the screen saver's idle time where they are not to be had.
#include "platform/x11/x11_input_idle.h"

#include <xcb/screensaver.h>
#include <xcb/xinput.h>

namespace quorvale {
namespace {

// The constructor adds this mask and the destructor removes it, so both must go on using the same
// value.
constexpr std::uint32_t kPresses = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;

// Button 0 gives nothing, so `note` drops the press; button 8, say, counts as `otherMouseDown`.
std::optional<InputEventKind> kindOfButton(std::uint32_t button) {
    switch (button) {
        case 1: return InputEventKind::leftMouseDown;
        case 3: return InputEventKind::rightMouseDown;
        case 4:
        case 5:
        case 6:
        case 7: return InputEventKind::scrollWheel;
        default: return button == 0 ? std::nullopt : std::optional(InputEventKind::otherMouseDown);
    }
}

}  // namespace

X11InputIdleTimes::X11InputIdleTimes(X11Connection& connection) : connection_(connection) {
    // xcb owns this cached reply, so it is not freed here.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_.xcb(), &xcb_input_id);
    if (!extension || !extension->present) return;
    // Any return before the listener is added leaves `listener_` empty, which sends every later
    // question to the screen saver and gives the destructor nothing to undo.
    if (!connection_.addRawEventInterest(kPresses)) return;
    xinputOpcode_ = extension->major_opcode;
    listener_ = connection_.addEventListener([this](const xcb_generic_event_t& event) { note(event); });
}

X11InputIdleTimes::~X11InputIdleTimes() {
    if (!listener_) return;
    connection_.removeEventListener(*listener_);
    connection_.removeRawEventInterest(kPresses);
}

void X11InputIdleTimes::note(const xcb_generic_event_t& event) {
    // The top bit only marks an event sent by another client, so it is masked off before the type
    // is compared.
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    // Event numbers are each extension's own, so they mean nothing until the opcode has matched.
    if (generic.extension != xinputOpcode_) return;
    std::optional<InputEventKind> kind;
    if (generic.event_type == XCB_INPUT_RAW_KEY_PRESS) {
        kind = InputEventKind::keyDown;
    } else if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        kind = kindOfButton(reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event).detail);
    }
    if (!kind) return;
    std::lock_guard lock(mutex_);
    // This is the time of reading, not the server's, so it compares directly with the clock
    // `secondsSinceLastEvent` reads.
    last_[*kind] = std::chrono::steady_clock::now();
}

double X11InputIdleTimes::secondsSinceAnyInput() const {
    xcb_connection_t* conn = connection_.xcb();
    const auto info =
        connection_.reply(xcb_screensaver_query_info_reply, xcb_screensaver_query_info(conn, connection_.root()));
    return info ? info->ms_since_user_input / 1000.0 : never;
}

double X11InputIdleTimes::secondsSinceLastEvent(InputEventKind kind) const {
    if (!listener_) return secondsSinceAnyInput();
    std::lock_guard lock(mutex_);
    const auto it = last_.find(kind);
    // No press of this kind has been noted since the listener was added; earlier ones are unknown.
    if (it == last_.end()) return never;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - it->second).count();
}

}  // namespace quorvale
