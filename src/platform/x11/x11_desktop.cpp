#include "platform/x11/x11_desktop.h"

#include <xcb/randr.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <map>

#include "platform/x11/x11_display_hardware.h"
#include "platform/x11/x11_size_hints.h"

namespace quorvale {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Source indication 2: a pager or other tool acting for the user, which
// window managers obey without focus-stealing checks.
constexpr std::uint32_t kSourceTool = 2;
constexpr std::uint32_t kNorthWestGravity = 1;
constexpr std::uint32_t kIconicState = 3;
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
constexpr std::uint32_t kStackAbove = 0;

// Layers as the window server reports them: docks and panels above normal
// windows, always-on-top windows between, desktops below everything.
constexpr int kNormalLayer = 0;
constexpr int kAboveLayer = 3;
constexpr int kDockLayer = 20;
constexpr int kDesktopLayer = -1;

// After the window manager's first answer to a write, how long it may stay
// silent before the write counts as done as far as it goes.
constexpr milliseconds kQuietAfterAnswer{30};
constexpr milliseconds kPollSlice{5};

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

bool contains(const RootRect& r, std::int64_t x, std::int64_t y) {
    return x >= r.x && x < std::int64_t{r.x} + r.width && y >= r.y && y < std::int64_t{r.y} + r.height;
}

std::int32_t rounded(double value) { return static_cast<std::int32_t>(std::lround(value)); }

// GIO_LAUNCHED_DESKTOP_FILE of a process, when GIO launched that very process
// (children inherit the variable; only the launched process may claim it).
std::string launchedDesktopFile(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in) return {};
    std::string file, filePid;
    std::string entry;
    while (std::getline(in, entry, '\0')) {
        if (entry.rfind("GIO_LAUNCHED_DESKTOP_FILE=", 0) == 0) file = entry.substr(26);
        if (entry.rfind("GIO_LAUNCHED_DESKTOP_FILE_PID=", 0) == 0) filePid = entry.substr(30);
    }
    return filePid == std::to_string(pid) ? file : std::string();
}

bool processExists(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

struct X11Desktop::Snapshot {
    // Managed client windows, front to back.
    std::vector<X11WindowState> windows;
    // The process ids in the order their first window was mapped.
    std::vector<pid_t> pidsInMappingOrder;
    std::optional<xcb_window_t> active;

    std::vector<const X11WindowState*> windowsOf(pid_t pid) const {
        std::vector<const X11WindowState*> out;
        for (const auto& w : windows) {
            if (w.pid == pid) out.push_back(&w);
        }
        return out;
    }
};

// --- set-up --------------------------------------------------------------------------------

std::unique_ptr<X11Desktop> X11Desktop::open(NotificationCenter& notifications, const std::string& displayName,
                                             std::string* error) {
    auto connection = X11Connection::open(displayName, error);
    if (!connection) return nullptr;
    return std::make_unique<X11Desktop>(std::move(connection), notifications);
}

X11Desktop::X11Desktop(std::unique_ptr<X11Connection> connection, NotificationCenter& notifications)
    : connection_(std::move(connection)), notifications_(notifications) {
    if (auto active = activeWindow()) {
        lastActivePid_ = readWindowState(*connection_, *active, X11WindowState::owner).pid;
    }
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { onEvent(event); });
}

X11Desktop::~X11Desktop() { connection_->setEventHandler(nullptr); }

Desktop X11Desktop::desktop(Scheduler& scheduler) {
    return Desktop{scheduler, *this, *this, *this, *this, notifications_};
}

void X11Desktop::onEvent(const xcb_generic_event_t& event) {
    const int type = event.response_type & 0x7f;
    bool screensChanged = connection_->hasRandr() && type == connection_->randrScreenChangeEvent();
    bool activeChanged = false;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (property.window == connection_->root()) {
            // The work area follows the docks' struts, and so do the
            // visible frames.
            screensChanged = screensChanged || property.atom == connection_->ewmh()->_NET_WORKAREA;
            activeChanged = property.atom == connection_->ewmh()->_NET_ACTIVE_WINDOW;
        }
    }
    if (screensChanged) screenChanges_.fetch_add(1);
    if (screensChanged && !screensChangePending_.exchange(true)) {
        connection_->defer([this] {
            screensChangePending_ = false;
            notifications_.post(kScreenParametersChanged);
        });
    }
    if (activeChanged && !activationChangePending_.exchange(true)) {
        connection_->defer([this] {
            activationChangePending_ = false;
            postActivationIfChanged();
        });
    }
}

void X11Desktop::postActivationIfChanged() {
    const auto active = activeWindow();
    if (!active) return;
    const Snapshot snap = snapshot(X11WindowState::owner | X11WindowState::states | X11WindowState::types |
                                   X11WindowState::identity);
    const auto it = std::find_if(snap.windows.begin(), snap.windows.end(),
                                 [&](const X11WindowState& w) { return w.window == *active; });
    if (it == snap.windows.end() || it->pid == 0) return;
    {
        std::lock_guard lock(activeMutex_);
        if (it->pid == lastActivePid_) return;
        lastActivePid_ = it->pid;
    }
    notifications_.post(kApplicationActivated, applicationInfo(it->pid, snap.windowsOf(it->pid)));
}

// --- reading the desktop --------------------------------------------------------------------------

