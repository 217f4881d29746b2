// The one X server connection the backend shares: atoms, errors as result codes, event reading.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/ax_error.h"

namespace quorvale {

class X11KeyLoans;

// Owns what xcb hands out with malloc.
struct X11FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using X11Reply = std::unique_ptr<T, X11FreeDeleter>;

// Atoms the standard EWMH set (xcb-ewmh) does not carry.
struct X11ExtraAtoms {
    xcb_atom_t gtkFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationId = XCB_ATOM_NONE;
    xcb_atom_t kdeDesktopFile = XCB_ATOM_NONE;
    xcb_atom_t wmChangeState = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t wmDeleteWindow = XCB_ATOM_NONE;
    xcb_atom_t edid = XCB_ATOM_NONE;
    xcb_atom_t opaqueRegion = XCB_ATOM_NONE;
    xcb_atom_t compoundText = XCB_ATOM_NONE;
    // The one-copy selection of this process's user and the property that
    // names its owner's socket (see x11_instance_selection.h): asked for
    // with the others, as the claim is on the way to the hot keys.
    xcb_atom_t instanceSelection = XCB_ATOM_NONE;
    xcb_atom_t instanceSocket = XCB_ATOM_NONE;
};

// Sends a 32-bit client message about `window` to `root`, as EWMH and ICCCM
// ask of requests to the window manager; not flushed. For a connection of
// one's own; the backend's goes through X11Connection.
void sendToWindowManager(xcb_connection_t* conn, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                         const std::array<std::uint32_t, 5>& data);

// One connection to the X server, shared by every part of the backend and
// usable from any thread (xcb serialises the wire; our own bookkeeping is
// under locks). Server errors come back as result codes, a lost connection
// as `cannotComplete` on every call, never as a crash.
//
// Events are read by whoever needs them first: the program's event loop
// through `processPendingEvents`, or a thread that waits for a window manager
// to apply a request. Reading only records them (the handler sets flags and
// bumps per-window counters); anything that should reach the rest of the
// program is deferred to `processPendingEvents`, so that notifications go
// out on the thread that runs the event loop.
class X11Connection {
public:
    // Opens `displayName` ($DISPLAY when empty); nullptr when no server
    // answers, with the reason in `error`.
    static std::unique_ptr<X11Connection> open(const std::string& displayName = {}, std::string* error = nullptr);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* xcb() const { return conn_; }
    xcb_ewmh_connection_t* ewmh() const { return ewmh_.get(); }
    const X11ExtraAtoms& atoms() const { return atoms_; }
    int screenNumber() const { return screenNumber_; }
    xcb_window_t root() const { return root_; }

    bool hasRandr() const { return randrEventBase_ >= 0; }
    // The event code of RRScreenChangeNotify; -1 without RandR.
    int randrScreenChangeEvent() const { return randrEventBase_; }
    // The event code of RRNotify (output changes, output properties), the
    // one after RRScreenChangeNotify; -1 without RandR.
    int randrNotifyEvent() const { return hasRandr() ? randrEventBase_ + 1 : -1; }
    bool hasResourceExtension() const { return hasRes_; }
    // Whether a compositing manager runs on this connection's screen: the
    // `_NET_WM_CM_S<n>` selection has an owner. A blocking round trip; false
    // when the display does not answer, so that windows stay opaque rather
    // than show garbage behind them.
    bool compositingManagerRuns() const;
    // The `_NET_WM_CM_S<n>` selection of this connection's screen.
    xcb_atom_t compositingSelection() const;
    // The `_NET_SYSTEM_TRAY_S<n>` selection of this connection's screen,
    // which the system tray (XEmbed) owns while it runs.
    xcb_atom_t traySelection() const { return traySelection_; }
    // The event code of XFixes' SelectionNotify, which reports every change
    // of owner of `compositingSelection()` and `traySelection()`; -1 without
    // XFixes, and then a compositing manager or tray that starts or stops
    // later goes unnoticed.
    int selectionOwnerChangeEvent() const { return xfixesEventBase_; }
    bool isBroken() const { return xcb_connection_has_error(conn_) != 0; }

    // The code for a failed request: a window (or drawable) that no longer
    // exists is an invalid element; a lost connection cannot complete;
    // anything else the server refused is a failure.
    AXError codeFor(const xcb_generic_error_t* error) const;
    // The code for a request that got neither a reply nor an error.
    AXError missingReplyCode() const { return isBroken() ? AXError::cannotComplete : AXError::failure; }

