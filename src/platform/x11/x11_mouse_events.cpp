// XInput 2 raw button, motion and key events and the pointer's position turned into button downs, drags and ups, with their modifiers, on the main queue.
#include "platform/x11/x11_mouse_events.h"

#include <xcb/xinput.h>

#include <chrono>
#include <memory>

#include "platform/keysyms.h"
#include "platform/x11/x11_modifier_monitor.h"

namespace quorvale {
namespace {

// How long, at most, a release waits for another client's pointer grab to end.
constexpr int kReleaseWaits = 50;
constexpr std::chrono::milliseconds kReleaseWait{10};
constexpr std::uint32_t kWatchMask =
    XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
    XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;

}  // namespace

X11MouseEvents::X11MouseEvents(X11Connection& connection, Screens& screens, Scheduler& scheduler)
    : connection_(connection), screens_(screens), scheduler_(scheduler) {
    // The version the connection asked for its raw events: the one this needs.
    if (!connection_.hasRawEvents()) return;
    xinputOpcode_ = xcb_get_extension_data(connection_.xcb(), &xcb_input_id)->major_opcode;
    available_ = true;
}

X11MouseEvents::~X11MouseEvents() {
    alive_->store(false);
    stopFollowing();
    if (listener_) {
        connection_.removeEventListener(*listener_);
        select(false);
    }
}

bool X11MouseEvents::select(bool watching) {
    if (watching) return connection_.addRawEventInterest(kWatchMask);
    connection_.removeRawEventInterest(kWatchMask);
    return true;
}

std::optional<MouseEventMonitor::Handle> X11MouseEvents::addGlobalMonitor(std::uint64_t mask, Handler handler) {
    if (!available_) return std::nullopt;
    if (!listener_) {
        if (!select(true)) return std::nullopt;
        // After the selection: a key that changes in between is in the
        // seed or in the events that follow, and both say the same.
        loadModifierMapping();
        loadEscapeKeys();
        seedModifiers();
        listener_ = connection_.addEventListener([this](const xcb_generic_event_t& event) { note(event); });
    }
    return monitors_.add(mask, std::move(handler), false);
}

std::optional<MouseEventMonitor::Handle> X11MouseEvents::addLocalMonitor(std::uint64_t mask, Handler handler) {
    if (!available_) return std::nullopt;
    return monitors_.add(mask, std::move(handler), true);
}

void X11MouseEvents::removeMonitor(Handle handle) {
    monitors_.remove(handle);
    if (!monitors_.wants(MouseEvent::Type::leftMouseDragged)) stopFollowing();
    if (monitors_.empty() && listener_) {
        connection_.removeEventListener(*listener_);
        listener_.reset();
        select(false);
        std::lock_guard lock(mutex_);
        buttonDown_ = false;
        otherButtonsDown_ = 0;
        dragPending_ = false;
    }
}

void X11MouseEvents::loadModifierMapping() {
    xcb_connection_t* conn = connection_.xcb();
    const auto mapping = connection_.reply(xcb_get_modifier_mapping_reply, xcb_get_modifier_mapping(conn));
    std::array<std::uint8_t, 256> modifiers{};
    if (mapping) {
        const int perModifier = mapping->keycodes_per_modifier;
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
                if (keycode != 0) modifiers[keycode] |= static_cast<std::uint8_t>(1u << modifier);
            }
        }
    }
    std::lock_guard lock(mutex_);
    keyModifiers_ = modifiers;
}

void X11MouseEvents::loadEscapeKeys() {
    xcb_connection_t* conn = connection_.xcb();
    const xcb_setup_t* setup = xcb_get_setup(conn);
    const auto mapping = connection_.reply(
        xcb_get_keyboard_mapping_reply,
        xcb_get_keyboard_mapping(conn, setup->min_keycode,
                                 static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)));
    std::array<bool, 256> escape{};
    if (mapping && mapping->keysyms_per_keycode > 0) {
        const int perKey = mapping->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int count = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
        for (int i = 0; i < count; ++i) {
            if (keysyms[i] == ks::escape) escape[static_cast<std::size_t>(setup->min_keycode + i / perKey)] = true;
        }
    }
    std::lock_guard lock(mutex_);
    escapeKey_ = escape;
}