X11Desktop::Snapshot X11Desktop::snapshot(unsigned fields) const {
    // A snap asks for the frontmost application, the running ones and the
    // focused window in a row: one reading answers all three while no event
    // came, this program wrote nothing, and it is a few milliseconds old.
    constexpr auto kLifetime = std::chrono::milliseconds(20);
    connection_->readEvents();
    const std::uint64_t generation = connection_->eventGeneration();
    const std::uint64_t writes = writes_.load();
    const auto now = Clock::now();
    {
        std::lock_guard lock(snapshotMutex_);
        if (snapshotCache_ && (snapshotCache_->fields & fields) == fields && snapshotCache_->generation == generation &&
            snapshotCache_->writes == writes && now - snapshotCache_->at < kLifetime) {
            return *snapshotCache_->snapshot;
        }
    }
    auto fresh = std::make_shared<const Snapshot>(readSnapshot(fields));
    std::lock_guard lock(snapshotMutex_);
    snapshotCache_ = CachedSnapshot{fresh, fields, generation, writes, now};
    return *fresh;
}

X11Desktop::Snapshot X11Desktop::readSnapshot(unsigned fields) const {
    const xcb_ewmh_connection_t& e = *connection_->ewmh();
    // The three lists travel together: one round trip.
    const auto clientsCookie = requestWindowList(*connection_, e._NET_CLIENT_LIST);
    const auto stackingCookie = requestWindowList(*connection_, e._NET_CLIENT_LIST_STACKING);
    const auto activeCookie = requestWindowList(*connection_, e._NET_ACTIVE_WINDOW);
    const std::vector<xcb_window_t> clients = fetchWindowList(*connection_, clientsCookie);
    std::vector<xcb_window_t> order = fetchWindowList(*connection_, stackingCookie);
    const std::vector<xcb_window_t> active = fetchWindowList(*connection_, activeCookie);
    std::reverse(order.begin(), order.end());
    // The stacking list should hold every client; one it misses still counts,
    // behind the others.
    std::vector<xcb_window_t> managed;
    for (xcb_window_t w : order) {
        if (std::find(clients.begin(), clients.end(), w) != clients.end()) managed.push_back(w);
    }
    for (xcb_window_t w : clients) {
        if (std::find(managed.begin(), managed.end(), w) == managed.end()) managed.push_back(w);
    }

    Snapshot snap;
    if (!active.empty() && active.front() != XCB_WINDOW_NONE) snap.active = active.front();
    for (auto& state : readWindowStates(*connection_, managed, fields | X11WindowState::owner)) {
        if (state.error == AXError::success) snap.windows.push_back(std::move(state));
    }
    for (xcb_window_t w : clients) {
        auto it = std::find_if(snap.windows.begin(), snap.windows.end(),
                               [&](const X11WindowState& s) { return s.window == w; });
        if (it == snap.windows.end() || it->pid == 0) continue;
        if (std::find(snap.pidsInMappingOrder.begin(), snap.pidsInMappingOrder.end(), it->pid) ==
            snap.pidsInMappingOrder.end()) {
            snap.pidsInMappingOrder.push_back(it->pid);
        }
    }
    return snap;
}

std::optional<xcb_window_t> X11Desktop::activeWindow() const {
    auto active = readWindowProperty(*connection_, connection_->root(), connection_->ewmh()->_NET_ACTIVE_WINDOW);
    if (!active || *active == XCB_WINDOW_NONE) return std::nullopt;
    return active;
}

std::vector<X11Monitor> X11Desktop::monitors() const { return monitors(true); }

std::vector<X11Monitor> X11Desktop::monitors(bool withNames) const {
    return fetchMonitors(requestMonitors(), withNames);
}

X11Desktop::MonitorsRequest X11Desktop::requestMonitors() const {
    MonitorsRequest request;
    if (!connection_->hasRandr()) return request;
    xcb_connection_t* conn = connection_->xcb();
    request.monitors = xcb_randr_get_monitors(conn, connection_->root(), 1);
    request.primary = xcb_randr_get_output_primary(conn, connection_->root());
    request.sent = true;
    return request;
}

std::vector<X11Monitor> X11Desktop::fetchMonitors(const MonitorsRequest& request, bool withNames) const {
    xcb_connection_t* conn = connection_->xcb();
    const xcb_window_t root = connection_->root();
    std::vector<X11Monitor> out;
    if (request.sent) {
        X11Reply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(conn, request.monitors, nullptr));
        X11Reply<xcb_randr_get_output_primary_reply_t> primary(
            xcb_randr_get_output_primary_reply(conn, request.primary, nullptr));
        const xcb_randr_output_t primaryOutput = primary ? primary->output : XCB_NONE;
        std::vector<xcb_get_atom_name_cookie_t> names;
        std::optional<std::size_t> primaryIndex;
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t& info = *it.data;
                X11Monitor monitor;
                monitor.number = info.name;
                monitor.bounds = RootRect{info.x, info.y, info.width, info.height};
                monitor.physicalSize = Size{static_cast<double>(info.width_in_millimeters),
                                            static_cast<double>(info.height_in_millimeters)};
                const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(it.data);
                const int outputCount = xcb_randr_monitor_info_outputs_length(it.data);
                monitor.outputs.assign(outputs, outputs + outputCount);
                const bool holdsPrimaryOutput =
                    primaryOutput != XCB_NONE && std::find(outputs, outputs + outputCount, primaryOutput) !=
                                                     outputs + outputCount;
                if (!primaryIndex && holdsPrimaryOutput) primaryIndex = out.size();
                monitor.primary = info.primary;
                if (withNames) names.push_back(xcb_get_atom_name(conn, info.name));
                out.push_back(monitor);
            }
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            X11Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(conn, names[i], nullptr));
            if (name) out[i].name.assign(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
        }
        if (!primaryIndex) {
            for (std::size_t i = 0; i < out.size(); ++i) {
                if (out[i].primary) {
                    primaryIndex = i;
                    break;
                }
            }
        }
        if (!out.empty()) {
            const std::size_t p = primaryIndex.value_or(0);
            for (auto& m : out) m.primary = false;
            out[p].primary = true;
            std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(p),
                        out.begin() + static_cast<std::ptrdiff_t>(p) + 1);
        }
    }
    if (out.empty()) {
        // No RandR: the root window is the one monitor.
        X11Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(conn, xcb_get_geometry(conn, root), nullptr));
        if (geometry) {
            X11Monitor whole;
            whole.number = 1;
            whole.bounds = RootRect{0, 0, geometry->width, geometry->height};
            whole.primary = true;
            out.push_back(whole);
        }
    }
    return out;
}

