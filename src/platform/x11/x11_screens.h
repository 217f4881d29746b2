// The X11 screens: RandR monitors and the Screens they make, with the cache that spares round trips.
#pragma once

#include <xcb/randr.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/notification_center.h"
#include "platform/screens.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen_geometry.h"

namespace quorvale {

class X11DesktopShared;

// One RandR monitor as the backend sees it.
struct X11Monitor {
    // The monitor's name atom: stable while the server runs, and unique.
    std::uint32_t number = 0;
    std::string name;
    RootRect bounds;
    bool primary = false;
    // Millimetres, as the server states them.
    Size physicalSize;
    std::vector<std::uint32_t> outputs;
};

// The screens of an X server: RandR monitors, their frames less the docks'
// struts, the main screen as the one holding the active window. Changes are
// posted as notification_names::screenParametersChanged from X11Connection::processPendingEvents.
// Every call may come from any thread.
class X11Screens final : public Screens {
public:
    X11Screens(X11DesktopShared& shared, NotificationCenter& notifications);
    X11Screens(const X11Screens&) = delete;
    X11Screens& operator=(const X11Screens&) = delete;

    // The monitors, the primary one first; the whole root window when RandR
    // lists none.
    std::vector<X11Monitor> monitors() const;
    // Without `withNames` the monitors come back unnamed, a round trip sooner.
    std::vector<X11Monitor> monitors(bool withNames) const;
    X11CoordinateSpace coordinateSpace() const;
    // The coordinate space as the screens read last have it, while they still
    // answer (see CachedScreens); nothing otherwise.
    std::optional<X11CoordinateSpace> cachedCoordinateSpace() const;

    // The monitors asked for now and read later, so that the request can
    // share a round trip with others.
    struct MonitorsRequest {
        xcb_randr_get_monitors_cookie_t monitors{};
        xcb_randr_get_output_primary_cookie_t primary{};
        bool sent = false;
    };
    MonitorsRequest requestMonitors() const;
    std::vector<X11Monitor> fetchMonitors(const MonitorsRequest& request, bool withNames) const;
    X11CoordinateSpace coordinateSpaceFrom(const MonitorsRequest& request) const;

    std::vector<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    // The origin when the server does not answer.
    Point mouseLocation() const override;
    std::optional<std::vector<std::uint32_t>> activeDisplays(std::string* error = nullptr) const override;
    std::uint32_t mainDisplayId() const override;
    Rect displayBounds(std::uint32_t displayId) const override;
    DisplayHardware displayHardware(std::uint32_t displayId) const override;

    // For the connection's event handler, under its event lock: counts a
    // screen change and defers its notification.
    void noteEvent(const xcb_generic_event_t& event);

private:
    std::vector<ScreenInfo> screensFrom(const std::vector<X11Monitor>& monitors, std::int32_t rootWidth,
                                        std::int32_t rootHeight) const;

    X11DesktopShared& shared_;
    X11Connection& connection_;
    NotificationCenter& notifications_;
    std::atomic<bool> screensChangePending_{false};

    // The monitors, usable frames and the main screen read once answer every
    // ask until an event about the root or the screens came, this program
    // wrote something, or 20 ms passed.
    struct ScreensKey {
        std::uint64_t rootEvents = 0;
        std::uint64_t writes = 0;
        std::uint64_t screenChanges = 0;
        std::chrono::steady_clock::time_point at;
        bool sameAs(const ScreensKey& earlier) const;
    };
    // Shared, not copied, by every ask that the same look answers.
    struct CachedScreens {
        ScreensKey key;
        std::vector<X11Monitor> monitors;
        std::vector<ScreenInfo> screens;
    };
    using Snapshot = std::shared_ptr<const CachedScreens>;
    ScreensKey screensKey() const;
    Snapshot currentScreens(const ScreensKey& key) const;
    // The monitors of the look `key` names, without the screens' usable
    // areas: those read every window's struts.
    std::vector<X11Monitor> currentMonitors(const ScreensKey& key) const;
    mutable std::mutex monitorNamesMutex_;
    mutable std::map<std::uint32_t, std::string> monitorNames_;
    mutable std::mutex screensCacheMutex_;
    mutable Snapshot screensCache_;
    // Monitors read alone (currentMonitors), for as long as a look.
    struct CachedMonitors {
        ScreensKey key;
        std::vector<X11Monitor> monitors;
    };
    mutable std::optional<CachedMonitors> monitorsCache_;
    // The main screen found for the look that screensCache_ holds.
    mutable std::optional<ScreenInfo> cachedMain_;
    std::atomic<std::uint64_t> screenChanges_{0};

    // What a monitor's connectors and their EDIDs say changes only with an
    // event about the screens or the outputs: read once, it answers until
    // one comes, or the monitor is made of other connectors.
    struct CachedHardware {
        std::uint64_t screenChanges = 0;
        std::uint64_t outputChanges = 0;
        std::vector<std::uint32_t> outputs;
        Size physicalSize;
        DisplayHardware hardware;
    };
    DisplayHardware readDisplayHardware(const X11Monitor& monitor) const;
    mutable std::mutex hardwareCacheMutex_;
    mutable std::unordered_map<std::uint32_t, CachedHardware> hardwareCache_;  // by monitor number
    std::atomic<std::uint64_t> outputChanges_{0};
};

}  // namespace quorvale
