// Snaps the focused window of the app the user works in: the one entry point for snap requests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <optional>

#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/geometry.h"
#include "platform/notification_center.h"
#include "platform/scheduler.h"
#include "platform/screens.h"
#include "window/snap_position.h"

namespace quorvale {

class AccessibilityElement;
class LayoutLockManager;
class LoggingService;
class ScreenDetectionService;
class UserDefaults;
class WindowMover;

// Snaps the focused window of the application the user works in: the one
// entry point for snap requests from the menu, shortcuts, the palette, URLs
// and the agent bridge, and for moves to the next or previous display. When
// this program is frontmost (its settings or palette), the window of the
// application that was active before it is meant.
//
// Requests run as tasks of their own and only log their outcome. All frames
// are in screen space.
class WindowSnappingService {
public:
    static constexpr const char* serviceName = "WindowSnappingService";

    WindowSnappingService(WindowMover& windowMover, ScreenDetectionService& screenDetection,
                          AccessibilityElement& accessibilityElement, Accessibility& accessibility,
                          Applications& applications, NotificationCenter& notifications, Scheduler& scheduler,
                          UserDefaults& defaults, LayoutLockManager& layoutLock, LoggingService& logger);
    virtual ~WindowSnappingService() = default;
    WindowSnappingService(const WindowSnappingService&) = delete;
    WindowSnappingService& operator=(const WindowSnappingService&) = delete;

    // Snaps the target application's focused window, in a task.
    void snap(const SnapPosition& position);
    // Snaps `application`'s focused window, in a task.
    void snapWindowForApp(const SnapPosition& position, const RunningApplication& application);

    // The focused window of the target application. Throws
    // WindowSnappingError::noFrontmostWindow (noWindowManager when the
    // accessibility interface is closed to this program) or
    // AccessibilityError.
    virtual AXElement focusedWindow();
    // Snaps `window` and returns its frame as read back afterwards; `turn`
    // as WindowMover::moveWindow takes it.
    virtual Rect snapWindow(const std::optional<AXElement>& window, const SnapPosition& position,
                            std::optional<std::uint64_t> turn = std::nullopt);
    WindowDirection direction(const SnapPosition& position);

    // Moves the target application's focused window to the next or previous
    // display, in a task, in its place among snaps by when it was asked for.
    void moveToNextDisplay();
    void moveToPreviousDisplay();
    void moveWindowForApp(const RunningApplication& application, bool next);
    // Moves the focused window and returns its frame read back afterwards.
    Rect moveFocusedWindowToDisplay(bool next);
    // `turn` as WindowMover::moveWindow takes it.
    virtual void moveWindowToDisplay(const std::optional<AXElement>& window, bool next,
                                     std::optional<std::uint64_t> turn = std::nullopt);

    // `frame` at the same place and size relative to `source` as the result
    // is relative to `target`, never larger than `target`, and kept inside it.
    static Rect proportionalFrame(const Rect& frame, const Rect& source, const Rect& target);

    // The application most recently made frontmost that is not this program.
    std::optional<RunningApplication> lastNonQuorvaleApp() const;
    // Reads which application is active now. What is active already when
    // the program starts sends no notification: without a reading at the
    // start, a snap key typed in the program's own window right after it
    // would find no application to act on. The start reads it once its
    // keys are live, as naming the applications means reading every
    // installed one.
    void noteActiveApplication();

    // Runs `fn` on the main thread once the requests started so far have
    // ended, or after `limit` if one is still busy: for work that reads every
    // window over the same connection, which would hold a move up.
    void afterRequests(std::function<void()> fn, Duration limit);

private:
    void applicationActivated();
    bool isThisProgram(const RunningApplication& application) const;
    AXElement focusedWindowOf(const RunningApplication& application, bool logFailure);
    // Runs one request as a task of its own and logs how it failed.
    void startRequest(std::function<void()> work, std::string noWindowLine, std::string errorPrefix);
    static std::string noFocusedWindowLine(const RunningApplication& application);

    WindowMover& windowMover_;
    ScreenDetectionService& screenDetection_;
    AccessibilityElement& accessibilityElement_;
    Accessibility& accessibility_;
    Applications& applications_;
    Scheduler& scheduler_;
    UserDefaults& defaults_;
    LayoutLockManager& layoutLock_;
    LoggingService& logger_;

    // The requests running now.
    std::unique_ptr<TaskGroup> requests_;
    mutable std::mutex lastAppMutex_;
    std::optional<RunningApplication> lastNonQuorvaleApp_;
    ObserverToken workspaceObserver_;
};

}  // namespace quorvale