X11CoordinateSpace X11Desktop::coordinateSpace() const {
    if (auto cached = cachedCoordinateSpace()) return *cached;
    return coordinateSpaceFrom(requestMonitors());
}

std::optional<X11CoordinateSpace> X11Desktop::cachedCoordinateSpace() const {
    const ScreensKey key = screensKey();
    std::lock_guard lock(screensCacheMutex_);
    if (!screensCache_ || !key.sameAs(screensCache_->key)) return std::nullopt;
    const auto& monitors = screensCache_->monitors;
    return monitors.empty() ? X11CoordinateSpace() : X11CoordinateSpace(monitors.front().bounds);
}

X11CoordinateSpace X11Desktop::coordinateSpaceFrom(const MonitorsRequest& request) const {
    // Only the primary monitor's place matters here: no names, no second
    // round trip.
    const auto all = fetchMonitors(request, false);
    return all.empty() ? X11CoordinateSpace() : X11CoordinateSpace(all.front().bounds);
}

std::vector<ScreenInfo> X11Desktop::screensFrom(const std::vector<X11Monitor>& monitors) const {
    if (monitors.empty()) return {};
    xcb_connection_t* conn = connection_->xcb();
    // The root's size and the client list travel together.
    const auto rootCookie = xcb_get_geometry(conn, connection_->root());
    const auto clientsCookie = requestWindowList(*connection_, connection_->ewmh()->_NET_CLIENT_LIST);
    X11Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(conn, rootCookie, nullptr));
    const std::int32_t rootWidth = root ? root->width : 0;
    const std::int32_t rootHeight = root ? root->height : 0;
    std::vector<Strut> struts;
    const auto clients = fetchWindowList(*connection_, clientsCookie);
    for (const auto& w : readWindowStates(*connection_, clients, X11WindowState::struts)) {
        if (w.error != AXError::success) continue;
        const auto& values = w.strutPartial.size() >= 12 ? w.strutPartial : w.strut;
        if (auto strut = Strut::fromCardinals(values, rootWidth, rootHeight)) struts.push_back(*strut);
    }
    const X11CoordinateSpace space(monitors.front().bounds);
    std::vector<ScreenInfo> out;
    for (const auto& m : monitors) {
        ScreenInfo info;
        info.number = m.number;
        info.frame = space.toScreen(m.bounds);
        info.visibleFrame = space.toScreen(visibleArea(m.bounds, struts, rootWidth, rootHeight));
        info.backingScaleFactor = 1.0;
        info.localizedName = m.name;
        out.push_back(info);
    }
    return out;
}

// --- Screens ----------------------------------------------------------------------------------------

X11Desktop::ScreensKey X11Desktop::screensKey() const {
    connection_->readEvents();
    return ScreensKey{connection_->eventsFor(connection_->root()), writes_.load(), screenChanges_.load(),
                      Clock::now()};
}

bool X11Desktop::ScreensKey::sameAs(const ScreensKey& earlier) const {
    // As long as a window's cached state: nothing the events do not tell
    // about (a monitor defined with xrandr --setmonitor sends none) can
    // stay unseen for longer.
    constexpr auto kLifetime = std::chrono::milliseconds(20);
    return rootEvents == earlier.rootEvents && writes == earlier.writes && screenChanges == earlier.screenChanges &&
           at - earlier.at < kLifetime;
}

X11Desktop::CachedScreens X11Desktop::currentScreens(const ScreensKey& key) const {
    {
        std::lock_guard lock(screensCacheMutex_);
        if (screensCache_ && key.sameAs(screensCache_->key)) return *screensCache_;
    }
    CachedScreens fresh;
    fresh.key = key;
    fresh.monitors = monitors();
    fresh.screens = screensFrom(fresh.monitors);
    std::lock_guard lock(screensCacheMutex_);
    screensCache_ = fresh;
    return fresh;
}

std::vector<ScreenInfo> X11Desktop::screens() const { return currentScreens(screensKey()).screens; }

std::optional<ScreenInfo> X11Desktop::mainScreen() const {
    const ScreensKey key = screensKey();
    CachedScreens current = currentScreens(key);
    if (current.main) return current.main->screen;
    const auto& all = current.monitors;
    const auto& infos = current.screens;
    if (all.empty()) return std::nullopt;
    std::optional<ScreenInfo> main;
    if (auto active = activeWindow()) {
        const X11WindowState state = readWindowState(*connection_, *active, X11WindowState::geometry);
        if (state.error == AXError::success) {
            const RootRect f = state.frame();
            const std::int64_t cx = std::int64_t{f.x} + f.width / 2;
            const std::int64_t cy = std::int64_t{f.y} + f.height / 2;
            for (std::size_t i = 0; i < all.size() && !main; ++i) {
                if (contains(all[i].bounds, cx, cy)) main = infos[i];
            }
        }
    }
    if (!main) main = infos.front();
    std::lock_guard lock(screensCacheMutex_);
    if (screensCache_ && key.sameAs(screensCache_->key)) screensCache_->main = CachedScreens::Main{*main};
    return main;
}

