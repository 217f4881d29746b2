// The X11 accessibility layer: managed client windows as elements, read and written through the window manager.
#include "platform/x11/x11_accessibility.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/x11/x11_desktop_shared.h"
#include "platform/x11/x11_size_hints.h"

namespace quorvale {

namespace {

using Clock = std::chrono::steady_clock;
using Snapshot = X11DesktopShared::Snapshot;

constexpr std::uint32_t kSourceTool = X11DesktopShared::kSourceTool;
constexpr std::uint32_t kNorthWestGravity = 1;
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
constexpr std::uint32_t kStackAbove = 0;

// A window's close button is an element of its own: the window's number
// with this bit above it, out of reach of any X window number.
constexpr std::uint64_t kCloseButtonBit = std::uint64_t{1} << 32;

bool isCloseButton(const AXElement& element) {
    return (element.id & kCloseButtonBit) != 0 && element.id <= (kCloseButtonBit | 0xffffffffu);
}

AXElement closeButtonOf(const AXElement& window) { return AXElement{window.pid, window.id | kCloseButtonBit}; }

AXElement windowOfCloseButton(const AXElement& button) { return AXElement{button.pid, button.id & ~kCloseButtonBit}; }

bool truthy(const AXAttributeValue& value, bool& out) {
    if (const bool* b = value.asBool()) {
        out = *b;
        return true;
    }
    if (const double* n = value.asNumber()) {
        out = *n != 0;
        return true;
    }
    return false;
}

std::int32_t rounded(double value) { return static_cast<std::int32_t>(std::lround(value)); }

// How long a client that draws its own decorations may take to declare their
// shadows once its window is restored: it does so with its next frame, which
// on a busy machine comes long after the window manager has done.
constexpr std::chrono::milliseconds kShadowsLimit{500};
// How much longer, once the window has moved, a client that dropped its
// shadows while maximised is given to declare them, and one that draws its
// own frame to declare the minimum of its restored window: the move is not
// held back for a frame that late, but the shadows must not eat into the
// target, nor the minimum push the window off it, when it comes.
constexpr std::chrono::milliseconds kLateAnswerLimit{3000};

}  // namespace

// What the client of one window declared after the window manager changed
// the window's state (_NET_WM_STATE): its shadows (_GTK_FRAME_EXTENTS), its
// size hints (WM_NORMAL_HINTS). Its answer to that change, not a frame it
// drew before. Noted by whichever thread reads the events, for as long as
// this lives.
class ClientAnswer {
public:
    ClientAnswer(X11Connection& connection, xcb_window_t window) : connection_(connection) {
        const xcb_atom_t state = connection.ewmh()->_NET_WM_STATE;
        const xcb_atom_t shadows = connection.atoms().gtkFrameExtents;
        listener_ = connection.addEventListener([this, window, state, shadows](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (change.window != window) return;
            if (change.atom == state) stateChanged_ = true;
            if (change.atom == shadows && stateChanged_) declared_ = true;
            if (change.atom == XCB_ATOM_WM_NORMAL_HINTS && stateChanged_) hinted_ = true;
        });
    }
    ~ClientAnswer() { connection_.removeEventListener(listener_); }
    ClientAnswer(const ClientAnswer&) = delete;
    ClientAnswer& operator=(const ClientAnswer&) = delete;

    bool declaredShadows() const { return declared_; }
    // Whether the client has drawn a frame in answer: GTK declares its
    // hints, then its shadows, with each frame it draws for a new state.
    bool answered() const { return declared_ || hinted_; }

private:
    X11Connection& connection_;
    X11Connection::ListenerId listener_ = 0;
    std::atomic<bool> stateChanged_{false};
    std::atomic<bool> declared_{false};
    std::atomic<bool> hinted_{false};
};

// One frame write of a window, counted from its start to its end: the
// latest one begun for the window until it ends, or until a newer one
// begins. A write that supersedes one still waiting for the client's answer
// to the restore of the window takes that wait over: the client answers
// once, and the newer write, which found the window without its shadows or
// its restored minimum, must fit the window to them when they come. Its
// caller's `stillWanted`, where given, is asked as it begins and as each of
// its requests leaves (see send): a write refused then sends nothing more
// and supersedes no other. A write refused after it restored the window
// ends before its caller's newer write begins: it leaves the wait for the
// client's answer to that write, for as long as the answer may take. Any
// thread.
class FrameWrite {
public:
    FrameWrite(X11Accessibility& owner, xcb_window_t window, const std::function<bool()>& stillWanted)
        : owner_(owner), window_(window), stillWanted_(stillWanted) {
        // Let go of after the lock: an answer ends its watch on the events
        // under the connection's own lock.
        std::shared_ptr<ClientAnswer> unused;
        std::lock_guard lock(owner_.framesMutex_);
        // Begun only while wanted, in one step with the check: a caller's
        // older write must not take the window from a newer one that has
        // begun since the caller last looked.
        if (stillWanted_ && !stillWanted_()) {
            refused_ = true;
            return;
        }
        X11Accessibility::LatestFrame& latest = owner_.latestFrames_[window];
        latest.number = number_ = ++owner_.framesBegun_;
        owner_.answeredFrames_.erase(window);
        awaited_ = latest.awaitedAnswer.lock();
        unused = std::exchange(latest.handedOver, nullptr);
        if (unused && Clock::now() < latest.handOverUntil) awaited_ = std::move(unused);
        if (awaited_ && awaited_->declaredShadows()) unused = std::exchange(awaited_, nullptr);
    }
    ~FrameWrite() {
        std::vector<std::shared_ptr<ClientAnswer>> unused;  // let go of after the lock, as above
        std::lock_guard lock(owner_.framesMutex_);
        if (number_ == 0) return;  // refused as it began: it never stood in the list
        const auto it = owner_.latestFrames_.find(window_);
        if (it == owner_.latestFrames_.end() || it->second.number != number_) return;
        if (!refused_ || !awaited_ || awaited_->declaredShadows()) {
            owner_.latestFrames_.erase(it);
            return;
        }
        const Clock::time_point now = Clock::now();
        it->second.number = 0;
        it->second.handedOver = std::move(awaited_);
        it->second.handOverUntil = now + kLateAnswerLimit;
        // Answers no newer write took up in time are let go, each with its
        // watch on the window's events.
        std::erase_if(owner_.latestFrames_, [now, &unused](auto& entry) {
            if (entry.second.number != 0 || entry.second.handOverUntil > now) return false;
            unused.push_back(std::move(entry.second.handedOver));
            return true;
        });
    }
    FrameWrite(const FrameWrite&) = delete;
    FrameWrite& operator=(const FrameWrite&) = delete;