void X11MouseEvents::seedModifiers() {
    const std::uint16_t state = queryPointerMask();
    std::lock_guard lock(mutex_);
    keyDown_.fill(false);
    seededModifiers_ = state & 0xff & ~XCB_MOD_MASK_LOCK;
    lockOn_ = (state & XCB_MOD_MASK_LOCK) != 0;
    buttonDown_ = (state & XCB_BUTTON_MASK_1) != 0;
    otherButtonsDown_ = 0;
    if (state & XCB_BUTTON_MASK_2) otherButtonsDown_ |= 1u << 2;
    if (state & XCB_BUTTON_MASK_3) otherButtonsDown_ |= 1u << 3;
}

bool X11MouseEvents::noteKey(std::uint8_t keycode, bool press) {
    const std::uint8_t modifiers = keyModifiers_[keycode];
    if (press && keyDown_[keycode]) return false;  // auto-repeat
    keyDown_[keycode] = press;
    if (press && (modifiers & XCB_MOD_MASK_LOCK)) lockOn_ = !lockOn_;
    if (!press) seededModifiers_ &= static_cast<std::uint16_t>(~modifiers);
    return true;
}

std::uint16_t X11MouseEvents::modifierStateLocked() const {
    std::uint16_t state = seededModifiers_;
    for (std::size_t keycode = 0; keycode < keyDown_.size(); ++keycode) {
        if (keyDown_[keycode]) state |= keyModifiers_[keycode];
    }
    state &= static_cast<std::uint16_t>(~XCB_MOD_MASK_LOCK);
    if (lockOn_) state |= XCB_MOD_MASK_LOCK;
    return state;
}

std::uint16_t X11MouseEvents::queryPointerMask() {
    xcb_connection_t* conn = connection_.xcb();
    const auto pointer = connection_.reply(xcb_query_pointer_reply, xcb_query_pointer(conn, connection_.root()));
    return pointer ? pointer->mask : 0;
}

bool X11MouseEvents::leftButtonDown() {
    if (!listener_) return (queryPointerMask() & XCB_BUTTON_MASK_1) != 0;
    connection_.readEvents();
    std::lock_guard lock(mutex_);
    return buttonDown_;
}

bool X11MouseEvents::anyButtonDown() {
    if (!listener_) {
        return (queryPointerMask() & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)) != 0;
    }
    connection_.readEvents();
    std::lock_guard lock(mutex_);
    return buttonDown_ || otherButtonsDown_ != 0;
}

void X11MouseEvents::note(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
        // Asking for the new map is a round trip: not under the event lock.
        scheduler_.post([this, alive = alive_] {
            if (!alive->load()) return;
            loadModifierMapping();
            loadEscapeKeys();
        });
        return;
    }
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != xinputOpcode_) return;
    std::optional<MouseEvent::Type> type;
    std::uint64_t flags = 0;
    {
        std::lock_guard lock(mutex_);
        if (generic.event_type == XCB_INPUT_RAW_KEY_PRESS || generic.event_type == XCB_INPUT_RAW_KEY_RELEASE) {
            const auto& key = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
            const auto keycode = static_cast<std::uint8_t>(key.detail);
            const bool press = generic.event_type == XCB_INPUT_RAW_KEY_PRESS;
            if (!noteKey(keycode, press) || !press || !escapeKey_[keycode]) return;
            type = MouseEvent::Type::escapeKeyDown;
        } else if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS ||
                   generic.event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
            const std::uint32_t button = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event).detail;
            const bool press = generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
            if (button == 1) {
                buttonDown_ = press;
                type = press ? MouseEvent::Type::leftMouseDown : MouseEvent::Type::leftMouseUp;
            } else if (button == 2 || button == 3 || (button >= 8 && button < 32)) {
                // 4 to 7 are a wheel's steps.
                const std::uint32_t bit = std::uint32_t{1} << button;
                otherButtonsDown_ = press ? otherButtonsDown_ | bit : otherButtonsDown_ & ~bit;
                if (button == 3) {
                    type = press ? MouseEvent::Type::rightMouseDown : MouseEvent::Type::rightMouseUp;
                } else {
                    type = press ? MouseEvent::Type::otherMouseDown : MouseEvent::Type::otherMouseUp;
                }
            } else {
                return;
            }
        } else if (generic.event_type == XCB_INPUT_RAW_MOTION) {
            if (!buttonDown_ || dragPending_) return;
            dragPending_ = true;
            type = MouseEvent::Type::leftMouseDragged;
        }
        if (!type) return;
        flags = X11ModifierMonitor::flagsFromState(modifierStateLocked());
    }
    scheduler_.post([this, alive = alive_, t = *type, flags] {
        if (alive->load()) deliver(t, flags);
    });
}

