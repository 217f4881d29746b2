// The X11 screens: RandR monitors, their usable frames and the main screen, read through a short-lived cache.
#include "platform/x11/x11_screens.h"

#include <algorithm>

#include "platform/notification_names.h"
#include "platform/x11/x11_desktop_shared.h"
#include "platform/x11/x11_display_hardware.h"
#include "platform/x11/x11_window_state.h"

namespace quorvale {

namespace {

using Clock = std::chrono::steady_clock;

// The right and bottom edges are outside, so a point on the border between two adjoining monitors
// belongs to just one of them. The sums are 64-bit so that position plus size cannot overflow.
bool contains(const RootRect& r, std::int64_t x, std::int64_t y) {
    return x >= r.x && x < std::int64_t{r.x} + r.width && y >= r.y && y < std::int64_t{r.y} + r.height;
}

}  // namespace

X11Screens::X11Screens(X11DesktopShared& shared, NotificationCenter& notifications)
    : shared_(shared), connection_(shared.connection()), notifications_(notifications) {}

void X11Screens::noteEvent(const xcb_generic_event_t& event) {
    // The top bit marks an event sent by another client with SendEvent. Masked off, such an event
    // still matches its type.
    const int type = event.response_type & 0x7f;
    bool screensChanged = connection_.hasRandr() && type == connection_.randrScreenChangeEvent();
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (property.window == connection_.root()) {
            // The work area follows the docks' struts, and so do the
            // visible frames.
            screensChanged = screensChanged || property.atom == connection_.ewmh()->_NET_WORKAREA;
        }
    }
    // Output changes have a counter of their own because only the hardware cache depends on them.
    // They neither make the cached screens stale nor post the notification.
    if (connection_.hasRandr() && type == connection_.randrNotifyEvent()) outputChanges_.fetch_add(1);
    // Counted before the notification is queued, so that a receiver asking for the screens gets a
    // key that no longer matches the old cache entry.
    if (screensChanged) screenChanges_.fetch_add(1);
    // A burst of changes queues one notification: only the event that turns the flag from false to
    // true defers the work.
    if (screensChanged && !screensChangePending_.exchange(true)) {
        connection_.defer([this] {
            // Cleared before posting, so that a change arriving while the receivers run queues
            // another notification instead of being swallowed.
            screensChangePending_ = false;
            notifications_.post(notification_names::screenParametersChanged);
        });
    }
}

std::vector<X11Monitor> X11Screens::monitors() const { return monitors(true); }

std::vector<X11Monitor> X11Screens::monitors(bool withNames) const {
    return fetchMonitors(requestMonitors(), withNames);
}

// Sends both requests without waiting, so that they share one round trip. The replies are
// collected in fetchMonitors, and a cookie's reply can be taken only once, so each request goes to
// one fetch. Without RandR `sent` stays false and the fetch falls back to the root window.
X11Screens::MonitorsRequest X11Screens::requestMonitors() const {
    MonitorsRequest request;
    if (!connection_.hasRandr()) return request;
    xcb_connection_t* conn = connection_.xcb();
    // The last argument asks for active monitors only.
    request.monitors = xcb_randr_get_monitors(conn, connection_.root(), 1);
    request.primary = xcb_randr_get_output_primary(conn, connection_.root());
    request.sent = true;
    return request;
}