    // A newer write of the window has begun, or the caller no longer wants
    // this one.
    bool superseded() const {
        std::lock_guard lock(owner_.framesMutex_);
        return supersededLocked();
    }
    // Issues `request` (requests to the server, not flushed) unless the
    // write is superseded: checked in one step with issuing it, so that no
    // request of this write follows one of a newer write of the window on
    // the connection.
    bool send(const std::function<void()>& request) {
        std::lock_guard lock(owner_.framesMutex_);
        if (!refused_ && stillWanted_ && !stillWanted_()) refused_ = true;
        if (supersededLocked()) return false;
        request();
        return true;
    }
    // The answer an older write of the window waited for when this began,
    // or handed on as it ended, if its shadows had not come yet.
    const std::shared_ptr<ClientAnswer>& awaitedAnswer() const { return awaited_; }
    // This write now waits for `answer`, for a newer one to take over.
    void awaiting(const std::shared_ptr<ClientAnswer>& answer) {
        std::lock_guard lock(owner_.framesMutex_);
        awaited_ = answer;  // still there as the write ends, to be handed on
        const auto it = owner_.latestFrames_.find(window_);
        if (it != owner_.latestFrames_.end() && it->second.number == number_) it->second.awaitedAnswer = answer;
    }
    // The window manager and the client answered this write with `frame`,
    // `window` decorated as it is (see X11Accessibility::answeredFrame),
    // unless a newer one has begun.
    // `takenOver`: someone else has changed the window since.
    void answered(const RootRect& frame, const X11WindowState& window, bool takenOver = false) {
        std::lock_guard lock(owner_.framesMutex_);
        if (supersededLocked()) return;
        if (owner_.answeredFrames_.size() > 256) owner_.answeredFrames_.clear();
        owner_.answeredFrames_[window_] =
            X11Accessibility::AnsweredFrame{frame, window.frameExtents, window.gtkExtents, takenOver};
    }

private:
    bool supersededLocked() const {
        if (refused_) return true;
        const auto it = owner_.latestFrames_.find(window_);
        return it == owner_.latestFrames_.end() || it->second.number != number_;
    }

