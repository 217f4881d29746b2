// Noting the X events that may mean the user left a watched window, and judging them on the main thread.
#include "platform/x11/x11_attention_watch.h"

#include <xcb/xinput.h>

#include <utility>
#include <vector>

namespace quorvale {

namespace {

// Turns raw X events into at most one departure call per watch, in two stages. The listener only
// marks bits on the entries an event concerns and defers one judging; the judging then asks the
// server how things stand now, so an event whose effect has already been undone ends nothing.
// Entries, their change bits and the queued flag are shared between the two stages under mutex_,
// which is released before server queries and handlers run. The connection is listened to from the
// first watch until the last one goes.
constexpr std::uint32_t kButtonPresses = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
// A window on every desktop.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// ICCCM's WM_STATE of a window its window manager iconified.
constexpr std::uint32_t kIconicState = 3;

// X reports scrolling as button presses: 4 and 5 for vertical steps, 6 and 7 for horizontal ones.
// Buttons 1 to 3, and 8 upwards, count as clicks.
bool isWheelStep(std::uint32_t button) { return button >= 4 && button <= 7; }

}  // namespace

X11AttentionWatch::X11AttentionWatch(X11Connection& connection) : connection_(connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_.xcb(), &xcb_input_id);
    if (extension && extension->present) xinputOpcode_ = extension->major_opcode;
}

// A judging already deferred may still run after this object is gone. It holds its own share of
// alive_, finds false there and never touches the dead object.
X11AttentionWatch::~X11AttentionWatch() {
    alive_->store(false);
    listen(false);
}

// The handler fires at most once: a departure removes the entry, so following the window again
// takes a new watch. The frame is looked up here so that a later click can usually be placed with
// a single pointer query.
AttentionWatch::Handle X11AttentionWatch::watch(std::uint64_t window, Handler onLeave) {
    const auto client = static_cast<xcb_window_t>(window);
    // Structure and property events of the window, on this connection.
    connection_.watch(client);
    const xcb_window_t frame = connection_.topLevelAncestor(client);
    connection_.flush();
    std::uint64_t id = 0;
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        first = entries_.empty();
        entries_.emplace(id, Entry{client, frame, std::move(onLeave), 0});
    }
    // Called with mutex_ released, because note() takes mutex_ while the connection's event lock
    // is already held.
    if (first) listen(true);
    return Handle{id};
}

void X11AttentionWatch::unwatch(Handle handle) {
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        // A handle whose watch already ended by a departure finds nothing here, so unwatching it
        // late or twice does no harm.
        if (entries_.erase(handle.id) == 0) return;
        last = entries_.empty();
    }
    if (last) listen(false);
}

void X11AttentionWatch::listen(bool listening) {
    if (listening && !listener_) {
        // Without XInput 2.1 a click into another application reaches only
        // the window manager; the activation that follows still tells.
        rawClicks_ = xinputOpcode_ != 0 && connection_.addRawEventInterest(kButtonPresses);
        listener_ = connection_.addEventListener([this](const xcb_generic_event_t& event) { note(event); });
    } else if (!listening && listener_) {
        connection_.removeEventListener(*listener_);
        listener_.reset();
        // Interest is withdrawn only if adding it succeeded, which keeps the two calls paired.
        if (rawClicks_) connection_.removeRawEventInterest(kButtonPresses);
        rawClicks_ = false;
    }
}

void X11AttentionWatch::note(const xcb_generic_event_t& event) {
    const xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    // Which windows the event touches (none: all of them), and how.
    std::uint8_t change = 0;
    xcb_window_t about = XCB_WINDOW_NONE;
    // The top bit marks an event sent by another client with SendEvent; masking it off lets such
    // events match their type as well.
    switch (event.response_type & 0x7f) {
        case XCB_GE_GENERIC: {
            const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
            // Every extension's generic events share this response type, so the opcode must match
            // before event_type means anything.
            if (xinputOpcode_ == 0 || generic.extension != xinputOpcode_) return;
            if (generic.event_type != XCB_INPUT_RAW_BUTTON_PRESS) return;
            if (isWheelStep(reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event).detail)) return;
            change = click;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (property.window == connection_.root()) {
                if (property.atom == ewmh->_NET_ACTIVE_WINDOW) change = activeWindow;
                if (property.atom == ewmh->_NET_CURRENT_DESKTOP) change = desktop;
            } else {
                about = property.window;
                if (property.atom == ewmh->_NET_WM_DESKTOP) change = desktop;
                if (property.atom == ewmh->_NET_WM_STATE || property.atom == connection_.atoms().wmState) {
                    change = state;
                }
            }
            break;
        }
        case XCB_UNMAP_NOTIFY:
            about = reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
            change = mapping;
            break;
        case XCB_DESTROY_NOTIFY:
            about = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
            change = mapping;
            break;
        default: return;
    }
    if (change == 0) return;
    std::lock_guard lock(mutex_);
    bool noted = false;
    for (auto& [id, entry] : entries_) {
        // Raw clicks and root property changes name no window and mark every entry; an event about
        // one window marks only the entries watching it.
        if (about != XCB_WINDOW_NONE && about != entry.window) continue;
        entry.changes |= change;
        noted = true;
    }
    // A burst of events leads to one judging: later ones just add bits to the entries until
    // judge() clears the flag.
    if (!noted || judgingQueued_) return;
    judgingQueued_ = true;
    connection_.defer([this, alive = alive_] {
        if (alive->load()) judge();
    });
}