bool X11MouseEvents::pointerGrabbedByAnother() {
    xcb_connection_t* conn = connection_.xcb();
    // The probe's grab is let go of in the same breath, before its answer is
    // read: while it holds, every click goes to it and is lost, and a quick
    // user's next click (a tool's, always) would land in the wait for the
    // answer. Letting go of a grab another client holds changes nothing.
    const xcb_grab_pointer_cookie_t asked = xcb_grab_pointer(
        conn, 0, connection_.root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(conn, XCB_CURRENT_TIME);
    xcb_flush(conn);
    const auto grab = connection_.reply(xcb_grab_pointer_reply, asked);
    return grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

void X11MouseEvents::deliverRelease(MouseEvent::Type type, int attempt, std::uint64_t flags) {
    // A window manager moving or resizing a window holds the pointer until
    // it has seen the release itself, and then puts the window where the
    // drag left it: an answer to the release (a snap, neighbours following
    // a resize) must come after that, or the window manager undoes it. Its
    // grab tells when.
    if (attempt < kReleaseWaits && pointerGrabbedByAnother()) {
        scheduler_.postAfter(kReleaseWait, [this, alive = alive_, type, attempt, flags] {
            if (alive->load()) deliverRelease(type, attempt + 1, flags);
        });
        return;
    }
    deliverNow(type, flags);
}

void X11MouseEvents::deliver(MouseEvent::Type type, std::uint64_t flags) {
    switch (type) {
        case MouseEvent::Type::leftMouseUp:
        case MouseEvent::Type::rightMouseUp:
        case MouseEvent::Type::otherMouseUp: deliverRelease(type, 0, flags); return;
        case MouseEvent::Type::leftMouseDown:
            deliverNow(type, flags);
            startFollowing();
            return;
        case MouseEvent::Type::escapeKeyDown:
            // Every Escape comes here; the pointer is asked only for a monitor that wants it.
            if (monitors_.wants(type)) deliverNow(type, flags);
            return;
        case MouseEvent::Type::leftMouseDragged:
        case MouseEvent::Type::rightMouseDown:
        case MouseEvent::Type::otherMouseDown: deliverNow(type, flags); return;
    }
}

void X11MouseEvents::deliverNow(MouseEvent::Type type, std::uint64_t flags, std::optional<Point> location) {
    if (type == MouseEvent::Type::leftMouseDragged) {
        std::lock_guard lock(mutex_);
        dragPending_ = false;
    }
    const Point at = location ? *location : screens_.mouseLocation();
    if (type == MouseEvent::Type::leftMouseDown || type == MouseEvent::Type::leftMouseDragged) lastLocation_ = at;
    monitors_.deliver(MouseEvent{type, at, flags}, false);
}

void X11MouseEvents::startFollowing() {
    if (following_.isActive() || !monitors_.wants(MouseEvent::Type::leftMouseDragged)) return;
    following_ = scheduler_.scheduleRepeating(followInterval, [this, alive = alive_] {
        if (alive->load()) follow();
    });
}

void X11MouseEvents::stopFollowing() {
    following_.cancel();
    following_ = {};
    lastLocation_.reset();
}

void X11MouseEvents::follow() {
    std::uint64_t flags = 0;
    {
        std::lock_guard lock(mutex_);
        if (!buttonDown_) {
            stopFollowing();
            return;
        }
        // Raw motion is ahead of this read; its drag says where the pointer is.
        if (dragPending_) return;
        flags = X11ModifierMonitor::flagsFromState(modifierStateLocked());
    }
    const Point at = screens_.mouseLocation();
    if (lastLocation_ && *lastLocation_ == at) return;
    deliverNow(MouseEvent::Type::leftMouseDragged, flags, at);
}

}  // namespace quorvale
