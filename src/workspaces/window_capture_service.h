// Turns the windows on screen into the records a workspace saves.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/settings_keys.h"
#include "platform/uuid.h"
#include "window/window_info.h"
#include "workspaces/new_window_menu_discovery.h"

namespace quorvale {

class Accessibility;
class Applications;
class LoggingService;
class Screens;
class UserDefaults;
class WindowLayoutManager;
class WindowServer;

// Turns the windows on screen into the records a workspace saves: the
// window server's ordinary (layer 0) windows, front to back, less the
// excluded applications, this program's own windows and the phantom entries
// the accessibility interface does not confirm; each numbered among its
// application's windows, with the application's new-window command, and its
// frame as fractions of the usable area of its display together with that
// display's UUID.
//
// Holds nothing between calls: every capture reads the exclusions, the
// accessibility windows and the menu bars afresh. Main thread; it blocks on
// the applications it asks.
class WindowCaptureService {
public:
    static constexpr const char* serviceName = "WindowCaptureService";
    static constexpr const char* userExcludedBundleIDsKey = settings_keys::userExcludedBundleIDs;
    static constexpr const char* closeButtonAttribute = ax::closeButton;

    // Bundle-identifier prefixes of system components whose windows are
    // never captured (case-sensitive prefix test): the macOS ones, then the
    // Linux desktop's shells, panels, docks, launchers, notification
    // daemons, screen savers, settings, system monitors and window managers,
    // by desktop-entry id and by window class.
    static const std::vector<std::string>& systemExcludedBundleIDPrefixes();

    WindowCaptureService(WindowServer& windowServer, Accessibility& accessibility, Applications& applications,
                         Screens& screens, UserDefaults& userDefaults, WindowLayoutManager& layoutManager,
                         LoggingService& logger);
    WindowCaptureService(const WindowCaptureService&) = delete;
    WindowCaptureService& operator=(const WindowCaptureService&) = delete;

    // The kept windows, front to back, each frame normalised to its display
    // (raw when no display is found or the display has no usable area, and
    // then without monitorID). Never fails: what cannot be read yields fewer
    // windows.
    std::vector<WindowInfo> captureCurrentWindows() const;
    // The kept windows with their raw frames (accessibility space).
    std::vector<WindowInfo> enumerateWindows() const;

    // Whether the window's size equals the main screen's exactly (only the
    // size, and only the main screen). False when either cannot be had.
    bool isFullscreen(std::uint32_t windowId) const;
    // The display's UUID, as every saved record names displays.
    Uuid displayUUID(std::uint32_t displayId) const;
    // How many of the process's accessibility windows have a close button;
    // nothing when its windows cannot be read, or when the interface knows
    // no close buttons at all (every window answers attribute-unsupported,
    // as on X11), so that such a process is not limited.
    std::optional<std::int64_t> realWindowCount(pid_t pid) const;

    // The phantom filter's working state, for one enumeration.
    struct PhantomFilterState {
        std::map<pid_t, std::int64_t> realWindowCounts;
        std::set<pid_t> uncountedProcesses;
        std::map<pid_t, std::int64_t> keptWindowCounts;
    };
    // Whether one more window of the process may be kept: never more than
    // the accessibility interface shows it to have real windows (unlimited
    // when those cannot be counted). Asks realWindowCount once per process
    // and counts the kept window.
    bool shouldKeepWindow(pid_t pid, PhantomFilterState& state) const;

    // --- new-window menu discovery (see NewWindowMenuDiscovery) ---

    std::optional<NewWindowMenuItem> findNewWindowMenuItem(pid_t pid) const;
    static int newWindowTitleScore(std::string_view title) {
        return NewWindowMenuDiscovery::newWindowTitleScore(title);
    }
    static bool isTabMenuTitle(std::string_view title) { return NewWindowMenuDiscovery::isTabMenuTitle(title); }
    static bool isCloseMenuTitle(std::string_view title) { return NewWindowMenuDiscovery::isCloseMenuTitle(title); }
    static std::uint64_t expectedNewWindowModifiers(std::string_view bundleID) {
        return NewWindowMenuDiscovery::expectedNewWindowModifiers(bundleID);
    }
    std::optional<std::string> menuItemCommandCharacter(const AXElement& menuItem) const;
    std::optional<int> menuItemCommandModifiers(const AXElement& menuItem) const;

private:
    std::vector<std::string> excludedPrefixes() const;
    std::optional<Size> mainScreenSize() const;
    static bool isFullscreen(const Rect& bounds, const std::optional<Size>& mainScreen);

    WindowServer& windowServer_;
    Accessibility& accessibility_;
    Applications& applications_;
    Screens& screens_;
    UserDefaults& userDefaults_;
    WindowLayoutManager& layoutManager_;
    LoggingService& logger_;
};

}  // namespace quorvale
