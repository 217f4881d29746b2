// Opening the X connection, server errors as result codes, and reading and dispatching events.
#include "platform/x11/x11_connection.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include <cstring>

#include "platform/x11/x11_instance_selection.h"
#include "platform/x11/x11_key_loans.h"

namespace quorvale {

namespace {

// Sets up a shared X connection, turns server errors into result codes and hands events to those
// who want them. Opening sends its requests in batches and collects the replies afterwards. Events
// then run through one path: a reader takes the event lock, dispatch updates the per-window
// counters and calls the handlers, and the generation count rises to wake waiting threads. Waiting
// for a reply can move events into xcb's queue, so such waits ask the event loop for a pass, which
// reads what is there and runs the deferred work outside the event lock.
constexpr std::uint8_t kBadWindow = 3;
constexpr std::uint8_t kBadDrawable = 9;

xcb_atom_t intern(xcb_connection_t* conn, xcb_intern_atom_cookie_t cookie) {
    X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(conn, cookie, nullptr));
    // The atom is requested with only-if-exists off, so the server creates a missing one;
    // XCB_ATOM_NONE here means that no reply came.
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_intern_atom_cookie_t requestAtom(xcb_connection_t* conn, const char* name) {
    return xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

// The window a structure event reports on, when it came for that window's
// own selection; none when it reports on a child of the window it came for.
template <class Event>
xcb_window_t ownReport(const xcb_generic_event_t& event) {
    // A structure event selected on a parent names the parent in `event` and the child in
    // `window`. Only the equal case counts, so a window that is both watched and heard through the
    // root is not counted twice for one change.
    const auto& e = reinterpret_cast<const Event&>(event);
    return e.event == e.window ? e.window : xcb_window_t{XCB_WINDOW_NONE};
}

// The window an event is about, for the per-window counters; none for events
// that are about no particular window.
xcb_window_t subjectOf(const xcb_generic_event_t& event) {
    // The top bit marks an event sent by another client with SendEvent. Masking it lets a window
    // manager's synthetic ConfigureNotify count like a real one: 150 & 0x7f is 22, the plain code.
    switch (event.response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: return ownReport<xcb_configure_notify_event_t>(event);
        case XCB_PROPERTY_NOTIFY: return reinterpret_cast<const xcb_property_notify_event_t&>(event).window;
        case XCB_MAP_NOTIFY: return ownReport<xcb_map_notify_event_t>(event);
        case XCB_UNMAP_NOTIFY: return ownReport<xcb_unmap_notify_event_t>(event);
        case XCB_DESTROY_NOTIFY: return ownReport<xcb_destroy_notify_event_t>(event);
        default: return XCB_WINDOW_NONE;
    }
}

// The root window's own events: its properties (the active window, the
// stacking order, the work area).
constexpr std::uint32_t kRootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;

}  // namespace

// Each failure gives nullptr. Until `self` owns the connection it has to be closed by hand; after
// that, an early return closes it through the destructor.
std::unique_ptr<X11Connection> X11Connection::open(const std::string& displayName, std::string* error) {
    int screen = 0;
    xcb_connection_t* conn = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screen);
    if (const int code = xcb_connection_has_error(conn)) {
        if (error) *error = "cannot open the X display (xcb error " + std::to_string(code) + ")";
        // xcb_connect returns a connection object even when it fails, and that object still has to
        // be released.
        xcb_disconnect(conn);
        return nullptr;
    }
    std::unique_ptr<X11Connection> self(new X11Connection());
    self->conn_ = conn;
    self->screenNumber_ = screen;

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // The server lists its screens in order, so stepping `screen` times reaches the chosen one.
    // `rem` falls to zero when the list is shorter than that, and `data` must not be read then.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        if (error) *error = "the X display has no screen " + std::to_string(screen);
        return nullptr;
    }
    self->root_ = it.data->root;

