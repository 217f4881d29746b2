// The window under the mouse from the window server's list, matched to an accessibility element, and its fallbacks.
#include "window/window_lookup.h"

#include <cmath>
#include <string>

#include "logging/logging_service.h"

namespace quorvale {

// Finds a window by combining two views of the desktop: the window server's list, which knows
// stacking and bounds, and the accessibility elements, which callers can act on. A search starts
// with the window under the mouse, then tries the frontmost application, then the visible ones,
// and stops at the first hit. Window numbers tie a listed window to its element. The object holds
// references only, so the services passed in must outlive it.
WindowLookup::WindowLookup(Accessibility& accessibility, WindowServer& windowServer, Applications& applications,
                           Screens& screens, const LoggingService& logger)
    : accessibility_(accessibility),
      windowServer_(windowServer),
      applications_(applications),
      screens_(screens),
      logger_(logger) {}

// A failed read and an application without windows both come back as an empty list, so callers
// simply move on to the next candidate.
std::vector<AXElement> WindowLookup::windowsOf(pid_t pid) const {
    AXAttributeValue value;
    if (accessibility_.copyAttributeValue(accessibility_.applicationElement(pid), ax::windows, value) !=
        AXError::success) {
        return {};
    }
    return value.elements();
}

std::optional<std::uint32_t> WindowLookup::getWindowNumber(const AXElement& window) const {
    pid_t pid = 0;
    if (accessibility_.pidOf(window, pid) != AXError::success) return std::nullopt;
    AXAttributeValue number;
    if (accessibility_.copyAttributeValue(window, ax::windowNumber, number) == AXError::success) {
        // The checks come before the cast because converting an out-of-range double to an unsigned
        // integer is undefined. NaN fails the comparisons, and a fraction such as 3.5 fails the
        // floor test; either way the search goes on to match by bounds.
        if (const double* n = number.asNumber(); n && *n >= 0 && *n <= 4294967295.0 && std::floor(*n) == *n) {
            return static_cast<std::uint32_t>(*n);
        }
    }
    AXAttributeValue position, size;
    if (accessibility_.copyAttributeValue(window, ax::position, position) != AXError::success ||
        accessibility_.copyAttributeValue(window, ax::size, size) != AXError::success) {
        return std::nullopt;
    }
    const AXWrappedValue* p = position.asWrapped();
    const AXWrappedValue* s = size.asWrapped();
    if (!p || !s || !std::holds_alternative<Point>(*p) || !std::holds_alternative<Size>(*s)) return std::nullopt;
    // The accessibility position is compared with the listed bounds as it stands, with no vertical
    // flip, unlike the mouse point in windowUnderMouse.
    const Rect frame(std::get<Point>(*p), std::get<Size>(*s));
    const auto list = windowServer_.onScreenWindows();
    if (!list) return std::nullopt;
    for (const WindowServerEntry& entry : *list) {
        if (entry.ownerPid != pid) continue;
        const Rect& b = entry.bounds;
        // The comparison is strict: an edge off by 4.9 matches, one off by 5 does not. If two
        // windows of the process share nearly the same bounds, the one listed first wins.
        if (std::abs(b.x() - frame.x()) < matchTolerance && std::abs(b.y() - frame.y()) < matchTolerance &&
            std::abs(b.width() - frame.width()) < matchTolerance &&
            std::abs(b.height() - frame.height()) < matchTolerance) {
            return entry.windowNumber;
        }
    }
    return std::nullopt;
}

std::optional<AXElement> WindowLookup::windowUnderMouse(Point p) const {
    const auto list = windowServer_.onScreenWindows();
    if (!list) return std::nullopt;
    logger_.debug([&] { return "Found " + std::to_string(list->size()) + " windows in CGWindowList"; }, serviceName);
    const auto screens = screens_.screens();
    const double height = screens.empty() ? 0 : screens.front().frame.height();
    // The list measures y downwards from the top of the first screen, while screen space has y up.
    // With a first screen 1080 high, a mouse at y = 1000 becomes 80 in the list.
    const Point listPoint{p.x, height - p.y};
    for (const WindowServerEntry& entry : *list) {
        if (entry.layer != 0) continue;
        const Rect& b = entry.bounds;
        // The far edges are excluded, so a point on the border between two adjoining windows
        // belongs to just one of them: bounds from 0 to 800 hold 0 but not 800.
        if (!(listPoint.x >= b.minX() && listPoint.x < b.maxX() && listPoint.y >= b.minY() && listPoint.y < b.maxY())) {
            continue;
        }
        const std::vector<AXElement> windows = windowsOf(entry.ownerPid);
        // An owner that yields no elements does not end the search; the next listed window under
        // the point is tried.
        if (windows.empty()) continue;
        for (const AXElement& window : windows) {
            // An element whose number cannot be determined gives an empty optional, which never
            // equals the entry's number.
            if (getWindowNumber(window) == entry.windowNumber) return window;
        }
        return windows.front();
    }
    return std::nullopt;
}

std::optional<AXElement> WindowLookup::focusedWindowOfFrontmostApp() const {
    const auto app = applications_.frontmostApplication();
    if (!app) return std::nullopt;
    logger_.debug([&] { return "Trying frontmost app: " + (app->localizedName.empty() ? std::string("Unknown") : app->localizedName); },
                  serviceName);
    const std::vector<AXElement> windows = windowsOf(app->pid);
    if (windows.empty()) return std::nullopt;
    AXAttributeValue focused;
    // The read has to succeed and also hold an element; otherwise the first window, already known
    // to exist, stands in.
    if (accessibility_.copyAttributeValue(accessibility_.applicationElement(app->pid), ax::focusedWindow, focused) !=
            AXError::success ||
        !focused.asElement()) {
        logger_.debug("Returning first window of frontmost app", serviceName);
        return windows.front();
    }
    logger_.debug("Found focused window of frontmost app", serviceName);
    return *focused.asElement();
}

std::optional<AXElement> WindowLookup::firstWindowOfVisibleApps() const {
    std::vector<RunningApplication> visible;
    // Filtered copies keep the platform's order, which decides the application whose window is
    // returned.
    for (const RunningApplication& app : applications_.runningApplications()) {
        if (app.activationPolicy == ActivationPolicy::regular && !app.isHidden) visible.push_back(app);
    }
    logger_.debug([&] { return "Checking " + std::to_string(visible.size()) + " visible applications"; }, serviceName);
    for (const RunningApplication& app : visible) {
        const std::vector<AXElement> windows = windowsOf(app.pid);
        if (windows.empty()) continue;
        logger_.debug([&] { return "Found windows for app: " + (app.localizedName.empty() ? std::string("Unknown") : app.localizedName); },
                      serviceName);
        return windows.front();
    }
    return std::nullopt;
}

// The order runs from the most specific answer to the least: only the first step uses the mouse
// point, so a window from the later two need not lie under the cursor.
std::optional<AXElement> WindowLookup::findWindow() const {
    const Point p = screens_.mouseLocation();
    logger_.debug([&] { return "Looking for window at mouse location: " + p.description(); }, serviceName);
    if (auto w = windowUnderMouse(p)) {
        logger_.debug("Found window using CGWindowList approach", serviceName);
        return w;
    }
    if (auto w = focusedWindowOfFrontmostApp()) {
        logger_.debug("Found window using frontmost application approach", serviceName);
        return w;
    }
    if (auto w = firstWindowOfVisibleApps()) {
        logger_.debug("Found window using visible applications approach", serviceName);
        return w;
    }
    logger_.warning([&] { return "Failed to find any window under cursor at " + p.description(); }, serviceName);
    return std::nullopt;
}

}  // namespace quorvale