std::optional<std::vector<std::uint32_t>> X11Desktop::activeDisplays(std::string* error) const {
    if (connection_->isBroken()) {
        if (error) *error = "the X display connection is lost";
        return std::nullopt;
    }
    const auto all = monitors();
    if (all.empty()) {
        if (error) *error = "the X display lists no monitor";
        return std::nullopt;
    }
    std::vector<std::uint32_t> ids;
    for (const auto& m : all) ids.push_back(m.number);
    return ids;
}

std::uint32_t X11Desktop::mainDisplayId() const {
    const auto all = monitors();
    return all.empty() ? 0 : all.front().number;
}

Rect X11Desktop::displayBounds(std::uint32_t displayId) const {
    const auto all = monitors();
    if (all.empty()) return Rect::zero();
    const X11CoordinateSpace space(all.front().bounds);
    for (const auto& m : all) {
        if (m.number == displayId) return space.toAccessibility(m.bounds);
    }
    return Rect::zero();
}

DisplayHardware X11Desktop::displayHardware(std::uint32_t displayId) const {
    const auto all = monitors();
    const auto monitor =
        std::find_if(all.begin(), all.end(), [&](const X11Monitor& m) { return m.number == displayId; });
    if (monitor == all.end()) return {};
    if (!connection_->hasRandr()) return describeDisplay({}, monitor->physicalSize, std::nullopt, false);

    xcb_connection_t* conn = connection_->xcb();
    std::vector<xcb_randr_get_output_info_cookie_t> infos;
    std::vector<xcb_randr_get_output_property_cookie_t> properties;
    for (const std::uint32_t output : monitor->outputs) {
        infos.push_back(xcb_randr_get_output_info(conn, output, XCB_CURRENT_TIME));
        // 256 words hold the base block and three extension blocks.
        properties.push_back(
            xcb_randr_get_output_property(conn, output, connection_->atoms().edid, XCB_ATOM_ANY, 0, 256, 0, 0));
    }
    std::vector<std::string> names;
    std::optional<std::vector<std::uint8_t>> edid;
    bool readable = true;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        X11Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(conn, infos[i], nullptr));
        X11Reply<xcb_randr_get_output_property_reply_t> property(
            xcb_randr_get_output_property_reply(conn, properties[i], nullptr));
        if (!info) {
            readable = false;
            continue;
        }
        names.emplace_back(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                           static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
        if (!edid && property && property->format == 8) {
            const std::uint8_t* data = xcb_randr_get_output_property_data(property.get());
            std::vector<std::uint8_t> bytes(data, data + xcb_randr_get_output_property_data_length(property.get()));
            if (isEdid(bytes)) edid = std::move(bytes);
        }
    }
    return describeDisplay(names, monitor->physicalSize, edid, readable);
}

// --- Accessibility ------------------------------------------------------------------------------------

bool X11Desktop::isProcessTrusted() const {
    if (connection_->isBroken()) return false;
    const xcb_atom_t check = connection_->ewmh()->_NET_SUPPORTING_WM_CHECK;
    const auto wm = readWindowProperty(*connection_, connection_->root(), check);
    if (!wm || *wm == XCB_WINDOW_NONE) return false;
    // A window manager that died leaves its root property behind; its check
    // window, which names itself, goes with it.
    const auto self = readWindowProperty(*connection_, *wm, check);
    return self && *self == *wm;
}

AXElement X11Desktop::applicationElement(pid_t pid) const { return AXElement{pid, 0}; }

AXError X11Desktop::pidOf(const AXElement& element, pid_t& pid) const {
    if (connection_->isBroken()) return AXError::cannotComplete;
    if (!element.isApplication()) {
        X11WindowState state;
        if (const AXError code = cachedWindowOf(element, X11WindowState::geometry, state); code != AXError::success) {
            return code;
        }
    }
    pid = element.pid;
    return AXError::success;
}

AXError X11Desktop::windowOf(const AXElement& element, unsigned fields, X11WindowState& out) const {
    if (element.id > 0xffffffffu) return AXError::invalidUIElement;
    const auto window = static_cast<xcb_window_t>(element.id);
    // Asked together with the window's own state: one round trip for both.
    const auto clientsCookie = requestWindowList(*connection_, connection_->ewmh()->_NET_CLIENT_LIST);
    X11WindowState state = readWindowState(*connection_, window, fields | X11WindowState::owner);
    const auto clients = fetchWindowList(*connection_, clientsCookie);
    if (state.error != AXError::success) return state.error;
    // A window the manager let go of (withdrawn) or that another process
    // owns is not this element's window any more.
    if (std::find(clients.begin(), clients.end(), window) == clients.end()) return AXError::invalidUIElement;
    if (state.pid != element.pid) return AXError::invalidUIElement;
    out = std::move(state);
    return AXError::success;
}

AXError X11Desktop::cachedWindowOf(const AXElement& element, unsigned fields, X11WindowState& out) const {
    // Long enough for the reads of one request, short enough that nothing
    // the events do not tell about can matter.
    constexpr auto kLifetime = std::chrono::milliseconds(20);
    if (element.id > 0xffffffffu) return AXError::invalidUIElement;
    const auto window = static_cast<xcb_window_t>(element.id);
    connection_->readEvents();
    const std::uint64_t windowEvents = connection_->eventsFor(window);
    const std::uint64_t rootEvents = connection_->eventsFor(connection_->root());
    const std::uint64_t writes = writes_.load();
    const auto now = Clock::now();
    {
        std::lock_guard lock(cacheMutex_);
        auto it = cache_.find(window);
        if (it != cache_.end()) {
            const CachedWindow& c = it->second;
            if ((c.fields & fields) == fields && c.windowEvents == windowEvents && c.rootEvents == rootEvents &&
                c.writes == writes && now - c.readAt < kLifetime && c.state.pid == element.pid) {
                out = c.state;
                return AXError::success;
            }
        }
    }
    // Read what the usual next attributes need too, in the same round trip.
    const unsigned all = fields | X11WindowState::geometry | X11WindowState::states;
    connection_->watch(window);
    X11WindowState state;
    const AXError code = windowOf(element, all, state);
    std::lock_guard lock(cacheMutex_);
    if (code != AXError::success) {
        cache_.erase(window);
        return code;
    }
    if (cache_.size() > 256) cache_.clear();
    cache_[window] = CachedWindow{state, all | X11WindowState::owner, windowEvents, rootEvents, writes, now};
    out = std::move(state);
    return AXError::success;
}

