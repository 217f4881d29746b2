// The excluded system components, and the windows on screen turned into records a workspace saves.
#include "workspaces/window_capture_service.h"

#include <algorithm>

#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/screens.h"
#include "platform/user_defaults.h"
#include "platform/window_server.h"

namespace quorvale {

namespace {

// Filters the window server's front-to-back list down to the windows worth saving and turns each
// into a record. A capture runs in two passes: enumerateWindows selects and numbers the windows
// with raw frames, then captureCurrentWindows replaces each frame with its normalised form where a
// display allows it. The order of the filters matters, because the phantom filter counts what it
// lets through. Its counts live in a state object made for one enumeration, so the service itself
// remembers nothing. Information that cannot be read leads to an empty result or an unset field
// rather than an error.
const LoggingService::LogCategory& workspacesCategory() {
    static const LoggingService::LogCategory category("workspaces");
    return category;
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal and
// needs no length check.
bool hasPrefix(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "com.apple.Safari" -> "Safari"; the whole text when it has no dot.
std::string lastComponent(const std::string& bundleID) {
    const auto dot = bundleID.rfind('.');
    return dot == std::string::npos ? bundleID : bundleID.substr(dot + 1);
}

}  // namespace

const std::vector<std::string>& WindowCaptureService::systemExcludedBundleIDPrefixes() {
    // Built on the first call and shared from then on. Since entries are tested as prefixes,
    // "com.jetbrains" also covers longer identifiers that begin with it, and a short entry such as
    // "kwin" covers names like "kwin_x11".
    static const std::vector<std::string> prefixes{
        // macOS
        "com.apple.dock", "com.apple.Spotlight", "com.apple.notificationcenterui", "com.apple.WindowServer",
        "com.apple.ControlCenter", "com.apple.systempreferences", "com.apple.systemsettings",
        "com.apple.systemuiserver", "com.apple.preference", "com.apple.ActivityMonitor", "com.jetbrains",

        // Linux. An application is named by its desktop-entry id, else by its
        // window class, which many of these capitalise: both forms are listed.
        // Desktop shells, panels and bars (the menu bar's and the dock's place)
        "org.gnome.Shell", "gnome-shell", "Gnome-shell", "gnome-panel", "Gnome-panel", "gnome-flashback",
        "Gnome-flashback", "org.kde.plasmashell", "plasmashell", "xfce4-panel", "Xfce4-panel", "xfdesktop",
        "Xfdesktop", "mate-panel", "Mate-panel", "lxpanel", "Lxpanel", "lxqt-panel", "budgie-panel", "Budgie-panel",
        "cinnamon", "Cinnamon", "polybar", "Polybar", "waybar", "tint2", "Tint2", "trayer", "stalonetray",
        // Docks
        "plank", "Plank", "net.launchpad.plank", "cairo-dock", "Cairo-dock", "docky", "Docky", "org.kde.latte-dock",
        "latte-dock",
        // Launchers (Spotlight's place)
        "org.kde.krunner", "krunner", "xfce4-appfinder", "Xfce4-appfinder", "lxqt-runner", "rofi", "Rofi",
        "ulauncher", "Ulauncher",
        // Notification daemons
        "xfce4-notifyd", "Xfce4-notifyd", "dunst", "Dunst", "notify-osd", "Notify-osd", "mate-notification-daemon",
        "Mate-notification-daemon", "lxqt-notificationd", "notification-daemon", "Notification-daemon",
        // Screen savers and lockers
        "xscreensaver", "XScreenSaver", "gnome-screensaver", "Gnome-screensaver", "mate-screensaver",
        "Mate-screensaver", "xfce4-screensaver", "Xfce4-screensaver", "light-locker", "Light-locker", "kscreenlocker",
        // Settings (System Settings' place)
        "org.gnome.Settings", "gnome-control-center", "Gnome-control-center", "systemsettings",
        "org.kde.systemsettings", "xfce4-settings", "Xfce4-settings", "mate-control-center", "Mate-control-center",
        "lxqt-config",
        // System monitors (Activity Monitor's place)
        "org.gnome.SystemMonitor", "gnome-system-monitor", "Gnome-system-monitor", "org.kde.plasma-systemmonitor",
        "org.kde.ksysguard", "xfce4-taskmanager", "Xfce4-taskmanager", "mate-system-monitor", "Mate-system-monitor",
        // Window managers and compositors (the window server's place)
        "openbox", "Openbox", "org.kde.kwin", "kwin", "xfwm4", "Xfwm4", "mutter", "marco", "picom", "compton",
        // JetBrains IDEs and their toolbox ("jetbrains-idea")
        "jetbrains-",
    };
    return prefixes;
}

// Only references are stored, so all these services must outlive this object.
WindowCaptureService::WindowCaptureService(WindowServer& windowServer, Accessibility& accessibility,
                                           Applications& applications, Screens& screens, UserDefaults& userDefaults,
                                           WindowLayoutManager& layoutManager, LoggingService& logger)
    : windowServer_(windowServer),
      accessibility_(accessibility),
      applications_(applications),
      screens_(screens),
      userDefaults_(userDefaults),
      layoutManager_(layoutManager),
      logger_(logger) {}

std::vector<std::string> WindowCaptureService::excludedPrefixes() const {
    // A copy, so that appending the user's entries leaves the shared static list unchanged.
    std::vector<std::string> prefixes = systemExcludedBundleIDPrefixes();
    // The texts of the user's list; anything else in it names no application.
    if (const auto stored = userDefaults_.array(userExcludedBundleIDsKey); stored && stored->is_array()) {
        for (const Json& item : *stored) {
            if (item.is_string()) prefixes.push_back(item.get<std::string>());
        }
    }
    return prefixes;
}

std::optional<Size> WindowCaptureService::mainScreenSize() const {
    const std::optional<ScreenInfo> main = screens_.mainScreen();
    // Without a main screen no size is made up, and both isFullscreen overloads then answer false.
    if (!main) return std::nullopt;
    return main->frame.size;
}

bool WindowCaptureService::isFullscreen(const Rect& bounds, const std::optional<Size>& mainScreen) {
    // The comparison is exact and ignores the origin: with a 1920 by 1080 main screen, a 1920 by
    // 1055 window is not fullscreen, while a 1920 by 1080 window on another display is.
    return mainScreen && bounds.width() == mainScreen->width && bounds.height() == mainScreen->height;
}

bool WindowCaptureService::isFullscreen(std::uint32_t windowId) const {
    const auto windows = windowServer_.onScreenWindows();
    if (!windows) return false;
    const auto it = std::find_if(windows->begin(), windows->end(),
                                 [&](const WindowServerEntry& e) { return e.windowNumber == windowId; });
    // A window missing from the on-screen list has no bounds to compare, and bounds that are not
    // finite cannot describe a size.
    if (it == windows->end() || !it->bounds.isFinite()) return false;
    return isFullscreen(it->bounds, mainScreenSize());
}

Uuid WindowCaptureService::displayUUID(std::uint32_t displayId) const {
    return layoutManager_.uuidForDisplay(displayId);
}

std::optional<std::int64_t> WindowCaptureService::realWindowCount(pid_t pid) const {
    AXAttributeValue value;
    // A failed read must stay distinct from a count of zero: shouldKeepWindow puts no limit on an
    // unknown count, but zero would make it drop all the process's windows.
    if (accessibility_.copyAttributeValue(accessibility_.applicationElement(pid), ax::windows, value) !=
        AXError::success) {
        return std::nullopt;
    }
    const AXAttributeValue::List* list = value.asList();
    if (!list) return std::nullopt;
    std::vector<AXElement> windows;
    for (const AXAttributeValue& item : *list) {
        const AXElement* element = item.asElement();
        // One item that is no element voids the whole count, since a count that is too low would
        // make shouldKeepWindow drop real windows.
        if (!element) return std::nullopt;
        windows.push_back(*element);
    }

    std::int64_t count = 0;
    std::size_t unsupported = 0;
    for (const AXElement& window : windows) {
        AXAttributeValue button;
        // The error code is kept because two outcomes matter. Of three windows, one with a button
        // and two answering unsupported give a count of 1; three answering unsupported give no
        // count at all.
        const AXError code = accessibility_.copyAttributeValue(window, closeButtonAttribute, button);
        if (code == AXError::success && !button.isEmpty()) ++count;
        if (code == AXError::attributeUnsupported) ++unsupported;
    }
    // An interface that has no close buttons to report says nothing about
    // phantoms; counting would drop every window.
    if (!windows.empty() && unsupported == windows.size()) return std::nullopt;
    // Zero is a valid answer here, also for an empty window list, and means that none of the
    // process's entries is kept.
    return count;
}

bool WindowCaptureService::shouldKeepWindow(pid_t pid, PhantomFilterState& state) const {
    // A process is in one of three states: counted, known to be uncountable, or not asked yet.
    // Remembering the uncountable ones keeps a failed query, which blocks on the application, from
    // being repeated for each of its windows.
    if (!state.realWindowCounts.count(pid) && !state.uncountedProcesses.count(pid)) {
        if (const auto count = realWindowCount(pid)) {
            state.realWindowCounts[pid] = *count;
        } else {
            state.uncountedProcesses.insert(pid);
        }
    }
    const auto real = state.realWindowCounts.find(pid);
    // The first lookup creates the kept count at zero. With 2 real windows, the first two calls
    // see 0 and 1 and keep the window; the third sees 2 and rejects it. As the caller goes front
    // to back, the rearmost entries are the ones dropped.
    if (real != state.realWindowCounts.end() && state.keptWindowCounts[pid] >= real->second) return false;
    ++state.keptWindowCounts[pid];
    return true;
}

std::vector<WindowInfo> WindowCaptureService::enumerateWindows() const {
    const auto list = windowServer_.onScreenWindows();
    if (!list) return {};

    std::vector<const WindowServerEntry*> layerZero;
    for (const WindowServerEntry& entry : *list) {
        // The pointers refer into the list above, which stays unchanged and alive until the
        // function returns.
        if (entry.layer == 0) layerZero.push_back(&entry);
    }

    // Asked once per capture rather than per window: both are round trips to
    // the window system, and neither changes during one capture.
    std::map<pid_t, std::string> bundleIDs;
    for (const RunningApplication& app : applications_.runningApplications()) {
        bundleIDs.emplace(app.pid, app.bundleIdentifier);
    }
    const pid_t ownPid = applications_.currentProcessId();
    const std::vector<std::string> excluded = excludedPrefixes();
    const std::optional<Size> mainScreen = mainScreenSize();

    PhantomFilterState phantoms;
    // Both maps are keyed by bundle identifier, not by process: two processes of one application
    // share a numbering and a menu item, and so do all processes without a known identifier, under
    // the empty key.
    std::map<std::string, std::int64_t> windowCounts;
    std::map<std::string, std::optional<NewWindowMenuItem>> menuItems;
    std::vector<WindowInfo> out;

    for (std::size_t i = 0; i < layerZero.size(); ++i) {
        const WindowServerEntry& entry = *layerZero[i];
        // This and the next two filters run before shouldKeepWindow, so an entry they drop does
        // not use up one of its process's real windows.
        if (!entry.bounds.isFinite()) continue;
        // This program's own windows (its settings, editors and overlays) are
        // never part of a workspace: restoring one would fight the program.
        if (entry.ownerPid == ownPid) continue;

        const auto known = bundleIDs.find(entry.ownerPid);
        // An unknown process gets the empty identifier, which skips the exclusion test, so its
        // windows are still captured.
        const std::string bundleID = known == bundleIDs.end() ? std::string() : known->second;
        if (!bundleID.empty() && std::any_of(excluded.begin(), excluded.end(),
                                             [&](const std::string& prefix) { return hasPrefix(bundleID, prefix); })) {
            continue;
        }

        // The window server gives no title as the empty text.
        const std::optional<std::string> title =
            entry.title.empty() ? std::nullopt : std::optional<std::string>(entry.title);

        if (!shouldKeepWindow(entry.ownerPid, phantoms)) {
            logger_.debug(
                [&] {
                    // Only a counted process can be rejected, so the count is found here and "?"
                    // is a mere fallback.
                    const auto real = phantoms.realWindowCounts.find(entry.ownerPid);
                    const std::string count =
                        real == phantoms.realWindowCounts.end() ? "?" : std::to_string(real->second);
                    return "Skipping phantom window for " + bundleID + " (title: " + title.value_or("nil") +
                           ") — AX reports " + count + " real windows";
                },
                serviceName);
            continue;
        }

        // Post-increment yields the index before counting, so an application's kept windows are
        // numbered 0, 1, 2 without gaps; skipped entries never reach this line.
        const std::int64_t windowIndex = windowCounts[bundleID]++;
        // The menu search blocks on the application, so it runs once per identifier, for the
        // frontmost kept window. A search that found nothing is stored too and is not repeated.
        if (windowIndex == 0) {
            menuItems[bundleID] =
                NewWindowMenuDiscovery::findNewWindowMenuItem(accessibility_, entry.ownerPid, bundleID);
        }
        const std::optional<NewWindowMenuItem>& menuItem = menuItems[bundleID];

        WindowInfo info;
        info.frame = entry.bounds;
        if (const auto display = layoutManager_.findBestDisplay(entry.bounds))
            info.monitorID = displayUUID(display->id);
        info.appBundleIdentifier = bundleID;
        info.isFullscreen = isFullscreen(entry.bounds, mainScreen);
        // The position among all layer 0 entries, skipped ones included. If the second of three is
        // dropped, the others get 0 and 2: the order holds, but the numbers may have gaps.
        info.zOrder = static_cast<std::int64_t>(i);
        info.windowTitle = title;
        info.windowIndex = windowIndex;
        if (menuItem) {
            info.newWindowMenuName = menuItem->menuTitle;
            info.newWindowItemTitle = menuItem->itemTitle;
        }
        out.push_back(std::move(info));
    }
    return out;
}

std::vector<WindowInfo> WindowCaptureService::captureCurrentWindows() const {
    std::vector<WindowInfo> windows = enumerateWindows();
    for (WindowInfo& window : windows) {
        // The lookup needs the raw frame, so it must come before the frame is overwritten below.
        // The fullscreen flag was likewise settled on raw bounds during enumeration.
        const auto display = layoutManager_.findBestDisplay(window.frame);
        if (!display) continue;
        const std::string bundleID = window.appBundleIdentifier.value_or("");
        const auto result = layoutManager_.normalizeFrame(window.frame, *display, lastComponent(bundleID), bundleID);
        if (result.isNormalized()) {
            // Frame and display are set together, because fractions can only be turned back into a
            // position with the display they refer to.
            window.frame = result.normalizedFrame;
            window.monitorID = displayUUID(display->id);
        } else {
            // A display without usable area holds no fractions: the frame
            // stays absolute and names no display.
            window.monitorID.reset();
        }
    }

    logger_.info(
        [&] {
            // Sorting pointers leaves the returned vector in its own order. The text then reads,
            // for example, "Safari:z0 Notes:z2".
            std::vector<const WindowInfo*> byZ;
            for (const WindowInfo& w : windows) byZ.push_back(&w);
            std::stable_sort(byZ.begin(), byZ.end(),
                             [](const WindowInfo* a, const WindowInfo* b) { return a->zOrder < b->zOrder; });
            std::string message = "📸 captured z-order (front→back): ";
            for (std::size_t i = 0; i < byZ.size(); ++i) {
                if (i > 0) message += " ";
                message +=
                    lastComponent(byZ[i]->appBundleIdentifier.value_or("")) + ":z" + std::to_string(byZ[i]->zOrder);
            }
            return message;
        },
        serviceName, workspacesCategory());
    return windows;
}

std::optional<NewWindowMenuItem> WindowCaptureService::findNewWindowMenuItem(pid_t pid) const {
    // This overload takes the applications service because only the process id is known here;
    // enumerateWindows already has the bundle identifier and passes it directly.
    return NewWindowMenuDiscovery::findNewWindowMenuItem(accessibility_, applications_, pid);
}

std::optional<std::string> WindowCaptureService::menuItemCommandCharacter(const AXElement& menuItem) const {
    return NewWindowMenuDiscovery::menuItemCommandCharacter(accessibility_, menuItem);
}

std::optional<int> WindowCaptureService::menuItemCommandModifiers(const AXElement& menuItem) const {
    return NewWindowMenuDiscovery::menuItemCommandModifiers(accessibility_, menuItem);
}

}  // namespace quorvale