// Reads what has already arrived and judges it at once. A judging deferred meanwhile still runs
// later, but finds the bits cleared and does nothing for them.
void X11AttentionWatch::catchUp() {
    {
        std::lock_guard lock(mutex_);
        if (entries_.empty()) return;
    }
    connection_.readEvents();
    judge();
}

void X11AttentionWatch::judge() {
    struct Due {
        std::uint64_t id;
        xcb_window_t window;
        xcb_window_t frame;
        std::uint8_t changes;
    };
    std::vector<Due> due;
    {
        std::lock_guard lock(mutex_);
        judgingQueued_ = false;
        for (auto& [id, entry] : entries_) {
            if (entry.changes == 0) continue;
            due.push_back({id, entry.window, entry.frame, entry.changes});
            // Cleared together with the copy, so an event noted during the queries below sets a
            // fresh bit and queues another judging.
            entry.changes = 0;
        }
    }
    for (Due& one : due) {
        const std::optional<AttentionDeparture> how = departureOf(one.window, one.frame, one.changes);
        Handler onLeave;
        {
            std::lock_guard lock(mutex_);
            const auto it = entries_.find(one.id);
            // Unwatched meanwhile, by the handler of another watch.
            if (it == entries_.end()) continue;
            // Keeps the frame that clickedOutside() may have looked up anew, even when the window
            // was not left.
            it->second.frame = one.frame;
            if (!how) continue;
            // Moved out and erased before the call, so the handler runs without mutex_ and may
            // itself watch or unwatch.
            onLeave = std::move(it->second.onLeave);
            entries_.erase(it);
        }
        if (onLeave) onLeave(*how);
    }
    // Checked afresh after the handlers, since they may have added or removed watches.
    bool none = false;
    {
        std::lock_guard lock(mutex_);
        none = entries_.empty();
    }
    if (none) listen(false);
}

// The first matching test names the departure. An iconified window that was also unmapped has
// mapping and state set (8 + 16 = 24) and is reported as unmapped.
std::optional<AttentionDeparture> X11AttentionWatch::departureOf(xcb_window_t window, xcb_window_t& frame,
                                                                 std::uint8_t changes) {
    const xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    if (changes & mapping) {
        const auto attributes =
            connection_.reply(xcb_get_window_attributes_reply, xcb_get_window_attributes(connection_.xcb(), window));
        // A destroyed window gives no reply and counts as unmapped too.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return AttentionDeparture::unmapped;
    }
    if (changes & state) {
        if (cardinal(window, connection_.atoms().wmState, connection_.atoms().wmState) == kIconicState) {
            return AttentionDeparture::minimised;
        }
        const auto states = connection_.reply(xcb_get_property_reply,
                                              connection_.requestProperty(window, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM));
        if (states && states->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
            // The length is in bytes and each atom takes four: 12 bytes hold 3 states.
            const int count = xcb_get_property_value_length(states.get()) / 4;
            for (int i = 0; i < count; ++i) {
                if (atoms[i] == ewmh->_NET_WM_STATE_HIDDEN) return AttentionDeparture::minimised;
            }
        }
    }
    if (changes & desktop) {
        const auto own = cardinal(window, ewmh->_NET_WM_DESKTOP, XCB_ATOM_CARDINAL);
        const auto shown = cardinal(connection_.root(), ewmh->_NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL);
        // With the window on desktop 2 and desktop 0 shown, the user has left. If either property
        // can't be read, nothing is concluded.
        if (own && shown && *own != kAllDesktops && *own != *shown) return AttentionDeparture::otherDesktop;
    }
    // A click comes before the activation the window manager makes of it.
    if ((changes & click) && clickedOutside(window, frame)) return AttentionDeparture::clickOutside;
    if (changes & activeWindow) {
        const auto active = cardinal(connection_.root(), ewmh->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
        if (active && *active != XCB_WINDOW_NONE && *active != window) return AttentionDeparture::otherWindowActive;
    }
    return std::nullopt;
}

bool X11AttentionWatch::clickedOutside(xcb_window_t window, xcb_window_t& frame) {
    // Raw events carry no position: the pointer is read now, a moment after
    // the press, which is where the click went for all a hand can move.
    const auto pointer =
        connection_.reply(xcb_query_pointer_reply, xcb_query_pointer(connection_.xcb(), connection_.root()));
    if (!pointer) return false;
    // No child under the pointer means it is over the bare root, outside every window.
    if (pointer->child == XCB_WINDOW_NONE) return true;
    if (pointer->child == frame) return false;
    // The window manager may have framed it anew since it was looked up.
    frame = connection_.topLevelAncestor(window);
    return pointer->child != frame;
}

// Gives the property's first 32-bit value, or nothing when it is absent, of another type or
// format, or empty, so callers can tell a missing value from zero.
std::optional<std::uint32_t> X11AttentionWatch::cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    const auto value =
        connection_.reply(xcb_get_property_reply, connection_.requestProperty(window, property, type, 1));
    if (!value || value->format != 32 || xcb_get_property_value_length(value.get()) < 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(value.get()));
}

}  // namespace quorvale
