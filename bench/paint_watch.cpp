// Following a process's windows through X Damage: every window it has, the new ones, and its menus opening and closing.
#include "paint_watch.h"

#include <xcb/damage.h>

#include <poll.h>

#include <algorithm>

#include "platform/x11/x11_window_state.h"

namespace quorvale::bench {

namespace {

// The most a text cursor's blink damages, with the room Qt repaints around
// it: 8 x 15 pixels beside the tests' fonts. What else a window draws is
// wider.
constexpr std::uint16_t kCaretWidth = 10, kCaretHeight = 40;

std::vector<xcb_window_t> childrenOf(const X11Connection& x, xcb_window_t parent) {
    X11Reply<xcb_query_tree_reply_t> tree(x.reply(xcb_query_tree_reply, xcb_query_tree(x.xcb(), parent)));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

}  // namespace

std::unique_ptr<PaintWatch> PaintWatch::open(pid_t pid, std::string* error) {
    std::unique_ptr<PaintWatch> w(new PaintWatch);
    w->pid_ = pid;
    w->x_ = X11Connection::open({}, error);
    if (!w->x_) return nullptr;
    X11Connection& x = *w->x_;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x.xcb(), &xcb_damage_id);
    if (!damage || !damage->present || !x.hasResourceExtension()) {
        if (error) *error = "the X server lacks the Damage or the XRes extension";
        return nullptr;
    }
    w->damageEvent_ = damage->first_event;
    // The server answers a client that has not said which version it speaks
    // with errors.
    X11Reply<xcb_damage_query_version_reply_t> version(
        x.reply(xcb_damage_query_version_reply, xcb_damage_query_version(x.xcb(), 1, 1)));
    if (!version) {
        if (error) *error = "the X server did not answer the Damage version query";
        return nullptr;
    }
    PaintWatch* self = w.get();
    x.addEventListener([self](const xcb_generic_event_t& event) {
        const Clock::time_point now = Clock::now();
        const std::uint8_t type = event.response_type & 0x7f;
        Seen seen{now, type, XCB_WINDOW_NONE, 0, false};
        if (type == self->damageEvent_ + XCB_DAMAGE_NOTIFY) {
            const auto& e = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
            seen.window = e.drawable;
            seen.damage = e.damage;
            seen.x = e.area.x;
            seen.y = e.area.y;
            seen.width = e.area.width;
            seen.height = e.area.height;
        } else if (type == XCB_CREATE_NOTIFY) {
            seen.window = reinterpret_cast<const xcb_create_notify_event_t&>(event).window;
        } else if (type == XCB_MAP_NOTIFY) {
            const auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            seen.window = e.window;
            seen.overrideRedirect = e.override_redirect != 0;
        } else if (type == XCB_UNMAP_NOTIFY) {
            seen.window = reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
        } else if (type == XCB_DESTROY_NOTIFY) {
            seen.window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        } else {
            return;
        }
        self->seen_.push_back(seen);
    });
    // Selected before the windows are read: none made in between is missed.
    const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.xcb(), x.root(), XCB_CW_EVENT_MASK, &rootMask);
    const std::vector<xcb_window_t> tops = childrenOf(x, x.root());
    w->follow(tops, true);
    // A managed window sits in its frame, a child of the root.
    std::vector<xcb_window_t> framed;
    for (xcb_window_t top : tops) {
        const std::vector<xcb_window_t> inside = childrenOf(x, top);
        framed.insert(framed.end(), inside.begin(), inside.end());
    }
    w->follow(framed, false);
    x.flush();
    w->drain();
    return w;
}

PaintWatch::~PaintWatch() = default;