    // --- replies ---
    // Waits for the reply to `cookie`; `fetch` is the request's xcb reply
    // function. Every wait for a reply goes through here or `check`: it reads
    // whatever the server sent before the reply into xcb's queue, events
    // included, and the descriptor the event loop watches then no longer
    // shows them, so the loop is asked for a pass (see `setWakeUp`). A key
    // press left there would wait for the next event from anywhere.
    template <class Reply, class Cookie>
    X11Reply<Reply> reply(Reply* (*fetch)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie,
                          xcb_generic_error_t** error = nullptr) const {
        X11Reply<Reply> answer(fetch(conn_, cookie, error));
        afterReplyWait();
        return answer;
    }
    // The error of a checked request, nothing when it succeeded.
    X11Reply<xcb_generic_error_t> check(xcb_void_cookie_t cookie) const;

    // --- requests ---
    xcb_get_property_cookie_t requestProperty(xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type = XCB_ATOM_ANY, std::uint32_t maxWords = 4096) const;
    // Whether the window lists WM_DELETE_WINDOW in its WM_PROTOCOLS, given
    // the reply to requestProperty(window, WM_PROTOCOLS, ATOM, 32). A window
    // manager asked to close a window that does not kills its client instead,
    // and with it whatever the user had not saved.
    bool takesDeleteWindow(const xcb_get_property_reply_t* protocols) const;
    // The same, asked of the server (one round trip).
    bool takesDeleteWindow(xcb_window_t window) const;
    // The child of the root window that holds `window`: the window
    // manager's frame around a client, or the window itself when nothing
    // reparented it. None when the window is gone. One round trip per level.
    xcb_window_t topLevelAncestor(xcb_window_t window) const;
    // The free function of the same name, on this connection.
    void sendToWindowManager(xcb_window_t window, xcb_atom_t type, const std::array<std::uint32_t, 5>& data) const;
    void flush() const { xcb_flush(conn_); }

    // --- server grabs ---
    // Holds the server for this connection's requests alone while it lives,
    // so that no other client comes between a check and the act it allows;
    // flushes when it ends. A server grab does not nest, and this connection
    // is used from several threads: the grabs taken here follow one another,
    // so that one's end never ends another's. Never take one while holding
    // one.
    class ServerGrab {
    public:
        explicit ServerGrab(const X11Connection& connection);
        ~ServerGrab();
        ServerGrab(const ServerGrab&) = delete;
        ServerGrab& operator=(const ServerGrab&) = delete;

    private:
        std::unique_lock<std::mutex> turn_;
        const X11Connection& connection_;
    };

    // The keys lent to characters the keyboard lacks while they are typed.
    X11KeyLoans& keyLoans() const { return *keyLoans_; }

    // --- XInput 2 raw events ---
    // The server keeps one selection of raw events on the root window per
    // client: the parts of the backend that want some (idle times, the mouse
    // monitors, the attention watch) each add the event-mask bits they need
    // and take them back when done, and the connection selects what they want
    // together, so that one part letting go never drops another's. False, with
    // nothing taken, when the server has no XInput 2.1 (before it, raw events
    // reach only a client that grabbed the device) or refused the selection.
    // A round trip when the selection changes; any thread.
    bool addRawEventInterest(std::uint32_t mask);
    void removeRawEventInterest(std::uint32_t mask);
    // Whether the server has XInput 2.1 or later, whose raw events report
    // input whatever window has it; asked once. Any thread.
    bool hasRawEvents();