std::vector<X11Monitor> X11Screens::fetchMonitors(const MonitorsRequest& request, bool withNames) const {
    xcb_connection_t* conn = connection_.xcb();
    const xcb_window_t root = connection_.root();
    std::vector<X11Monitor> out;
    if (request.sent) {
        const auto reply = connection_.reply(xcb_randr_get_monitors_reply, request.monitors);
        const auto primary = connection_.reply(xcb_randr_get_output_primary_reply, request.primary);
        // A failed reply counts as no primary output; the monitors' own primary flags then decide
        // below.
        const xcb_randr_output_t primaryOutput = primary ? primary->output : XCB_NONE;
        // When names are wanted, this holds one entry per monitor at the same index as `out`. An
        // empty entry means that the name came from the cache and no reply is due.
        std::vector<std::optional<xcb_get_atom_name_cookie_t>> names;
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
                // The monitor holding RandR's primary output goes before one that merely carries
                // the primary flag. If several hold that output, the first wins.
                if (!primaryIndex && holdsPrimaryOutput) primaryIndex = out.size();
                monitor.primary = info.primary;
                if (withNames) {
                    // An atom's name never changes: asked for once.
                    std::lock_guard lock(monitorNamesMutex_);
                    const auto known = monitorNames_.find(info.name);
                    if (known != monitorNames_.end()) {
                        monitor.name = known->second;
                        names.emplace_back();
                    } else {
                        names.emplace_back(xcb_get_atom_name(conn, info.name));
                    }
                }
                out.push_back(monitor);
            }
        }
        // The name requests all went out in the loop above and are answered here, so several new
        // names cost about one round trip. A name that cannot be read stays empty and is not
        // cached, so the next fetch asks again.
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!names[i]) continue;
            const auto name = connection_.reply(xcb_get_atom_name_reply, *names[i]);
            if (!name) continue;
            out[i].name.assign(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
            std::lock_guard lock(monitorNamesMutex_);
            monitorNames_.emplace(out[i].number, out[i].name);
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
            // With neither a primary output nor a primary flag, the first monitor is taken.
            // Exactly one monitor leaves here marked as primary.
            const std::size_t p = primaryIndex.value_or(0);
            for (auto& m : out) m.primary = false;
            out[p].primary = true;
            // Brings the primary to the front and keeps the others in order: [A, B, C] with p = 2
            // becomes [C, A, B]. The callers take front() as the primary and as the origin of
            // their coordinates.
            std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(p),
                        out.begin() + static_cast<std::ptrdiff_t>(p) + 1);
        }
    }
    // Also reached when RandR is there but its reply failed or listed no monitor. If the root's
    // geometry cannot be read either, the result is empty, which callers must handle.
    if (out.empty()) {
        // No RandR: the root window is the one monitor.
        const auto geometry = connection_.reply(xcb_get_geometry_reply, xcb_get_geometry(conn, root));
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

// A miss costs a fetch of the monitors alone, and its result is not stored: only a full reading by
// currentScreens fills this cache.
X11CoordinateSpace X11Screens::coordinateSpace() const {
    if (auto cached = cachedCoordinateSpace()) return *cached;
    return coordinateSpaceFrom(requestMonitors());
}

std::optional<X11CoordinateSpace> X11Screens::cachedCoordinateSpace() const {
    // The key is made before the lock is taken, because making it reads events from the
    // connection.
    const ScreensKey key = screensKey();
    std::lock_guard lock(screensCacheMutex_);
    if (!screensCache_ || !key.sameAs(screensCache_->key)) return std::nullopt;
    const auto& monitors = screensCache_->monitors;
    return monitors.empty() ? X11CoordinateSpace() : X11CoordinateSpace(monitors.front().bounds);
}

X11CoordinateSpace X11Screens::coordinateSpaceFrom(const MonitorsRequest& request) const {
    // Only the primary monitor's place matters here: no names, no second
    // round trip.
    const auto all = fetchMonitors(request, false);
    return all.empty() ? X11CoordinateSpace() : X11CoordinateSpace(all.front().bounds);
}

// Gives one screen per monitor in the same order. mainScreen depends on that when it uses a
// monitor's index to pick its screen.
std::vector<ScreenInfo> X11Screens::screensFrom(const std::vector<X11Monitor>& monitors, std::int32_t rootWidth,
                                               std::int32_t rootHeight) const {
    if (monitors.empty()) return {};
    // The panels' struts come with the reading of the desktop a snap makes
    // anyway: no round trips of their own while it is fresh.
    std::vector<Strut> struts;
    for (const auto& w : shared_.sharedSnapshot(X11WindowState::struts)->windows) {
        // The partial strut is preferred when it is complete, as it says which stretch of the edge
        // is reserved. Otherwise the older whole-edge form is tried, and a window with neither
        // adds nothing.
        const auto& values = w.strutPartial.size() >= 12 ? w.strutPartial : w.strut;
        if (auto strut = Strut::fromCardinals(values, rootWidth, rootHeight)) struts.push_back(*strut);
    }
    const X11CoordinateSpace space(monitors.front().bounds);
    std::vector<ScreenInfo> out;
    for (const auto& m : monitors) {
        ScreenInfo info;
        info.number = m.number;
        info.frame = space.toScreen(m.bounds);
        // The struts are taken off in root pixels and the result is flipped afterwards. With a 40
        // pixel bottom panel on a 1920x1080 primary, the area is y 0, height 1040 in root pixels,
        // and y 1080 - 1040 = 40 in screen space.
        info.visibleFrame = space.toScreen(visibleArea(m.bounds, struts, rootWidth, rootHeight));
        info.backingScaleFactor = 1.0;
        info.localizedName = m.name;
        out.push_back(info);
    }
    return out;
}

X11Screens::ScreensKey X11Screens::screensKey() const {
    // Arrived events are read first, so that the counters taken next include them. Without this, a
    // change already waiting on the connection could let an old entry pass as current.
    connection_.readRecentEvents();
    return ScreensKey{connection_.eventsFor(connection_.root()), shared_.writes(), screenChanges_.load(),
                      Clock::now()};
}

bool X11Screens::ScreensKey::sameAs(const ScreensKey& earlier) const {
    // As long as a window's cached state: nothing the events do not tell
    // about (a monitor defined with xrandr --setmonitor sends none) can
    // stay unseen for longer.
    constexpr auto kLifetime = std::chrono::milliseconds(20);
    // Called on the new key with the cached one as argument. An entry read at 100 ms still matches
    // at 119 ms and no longer at 120 ms, even if no counter moved.
    return rootEvents == earlier.rootEvents && writes == earlier.writes && screenChanges == earlier.screenChanges &&
           at - earlier.at < kLifetime;
}

// The key must be taken before the reading: a change that comes in meanwhile then leaves the new
// entry stale instead of hidden. The lock is not held across the round trips, so two threads may
// both read, and the later store stays. Callers share the snapshot and keep theirs when the cache
// moves on.
X11Screens::Snapshot X11Screens::currentScreens(const ScreensKey& key) const {
    {
        std::lock_guard lock(screensCacheMutex_);
        if (screensCache_ && key.sameAs(screensCache_->key)) return screensCache_;
    }
    auto fresh = std::make_shared<CachedScreens>();
    fresh->key = key;
    // The root's size travels with the monitors: one round trip for both.
    const MonitorsRequest request = requestMonitors();
    const auto rootCookie = xcb_get_geometry(connection_.xcb(), connection_.root());
    fresh->monitors = fetchMonitors(request, true);
    const auto root = connection_.reply(xcb_get_geometry_reply, rootCookie);
    fresh->screens = screensFrom(fresh->monitors, root ? root->width : 0, root ? root->height : 0);
    std::lock_guard lock(screensCacheMutex_);
    screensCache_ = fresh;
    // The remembered main screen was picked from the replaced monitors, so it goes with them.
    cachedMain_.reset();
    return fresh;
}

std::vector<ScreenInfo> X11Screens::screens() const { return currentScreens(screensKey())->screens; }

std::vector<X11Monitor> X11Screens::currentMonitors(const ScreensKey& key) const {
    {
        std::lock_guard lock(screensCacheMutex_);
        // A full reading serves as well, so it is tried before the entry that holds monitors only.
        if (screensCache_ && key.sameAs(screensCache_->key)) return screensCache_->monitors;
        if (monitorsCache_ && key.sameAs(monitorsCache_->key)) return monitorsCache_->monitors;
    }
    // One round trip, where the whole look would also read the desktop's
    // windows for their struts: with many windows open that took tens of
    // milliseconds, for each display whose identity was asked.
    std::vector<X11Monitor> monitors = fetchMonitors(requestMonitors(), true);
    std::lock_guard lock(screensCacheMutex_);
    // Kept apart from `screensCache_`, since no screens were worked out here: stored there, this
    // entry would make screens() return an empty list.
    monitorsCache_ = CachedMonitors{key, monitors};
    return monitors;
}

Point X11Screens::mouseLocation() const {
    xcb_connection_t* conn = connection_.xcb();
    const auto pointer = connection_.reply(xcb_query_pointer_reply, xcb_query_pointer(conn, connection_.root()));
    if (!pointer) return {};
    // The pixel under the pointer, so that its bottom-left corner is the point.
    const RootRect pixel{pointer->root_x, pointer->root_y, 1, 1};
    const std::optional<X11CoordinateSpace> cached = cachedCoordinateSpace();
    // The one-pixel height matters in the flip: on a primary 1080 high at y 0, the top row gives
    // 1080 - 1 = 1079 and the bottom row, 1079, gives 0.
    return (cached ? *cached : coordinateSpace()).toScreen(pixel).origin;
}

// Picks the monitor under the centre of the active window. The primary is the answer when there is
// no active window, its state cannot be read, or its centre lies on no monitor.
std::optional<ScreenInfo> X11Screens::mainScreen() const {
    const ScreensKey key = screensKey();
    const Snapshot current = currentScreens(key);
    {
        std::lock_guard lock(screensCacheMutex_);
        // Comparing the pointers makes sure that the remembered screen belongs to this very
        // snapshot, as another thread may have replaced the cache since.
        if (screensCache_ == current && cachedMain_) return cachedMain_;
    }
    const auto& all = current->monitors;
    const auto& infos = current->screens;
    if (all.empty()) return std::nullopt;
    std::optional<ScreenInfo> main;
    // The desktop reading a snap has just made knows the active window and
    // its frame: no round trip of its own when it is fresh.
    const auto desktop = shared_.sharedSnapshot(X11WindowState::geometry);
    if (desktop->active) {
        const auto known = std::find_if(desktop->windows.begin(), desktop->windows.end(),
                                        [&](const X11WindowState& w) { return w.window == *desktop->active; });
        const X11WindowState state = known != desktop->windows.end()
                                         ? *known
                                         : readWindowState(connection_, *desktop->active, X11WindowState::geometry);
        if (state.error == AXError::success) {
            const RootRect f = state.frame();
            // The centre decides for a window across two monitors: x 1800 with width 400 has its
            // centre at 2000, so it belongs to the monitor that begins at 1920.
            const std::int64_t cx = std::int64_t{f.x} + f.width / 2;
            const std::int64_t cy = std::int64_t{f.y} + f.height / 2;
            // Stops at the first match. Where monitors overlap, as with mirroring, the primary
            // wins because it comes first.
            for (std::size_t i = 0; i < all.size() && !main; ++i) {
                if (contains(all[i].bounds, cx, cy)) main = infos[i];
            }
        }
    }
    if (!main) main = infos.front();
    std::lock_guard lock(screensCacheMutex_);
    // Stored only while the cache still holds the snapshot it was picked from; otherwise it would
    // be paired with other monitors. It then lasts as long as that entry.
    if (screensCache_ == current && key.sameAs(current->key)) cachedMain_ = main;
    return main;
}

std::optional<std::vector<std::uint32_t>> X11Screens::activeDisplays(std::string* error) const {
    // Tested first, because a lost connection would otherwise look like a display without
    // monitors. `error` may be null.
    if (connection_.isBroken()) {
        if (error) *error = "the X display connection is lost";
        return std::nullopt;
    }
    const Snapshot current = currentScreens(screensKey());
    const auto& all = current->monitors;
    if (all.empty()) {
        if (error) *error = "the X display lists no monitor";
        return std::nullopt;
    }
    std::vector<std::uint32_t> ids;
    // The primary's id comes first, following the order of the monitors.
    for (const auto& m : all) ids.push_back(m.number);
    return ids;
}

std::uint32_t X11Screens::mainDisplayId() const {
    const Snapshot current = currentScreens(screensKey());
    return current->monitors.empty() ? 0 : current->monitors.front().number;
}

Rect X11Screens::displayBounds(std::uint32_t displayId) const {
    const Snapshot current = currentScreens(screensKey());
    const auto& all = current->monitors;
    if (all.empty()) return Rect::zero();
    const X11CoordinateSpace space(all.front().bounds);
    for (const auto& m : all) {
        if (m.number == displayId) return space.toAccessibility(m.bounds);
    }
    // An unknown id gives the same zero rectangle as a display without monitors.
    return Rect::zero();
}

DisplayHardware X11Screens::displayHardware(std::uint32_t displayId) const {
    const ScreensKey key = screensKey();
    // Uses the monitors-only path, so that asking about hardware does not read the desktop's
    // windows.
    const std::vector<X11Monitor> all = currentMonitors(key);
    const auto monitor =
        std::find_if(all.begin(), all.end(), [&](const X11Monitor& m) { return m.number == displayId; });
    if (monitor == all.end()) return {};
    // Read before the connectors: an event that comes during the read
    // leaves the entry stale, never the other way round.
    const std::uint64_t outputChanges = outputChanges_.load();
    {
        std::lock_guard lock(hardwareCacheMutex_);
        const auto it = hardwareCache_.find(displayId);
        // These entries have no time limit, unlike the screens. The outputs and the physical size
        // are compared besides the counters, so that a monitor redefined without an event is still
        // noticed.
        if (it != hardwareCache_.end() && it->second.screenChanges == key.screenChanges &&
            it->second.outputChanges == outputChanges && it->second.outputs == monitor->outputs &&
            it->second.physicalSize == monitor->physicalSize) {
            return it->second.hardware;
        }
    }
    DisplayHardware hardware = readDisplayHardware(*monitor);
    // A lost connection answers nothing worth keeping.
    if (connection_.isBroken()) return hardware;
    std::lock_guard lock(hardwareCacheMutex_);
    // Keeps the map from growing without end as ids come and go: it reaches 65 entries at most,
    // and the next store empties it first.
    if (hardwareCache_.size() > 64) hardwareCache_.clear();
    hardwareCache_[displayId] =
        CachedHardware{key.screenChanges, outputChanges, monitor->outputs, monitor->physicalSize, hardware};
    return hardware;
}

DisplayHardware X11Screens::readDisplayHardware(const X11Monitor& monitor) const {
    if (!connection_.hasRandr()) return describeDisplay({}, monitor.physicalSize, std::nullopt, false);

    xcb_connection_t* conn = connection_.xcb();
    std::vector<xcb_randr_get_output_info_cookie_t> infos;
    std::vector<xcb_randr_get_output_property_cookie_t> properties;
    // All requests go out before any reply is awaited, so a monitor with several outputs does not
    // wait a round trip for each.
    for (const std::uint32_t output : monitor.outputs) {
        infos.push_back(xcb_randr_get_output_info(conn, output, XCB_CURRENT_TIME));
        // 256 words hold the base block and three extension blocks.
        properties.push_back(
            xcb_randr_get_output_property(conn, output, connection_.atoms().edid, XCB_ATOM_ANY, 0, 256, 0, 0));
    }
    std::vector<std::string> names;
    std::optional<std::vector<std::uint8_t>> edid;
    bool readable = true;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const auto info = connection_.reply(xcb_randr_get_output_info_reply, infos[i]);
        // Taken even when the output's info failed, so that no reply is left waiting in the
        // connection.
        const auto property = connection_.reply(xcb_randr_get_output_property_reply, properties[i]);
        if (!info) {
            // One output that does not answer marks the whole reading as not readable, but the
            // others still add their names and EDID.
            readable = false;
            continue;
        }
        names.emplace_back(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                           static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
        // The first output with a valid EDID describes the monitor, and later ones are not looked
        // at. A missing property has format 0 and is skipped here.
        if (!edid && property && property->format == 8) {
            const std::uint8_t* data = xcb_randr_get_output_property_data(property.get());
            std::vector<std::uint8_t> bytes(data, data + xcb_randr_get_output_property_data_length(property.get()));
            if (isEdid(bytes)) edid = std::move(bytes);
        }
    }
    return describeDisplay(names, monitor.physicalSize, edid, readable);
}

}  // namespace quorvale
