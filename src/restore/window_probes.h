// Small blocking probes of other applications' windows that every restore step shares, and the placement profiles.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/accessibility.h"
#include "platform/scheduler.h"

namespace quorvale {

// The file manager, whose desktop counts as a window of its own.
inline constexpr const char* finderBundleID = "com.apple.finder";

class Applications;
class LoggingService;

// How a kind of application takes a new frame, for the placement's timing.
struct ApplicationProfile {
    enum class AppType { native, electron, webBrowser, javaApp, unknown };
    AppType type = AppType::unknown;
    // The pause, in seconds, a placement allows after an attribute write.
    double baseDelay = 0.02;
    // Whether the placement reads its writes back.
    bool verificationEnabled = true;
    // How many full size-and-position rounds the placement may try.
    int fullRetryLimit = 2;

    friend bool operator==(const ApplicationProfile&, const ApplicationProfile&) = default;
};

// "Native macOS", "Electron App", "Web Browser", "Java App" or "Unknown".
std::string appTypeLabel(ApplicationProfile::AppType type);

// The profile for an application id: by the first of the Electron, browser
// and Java lists whose entry the id contains, the Finder by exact id, then
// the native list; unknown otherwise (or without an id).
ApplicationProfile appTypeForBundle(const std::optional<std::string>& bundleIdentifier);

// Probes of other applications' windows. Every probe blocks the calling
// task: reads are synchronous and the waits sleep between readings through
// the scheduler, so they belong on a restore's background tasks, never on
// the main thread (findAllWindowElements and axWindowCount, which never
// wait, excepted). A failed read counts as absent and is never retried
// within one reading. No state is kept between calls; safe from any thread.
class WindowProbes {
public:
    // The tolerance, in points per coordinate, the restore compares frames with.
    static constexpr double frameTolerance = 2.0;

    WindowProbes(Accessibility& accessibility, Applications& applications, Scheduler& scheduler,
                 LoggingService& logger)
        : accessibility_(accessibility), applications_(applications), scheduler_(scheduler), logger_(logger) {}

    // The application's windows in its own order: the standard windows when
    // it lists at least one, else every window it lists (dialogs and panels
    // too, so that such an application still has something to place). A
    // failed read gives an empty list, with an error line unless the list
    // is merely absent or unsupported. The bundle id is for the line only.
    std::vector<AXElement> findAllWindowElements(pid_t pid, const std::string& bundleIdentifier) const;

    // Reads the first running application with the id until it lists at
    // least `expectedCount` windows (Finder: real ones, with a close
    // button), or until `timeout` has passed; answers the last reading,
    // which may be shorter or empty. One last reading is always taken.
    std::vector<AXElement> waitForRealWindowCount(const std::string& bundleIdentifier, int expectedCount,
                                                  double timeout, double pollInterval) const;

    // Waits until each application lists at least one window, or until
    // `timeout` has passed. Sleeps one poll before the first test, so a
    // non-empty list always costs at least one interval.
    void waitForAppsReady(const std::vector<std::string>& bundleIdentifiers, double timeout,
                          double pollInterval) const;

    // Whether the window's size (position) lies within `tolerance` of the
    // target in both coordinates; a difference equal to it passes. An
    // unreadable value answers false.
    bool sizeMatches(const AXElement& window, double width, double height, double tolerance) const;
    bool positionMatches(const AXElement& window, double x, double y, double tolerance) const;

    // Reads the Boolean attribute at once and every 0.05 s until it reads
    // false or `timeLimit` has passed. The caller does not learn which.
    void waitForAttributeFalse(const AXElement& window, const std::string& attribute, double timeLimit) const;
    void waitUntilNotMinimized(const AXElement& window, double timeLimit) const {
        waitForAttributeFalse(window, ax::minimized, timeLimit);
    }
    void waitUntilNotFullScreen(const AXElement& window, double timeLimit) const {
        waitForAttributeFalse(window, ax::fullScreen, timeLimit);
    }

    // How many windows the application lists, without any filter; 0 when
    // the list cannot be read.
    int axWindowCount(pid_t pid) const;

    // Whether a window of the Finder is one of its folder windows and not
    // its desktop, which it lists too but which has no close button.
    bool isRealFinderWindow(const AXElement& window) const;

private:
    // The window list of the first running application with the id; none
    // when it is not running or its list cannot be read.
    std::optional<std::vector<AXElement>> readWindowList(const std::string& bundleIdentifier) const;
    std::optional<Size> readSize(const AXElement& window) const;
    std::optional<Point> readPosition(const AXElement& window) const;

    Accessibility& accessibility_;
    Applications& applications_;
    Scheduler& scheduler_;
    LoggingService& logger_;
};

}  // namespace quorvale