    X11Accessibility& owner_;
    xcb_window_t window_;
    const std::function<bool()>& stillWanted_;
    std::uint64_t number_ = 0;
    // Guarded by the owner's framesMutex_.
    bool refused_ = false;
    // The client's answer this write waits for; only its own thread reads
    // or sets it.
    std::shared_ptr<ClientAnswer> awaited_;
};

namespace {

bool processExists(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

bool fillsItsMonitor(const X11WindowState& w, const xcb_ewmh_connection_t& e) {
    return w.hasState(e._NET_WM_STATE_MAXIMIZED_VERT) || w.hasState(e._NET_WM_STATE_MAXIMIZED_HORZ) ||
           w.hasState(e._NET_WM_STATE_FULLSCREEN);
}

// Whether the window manager and the client, by themselves, make `now` of a
// window that stood as `then`: a client that declares other shadows, and a
// window manager that answers other decorations or size hints, keep the
// client area where it stands (a window manager without a compositor), or
// the window's visible frame (a compositing one fits the client around its
// shadows), or the window manager's own frame; and they size the client as
// it was, or as around its decorations now, or as the window's hints ask,
// growing or shrinking it from either edge or both (KWin lifts a window it
// grows past the bottom of the work area; Mutter fits the client around its
// shadows but no taller than the monitor). Each axis on its own. A move or a
// resize that none of these explains is another hand's.
bool followsFromDecorations(const X11WindowState& then, const X11WindowState& now) {
    const auto outer = [](const X11WindowState& w) {
        const X11Extents& f = w.frameExtents;
        return RootRect{w.client.x - f.left, w.client.y - f.top, w.client.width + f.left + f.right,
                        w.client.height + f.top + f.bottom};
    };
    const RootRect thenViews[] = {then.client, outer(then), then.frame()};
    const RootRect nowViews[] = {now.client, outer(now), now.frame()};
    // One axis of one way of seeing the window: the window was at
    // `thenStart` for `thenLength` and is at `nowStart` for `nowLength`.
    const auto nested = [](std::int32_t thenStart, std::int32_t thenLength, std::int32_t nowStart,
                           std::int32_t nowLength) {
        const std::int32_t grown = nowLength - thenLength;
        return nowStart >= thenStart - std::max(grown, 0) && nowStart <= thenStart + std::max(-grown, 0);
    };
    bool horizontal = false;
    bool vertical = false;
    for (std::size_t i = 0; i < std::size(thenViews); ++i) {
        const RootRect& was = thenViews[i];
        const RootRect& is = nowViews[i];
        // The client size that keeps this view's size with the decorations
        // the window has now, and what its hints make of that.
        const ClientSize kept{was.width - (is.width - now.client.width), was.height - (is.height - now.client.height)};
        const ClientSize held = now.normalHints && kept.width > 0 && kept.height > 0
                                    ? constrainClientSize(*now.normalHints, kept)
                                    : kept;
        const bool widthExplained = now.client.width == then.client.width || now.client.width == kept.width ||
                                    now.client.width == held.width;
        const bool heightExplained = now.client.height == then.client.height || now.client.height == kept.height ||
                                     now.client.height == held.height;
        horizontal = horizontal || (widthExplained && nested(was.x, was.width, is.x, is.width));
        vertical = vertical || (heightExplained && nested(was.y, was.height, is.y, is.height));
    }
    return horizontal && vertical;
}

}  // namespace

X11Accessibility::X11Accessibility(X11DesktopShared& shared, X11Screens& screens)
    : shared_(shared), connection_(shared.connection()), screens_(screens) {}

bool X11Accessibility::isProcessTrusted() const {
    if (connection_.isBroken()) return false;
    auto check = windowManagerCheckWindow(connection_);
    // Watched before the answer is given, and confirmed after: the
    // confirming round trip puts the selection in force, so a window manager
    // that ends from then on is told of by its check window's destruction,
    // and one that ended in between is not found.
    for (int attempt = 0; check && attempt < 3; ++attempt) {
        connection_.watch(*check);
        const auto confirmed = windowManagerCheckWindow(connection_);
        if (confirmed == check) break;
        check = confirmed;
    }
    checkWindow_.store(check.value_or(XCB_WINDOW_NONE));
    return check.has_value();
}

Subscription X11Accessibility::observeTrust(std::function<void()> changed) const {
    const xcb_atom_t property = connection_.ewmh()->_NET_SUPPORTING_WM_CHECK;
    const xcb_window_t root = connection_.root();
    const auto id = connection_.addEventListener(
        [this, property, root, changed = std::move(changed)](const xcb_generic_event_t& event) {
            switch (event.response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                if (notify.window == root && notify.atom == property) changed();
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
                const xcb_window_t check = checkWindow_.load();
                if (check != XCB_WINDOW_NONE && notify.window == check) changed();
                break;
            }
            default:
                break;
            }
        });
    return Subscription([this, id] { connection_.removeEventListener(id); });
}

AXElement X11Accessibility::applicationElement(pid_t pid) const { return AXElement{pid, 0}; }

AXError X11Accessibility::pidOf(const AXElement& element, pid_t& pid) const {
    if (connection_.isBroken()) return AXError::cannotComplete;
    if (!element.isApplication()) {
        const AXElement window = isCloseButton(element) ? windowOfCloseButton(element) : element;
        X11WindowState state;
        if (const AXError code = cachedWindowOf(window, X11WindowState::geometry, state); code != AXError::success) {
            return code;
        }
    }
    pid = element.pid;
    return AXError::success;
}

AXError X11Accessibility::windowOf(const AXElement& element, unsigned fields, X11WindowState& out) const {
    if (element.id > 0xffffffffu) return AXError::invalidUIElement;
    const auto window = static_cast<xcb_window_t>(element.id);
    // Asked together with the window's own state: one round trip for both.
    const auto clientsCookie = requestWindowList(connection_, connection_.ewmh()->_NET_CLIENT_LIST);
    X11WindowState state = readWindowState(connection_, window, fields | X11WindowState::owner);
    const auto clients = fetchWindowList(connection_, clientsCookie);
    if (state.error != AXError::success) return state.error;
    // A window the manager let go of (withdrawn) or that another
    // application owns is not this element's window any more.
    if (std::find(clients.begin(), clients.end(), window) == clients.end()) return AXError::invalidUIElement;
    if (!shared_.sameApplication(state.pid, element.pid)) return AXError::invalidUIElement;
    out = std::move(state);
    return AXError::success;
}

AXError X11Accessibility::cachedWindowOf(const AXElement& element, unsigned fields, X11WindowState& out) const {
    // Long enough for the reads of one request, short enough that nothing
    // the events do not tell about can matter.
    constexpr auto kLifetime = std::chrono::milliseconds(20);
    if (element.id > 0xffffffffu) return AXError::invalidUIElement;
    const auto window = static_cast<xcb_window_t>(element.id);
    connection_.readEvents();
    const std::uint64_t windowEvents = connection_.eventsFor(window);
    const std::uint64_t rootEvents = connection_.eventsFor(connection_.root());
    const std::uint64_t writes = shared_.writes();
    const auto now = Clock::now();
    {
        std::lock_guard lock(cacheMutex_);
        auto it = cache_.find(window);
        if (it != cache_.end()) {
            const CachedWindow& c = it->second;
            if ((c.fields & fields) == fields && c.windowEvents == windowEvents && c.rootEvents == rootEvents &&
                c.writes == writes && now - c.readAt < kLifetime && c.elementPid == element.pid) {
                out = c.state;
                return AXError::success;
            }
        }
    }
    // Read what the usual next attributes need too, in the same round trip.
    const unsigned all = fields | X11WindowState::geometry | X11WindowState::states | X11WindowState::sizeHints;
    connection_.watch(window);
    X11WindowState state;
    AXError code = AXError::cannotComplete;
    // The reading of the whole desktop a snap begins with holds this window
    // too, with all these fields, while it is fresh.
    if (const auto desktop = shared_.freshSnapshot(all)) {
        const auto known = std::find_if(desktop->windows.begin(), desktop->windows.end(),
                                        [&](const X11WindowState& w) { return w.window == window; });
        if (known != desktop->windows.end() &&
            desktop->applicationPid(known->pid) == desktop->applicationPid(element.pid)) {
            state = *known;
            code = AXError::success;
        }
    }
    if (code != AXError::success) code = windowOf(element, all, state);
    std::lock_guard lock(cacheMutex_);
    if (code != AXError::success) {
        cache_.erase(window);
        return code;
    }
    if (cache_.size() > 256) cache_.clear();
    cache_[window] =
        CachedWindow{state, all | X11WindowState::owner, windowEvents, rootEvents, writes, now, element.pid};
    out = std::move(state);
    return AXError::success;
}

AXError X11Accessibility::copyAttributeValue(const AXElement& element, const std::string& attribute,
                                             AXAttributeValue& out) const {
    if (connection_.isBroken()) return AXError::cannotComplete;
    if (element.isApplication()) return copyApplicationAttribute(element.pid, attribute, out);
    if (isCloseButton(element)) return copyCloseButtonAttribute(element, attribute, out);
    unsigned fields = X11WindowState::geometry;
    if (attribute == ax::minimumSize) fields |= X11WindowState::sizeHints;
    if (attribute == ax::fullScreen || attribute == ax::minimized) fields |= X11WindowState::states;
    if (attribute == ax::title) fields |= X11WindowState::title;
    // A position needs the primary monitor's place too: asked for together
    // with the window, in the same round trip.
    const bool needsSpace = attribute == ax::position;
    const std::optional<X11CoordinateSpace> cachedSpace = needsSpace ? screens_.cachedCoordinateSpace() : std::nullopt;
    const X11Screens::MonitorsRequest monitors = needsSpace && !cachedSpace ? screens_.requestMonitors() : X11Screens::MonitorsRequest{};
    X11WindowState state;
    const AXError code = cachedWindowOf(element, fields, state);
    const X11CoordinateSpace space =
        cachedSpace ? *cachedSpace : needsSpace ? screens_.coordinateSpaceFrom(monitors) : X11CoordinateSpace();
    if (code != AXError::success) return code;
    if (attribute == ax::closeButton) {
        out = closeButtonOf(element);
        return AXError::success;
    }
    return copyWindowAttribute(state, attribute, space, out);
}

AXError X11Accessibility::copyWindowAttribute(const X11WindowState& w, const std::string& attribute,
                                              const X11CoordinateSpace& space, AXAttributeValue& out) const {
    const xcb_ewmh_connection_t& e = *connection_.ewmh();
    if (attribute == ax::position) {
        out = space.toAccessibility(w.frame()).origin;
    } else if (attribute == ax::size) {
        const RootRect f = w.frame();
        out = Size{static_cast<double>(f.width), static_cast<double>(f.height)};
    } else if (attribute == ax::minimumSize) {
        if (!w.normalHints || !(w.normalHints->flags & XCB_ICCCM_SIZE_HINT_P_MIN_SIZE)) {
            return AXError::attributeUnsupported;
        }
        const RootRect f = w.frame();
        out = Size{static_cast<double>(w.normalHints->min_width + (f.width - w.client.width)),
                   static_cast<double>(w.normalHints->min_height + (f.height - w.client.height))};
    } else if (attribute == ax::fullScreen) {
        out = w.hasState(e._NET_WM_STATE_FULLSCREEN);
    } else if (attribute == ax::minimized) {
        out = shared_.isHidden(w);
    } else if (attribute == ax::title) {
        out = w.titleText();
    } else if (attribute == ax::role) {
        out = "AXWindow";
    } else if (attribute == ax::windowNumber) {
        out = static_cast<double>(w.window);
    } else {
        // Menu bars, documents and anything else X11 does not know.
        return AXError::attributeUnsupported;
    }
    return AXError::success;
}

AXError X11Accessibility::copyCloseButtonAttribute(const AXElement& button, const std::string& attribute,
                                                   AXAttributeValue& out) const {
    // The button lives as long as its window does.
    X11WindowState state;
    if (const AXError code = cachedWindowOf(windowOfCloseButton(button), X11WindowState::geometry, state);
        code != AXError::success) {
        return code;
    }
    if (attribute == ax::role) {
        out = "AXButton";
    } else if (attribute == ax::subrole) {
        out = ax::closeButton;
    } else {
        return AXError::attributeUnsupported;
    }
    return AXError::success;
}

AXError X11Accessibility::copyApplicationAttribute(pid_t pid, const std::string& attribute, AXAttributeValue& out) const {
    const Snapshot snap = shared_.snapshot(X11WindowState::geometry);
    const pid_t application = snap.applicationPid(pid);
    std::vector<const X11WindowState*> windows;
    for (const X11WindowState* w : snap.windowsOf(pid)) {
        if (shared_.isUserWindow(*w)) windows.push_back(w);
    }
    if (windows.empty() && !processExists(pid)) return AXError::cannotComplete;

    if (attribute == ax::windows) {
        AXAttributeValue::List list;
        for (const X11WindowState* w : windows) list.emplace_back(AXElement{application, w->window});
        out = AXAttributeValue(std::move(list));
    } else if (attribute == ax::focusedWindow) {
        const X11WindowState* focused = nullptr;
        for (const X11WindowState* w : windows) {
            if (snap.active && w->window == *snap.active) focused = w;
        }
        for (const X11WindowState* w : windows) {
            if (!focused && !shared_.isHidden(*w)) focused = w;
        }
        if (!focused) return AXError::noValue;
        out = AXElement{application, focused->window};
    } else if (attribute == ax::title) {
        const auto identity = snap.identities.find(application);
        if (windows.empty() || identity == snap.identities.end()) return AXError::noValue;
        out = identity->second.localizedName;
    } else if (attribute == ax::role) {
        out = "AXApplication";
    } else {
        return AXError::attributeUnsupported;
    }
    return AXError::success;
}

AXError X11Accessibility::setAttributeValue(const AXElement& element, const std::string& attribute,
                                            const AXAttributeValue& value) {
    return setAttributeValueWhile(element, attribute, value, {});
}

AXError X11Accessibility::setAttributeValueWhile(const AXElement& element, const std::string& attribute,
                                                 const AXAttributeValue& value,
                                                 const std::function<bool()>& stillWanted) {
    if (connection_.isBroken()) return AXError::cannotComplete;
    // Where the primary monitor is does not change with a window's frame:
    // known from before the write, it costs the write no round trip.
    const bool geometric = attribute == ax::frame || attribute == ax::position || attribute == ax::size;
    const X11CoordinateSpace space = geometric ? screens_.coordinateSpace() : X11CoordinateSpace();
    // Before and after: a read racing the write must not keep what it saw.
    X11DesktopShared::ForgetReadsAround forget{shared_};
    if (element.isApplication() || isCloseButton(element)) return AXError::attributeUnsupported;
    X11WindowState state;
    const unsigned fields = geometric ? X11WindowState::states | X11WindowState::sizeHints : X11WindowState::states;
    if (const AXError code = windowOf(element, fields, state); code != AXError::success) {
        return code;
    }
    if (!geometric && stillWanted && !stillWanted()) return AXError::success;
    const AXWrappedValue* wrapped = value.asWrapped();
    bool flag = false;
    if (attribute == ax::frame) {
        if (!wrapped || !std::holds_alternative<Rect>(*wrapped)) return AXError::illegalArgument;
        const Rect frame = std::get<Rect>(*wrapped);
        if (!(frame.width() >= 1) || !(frame.height() >= 1) || !std::isfinite(frame.x()) || !std::isfinite(frame.y())) {
            return AXError::illegalArgument;
        }
        return writeFrame(state, space, frame.origin, frame.size, stillWanted);
    }
    if (attribute == ax::position) {
        if (!wrapped || !std::holds_alternative<Point>(*wrapped)) return AXError::illegalArgument;
        return writeFrame(state, space, std::get<Point>(*wrapped), std::nullopt, stillWanted);
    }
    if (attribute == ax::size) {
        if (!wrapped || !std::holds_alternative<Size>(*wrapped)) return AXError::illegalArgument;
        const Size size = std::get<Size>(*wrapped);
        if (!(size.width >= 1) || !(size.height >= 1)) return AXError::illegalArgument;
        return writeFrame(state, space, std::nullopt, size, stillWanted);
    }
    if (attribute == ax::fullScreen) {
        if (!truthy(value, flag)) return AXError::illegalArgument;
        return writeState(state, connection_.ewmh()->_NET_WM_STATE_FULLSCREEN, flag);
    }
    if (attribute == ax::minimized) {
        if (!truthy(value, flag)) return AXError::illegalArgument;
        return writeMinimized(state, flag);
    }
    return AXError::attributeUnsupported;
}

AXError X11Accessibility::performAction(const AXElement& element, const std::string& action) {
    if (connection_.isBroken()) return AXError::cannotComplete;
    X11DesktopShared::ForgetReadsAround forget{shared_};
    if (element.isApplication()) return AXError::actionUnsupported;
    if (isCloseButton(element)) {
        if (action != ax::pressAction) return AXError::actionUnsupported;
        return pressCloseButton(element);
    }
    // The active window, which a raise names, asked together with the window: one round trip.
    const auto activeCookie = requestWindowList(connection_, connection_.ewmh()->_NET_ACTIVE_WINDOW);
    X11WindowState state;
    const AXError code = windowOf(element, X11WindowState::geometry, state);
    const auto active = fetchWindowList(connection_, activeCookie);
    if (code != AXError::success) return code;
    if (action != ax::raiseAction) return AXError::actionUnsupported;
    return raise(state, active.empty() ? xcb_window_t{XCB_WINDOW_NONE} : active.front());
}

AXError X11Accessibility::pressCloseButton(const AXElement& button) {
    const AXElement element = windowOfCloseButton(button);
    const auto window = static_cast<xcb_window_t>(element.id);
    // Asked together with the window: one round trip for both.
    const xcb_get_property_cookie_t protocolsCookie =
        connection_.requestProperty(window, connection_.ewmh()->WM_PROTOCOLS, XCB_ATOM_ATOM, 32);
    X11WindowState state;
    const AXError code = windowOf(element, X11WindowState::geometry, state);
    const auto protocols = connection_.reply(xcb_get_property_reply, protocolsCookie);
    if (code != AXError::success) return code;
    // Never a kill: see takesDeleteWindow.
    const bool polite = connection_.takesDeleteWindow(protocols.get());
    if (!polite) return AXError::cannotComplete;
    // The request only: the application may ask the user first, as after
    // a click on the button itself.
    connection_.sendToWindowManager(window, connection_.ewmh()->_NET_CLOSE_WINDOW,
                                    {XCB_CURRENT_TIME, kSourceTool, 0, 0, 0});
    connection_.flush();
    return AXError::success;
}

AXError X11Accessibility::sizeForRequestedSize(const AXElement& element, const Size& requested, Size& out) const {
    if (connection_.isBroken()) return AXError::cannotComplete;
    if (element.isApplication()) return AXError::attributeUnsupported;
    if (!(requested.width >= 1) || !(requested.height >= 1) || !std::isfinite(requested.width) ||
        !std::isfinite(requested.height)) {
        return AXError::illegalArgument;
    }
    X11WindowState state;
    if (const AXError code = cachedWindowOf(element, X11WindowState::sizeHints, state); code != AXError::success) {
        return code;
    }
    if (!state.normalHints || !constrainsSize(*state.normalHints)) return AXError::attributeUnsupported;
    const RootRect frame = constrainedFrame(state, RootRect{0, 0, rounded(requested.width), rounded(requested.height)});
    out = Size{static_cast<double>(frame.width), static_cast<double>(frame.height)};
    return AXError::success;
}

AXError X11Accessibility::answeredFrame(const AXElement& element, Rect& out) const {
    if (connection_.isBroken()) return AXError::cannotComplete;
    if (element.isApplication() || isCloseButton(element)) return AXError::attributeUnsupported;
    if (element.id > 0xffffffffu) return AXError::invalidUIElement;
    AnsweredFrame answered;
    {
        std::lock_guard lock(framesMutex_);
        const auto it = answeredFrames_.find(static_cast<xcb_window_t>(element.id));
        if (it == answeredFrames_.end()) return AXError::noValue;
        answered = it->second;
    }
    // Decorations that changed since were the window manager's or the
    // client's own doing (shadows declared later than any wait for them),
    // unless the write saw another hand change the window (a maximised
    // window loses its borders): the frame they leave is no one's to judge
    // by.
    if (answered.takenOver) {
        out = screens_.coordinateSpace().toAccessibility(answered.frame);
        return AXError::success;
    }
    X11WindowState now;
    if (const AXError code = cachedWindowOf(element, X11WindowState::states | X11WindowState::sizeHints, now);
        code != AXError::success) {
        return code;
    }
    // Maximised since (the answer never is): someone else's hand, whatever
    // its borders became.
    const xcb_ewmh_connection_t& e = *connection_.ewmh();
    const bool filling = now.hasState(e._NET_WM_STATE_MAXIMIZED_VERT) ||
                         now.hasState(e._NET_WM_STATE_MAXIMIZED_HORZ) || now.hasState(e._NET_WM_STATE_FULLSCREEN);
    if (!filling && (now.frameExtents != answered.frameExtents || now.gtkExtents != answered.gtkExtents)) {
        // Unless the window stands where neither the window manager nor the
        // client puts a window they redecorate: moved since by another hand
        // (a pager, the user) while the client had not answered yet.
        X11WindowState then = now;
        const X11Extents& f = answered.frameExtents;
        const X11Extents& g = answered.gtkExtents;
        const std::int32_t left = f.left - g.left, right = f.right - g.right;
        const std::int32_t top = f.top - g.top, bottom = f.bottom - g.bottom;
        then.frameExtents = f;
        then.gtkExtents = g;
        then.client = RootRect{answered.frame.x + left, answered.frame.y + top, answered.frame.width - left - right,
                               answered.frame.height - top - bottom};
        if (followsFromDecorations(then, now)) return AXError::noValue;
        out = screens_.coordinateSpace().toAccessibility(answered.frame);
        return AXError::success;
    }
    // Resized where it stood: a client resizes its own window so (GTK, as
    // its shadows or its minimum change), and so does a window manager
    // holding it to new hints; whose hand cannot be told.
    const RootRect frame = now.frame();
    if (!filling && frame.x == answered.frame.x && frame.y == answered.frame.y && !(frame == answered.frame)) {
        return AXError::noValue;
    }
    out = screens_.coordinateSpace().toAccessibility(answered.frame);
    return AXError::success;
}

RootRect X11Accessibility::constrainedFrame(const X11WindowState& w, RootRect requested) {
    if (!w.normalHints) return requested;
    const RootRect current = w.frame();
    const std::int32_t decorationWidth = current.width - w.client.width;
    const std::int32_t decorationHeight = current.height - w.client.height;
    const ClientSize client = constrainClientSize(
        *w.normalHints, ClientSize{std::max(requested.width - decorationWidth, 1), std::max(requested.height - decorationHeight, 1)});
    requested.width = client.width + decorationWidth;
    requested.height = client.height + decorationHeight;
    return requested;
}

AXError X11Accessibility::writeFrame(X11WindowState w, const X11CoordinateSpace& space, std::optional<Point> position,
                                     std::optional<Size> size, const std::function<bool()>& stillWanted) {
    const xcb_ewmh_connection_t& e = *connection_.ewmh();
    // A window manager ignores moves of a maximised window: it is restored
    // first, and the request is worked out with the decorations it has then.
    const bool maximised = w.hasState(e._NET_WM_STATE_MAXIMIZED_VERT) || w.hasState(e._NET_WM_STATE_MAXIMIZED_HORZ);
    // The waits for a client's answer end when a newer write of the window
    // begins: this one is then left unfinished, the window the newer one's.
    FrameWrite write(*this, w.window, stillWanted);
    if (write.superseded()) return AXError::success;
    // A client that drops its shadows while maximised declares them again
    // once restored, however late its next frame comes, and one that draws
    // its whole frame its restored minimum; a window an older write restored
    // may not have them yet, even while that write still restores it.
    std::shared_ptr<ClientAnswer> answer = write.awaitedAnswer();
    const bool shadowsToCome = (maximised || answer) && w.declaresShadows && w.gtkExtents == X11Extents{};
    bool takenDuringRestore = false;
    if (maximised) {
        if (!answer) answer = std::make_shared<ClientAnswer>(connection_, w.window);
        write.awaiting(answer);
        const auto declared = [&] { return answer->declaredShadows() || write.superseded(); };
        if (const AXError code = restoreFromMaximised(w, write, declared, takenDuringRestore); code != AXError::success) {
            return code;
        }
        if (write.superseded()) return AXError::success;
    }

    RootRect target = w.frame();
    if (position) {
        target.x = space.rootX(position->x);
        target.y = space.rootY(position->y);
    }
    if (size) {
        target.width = rounded(size->width);
        target.height = rounded(size->height);
    }
    const RootRect placed = constrainedFrame(w, target);
    // Told by a frame the window does not stand at: see answeredFrame.
    if (takenDuringRestore) {
        write.answered(placed, w, /*takenOver=*/true);
        return AXError::success;
    }
    // Whether the window manager put the window where it was asked: any
    // later change of its place is then someone else's, or an answer.
    bool applied = false;
    const AXError moved =
        moveResize(w, write, target, position.has_value(), size.has_value(), /*settle=*/maximised, &applied);
    if (moved != AXError::success) return moved;
    if (write.superseded()) return AXError::success;
    if (!answer) {
        if (applied) write.answered(placed, w);
        return AXError::success;
    }
    const bool restored =
        !w.hasState(e._NET_WM_STATE_MAXIMIZED_VERT) && !w.hasState(e._NET_WM_STATE_MAXIMIZED_HORZ);
    // A client that draws its own frame (the window manager draws none
    // around the restored window) answers the restore with the frame it
    // draws for the restored window, and the minimum that goes with it: GTK's
    // holds a border it draws only then. When that comes after the move, the
    // window manager holds the window to it where it stands, off the target
    // it was placed for; the write ends once the client has answered, so
    // that whoever reads the window back finds where it really is.
    const bool drawsItsFrame = restored && w.frameExtents == X11Extents{};
    const bool minimumToCome = drawsItsFrame && !answer->answered();
    const bool awaitShadows = shadowsToCome && !answer->declaredShadows();
    if (restored && (awaitShadows || minimumToCome)) {
        write.awaiting(answer);
        const AXError answered = shared_.awaitClient(w.window, kLateAnswerLimit, [&](bool& done) {
            done = write.superseded() ||
                   ((!awaitShadows || answer->declaredShadows()) && (!minimumToCome || answer->answered()));
            return AXError::success;
        });
        if (answered != AXError::success) return answered;
        if (write.superseded()) return AXError::success;
    }
    // The decorations of a window just restored can still change while it
    // moves (a window manager or client that publishes them late): a request
    // that landed where it was sent, but was worked out with the old ones, is
    // sent once more. Its size may have changed since, with no one else's
    // hand: a client's minimum that holds its shadows grows with them, and
    // the window manager holds the window to it.
    const X11WindowState now =
        readWindowState(connection_, w.window, X11WindowState::sizeHints | X11WindowState::states);
    if (now.error != AXError::success) return now.error;
    const bool redecorated = now.frameExtents != w.frameExtents || now.gtkExtents != w.gtkExtents;
    const RootRect landed = placement(now);
    const RootRect asked = request(w, target);
    const bool whereSent = landed.x == asked.x && landed.y == asked.y;
    // The window manager's answer is told apart from another hand by what
    // was sent: the window as asked, or as it stood before while the window
    // manager has not answered yet, each as its decorations and hints since
    // make of it. Anything else, and the window maximised again (neither a
    // window manager nor a client answers a restore and a move so), is
    // someone else's doing (the user's, a pager's), and the window theirs:
    // what the write was answered with tells the caller so. A window not
    // seen restored may be restored yet, anywhere: who moved it cannot be
    // told.
    X11WindowState sent = w;
    sent.client = RootRect{asked.x + w.frameExtents.left, asked.y + w.frameExtents.top, asked.width, asked.height};
    const bool answeredAsSent = followsFromDecorations(sent, now);
    const bool notAnsweredYet = !applied && followsFromDecorations(w, now);
    const bool maximisedAgain = restored && fillsItsMonitor(now, e);
    if (maximisedAgain || (restored && !answeredAsSent && !notAnsweredYet)) {
        write.answered(placed, w, /*takenOver=*/true);
        return AXError::success;
    }
    if (answeredAsSent && redecorated && whereSent) {
        bool again = false;
        const AXError code = moveResize(now, write, target, position.has_value(), size.has_value(), /*settle=*/false, &again);
        if (code == AXError::success && again) write.answered(constrainedFrame(now, target), now);
        return code;
    }
    // A window manager that leaves the window smaller than the minimum its
    // client has just declared (icewm), or holds it to that minimum only
    // later (Mutter, when the answer came while the move was applied), is
    // asked for that minimum where the window stands, as the others do by
    // themselves: the caller then sees where the window really is.
    const RootRect frame = now.frame();
    if (drawsItsFrame && !(constrainedFrame(now, frame) == frame)) {
        bool held = false;
        const AXError code = moveResize(now, write, frame, /*position=*/false, /*size=*/true, /*settle=*/true, &held);
        if (code == AXError::success && held) write.answered(constrainedFrame(now, frame), now);
        return code;
    }
    // As sent, with what its client's answer made of it.
    if (answeredAsSent) write.answered(frame, now);
    return AXError::success;
}

RootRect X11Accessibility::request(const X11WindowState& w, const RootRect& target) {
    // The client's size and the position of the window manager's own frame;
    // client-side shadows lie between the two.
    const RootRect current = w.frame();
    const RootRect expected = constrainedFrame(w, target);
    const std::int32_t decorationWidth = current.width - w.client.width;
    const std::int32_t decorationHeight = current.height - w.client.height;
    return RootRect{target.x - w.gtkExtents.left, target.y - w.gtkExtents.top,
                    std::max(expected.width - decorationWidth, 1), std::max(expected.height - decorationHeight, 1)};
}

RootRect X11Accessibility::placement(const X11WindowState& w) {
    return RootRect{w.client.x - w.frameExtents.left, w.client.y - w.frameExtents.top, w.client.width, w.client.height};
}

AXError X11Accessibility::restoreFromMaximised(X11WindowState& w, FrameWrite& write,
                                               const std::function<bool()>& shadowsDeclared, bool& takenOver) {
    const xcb_ewmh_connection_t& e = *connection_.ewmh();
    const xcb_window_t window = w.window;
    const RootRect maximisedClient = w.client;
    takenOver = false;
    connection_.watch(window);
    const std::uint64_t stateEvents = connection_.eventsFor(window);
    if (!write.send([&] { requestUnmaximize(window); })) return AXError::success;
    connection_.flush();
    // Settled: the window manager publishes the decorations of the restored
    // window (_NET_FRAME_EXTENTS) around the state change, before or after it.
    bool restored = false;
    // The window as the restore left it, at the last look.
    X11WindowState answer;
    const AXError cleared = shared_.awaitApplied(window, stateEvents, [&](bool& done) {
        X11WindowState now = readWindowState(connection_, window, X11WindowState::states);
        if (now.error != AXError::success) return now.error;
        // Once restored, maximised again while the wait settles is someone
        // else's doing, told below.
        if (!now.hasState(e._NET_WM_STATE_MAXIMIZED_VERT) && !now.hasState(e._NET_WM_STATE_MAXIMIZED_HORZ)) {
            restored = true;
            answer = std::move(now);
        }
        done = restored;
        return AXError::success;
    }, /*settle=*/true);
    if (cleared != AXError::success) return cleared;
    // A client that draws its own decorations drops their shadows while
    // maximised and declares them again with its next frame: a request worked
    // out before that would put the shadows, not the window, on the target.
    // The window manager may answer that in turn (a compositing one fits the
    // window again around its shadows), and a move must not race its answer.
    if (restored && w.declaresShadows && !shadowsDeclared()) {
        const AXError declared = shared_.awaitClient(window, kShadowsLimit, [&](bool& done) {
            done = shadowsDeclared();
            return AXError::success;
        });
        if (declared != AXError::success) return declared;
    }
    w = readWindowState(connection_, window, X11WindowState::states | X11WindowState::sizeHints);
    if (w.error != AXError::success) return w.error;
    // Maximised again, or moved elsewhere than the restore and the client's
    // answer to it put the window, while the shadows were awaited: another
    // hand's doing, which the move must not undo. Where the window stood
    // when restored is known only once the window manager has shown its
    // restored place.
    const bool placeKnown = restored && !(answer.client == maximisedClient);
    takenOver = restored && (fillsItsMonitor(w, e) || (placeKnown && !followsFromDecorations(answer, w)));
    return AXError::success;
}

AXError X11Accessibility::moveResize(const X11WindowState& w, FrameWrite& write, const RootRect& target, bool position,
                                     bool size, bool settle, bool* applied) {
    const xcb_ewmh_connection_t& e = *connection_.ewmh();
    const RootRect current = w.frame();
    // What the window manager will make of the request: a write that would
    // change nothing is not sent, and the wait ends on exactly this frame.
    const RootRect expected = constrainedFrame(w, target);
    if (applied) *applied = expected == current;
    if (expected == current) return AXError::success;
    const RootRect asked = request(w, target);

    connection_.watch(w.window);
    const std::uint64_t before = connection_.eventsFor(w.window);
    const std::uint64_t configuresBefore = connection_.configuresFor(w.window);
    std::uint32_t flags = kNorthWestGravity | (kSourceTool << 12);
    if (position) flags |= XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y;
    if (size) flags |= XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT;
    const bool sent = write.send([&] {
        connection_.sendToWindowManager(
            w.window, e._NET_MOVERESIZE_WINDOW,
            {flags, static_cast<std::uint32_t>(asked.x), static_cast<std::uint32_t>(asked.y),
             static_cast<std::uint32_t>(asked.width), static_cast<std::uint32_t>(asked.height)});
    });
    if (!sent) {
        if (applied) *applied = false;
        return AXError::success;
    }
    connection_.flush();

    const xcb_window_t window = w.window;
    // Stood as asked at some look: what came after the window manager's
    // answer is not the answer.
    bool reached = false;
    const AXError code = shared_.awaitApplied(window, before, [&](bool& done) {
        const X11WindowState now = readWindowState(connection_, window, X11WindowState::geometry);
        if (now.error != AXError::success) return now.error;
        done = now.frame() == expected;
        reached = reached || done;
        return AXError::success;
    }, settle, configuresBefore);
    if (applied) *applied = code == AXError::success && reached;
    return code;
}

AXError X11Accessibility::writeState(const X11WindowState& w, xcb_atom_t state, bool on) {
    if (w.hasState(state) == on) return AXError::success;
    connection_.watch(w.window);
    const std::uint64_t before = connection_.eventsFor(w.window);
    connection_.sendToWindowManager(w.window, connection_.ewmh()->_NET_WM_STATE,
                                    {on ? kStateAdd : kStateRemove, state, 0, kSourceTool, 0});
    connection_.flush();
    const xcb_window_t window = w.window;
    return shared_.awaitApplied(window, before, [&](bool& done) {
        const X11WindowState now = readWindowState(connection_, window, X11WindowState::states);
        if (now.error != AXError::success) return now.error;
        done = now.hasState(state) == on;
        return AXError::success;
    }, /*settle=*/true);
}

AXError X11Accessibility::writeMinimized(const X11WindowState& w, bool minimized) {
    if (shared_.isHidden(w) == minimized) return AXError::success;
    connection_.watch(w.window);
    const std::uint64_t before = connection_.eventsFor(w.window);
    if (minimized) {
        shared_.requestIconify(w.window);
    } else {
        shared_.requestActivation(w.window);
    }
    connection_.flush();
    const xcb_window_t window = w.window;
    return shared_.awaitApplied(window, before, [&](bool& done) {
        const X11WindowState now = readWindowState(connection_, window, X11WindowState::states);
        if (now.error != AXError::success) return now.error;
        done = shared_.isHidden(now) == minimized;
        return AXError::success;
    }, /*settle=*/true);
}

AXError X11Accessibility::raise(const X11WindowState& w, xcb_window_t active) {
    const xcb_ewmh_connection_t& e = *connection_.ewmh();
    const xcb_window_t root = connection_.root();
    const std::uint64_t before = connection_.eventsFor(root);
    shared_.requestActivation(w.window, active);
    connection_.sendToWindowManager(w.window, e._NET_RESTACK_WINDOW,
                                    {kSourceTool, XCB_WINDOW_NONE, kStackAbove, 0, 0});
    connection_.flush();
    const xcb_window_t window = w.window;
    return shared_.awaitApplied(root, before, [&](bool& done) {
        // The window, the stacking and the active window asked together: one round trip.
        const auto stackingCookie = requestWindowList(connection_, e._NET_CLIENT_LIST_STACKING);
        const auto activeCookie = requestWindowList(connection_, e._NET_ACTIVE_WINDOW);
        const X11WindowState now = readWindowState(connection_, window, X11WindowState::geometry);
        const auto stacking = fetchWindowList(connection_, stackingCookie);
        const auto activeNow = fetchWindowList(connection_, activeCookie);
        if (now.error != AXError::success) return now.error;
        done = !activeNow.empty() && activeNow.front() == window && !stacking.empty() && stacking.back() == window;
        return AXError::success;
    });
}

void X11Accessibility::requestUnmaximize(xcb_window_t window) const {
    const xcb_ewmh_connection_t& e = *connection_.ewmh();
    connection_.sendToWindowManager(window, e._NET_WM_STATE,
                                    {kStateRemove, e._NET_WM_STATE_MAXIMIZED_VERT, e._NET_WM_STATE_MAXIMIZED_HORZ,
                                     kSourceTool, 0});
}

}  // namespace quorvale