    // The extensions are asked for with the atoms, and their versions all at
    // once after: two round trips in all, on the way to the hot keys.
    for (xcb_extension_t* extension : {&xcb_randr_id, &xcb_res_id, &xcb_xfixes_id, &xcb_input_id}) {
        xcb_prefetch_extension_data(conn, extension);
    }
    self->ewmh_ = std::make_unique<xcb_ewmh_connection_t>();
    xcb_intern_atom_cookie_t* ewmhCookies = xcb_ewmh_init_atoms(conn, self->ewmh_.get());
    // Only cookies are taken here. Calling intern() between these requests would wait for each
    // reply in turn and cost a round trip per atom.
    const auto gtkFrame = requestAtom(conn, "_GTK_FRAME_EXTENTS");
    const auto gtkApp = requestAtom(conn, "_GTK_APPLICATION_ID");
    const auto kdeFile = requestAtom(conn, "_KDE_NET_WM_DESKTOP_FILE");
    const auto changeState = requestAtom(conn, "WM_CHANGE_STATE");
    const auto wmState = requestAtom(conn, "WM_STATE");
    const auto wmDeleteWindow = requestAtom(conn, "WM_DELETE_WINDOW");
    const auto edid = requestAtom(conn, "EDID");
    const auto opaqueRegion = requestAtom(conn, "_NET_WM_OPAQUE_REGION");
    const auto compoundText = requestAtom(conn, "COMPOUND_TEXT");
    const std::string trayName = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const auto tray = requestAtom(conn, trayName.c_str());
    const std::string instanceName = instanceSelectionName(::geteuid());
    const auto instance = requestAtom(conn, instanceName.c_str());
    const auto instanceSocket = requestAtom(conn, kInstanceSocketProperty);
    const bool ewmhReady = ewmhCookies && xcb_ewmh_init_atoms_replies(self->ewmh_.get(), ewmhCookies, nullptr);
    self->atoms_.gtkFrameExtents = intern(conn, gtkFrame);
    self->atoms_.gtkApplicationId = intern(conn, gtkApp);
    self->atoms_.kdeDesktopFile = intern(conn, kdeFile);
    self->atoms_.wmChangeState = intern(conn, changeState);
    self->atoms_.wmState = intern(conn, wmState);
    self->atoms_.wmDeleteWindow = intern(conn, wmDeleteWindow);
    self->atoms_.edid = intern(conn, edid);
    self->atoms_.opaqueRegion = intern(conn, opaqueRegion);
    self->atoms_.compoundText = intern(conn, compoundText);
    self->traySelection_ = intern(conn, tray);
    self->atoms_.instanceSelection = intern(conn, instance);
    self->atoms_.instanceSocket = intern(conn, instanceSocket);
    if (!ewmhReady) {
        // An incomplete atom set is dropped before returning, so that the destructor, which wipes
        // only a set that is still held, leaves it alone.
        self->ewmh_.reset();
        if (error) *error = "the X display did not answer the atom requests";
        return nullptr;
    }

    // RandR 1.5 for monitors; its screen-change events drive the screen
    // notifications, and its output events tell that a connector's display
    // or EDID changed.
    const auto* randr = xcb_get_extension_data(conn, &xcb_randr_id);
    // Extension data belongs to xcb and stays valid as long as the connection, so unlike the
    // replies it is neither freed nor wrapped in X11Reply.
    const auto* res = xcb_get_extension_data(conn, &xcb_res_id);
    const auto* xfixes = xcb_get_extension_data(conn, &xcb_xfixes_id);
    const std::optional<xcb_randr_query_version_cookie_t> randrAsked =
        randr && randr->present ? std::optional(xcb_randr_query_version(conn, 1, 5)) : std::nullopt;
    const std::optional<xcb_res_query_version_cookie_t> resAsked =
        res && res->present ? std::optional(xcb_res_query_version(conn, 1, 2)) : std::nullopt;
    const std::optional<xcb_xfixes_query_version_cookie_t> xfixesAsked =
        xfixes && xfixes->present ? std::optional(xcb_xfixes_query_version(conn, 1, 0)) : std::nullopt;
    if (randrAsked) {
        X11Reply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(conn, *randrAsked, nullptr));
        // A server that offers only 1.4 leaves `randrEventBase_` at -1, which hasRandr() reports
        // as no RandR at all.
        if (version && (version->major_version > 1 || version->minor_version >= 5)) {
            self->randrEventBase_ = randr->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY;
            xcb_randr_select_input(conn, self->root_,
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
        }
    }
    // X-Resource 1.2 names the process behind a window that does not say.
    if (resAsked) {
        X11Reply<xcb_res_query_version_reply_t> version(xcb_res_query_version_reply(conn, *resAsked, nullptr));
        self->hasRes_ = version && (version->server_major > 1 || version->server_minor >= 2);
    }
    // XFixes reports when a compositing manager or a system tray takes or
    // gives up its selection, so that overlays, and the wait for a tray to
    // show the icon, can follow without asking again.
    if (xfixesAsked) {
        X11Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(conn, *xfixesAsked, nullptr));
        // XFixes expects a client to agree on a version before its other requests, so the
        // selections are only asked for once this reply is in.
        if (version) {
            self->xfixesEventBase_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
            for (const xcb_atom_t selection : {self->compositingSelection(), self->traySelection_}) {
                if (selection == XCB_ATOM_NONE) continue;
                xcb_xfixes_select_selection_input(conn, self->root_, selection,
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                      XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                      XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            }
        }
    }
    // This replaces the connection's whole event selection on the root, which is why
    // hearRootChildren() must include kRootMask each time it changes it.
    xcb_change_window_attributes(conn, self->root_, XCB_CW_EVENT_MASK, &kRootMask);
    xcb_flush(conn);
    // The key loans are given the finished connection, with its atoms, root window and extension
    // codes already set.
    self->keyLoans_ = std::make_unique<X11KeyLoans>(*self);
    return self;
}