void PaintWatch::follow(const std::vector<xcb_window_t>& windows, bool topLevel) {
    const unsigned fields = X11WindowState::owner | (topLevel ? 0u : unsigned{X11WindowState::states});
    for (const X11WindowState& state : readWindowStates(*x_, windows, fields)) {
        if (state.error != AXError::success || state.pid != pid_ || damages_.count(state.window)) continue;
        if (!topLevel && !state.icccmState) continue;
        const std::uint32_t damage = xcb_generate_id(x_->xcb());
        // Its box, not only that there is damage: a text cursor's blink is
        // told apart by its size.
        xcb_damage_create(x_->xcb(), damage, state.window, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
        damages_[state.window] = damage;
    }
}

void PaintWatch::handle(const Seen& seen) {
    const auto followed = damages_.find(seen.window);
    if (seen.type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
        // Emptied at once, so that the next drawing is told again.
        xcb_damage_subtract(x_->xcb(), seen.damage, XCB_NONE, XCB_NONE);
        if (seen.width <= kCaretWidth && seen.height <= kCaretHeight) return;
        if (!onTarget(seen)) return;
        if (!firstDamage_) firstDamage_ = seen.at;
        lastDamage_ = seen.at;
    } else if (seen.type == XCB_CREATE_NOTIFY) {
        follow({seen.window}, true);
    } else if (seen.type == XCB_MAP_NOTIFY && seen.overrideRedirect && followed != damages_.end()) {
        X11Reply<xcb_get_geometry_reply_t> size(
            x_->reply(xcb_get_geometry_reply, xcb_get_geometry(x_->xcb(), seen.window)));
        overlays_[seen.window] = size ? size->height : 0;
    } else if (seen.type == XCB_UNMAP_NOTIFY) {
        if (overlays_.erase(seen.window)) lastOverlayClosed_ = seen.at;
    } else if (seen.type == XCB_DESTROY_NOTIFY) {
        // The server lets go of a window's damage object with the window.
        if (followed != damages_.end()) damages_.erase(followed);
        if (overlays_.erase(seen.window)) lastOverlayClosed_ = seen.at;
    }
}

void PaintWatch::aim(Target target) {
    drain();
    target_ = std::move(target);
    matched_ = target_.window;
    forget();
}

bool PaintWatch::onTarget(const Seen& seen) {
    if (!target_.window && !target_.title) return true;
    if (!matched_ && target_.title) {
        const std::vector<X11WindowState> states = readWindowStates(*x_, {seen.window}, X11WindowState::title);
        if (!states.empty() && states[0].error == AXError::success && states[0].titleText() == *target_.title) {
            matched_ = seen.window;
        }
    }
    if (!matched_ || seen.window != *matched_) return false;
    if (!target_.area) return true;
    const xcb_rectangle_t& a = *target_.area;
    return seen.x < a.x + a.width && a.x < seen.x + seen.width && seen.y < a.y + a.height &&
           a.y < seen.y + seen.height;
}

void PaintWatch::drain() {
    // What is handled may ask the server, which reads further events.
    do {
        x_->readEvents();
        std::vector<Seen> batch;
        batch.swap(seen_);
        for (const Seen& seen : batch) handle(seen);
        x_->flush();
    } while (!seen_.empty());
}

void PaintWatch::waitUntil(Clock::time_point until) {
    drain();
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return;
    // poll counts whole milliseconds: round up, so as never to spin.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd fd{fileDescriptor(), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(ms));
    drain();
}

int PaintWatch::tallestOverlay() const {
    int tallest = 0;
    for (const auto& [window, height] : overlays_) tallest = std::max(tallest, height);
    return tallest;
}

void PaintWatch::forget() {
    firstDamage_.reset();
    lastDamage_.reset();
    lastOverlayClosed_.reset();
}

bool PaintWatch::calm(Clock::duration quiet, Clock::duration limit) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + limit;
    drain();
    lastDamage_.reset();
    while (!isBroken()) {
        const Clock::time_point quietSince = lastDamage_.value_or(start);
        const Clock::time_point now = Clock::now();
        if (now - quietSince >= quiet) return true;
        if (now >= deadline) return false;
        waitUntil(std::min(deadline, quietSince + quiet));
    }
    return false;
}

}  // namespace quorvale::bench