AXError X11Desktop::copyAttributeValue(const AXElement& element, const std::string& attribute,
                                       AXAttributeValue& out) const {
    if (connection_->isBroken()) return AXError::cannotComplete;
    if (element.isApplication()) return copyApplicationAttribute(element.pid, attribute, out);
    unsigned fields = X11WindowState::geometry;
    if (attribute == ax::minimumSize) fields |= X11WindowState::sizeHints;
    if (attribute == ax::fullScreen || attribute == ax::minimized) fields |= X11WindowState::states;
    if (attribute == ax::title) fields |= X11WindowState::title;
    // A position needs the primary monitor's place too: asked for together
    // with the window, in the same round trip.
    const bool needsSpace = attribute == ax::position;
    const std::optional<X11CoordinateSpace> cachedSpace = needsSpace ? cachedCoordinateSpace() : std::nullopt;
    const MonitorsRequest monitors = needsSpace && !cachedSpace ? requestMonitors() : MonitorsRequest{};
    X11WindowState state;
    const AXError code = cachedWindowOf(element, fields, state);
    const X11CoordinateSpace space =
        cachedSpace ? *cachedSpace : needsSpace ? coordinateSpaceFrom(monitors) : X11CoordinateSpace();
    if (code != AXError::success) return code;
    return copyWindowAttribute(state, attribute, space, out);
}

