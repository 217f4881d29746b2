// XInput 2 raw button and motion events turned into left-button down, drag and up on the main queue.
#include "platform/x11/x11_mouse_events.h"

#include <xcb/xinput.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/x11/x11_modifier_monitor.h"

namespace quorvale {
namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// What X11InputIdleTimes selects; kept while nobody watches the button.
constexpr std::uint32_t kIdleMask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
// How long, at most, a release waits for another client's pointer grab to end.
constexpr int kReleaseWaits = 50;
constexpr std::chrono::milliseconds kReleaseWait{10};
constexpr std::uint32_t kWatchMask =
    kIdleMask | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;

}  // namespace

X11MouseEvents::X11MouseEvents(X11Connection& connection, Screens& screens, Scheduler& scheduler)
    : connection_(connection), screens_(screens), scheduler_(scheduler) {
    xcb_connection_t* conn = connection_.xcb();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(conn, &xcb_input_id);
    if (!extension || !extension->present) return;
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(conn, xcb_input_xi_query_version(conn, 2, 2), nullptr), &std::free);
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1)) return;
    xinputOpcode_ = extension->major_opcode;
    available_ = true;
}

X11MouseEvents::~X11MouseEvents() {
    alive_->store(false);
    if (listener_) {
        connection_.removeEventListener(*listener_);
        select(false);
    }
}

bool X11MouseEvents::select(bool watching) {
    xcb_connection_t* conn = connection_.xcb();
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, watching ? kWatchMask : kIdleMask};
    xcb_generic_error_t* error =
        xcb_request_check(conn, xcb_input_xi_select_events_checked(conn, connection_.root(), 1, &selection.head));
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}

std::optional<MouseEventMonitor::Handle> X11MouseEvents::addGlobalMonitor(std::uint64_t mask, Handler handler) {
    if (!available_) return std::nullopt;
    if (!listener_) {
        if (!select(true)) return std::nullopt;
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
    if (monitors_.empty() && listener_) {
        connection_.removeEventListener(*listener_);
        listener_.reset();
        select(false);
        std::lock_guard lock(mutex_);
        buttonDown_ = false;
        dragPending_ = false;
    }
}

void X11MouseEvents::note(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != xinputOpcode_) return;
    std::optional<MouseEvent::Type> type;
    {
        std::lock_guard lock(mutex_);
        if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS || generic.event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
            if (reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event).detail != 1) return;
            const bool press = generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
            buttonDown_ = press;
            type = press ? MouseEvent::Type::leftMouseDown : MouseEvent::Type::leftMouseUp;
        } else if (generic.event_type == XCB_INPUT_RAW_MOTION) {
            if (!buttonDown_ || dragPending_) return;
            dragPending_ = true;
            type = MouseEvent::Type::leftMouseDragged;
        }
    }
    if (!type) return;
    scheduler_.post([this, alive = alive_, t = *type] {
        if (alive->load()) deliver(t);
    });
}

bool X11MouseEvents::pointerGrabbedByAnother() {
    xcb_connection_t* conn = connection_.xcb();
    const X11Reply<xcb_grab_pointer_reply_t> grab(xcb_grab_pointer_reply(
        conn,
        xcb_grab_pointer(conn, 0, connection_.root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr));
    if (!grab) return false;
    if (grab->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_pointer(conn, XCB_CURRENT_TIME);
        xcb_flush(conn);
        return false;
    }
    return grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

void X11MouseEvents::deliverRelease(int attempt) {
    // A window manager moving a window by its title bar holds the pointer
    // until it has seen the release itself, and then puts the window where
    // the drag left it: an answer to the release (a snap) must come after
    // that, or the window manager undoes it. Its grab tells when.
    if (attempt < kReleaseWaits && pointerGrabbedByAnother()) {
        scheduler_.postAfter(kReleaseWait, [this, alive = alive_, attempt] {
            if (alive->load()) deliverRelease(attempt + 1);
        });
        return;
    }
    deliverNow(MouseEvent::Type::leftMouseUp);
}

void X11MouseEvents::deliver(MouseEvent::Type type) {
    if (type == MouseEvent::Type::leftMouseUp) {
        deliverRelease(0);
        return;
    }
    deliverNow(type);
}

void X11MouseEvents::deliverNow(MouseEvent::Type type) {
    if (type == MouseEvent::Type::leftMouseDragged) {
        std::lock_guard lock(mutex_);
        dragPending_ = false;
    }
    xcb_connection_t* conn = connection_.xcb();
    const X11Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(conn, xcb_query_pointer(conn, connection_.root()), nullptr));
    const std::uint64_t flags = pointer ? X11ModifierMonitor::flagsFromState(pointer->mask) : 0;
    monitors_.deliver(MouseEvent{type, screens_.mouseLocation(), flags}, false);
}

}  // namespace quorvale
