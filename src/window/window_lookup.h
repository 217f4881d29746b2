// Which window the user grabbed: the window under the mouse, with the frontmost and visible applications as fallbacks.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/geometry.h"
#include "platform/screens.h"
#include "platform/window_server.h"

namespace quorvale {

class LoggingService;

// Synchronous window lookups that never fail: nothing means no window was
// found. They keep no state; every call reads the window server's list and
// the accessibility tree afresh. Logged under "AccessibilityElement".
class WindowLookup {
public:
    static constexpr const char* serviceName = "AccessibilityElement";
    // Bounds within this many points on each of x, y, width and height match.
    static constexpr double matchTolerance = 5;

    WindowLookup(Accessibility& accessibility, WindowServer& windowServer, Applications& applications,
                 Screens& screens, const LoggingService& logger);

    // The window server's number of a window element: its "kCGWindowNumber",
    // else the first listed window of its process whose bounds match its
    // accessibility position and size.
    std::optional<std::uint32_t> getWindowNumber(const AXElement& window) const;
    // The front-most ordinary (layer 0) window whose bounds hold `p` (screen
    // space), as an element of its application; the application's first
    // window when none of its elements carries the number.
    std::optional<AXElement> windowUnderMouse(Point p) const;
    std::optional<AXElement> focusedWindowOfFrontmostApp() const;
    // The first window of the first regular, not hidden application that lists any.
    std::optional<AXElement> firstWindowOfVisibleApps() const;
    // The three above in turn, at the current mouse location.
    std::optional<AXElement> findWindow() const;

private:
    std::vector<AXElement> windowsOf(pid_t pid) const;

    Accessibility& accessibility_;
    WindowServer& windowServer_;
    Applications& applications_;
    Screens& screens_;
    const LoggingService& logger_;
};

}  // namespace quorvale