X11Connection::~X11Connection() {
    keyLoans_.reset();
    if (ewmh_) xcb_ewmh_connection_wipe(ewmh_.get());
    if (conn_) xcb_disconnect(conn_);
}

AXError X11Connection::codeFor(const xcb_generic_error_t* error) const {
    // A lost connection is tested first because a request may then come back with no error object,
    // which the next line would report as a plain failure.
    if (isBroken()) return AXError::cannotComplete;
    if (!error) return AXError::failure;
    if (error->error_code == kBadWindow || error->error_code == kBadDrawable) return AXError::invalidUIElement;
    return AXError::failure;
}

xcb_atom_t X11Connection::compositingSelection() const {
    // The atom array holds one entry per screen, so the bound keeps a screen number beyond it from
    // reading past the end.
    return screenNumber_ < ewmh_->nb_screens ? ewmh_->_NET_WM_CM_Sn[screenNumber_] : xcb_atom_t{XCB_ATOM_NONE};
}

bool X11Connection::compositingManagerRuns() const {
    const xcb_atom_t selection = compositingSelection();
    if (selection == XCB_ATOM_NONE) return false;
    const auto owner = reply(xcb_get_selection_owner_reply, xcb_get_selection_owner(conn_, selection));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

xcb_get_property_cookie_t X11Connection::requestProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                                         std::uint32_t maxWords) const {
    // The length counts 32-bit words: the default of 4096 returns at most 16384 bytes, and a
    // longer property is cut there. The zero after the connection leaves the property in place.
    return xcb_get_property(conn_, 0, window, property, type, 0, maxWords);
}

bool X11Connection::takesDeleteWindow(const xcb_get_property_reply_t* protocols) const {
    // An absent property comes back with type None and format 0, so it ends here as a "no", as
    // does a missing reply.
    if (!protocols || protocols->format != 32 || protocols->type != XCB_ATOM_ATOM) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(protocols));
    // The value length is in bytes and an atom takes four: 12 bytes make 3 atoms.
    const int count = xcb_get_property_value_length(protocols) / 4;
    return std::find(atoms, atoms + count, atoms_.wmDeleteWindow) != atoms + count;
}

bool X11Connection::takesDeleteWindow(xcb_window_t window) const {
    const auto protocols =
        reply(xcb_get_property_reply, requestProperty(window, ewmh()->WM_PROTOCOLS, XCB_ATOM_ATOM, 32));
    return takesDeleteWindow(protocols.get());
}