    // --- events ---
    using EventHandler = std::function<void(const xcb_generic_event_t&)>;
    // Called, under the event lock, for every event read; set it before the
    // connection is shared.
    void setEventHandler(EventHandler handler);
    // More handlers, for parts of the backend that live beside the desktop
    // (hot keys): each is called, under the event lock, after the one set
    // above. Neither call may be made from inside a handler; once
    // `removeEventListener` returns, the listener is not running and is
    // never called again.
    using ListenerId = std::uint64_t;
    ListenerId addEventListener(EventHandler listener);
    void removeEventListener(ListenerId id);
    int fileDescriptor() const { return xcb_get_file_descriptor(conn_); }
    // Reads every event that has arrived, without blocking.
    // Returns how many were read.
    std::size_t readEvents();
    // What a cache's freshness check reads: the events xcb already holds,
    // and those on the socket unless it was read in the last `recently`.
    // A burst of asks (a pipelined agent client, a snap's many looks) then
    // costs one read of the socket, not one each; an event that arrives in
    // between is seen no later than `recently`, as if the server had been
    // that much slower to send it. Returns how many were read.
    static constexpr std::chrono::microseconds recently{1000};
    std::size_t readRecentEvents();
    // Waits at most `limit` for the server to send something, then reads it.
    // With `since` (an eventGeneration() taken before the caller last looked
    // at what it waits for), returns at once when events were read since
    // then, by this thread or any other: the program's event loop often reads
    // the answer a waiting thread is after, and the socket then never turns
    // readable for the waiter.
    void waitForEvents(std::chrono::milliseconds limit, std::optional<std::uint64_t> since = std::nullopt);
    // Counts the events read so far, by any thread.
    std::uint64_t eventGeneration() const { return generation_.load(); }
    // Counts the events about windows (those `eventsFor` counts) read so
    // far, by any thread: what tells a reading of the desktop is stale. Key,
    // pointer and focus events, which a hot-key press brings in a burst, do
    // not count.
    std::uint64_t windowEventGeneration() const { return windowGeneration_.load(); }
    // How many events about `window` were read so far (configure, property,
    // map, unmap, destroy); a change means something happened to it. The
    // user time and opaque region a client rewrites at every key press and
    // frame do not count: nothing here reads them.
    std::uint64_t eventsFor(xcb_window_t window) const;
    // How many of those were ConfigureNotify: a window manager's answer to a
    // move or resize, whatever it made of it.
    std::uint64_t configuresFor(xcb_window_t window) const;
    // Selects structure and property events on a window of another client,
    // once per window, so that waits can see what the window manager did.
    void watch(xcb_window_t window);
    // While at least one caller has it on, the connection also hears the
    // root window's children configured, mapped, unmapped and destroyed
    // (SubstructureNotify on the root): a window manager's frames restacked,
    // which no property of its tells at times. These reports go to the
    // handlers and listeners only, and count for no window's events. Each
    // `true` is matched by one `false`. Any thread.
    void hearRootChildren(bool on);
    // Runs `fn` on the next `processPendingEvents`.
    void defer(std::function<void()> fn);
    // Called, on whichever thread read the event, when work was deferred,
    // and after a wait for a reply (which may have pulled events off the
    // socket, after which the descriptor never turns readable for them): the
    // event loop should schedule a `processPendingEvents` from here. It may
    // run while events are being read: it must only schedule, never read
    // events itself.
    void setWakeUp(std::function<void()> wakeUp);
    // For the program's event loop: reads what arrived and runs what was
    // deferred, on the calling thread. Returns how many events were read.
    std::size_t processPendingEvents();

private:
    X11Connection() = default;
    void dispatch(const xcb_generic_event_t& event);
    // Dispatches what `next` hands out until it hands out nothing; under the
    // event lock.
    std::size_t dispatchWhile(xcb_generic_event_t* (*next)(xcb_connection_t*));
    // Whether an event is a property a client rewrites at every key press or
    // frame it draws and that nothing here reads.
    bool isChatter(const xcb_generic_event_t& event) const;
    // Asks the event loop for a pass, once until it begins.
    void afterReplyWait() const;
    // Selects raw events of every master device on the root window; under
    // rawEventMutex_.
    bool selectRawEvents(std::uint32_t mask);
    // hasRawEvents, under rawEventMutex_.
    bool hasRawEventsLocked();

    xcb_connection_t* conn_ = nullptr;
    std::unique_ptr<xcb_ewmh_connection_t> ewmh_;
    X11ExtraAtoms atoms_;
    int screenNumber_ = 0;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    int randrEventBase_ = -1;
    bool hasRes_ = false;
    int xfixesEventBase_ = -1;
    xcb_atom_t traySelection_ = XCB_ATOM_NONE;

    std::mutex eventMutex_;  // one reader dispatches at a time
    EventHandler handler_;
    std::vector<std::pair<ListenerId, EventHandler>> listeners_;
    ListenerId nextListenerId_ = 1;
    mutable std::mutex countMutex_;
    std::unordered_map<xcb_window_t, std::uint64_t> eventCounts_;
    std::unordered_map<xcb_window_t, std::uint64_t> configureCounts_;
    // How many parts want each bit of the raw-event selection.
    std::mutex rawEventMutex_;
    std::array<int, 32> rawEventInterest_{};
    std::optional<bool> hasRawEvents_;
    std::mutex watchMutex_;
    std::mutex rootChildrenMutex_;
    int rootChildrenHeard_ = 0;  // guarded by rootChildrenMutex_
    std::unordered_set<xcb_window_t> watched_;
    mutable std::mutex deferredMutex_;
    std::vector<std::function<void()>> deferred_;
    std::function<void()> wakeUp_;
    // A pass through the event loop was asked for after a reply wait and
    // has not begun yet: one is enough for any number of waits.
    mutable std::atomic<bool> passAsked_{false};
    std::atomic<std::uint64_t> generation_{0};
    // When readEvents last looked at the socket, in steady-clock ticks.
    std::atomic<std::int64_t> lastSocketRead_{0};
    std::atomic<std::uint64_t> windowGeneration_{0};
    // Threads inside waitForEvents, each woken through its own eventfd when
    // another thread reads events.
    std::mutex waitersMutex_;
    std::vector<int> waiters_;
    mutable std::mutex grabMutex_;
    // Made last by `open` and ended first, while the connection still
    // carries the keys it gives back.
    std::unique_ptr<X11KeyLoans> keyLoans_;
};

}  // namespace quorvale