AXError X11Desktop::copyWindowAttribute(const X11WindowState& w, const std::string& attribute,
                                        const X11CoordinateSpace& space, AXAttributeValue& out) const {
    const xcb_ewmh_connection_t& e = *connection_->ewmh();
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
        out = isHidden(w);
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

AXError X11Desktop::copyApplicationAttribute(pid_t pid, const std::string& attribute, AXAttributeValue& out) const {
    const unsigned naming = attribute == ax::title ? unsigned{X11WindowState::identity} : 0u;
    const Snapshot snap = snapshot(X11WindowState::states | X11WindowState::types | naming);
    std::vector<const X11WindowState*> windows;
    for (const X11WindowState* w : snap.windowsOf(pid)) {
        if (isUserWindow(*w)) windows.push_back(w);
    }
    if (windows.empty() && !processExists(pid)) return AXError::cannotComplete;

    if (attribute == ax::windows) {
        AXAttributeValue::List list;
        for (const X11WindowState* w : windows) list.emplace_back(AXElement{pid, w->window});
        out = AXAttributeValue(std::move(list));
    } else if (attribute == ax::focusedWindow) {
        const X11WindowState* focused = nullptr;
        for (const X11WindowState* w : windows) {
            if (snap.active && w->window == *snap.active) focused = w;
        }
        for (const X11WindowState* w : windows) {
            if (!focused && !isHidden(*w)) focused = w;
        }
        if (!focused) return AXError::noValue;
        out = AXElement{pid, focused->window};
    } else if (attribute == ax::title) {
        if (windows.empty()) return AXError::noValue;
        out = identityOf(*windows.front()).localizedName;
    } else if (attribute == ax::role) {
        out = "AXApplication";
    } else {
        return AXError::attributeUnsupported;
    }
    return AXError::success;
}

AXError X11Desktop::setAttributeValue(const AXElement& element, const std::string& attribute,
                                      const AXAttributeValue& value) {
    if (connection_->isBroken()) return AXError::cannotComplete;
    // Where the primary monitor is does not change with a window's frame:
    // known from before the write, it costs the write no round trip.
    const bool geometric = attribute == ax::frame || attribute == ax::position || attribute == ax::size;
    const X11CoordinateSpace space = geometric ? coordinateSpace() : X11CoordinateSpace();
    // Before and after: a read racing the write must not keep what it saw.
    ForgetReadsAround forget{*this};
    if (element.isApplication()) return AXError::attributeUnsupported;
    X11WindowState state;
    const unsigned fields = geometric ? X11WindowState::states | X11WindowState::sizeHints : X11WindowState::states;
    if (const AXError code = windowOf(element, fields, state); code != AXError::success) {
        return code;
    }
    const AXWrappedValue* wrapped = value.asWrapped();
    bool flag = false;
    if (attribute == ax::frame) {
        if (!wrapped || !std::holds_alternative<Rect>(*wrapped)) return AXError::illegalArgument;
        const Rect frame = std::get<Rect>(*wrapped);
        if (!(frame.width() >= 1) || !(frame.height() >= 1) || !std::isfinite(frame.x()) || !std::isfinite(frame.y())) {
            return AXError::illegalArgument;
        }
        return writeFrame(state, space, frame.origin, frame.size);
    }
    if (attribute == ax::position) {
        if (!wrapped || !std::holds_alternative<Point>(*wrapped)) return AXError::illegalArgument;
        return writeFrame(state, space, std::get<Point>(*wrapped), std::nullopt);
    }
    if (attribute == ax::size) {
        if (!wrapped || !std::holds_alternative<Size>(*wrapped)) return AXError::illegalArgument;
        const Size size = std::get<Size>(*wrapped);
        if (!(size.width >= 1) || !(size.height >= 1)) return AXError::illegalArgument;
        return writeFrame(state, space, std::nullopt, size);
    }
    if (attribute == ax::fullScreen) {
        if (!truthy(value, flag)) return AXError::illegalArgument;
        return writeState(state, connection_->ewmh()->_NET_WM_STATE_FULLSCREEN, flag);
    }
    if (attribute == ax::minimized) {
        if (!truthy(value, flag)) return AXError::illegalArgument;
        return writeMinimized(state, flag);
    }
    return AXError::attributeUnsupported;
}

AXError X11Desktop::performAction(const AXElement& element, const std::string& action) {
    if (connection_->isBroken()) return AXError::cannotComplete;
    ForgetReadsAround forget{*this};
    if (element.isApplication()) return AXError::actionUnsupported;
    X11WindowState state;
    if (const AXError code = windowOf(element, X11WindowState::geometry, state); code != AXError::success) {
        return code;
    }
    if (action != ax::raiseAction) return AXError::actionUnsupported;
    return raise(state);
}

AXError X11Desktop::sizeForRequestedSize(const AXElement& element, const Size& requested, Size& out) const {
    if (connection_->isBroken()) return AXError::cannotComplete;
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

// --- writes ----------------------------------------------------------------------------------------------

RootRect X11Desktop::constrainedFrame(const X11WindowState& w, RootRect requested) {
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

AXError X11Desktop::writeFrame(X11WindowState w, const X11CoordinateSpace& space, std::optional<Point> position,
                               std::optional<Size> size) {
    const xcb_ewmh_connection_t& e = *connection_->ewmh();
    // A window manager ignores moves of a maximised window. The state is
    // cleared first, on its own: the client answers it by changing its
    // shadows (_GTK_FRAME_EXTENTS), which the request below must know.
    if (w.hasState(e._NET_WM_STATE_MAXIMIZED_VERT) || w.hasState(e._NET_WM_STATE_MAXIMIZED_HORZ)) {
        const xcb_window_t window = w.window;
        connection_->watch(window);
        const std::uint64_t stateEvents = connection_->eventsFor(window);
        requestUnmaximize(window);
        connection_->flush();
        const AXError cleared = awaitApplied(window, stateEvents, [&](bool& done) {
            const X11WindowState now = readWindowState(*connection_, window, X11WindowState::states);
            if (now.error != AXError::success) return now.error;
            done = !now.hasState(e._NET_WM_STATE_MAXIMIZED_VERT) && !now.hasState(e._NET_WM_STATE_MAXIMIZED_HORZ);
            return AXError::success;
        }, /*settle=*/true);
        if (cleared != AXError::success) return cleared;
        w = readWindowState(*connection_, window, X11WindowState::states | X11WindowState::sizeHints);
        if (w.error != AXError::success) return w.error;
    }

    const RootRect current = w.frame();
    RootRect target = current;
    if (position) {
        target.x = space.rootX(position->x);
        target.y = space.rootY(position->y);
    }
    if (size) {
        target.width = rounded(size->width);
        target.height = rounded(size->height);
    }
    // What the window manager will make of the request: a write that would
    // change nothing is not sent, and the wait ends on exactly this frame.
    const RootRect expected = constrainedFrame(w, target);
    if (expected == current) return AXError::success;

    // The request names the client's size and the position of the window
    // manager's own frame; client-side shadows lie between the two.
    const std::int32_t decorationWidth = current.width - w.client.width;
    const std::int32_t decorationHeight = current.height - w.client.height;
    const std::int32_t clientWidth = std::max(expected.width - decorationWidth, 1);
    const std::int32_t clientHeight = std::max(expected.height - decorationHeight, 1);
    const std::int32_t managerX = target.x - w.gtkExtents.left;
    const std::int32_t managerY = target.y - w.gtkExtents.top;

    connection_->watch(w.window);
    const std::uint64_t before = connection_->eventsFor(w.window);
    const std::uint64_t configuresBefore = connection_->configuresFor(w.window);
    std::uint32_t flags = kNorthWestGravity | (kSourceTool << 12);
    if (position) flags |= XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y;
    if (size) flags |= XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT;
    connection_->sendToWindowManager(w.window, e._NET_MOVERESIZE_WINDOW,
                                     {flags, static_cast<std::uint32_t>(managerX),
                                      static_cast<std::uint32_t>(managerY), static_cast<std::uint32_t>(clientWidth),
                                      static_cast<std::uint32_t>(clientHeight)});
    connection_->flush();

    const xcb_window_t window = w.window;
    return awaitApplied(window, before, [&](bool& done) {
        const X11WindowState now = readWindowState(*connection_, window, X11WindowState::geometry);
        if (now.error != AXError::success) return now.error;
        done = now.frame() == expected;
        return AXError::success;
    }, /*settle=*/false, configuresBefore);
}

AXError X11Desktop::writeState(const X11WindowState& w, xcb_atom_t state, bool on) {
    if (w.hasState(state) == on) return AXError::success;
    connection_->watch(w.window);
    const std::uint64_t before = connection_->eventsFor(w.window);
    connection_->sendToWindowManager(w.window, connection_->ewmh()->_NET_WM_STATE,
                                     {on ? kStateAdd : kStateRemove, state, 0, kSourceTool, 0});
    connection_->flush();
    const xcb_window_t window = w.window;
    return awaitApplied(window, before, [&](bool& done) {
        const X11WindowState now = readWindowState(*connection_, window, X11WindowState::states);
        if (now.error != AXError::success) return now.error;
        done = now.hasState(state) == on;
        return AXError::success;
    }, /*settle=*/true);
}

AXError X11Desktop::writeMinimized(const X11WindowState& w, bool minimized) {
    if (isHidden(w) == minimized) return AXError::success;
    connection_->watch(w.window);
    const std::uint64_t before = connection_->eventsFor(w.window);
    if (minimized) {
        requestIconify(w.window);
    } else {
        requestActivation(w.window);
    }
    connection_->flush();
    const xcb_window_t window = w.window;
    return awaitApplied(window, before, [&](bool& done) {
        const X11WindowState now = readWindowState(*connection_, window, X11WindowState::states);
        if (now.error != AXError::success) return now.error;
        done = isHidden(now) == minimized;
        return AXError::success;
    }, /*settle=*/true);
}

AXError X11Desktop::raise(const X11WindowState& w) {
    const xcb_ewmh_connection_t& e = *connection_->ewmh();
    const xcb_window_t root = connection_->root();
    const std::uint64_t before = connection_->eventsFor(root);
    requestActivation(w.window);
    connection_->sendToWindowManager(w.window, e._NET_RESTACK_WINDOW,
                                     {kSourceTool, XCB_WINDOW_NONE, kStackAbove, 0, 0});
    connection_->flush();
    const xcb_window_t window = w.window;
    return awaitApplied(root, before, [&](bool& done) {
        const X11WindowState now = readWindowState(*connection_, window, X11WindowState::geometry);
        if (now.error != AXError::success) return now.error;
        const auto stacking = readWindowList(*connection_, e._NET_CLIENT_LIST_STACKING);
        done = activeWindow() == window && !stacking.empty() && stacking.back() == window;
        return AXError::success;
    });
}

void X11Desktop::requestActivation(xcb_window_t window) const {
    const xcb_window_t current = activeWindow().value_or(XCB_WINDOW_NONE);
    connection_->sendToWindowManager(window, connection_->ewmh()->_NET_ACTIVE_WINDOW,
                                     {kSourceTool, XCB_CURRENT_TIME, current, 0, 0});
}

void X11Desktop::requestIconify(xcb_window_t window) const {
    connection_->sendToWindowManager(window, connection_->atoms().wmChangeState, {kIconicState, 0, 0, 0, 0});
}

void X11Desktop::requestUnmaximize(xcb_window_t window) const {
    const xcb_ewmh_connection_t& e = *connection_->ewmh();
    connection_->sendToWindowManager(window, e._NET_WM_STATE,
                                     {kStateRemove, e._NET_WM_STATE_MAXIMIZED_VERT, e._NET_WM_STATE_MAXIMIZED_HORZ,
                                      kSourceTool, 0});
}

AXError X11Desktop::awaitApplied(xcb_window_t subject, std::uint64_t eventsBefore,
                                 const std::function<AXError(bool& done)>& check, bool settle,
                                 std::optional<std::uint64_t> configuresBefore) const {
    const auto deadline = Clock::now() + kWriteTimeout;
    std::uint64_t seen = eventsBefore;
    std::uint64_t configures = configuresBefore.value_or(0);
    std::optional<Clock::time_point> lastAnswer;
    bool look = true;
    bool done = false;
    connection_->readEvents();
    while (true) {
        if (connection_->isBroken()) return AXError::cannotComplete;
        // Taken before the look: whatever any thread reads after it ends the
        // wait below at once.
        const std::uint64_t generation = connection_->eventGeneration();
        const std::uint64_t count = connection_->eventsFor(subject);
        if (count != seen) {
            seen = count;
            look = true;
            if (!configuresBefore) lastAnswer = Clock::now();
        }
        if (configuresBefore && connection_->configuresFor(subject) != configures) {
            configures = connection_->configuresFor(subject);
            lastAnswer = Clock::now();
        }
        if (look) {
            if (const AXError code = check(done); code != AXError::success) return code;
            if (done && !settle) return AXError::success;
            look = false;
        }
        const auto now = Clock::now();
        // A window manager that refuses, or answers with something else,
        // leaves the window as it is; the caller reads back what it got.
        if (now >= deadline) return AXError::success;
        if (lastAnswer && now - *lastAnswer >= kQuietAfterAnswer) return AXError::success;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1);
        connection_->waitForEvents(std::min(kPollSlice, left), generation);
    }
}

// --- WindowServer ------------------------------------------------------------------------------------------

std::optional<std::vector<WindowServerEntry>> X11Desktop::onScreenWindows() const {
    if (connection_->isBroken()) return std::nullopt;
    const xcb_ewmh_connection_t& e = *connection_->ewmh();
    const Snapshot snap = snapshot(X11WindowState::states | X11WindowState::types | X11WindowState::title |
                                   X11WindowState::identity);
    const X11CoordinateSpace space = coordinateSpace();
    std::map<pid_t, std::string> names;
    std::vector<WindowServerEntry> out;
    for (const auto& w : snap.windows) {
        if (!w.viewable || isHidden(w)) continue;
        WindowServerEntry entry;
        entry.windowNumber = w.window;
        entry.ownerPid = w.pid;
        auto name = names.find(w.pid);
        if (name == names.end()) name = names.emplace(w.pid, identityOf(w).localizedName).first;
        entry.ownerName = name->second;
        entry.bounds = space.toAccessibility(w.frame());
        if (w.hasType(e._NET_WM_WINDOW_TYPE_DOCK)) {
            entry.layer = kDockLayer;
        } else if (w.hasType(e._NET_WM_WINDOW_TYPE_DESKTOP)) {
            entry.layer = kDesktopLayer;
        } else if (w.hasState(e._NET_WM_STATE_ABOVE)) {
            entry.layer = kAboveLayer;
        } else {
            entry.layer = kNormalLayer;
        }
        entry.title = w.titleText();
        entry.alpha = 1.0;
        out.push_back(std::move(entry));
    }
    return out;
}

// --- Applications --------------------------------------------------------------------------------------------

bool X11Desktop::isUserWindow(const X11WindowState& w) const {
    const xcb_ewmh_connection_t& e = *connection_->ewmh();
    return !w.hasType(e._NET_WM_WINDOW_TYPE_DOCK) && !w.hasType(e._NET_WM_WINDOW_TYPE_DESKTOP);
}

bool X11Desktop::isHidden(const X11WindowState& w) const {
    return w.hasState(connection_->ewmh()->_NET_WM_STATE_HIDDEN) || w.icccmState == kIconicState;
}

const DesktopEntryIndex& X11Desktop::entries() const {
    std::call_once(entriesOnce_, [this] {
        entries_ = std::make_unique<DesktopEntryIndex>(DesktopEntryIndex::standardDirectories(),
                                                       DesktopEntryIndex::standardLanguages());
    });
    return *entries_;
}

ApplicationIdentity X11Desktop::identityOf(const X11WindowState& w) const {
    WindowIdentityHints hints;
    hints.gtkApplicationId = w.gtkApplicationId;
    hints.kdeDesktopFile = w.kdeDesktopFile;
    hints.launchedDesktopFile = launchedDesktopFile(w.pid);
    hints.wmInstance = w.wmInstance;
    hints.wmClass = w.wmClass;
    return entries().identify(hints);
}

RunningApplication X11Desktop::applicationInfo(pid_t pid, const std::vector<const X11WindowState*>& windows) const {
    RunningApplication app;
    app.pid = pid;
    std::vector<const X11WindowState*> userWindows;
    for (const X11WindowState* w : windows) {
        if (isUserWindow(*w)) userWindows.push_back(w);
    }
    // Processes that show only docks or desktops are agents, not
    // applications people switch to.
    app.activationPolicy = userWindows.empty() ? ActivationPolicy::accessory : ActivationPolicy::regular;
    const auto& named = userWindows.empty() ? windows : userWindows;
    if (!named.empty()) {
        const ApplicationIdentity identity = identityOf(*named.front());
        app.bundleIdentifier = identity.bundleIdentifier;
        app.localizedName = identity.localizedName;
    }
    app.isHidden = !userWindows.empty() &&
                   std::all_of(userWindows.begin(), userWindows.end(), [&](const auto* w) { return isHidden(*w); });
    return app;
}

std::vector<RunningApplication> X11Desktop::runningApplications() const {
    if (connection_->isBroken()) return {};
    const Snapshot snap = snapshot(X11WindowState::states | X11WindowState::types | X11WindowState::identity);
    std::vector<RunningApplication> out;
    for (pid_t pid : snap.pidsInMappingOrder) out.push_back(applicationInfo(pid, snap.windowsOf(pid)));
    return out;
}

std::optional<RunningApplication> X11Desktop::frontmostApplication() const {
    if (connection_->isBroken()) return std::nullopt;
    const Snapshot snap = snapshot(X11WindowState::states | X11WindowState::types | X11WindowState::identity);
    if (!snap.active) return std::nullopt;
    for (const auto& w : snap.windows) {
        if (w.window == *snap.active && w.pid != 0) return applicationInfo(w.pid, snap.windowsOf(w.pid));
    }
    return std::nullopt;
}

pid_t X11Desktop::currentProcessId() const { return ::getpid(); }

bool X11Desktop::activate(pid_t pid) {
    if (connection_->isBroken()) return false;
    ForgetReadsAround forget{*this};
    const Snapshot snap = snapshot(X11WindowState::states | X11WindowState::types);
    const X11WindowState* target = nullptr;
    for (const X11WindowState* w : snap.windowsOf(pid)) {
        if (!isUserWindow(*w)) continue;
        if (!target || (isHidden(*target) && !isHidden(*w))) target = w;
    }
    if (!target) return false;
    const xcb_window_t root = connection_->root();
    const xcb_window_t window = target->window;
    const std::uint64_t before = connection_->eventsFor(root);
    requestActivation(window);
    connection_->flush();
    awaitApplied(root, before, [&](bool& done) {
        done = activeWindow() == window;
        return AXError::success;
    });
    return true;
}

bool X11Desktop::hide(pid_t pid) { return setApplicationHidden(pid, true); }

bool X11Desktop::unhide(pid_t pid) { return setApplicationHidden(pid, false); }

bool X11Desktop::setApplicationHidden(pid_t pid, bool hidden) {
    if (connection_->isBroken()) return false;
    ForgetReadsAround forget{*this};
    const Snapshot snap = snapshot(X11WindowState::states | X11WindowState::types);
    std::vector<xcb_window_t> windows;
    bool any = false;
    for (const X11WindowState* w : snap.windowsOf(pid)) {
        if (!isUserWindow(*w)) continue;
        any = true;
        if (isHidden(*w) != hidden) windows.push_back(w->window);
    }
    if (!any) return false;
    if (windows.empty()) return true;
    // Shown back to front, so that the window that was in front ends in front.
    if (!hidden) std::reverse(windows.begin(), windows.end());
    for (xcb_window_t w : windows) connection_->watch(w);
    const std::uint64_t before = connection_->eventsFor(windows.back());
    for (xcb_window_t w : windows) {
        if (hidden) {
            requestIconify(w);
        } else {
            requestActivation(w);
        }
    }
    connection_->flush();
    awaitApplied(windows.back(), before, [&](bool& done) {
        const auto now = readWindowStates(*connection_, windows, X11WindowState::states);
        done = std::all_of(now.begin(), now.end(), [&](const X11WindowState& s) {
            return s.error != AXError::success || isHidden(s) == hidden;
        });
        return AXError::success;
    });
    return true;
}

}  // namespace quorvale
