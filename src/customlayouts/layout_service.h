// Puts the windows on screen, front to back, into the places of a built-in or user layout.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layouts/layout_template.h"
#include "platform/desktop.h"
#include "platform/other_applications.h"
#include "platform/settings_keys.h"
#include "window/accessibility_element.h"
#include "window/screen_detection_service.h"
#include "window/snap_position.h"
#include "window/window_calculation_service.h"
#include "window/window_mover.h"

namespace quorvale {

class LayoutLockManager;
class LoggingService;
class UserDefaults;

// The snap direction of each place of a built-in, in the order of its panes.
std::vector<WindowDirection> windowDirections(LayoutTemplate t);

// One window a layout may place, and the display it was assigned to.
struct EligibleWindow {
    AXElement element;
    ScreenInfo display;
};

// Puts the eligible windows of a display, front to back, into the places of
// a layout, then hands the placed windows to Layout Lock. A built-in goes
// through the snap calculation and the verified mover, one window after the
// other; a user layout is written pane by pane, scaled to the visible frame
// and inset for settings_keys::layoutSpacing. Applications run off the main thread, one
// at a time, in the order they were asked for; the service reports nothing
// back but log lines and the windows' new frames.
class LayoutService {
public:
    static constexpr const char* serviceName = "LayoutService";
    static constexpr const char* spacingKey = settings_keys::layoutSpacing;

    struct Options {
        // The program's own application id: its windows are never placed
        // (nor any window of this process, by whatever id).
        std::optional<std::string> ownBundleID;
        // Told after each application that placed windows (the follow banner).
        std::function<void()> onApplied;
    };

    LayoutService(Desktop& desktop, UserDefaults& defaults, LayoutLockManager& layoutLock, LoggingService& logger,
                  Options options);
    ~LayoutService();
    LayoutService(const LayoutService&) = delete;
    LayoutService& operator=(const LayoutService&) = delete;

    // Start the application and return at once.
    void applyTemplate(LayoutTemplate t);
    void applyCustomTemplate(CustomLayoutTemplate layout);

    // The windows on the target displays (default: the one under the mouse,
    // else the main one), front to back.
    std::vector<EligibleWindow> eligibleWindows(const std::optional<std::vector<ScreenInfo>>& targets);
    // The process's windows by window-server number.
    std::map<std::uint32_t, AXElement> axWindowMap(pid_t pid);
    bool isExcludedBundle(const std::string& bundleID) const;
    std::optional<ScreenInfo> screenUnderMouse() const;

    // Tests: waits until every application asked for so far has run.
    void waitForIdle();

private:
    void runTemplate(LayoutTemplate t);
    void runCustomTemplate(const CustomLayoutTemplate& layout);
    std::optional<ScreenInfo> defaultTarget() const;
    double primaryHeight() const;

    Desktop& desktop_;
    // The applications whose windows a layout may place: never this
    // program's own, whatever id the desktop knows them by, so that neither
    // the layout nor the Layout Lock it starts ever takes one in.
    OtherApplications applications_;
    UserDefaults& defaults_;
    LayoutLockManager& layoutLock_;
    LoggingService& logger_;
    Options options_;
    // A mover of its own, so that a layout never waits on a snap's.
    AccessibilityElement element_;
    ScreenDetectionService calculationScreens_;
    WindowCalculationService calculation_;
    ScreenDetectionService moverScreens_;
    WindowMover mover_;
    std::unique_ptr<TaskQueue> queue_;
};

}  // namespace quorvale