void sendToWindowManager(xcb_connection_t* conn, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                         const std::array<std::uint32_t, 5>& data) {
    xcb_client_message_event_t message;
    // The server is sent the struct's 32 bytes as they are, so fields not set below must be zero
    // rather than leftover stack content.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t i = 0; i < data.size(); ++i) message.data.data32[i] = data[i];
    // With this mask the message goes to clients that selected either event on the root, among
    // them the window manager, which holds the redirect. The request is unchecked, so a refusal
    // arrives later as an error event.
    xcb_send_event(conn, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

// Climbs one parent per round trip. For a client C inside a frame F, the first query gives F as
// parent and the second gives the root, so F is returned. The root itself has no parent and is
// returned unchanged.
xcb_window_t X11Connection::topLevelAncestor(xcb_window_t window) const {
    xcb_window_t current = window;
    for (int depth = 0; depth < 16; ++depth) {
        const auto tree = reply(xcb_query_tree_reply, xcb_query_tree(conn_, current));
        if (!tree) return XCB_WINDOW_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return current;
        current = tree->parent;
    }
    // After 16 levels without reaching the root the climb gives up with the same answer as for a
    // vanished window.
    return XCB_WINDOW_NONE;
}

void X11Connection::sendToWindowManager(xcb_window_t window, xcb_atom_t type,
                                        const std::array<std::uint32_t, 5>& data) const {
    quorvale::sendToWindowManager(conn_, root_, window, type, data);
}

X11Connection::ServerGrab::ServerGrab(const X11Connection& connection)
    : turn_(connection.grabMutex_), connection_(connection) {
    // The grab is only queued here, but the server handles requests in order, so it takes hold
    // before whatever this connection sends next.
    xcb_grab_server(connection_.conn_);
}

X11Connection::ServerGrab::~ServerGrab() {
    // The ungrab is issued while `turn_` is still locked, since members are released after this
    // body. Another thread's grab can therefore only follow it on the wire. Without the flush,
    // other clients would stay shut out until something else sent the buffer.
    xcb_ungrab_server(connection_.conn_);
    xcb_flush(connection_.conn_);
}

void X11Connection::setEventHandler(EventHandler handler) {
    std::lock_guard lock(eventMutex_);
    handler_ = std::move(handler);
}

X11Connection::ListenerId X11Connection::addEventListener(EventHandler listener) {
    std::lock_guard lock(eventMutex_);
    // Ids only rise, so a stale id never names a newer listener.
    const ListenerId id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void X11Connection::removeEventListener(ListenerId id) {
    // Dispatching holds the same mutex throughout, so this waits for a running batch to end; from
    // inside a handler it would wait for itself.
    std::lock_guard lock(eventMutex_);
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

std::size_t X11Connection::readEvents() {
    std::lock_guard lock(eventMutex_);
    // The time is taken before the socket is read, so the age readRecentEvents() works out is
    // never shorter than the real one.
    lastSocketRead_.store(std::chrono::steady_clock::now().time_since_epoch().count());
    return dispatchWhile(xcb_poll_for_event);
}

std::size_t X11Connection::readRecentEvents() {
    const std::chrono::steady_clock::duration sinceRead(
        std::chrono::steady_clock::now().time_since_epoch().count() - lastSocketRead_.load());
    // With the socket read 400 microseconds ago only xcb's queue is looked at; at 1000 or more the
    // socket is read too. readEvents() takes the event lock itself, so it has to be called before
    // the lock below.
    if (sinceRead >= recently) return readEvents();
    std::lock_guard lock(eventMutex_);
    return dispatchWhile(xcb_poll_for_queued_event);
}

std::size_t X11Connection::dispatchWhile(xcb_generic_event_t* (*next)(xcb_connection_t*)) {
    std::size_t read = 0;
    while (xcb_generic_event_t* raw = next(conn_)) {
        // xcb hands the event over for the caller to free; the wrapper does so even if a handler
        // throws.
        X11Reply<xcb_generic_event_t> event(raw);
        dispatch(*event);
        ++read;
    }
    if (read > 0) {
        // Raised after the whole batch is dispatched, so a thread that sees the new value also
        // finds the per-window counters up to date. It must also come before the waiters are
        // woken, as waitForEvents() relies on that order.
        generation_.fetch_add(read);
        // This lock is taken inside the event lock, so no thread may read events while holding it.
        std::lock_guard waiters(waitersMutex_);
        const std::uint64_t one = 1;
        for (int fd : waiters_) [[maybe_unused]] const auto n = ::write(fd, &one, sizeof one);
    }
    return read;
}

void X11Connection::dispatch(const xcb_generic_event_t& event) {
    // Errors of requests nobody waits for (a window that vanished between a
    // look and a request) arrive here; the next look reports the vanished
    // window, so they need no handling of their own.
    if (event.response_type == 0) return;
    const xcb_window_t subject = subjectOf(event);
    // Chatter skips only the window counters: it still reaches the handlers and still counts in
    // eventGeneration().
    if (subject != XCB_WINDOW_NONE && !isChatter(event)) {
        windowGeneration_.fetch_add(1);
        std::lock_guard lock(countMutex_);
        ++eventCounts_[subject];
        if ((event.response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) ++configureCounts_[subject];
    }
    if ((event.response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
        std::lock_guard lock(watchMutex_);
        // X window ids can be used again, so the id is forgotten to let watch() select events on a
        // later window that gets it. For a child's report `subject` is none and nothing is erased.
        watched_.erase(subject);
    }
    if (handler_) handler_(event);
    for (const auto& [id, listener] : listeners_) listener(event);
}

bool X11Connection::isChatter(const xcb_generic_event_t& event) const {
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const xcb_atom_t atom = reinterpret_cast<const xcb_property_notify_event_t&>(event).atom;
    return atom == ewmh_->_NET_WM_USER_TIME || atom == atoms_.opaqueRegion;
}

// Reads what is there, sleeps on the socket and, with `since`, on this thread's eventfd, then
// reads again. It may return early or with nothing new, so callers must check their own condition
// afterwards.
void X11Connection::waitForEvents(std::chrono::milliseconds limit, std::optional<std::uint64_t> since) {
    // Replies read since the last look may have brought events along into
    // xcb's queue, where the descriptor no longer shows them: what is there
    // already is news enough to return for.
    if (readEvents() > 0 || isBroken()) return;
    thread_local const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (since && wake >= 0) {
        std::lock_guard waiters(waitersMutex_);
        waiters_.push_back(wake);
    }
    // Registered first, looked second: events read in between still wake us.
    if (!since || generation_.load() == *since) {
        pollfd descriptors[2] = {{fileDescriptor(), POLLIN, 0}, {wake, POLLIN, 0}};
        // Another thread's reply wait may pull our events off the socket into
        // xcb's queue without reading them; the short limits callers use
        // bound how late we see them.
        ::poll(descriptors, since && wake >= 0 ? 2 : 1, static_cast<int>(limit.count()));
    }
    if (since && wake >= 0) {
        {
            std::lock_guard waiters(waitersMutex_);
            // Leaving the list before draining means that no later write can remain in the eventfd
            // and cut the next wait short. The read does not block when nobody wrote.
            waiters_.erase(std::find(waiters_.begin(), waiters_.end(), wake));
        }
        std::uint64_t drained;
        [[maybe_unused]] const auto n = ::read(wake, &drained, sizeof drained);
    }
    readEvents();
}

std::uint64_t X11Connection::eventsFor(xcb_window_t window) const {
    std::lock_guard lock(countMutex_);
    auto it = eventCounts_.find(window);
    // A window without events reads as 0, the same as one never seen, so callers should compare
    // two readings rather than take the number by itself.
    return it == eventCounts_.end() ? 0 : it->second;
}

std::uint64_t X11Connection::configuresFor(xcb_window_t window) const {
    std::lock_guard lock(countMutex_);
    auto it = configureCounts_.find(window);
    return it == configureCounts_.end() ? 0 : it->second;
}

void X11Connection::watch(xcb_window_t window) {
    {
        std::lock_guard lock(watchMutex_);
        // Marking the window and testing the mark are one step, so of two threads asking at once
        // only one sends the request.
        if (!watched_.insert(window).second) return;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Event masks are kept per client, so the window owner's own selection is untouched. The
    // request is not flushed here, and an error for a window already gone is dropped by
    // dispatch().
    xcb_change_window_attributes(conn_, window, XCB_CW_EVENT_MASK, &mask);
}

void X11Connection::hearRootChildren(bool on) {
    std::lock_guard lock(rootChildrenMutex_);
    const bool before = rootChildrenHeard_ > 0;
    rootChildrenHeard_ = std::max(0, rootChildrenHeard_ + (on ? 1 : -1));
    // Only the first caller in and the last one out change the selection: counts 0 to 1 and 1 to 0
    // send a request, 1 to 2 and 2 to 1 do not. The lock is held through the send, so requests
    // leave in the order the count changed.
    if ((rootChildrenHeard_ > 0) == before) return;
    const std::uint32_t mask = kRootMask | (before ? 0u : std::uint32_t{XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY});
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(conn_);
}

namespace {

// Sets a bit for each event wanted at least once: counts of 0, 2, 0, 1 in the first four places
// give bits 1 and 3, a mask of 10.
std::uint32_t wantedRawEvents(const std::array<int, 32>& interest) {
    std::uint32_t mask = 0;
    for (std::size_t bit = 0; bit < interest.size(); ++bit) {
        if (interest[bit] > 0) mask |= std::uint32_t{1} << bit;
    }
    return mask;
}

}  // namespace

bool X11Connection::hasRawEvents() {
    std::lock_guard lock(rawEventMutex_);
    return hasRawEventsLocked();
}

bool X11Connection::hasRawEventsLocked() {
    // The answer is kept either way, so a query that got no reply counts as "no" for the rest of
    // the connection's life.
    if (!hasRawEvents_) {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(conn_, &xcb_input_id);
        X11Reply<xcb_input_xi_query_version_reply_t> version;
        if (extension && extension->present) {
            version = reply(xcb_input_xi_query_version_reply, xcb_input_xi_query_version(conn_, 2, 2));
        }
        hasRawEvents_ = version && (version->major_version > 2 ||
                                    (version->major_version == 2 && version->minor_version >= 1));
    }
    return *hasRawEvents_;
}

bool X11Connection::addRawEventInterest(std::uint32_t mask) {
    std::lock_guard lock(rawEventMutex_);
    if (!hasRawEventsLocked()) return false;
    const std::uint32_t before = wantedRawEvents(rawEventInterest_);
    // The counts are raised in a copy and stored only once the server has accepted the new mask,
    // so a refusal leaves nothing to take back.
    std::array<int, 32> interest = rawEventInterest_;
    for (std::size_t bit = 0; bit < interest.size(); ++bit) {
        if (mask & (std::uint32_t{1} << bit)) ++interest[bit];
    }
    const std::uint32_t after = wantedRawEvents(interest);
    // When others already want these bits the mask stays the same, and the call ends without a
    // round trip.
    if (after != before && !selectRawEvents(after)) return false;
    rawEventInterest_ = interest;
    return true;
}

void X11Connection::removeRawEventInterest(std::uint32_t mask) {
    std::lock_guard lock(rawEventMutex_);
    const std::uint32_t before = wantedRawEvents(rawEventInterest_);
    for (std::size_t bit = 0; bit < rawEventInterest_.size(); ++bit) {
        // The test keeps a count from going below zero, which would make a later add of that bit
        // go unnoticed.
        if ((mask & (std::uint32_t{1} << bit)) && rawEventInterest_[bit] > 0) --rawEventInterest_[bit];
    }
    const std::uint32_t after = wantedRawEvents(rawEventInterest_);
    if (after != before) selectRawEvents(after);
}

bool X11Connection::selectRawEvents(std::uint32_t mask) {
    // The request expects the mask words straight after the header, and the 1 in the header is
    // their number, so the two fields must stay adjacent and in this order. A mask of 0 clears the
    // selection.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    return !check(xcb_input_xi_select_events_checked(conn_, root_, 1, &selection.head));
}

void X11Connection::defer(std::function<void()> fn) {
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(deferredMutex_);
        deferred_.push_back(std::move(fn));
        wakeUp = wakeUp_;
    }
    // Called on a copy after the lock is released, so a wake-up that itself defers work or
    // replaces the callback does not block on `deferredMutex_`.
    if (wakeUp) wakeUp();
}

X11Reply<xcb_generic_error_t> X11Connection::check(xcb_void_cookie_t cookie) const {
    X11Reply<xcb_generic_error_t> error(xcb_request_check(conn_, cookie));
    afterReplyWait();
    return error;
}

void X11Connection::afterReplyWait() const {
    // The first wait sets the flag and asks; later ones return here until processPendingEvents()
    // clears it, so ten replies in a row cost one wake-up.
    if (passAsked_.exchange(true)) return;
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(deferredMutex_);
        wakeUp = wakeUp_;
    }
    if (wakeUp) {
        wakeUp();
    } else {
        // Without an event loop to ask, whoever reads next finds them.
        passAsked_ = false;
    }
}

void X11Connection::setWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(deferredMutex_);
    wakeUp_ = std::move(wakeUp);
}

std::size_t X11Connection::processPendingEvents() {
    // Cleared before reading, so a reply wait that brings in events during this pass asks for
    // another one.
    passAsked_ = false;
    const std::size_t read = readEvents();
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(deferredMutex_);
        // Taken after the read, so work deferred by handlers just now runs in this same pass. The
        // functions run without the lock and may defer more, which is left for the next pass.
        work.swap(deferred_);
    }
    for (auto& fn : work) fn();
    return read;
}

}  // namespace quorvale
