// Finds the window the user works in, skipping this program's own, and snaps it or sends it on.
#include "window/window_snapping_service.h"

#include <algorithm>

#include "displays/window_layout_manager.h"
#include "layouts/layout_lock_manager.h"
#include "logging/logging_service.h"
#include "platform/notification_names.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "window/accessibility_element.h"
#include "window/screen_detection_service.h"
#include "window/window_calculation_service.h"
#include "window/window_errors.h"
#include "window/window_mover.h"

namespace quorvale {

namespace {
// Turns a request to snap a window, or to send it to another display, into one call of the window
// mover. The requests that return nothing take a turn on the calling thread and pass the rest to
// startRequest, whose background task finds the window, works out its rectangle and moves it, with
// failures ending as log lines. snapWindow, moveWindowToDisplay and moveFocusedWindowToDisplay do
// the same work on the caller's thread and throw instead. Two things are shared between threads:
// the last other application, guarded by lastAppMutex_, and the task group that afterRequests
// waits for.
constexpr const char* kLayoutSpacingKey = settings_keys::layoutSpacing;

// The cast yields null for an exception of another type, so such errors simply do not match and
// fall through to the general error line in startRequest.
bool isSnappingError(const std::exception& e, WindowSnappingError::Case kind) {
    const auto* snapping = dynamic_cast<const WindowSnappingError*>(&e);
    return snapping && snapping->kind() == kind;
}
}  // namespace

WindowSnappingService::WindowSnappingService(WindowMover& windowMover, ScreenDetectionService& screenDetection,
                                             AccessibilityElement& accessibilityElement, Accessibility& accessibility,
                                             Applications& applications, NotificationCenter& notifications,
                                             Scheduler& scheduler, UserDefaults& defaults,
                                             LayoutLockManager& layoutLock, LoggingService& logger)
    : windowMover_(windowMover),
      screenDetection_(screenDetection),
      accessibilityElement_(accessibilityElement),
      accessibility_(accessibility),
      applications_(applications),
      scheduler_(scheduler),
      defaults_(defaults),
      layoutLock_(layoutLock),
      logger_(logger),
      requests_(scheduler.makeGroup("snap requests")) {
    // Registered in the body, once the members are built, because the handler uses applications_
    // and the mutex as soon as a notification arrives.
    workspaceObserver_ = notifications.addObserver(notification_names::applicationActivated,
                                                   [this](const Notification&) { applicationActivated(); });
}

void WindowSnappingService::noteActiveApplication() { applicationActivated(); }

// Whether an application is this program itself. Processes, not application
// ids, tell: a second copy of the program is another application.
bool WindowSnappingService::isThisProgram(const RunningApplication& application) const {
    return application.pid == applications_.currentProcessId();
}

void WindowSnappingService::applicationActivated() {
    // The notification's own payload is not trusted: what counts is what is
    // frontmost now, when the notification is handled.
    const std::optional<RunningApplication> frontmost = applications_.frontmostApplication();
    // Locked after the frontmost application has been asked for, so that a request reading the
    // field never waits on that query.
    std::lock_guard lock(lastAppMutex_);
    // Three cases: nothing frontmost forgets the stored application, another program replaces it,
    // and this program leaves it as it was. The last case is what lets a snap from this program's
    // own window find the one used before it.
    if (!frontmost) {
        lastNonQuorvaleApp_.reset();
    } else if (!isThisProgram(*frontmost)) {
        lastNonQuorvaleApp_ = frontmost;
    }
}

std::optional<RunningApplication> WindowSnappingService::lastNonQuorvaleApp() const {
    // Returns a copy made under the lock, since request tasks read this while an activation may be
    // replacing it.
    std::lock_guard lock(lastAppMutex_);
    return lastNonQuorvaleApp_;
}

WindowDirection WindowSnappingService::direction(const SnapPosition& position) {
    logger_.debug([&] { return "Converting position " + position.description() + " to direction"; }, serviceName);
    return directionFor(position);
}

// Reads the focused window through the application's own element. With logFailure false the error
// is still thrown, and the caller alone decides what is logged.
AXElement WindowSnappingService::focusedWindowOf(const RunningApplication& application, bool logFailure) {
    AXAttributeValue value;
    const AXError code =
        accessibility_.copyAttributeValue(accessibility_.applicationElement(application.pid), ax::focusedWindow, value);
    // A read that succeeds without an element names no window either.
    const AXError failure = code != AXError::success ? code : (value.asElement() ? AXError::success : AXError::noValue);
    if (failure != AXError::success) {
        if (logFailure) {
            logger_.error([&] { return "Failed to get focused window: " + axErrorText(failure); }, serviceName);
        }
        throw AccessibilityError::failedToGetAttribute(failure);
    }
    return *value.asElement();
}

AXElement WindowSnappingService::focusedWindow() {
    const std::optional<RunningApplication> frontmost = applications_.frontmostApplication();
    std::optional<RunningApplication> target = frontmost;
    // With this program in front, its own window must not be the one that moves. The remembered
    // application takes its place, and may be empty when none has been active yet.
    if (frontmost && isThisProgram(*frontmost)) {
        logger_.debug("Frontmost app is Quorvale — using last active app", serviceName);
        target = lastNonQuorvaleApp();
    }
    // The remembered application may have quit since it was stored, as nothing here clears it at
    // that moment. Its process id is therefore looked up among the running ones before it is asked
    // for a window.
    bool running = false;
    if (target) {
        for (const RunningApplication& app : applications_.runningApplications()) running = running || app.pid == target->pid;
    }
    if (!target || !running) {
        // Asked only now that nothing is active: without a window manager
        // nothing ever is, and that is what the user needs to hear.
        if (!accessibility_.isProcessTrusted()) throw WindowSnappingError(WindowSnappingError::Case::noWindowManager);
        logger_.warning("No target application found", serviceName);
        throw WindowSnappingError(WindowSnappingError::Case::noFrontmostWindow);
    }
    return focusedWindowOf(*target, true);
}

// Works in a fixed order: find the screen, stop the layout lock, read the window, calculate the
// rectangle, apply the spacing, move, read back. A failure at one step throws and skips the later
// ones, so a missing window or screen leaves the layout lock running.
Rect WindowSnappingService::snapWindow(const std::optional<AXElement>& window, const SnapPosition& position,
                                       std::optional<std::uint64_t> turn) {
    if (!window) {
        logger_.warning("Window is nil", serviceName);
        throw WindowSnappingError(WindowSnappingError::Case::noFrontmostWindow);
    }
    const std::optional<UsableScreens> usable = screenDetection_.detectScreens(*window);
    if (!usable) throw WindowSnappingError(WindowSnappingError::Case::noTargetScreen);
    // A reference into `usable`, which has to stay in scope until the move is over.
    const ScreenInfo& screen = usable->currentScreen;

    const WindowDirection dir = direction(position);
    // Before the window is read: a snap that then fails has still stopped it.
    layoutLock_.stop();
    const double gap = defaults_.doubleValue(kLayoutSpacingKey);

    WindowInfo info;
    // Callers get the same error here as when the mover itself cannot read the window. The reading
    // after the move is not translated and throws AccessibilityError as it is.
    try {
        info = accessibilityElement_.getWindowInfo(*window);
    } catch (const AccessibilityError&) {
        throw WindowMoveError(WindowMoveError::Case::failedToGetWindowInfo);
    }
    Rect target = windowMover_.calculationService().calculate(dir, info, screen);
    // Spacing comes after the calculation because it needs the finished rectangle to tell which
    // edges touch the visible frame. Zero or a negative setting leaves the rectangle as
    // calculated.
    if (gap > 0) target = WindowMover::applyLayoutSpacing(gap, target, screen.visibleFrame);
    const bool bottomAligned = WindowMover::isBottomAligned(dir);

    LoggingService& moverLog = windowMover_.logger();
    moverLog.debug([&] { return "Target frame: " + target.description() + ", bottomAligned: " + (bottomAligned ? "true" : "false"); },
                   WindowMover::serviceName);
    moverLog.debug([&] { return std::string("Moving window with isBottomAligned: ") + (bottomAligned ? "true" : "false"); },
                   WindowMover::serviceName);
    // Up to three attempts. `dir` goes along so that the mover can calculate the target again if
    // the usable area changes during the move.
    windowMover_.moveWindow(*window, target, 3, bottomAligned, dir, screen, turn);

    // Read again instead of returning `target`: the window may have a minimum size, or a newer
    // move may have taken over, and then it stands somewhere else.
    const WindowInfo after = accessibilityElement_.getWindowInfo(*window);
    logger_.info([&] { return "Snapped to " + position.description() + " on " + WindowLayoutManager::screenLabel(screen); },
                 serviceName);
    return after.frame;
}

void WindowSnappingService::startRequest(std::function<void()> work, std::string noWindowLine,
                                         std::string errorPrefix) {
    // Entered before the task is queued. If the task entered the group itself, afterRequests
    // called right after a request could find the group empty and run too early.
    requests_->enter();
    scheduler_.runInBackground(
        [this, work = std::move(work), noWindowLine = std::move(noWindowLine), errorPrefix = std::move(errorPrefix)] {
            // Leaves the group when the task's scope ends, whether the work returned or threw. It
            // is declared before the try block, so the failure has been logged by the time the
            // request counts as ended.
            struct Leave {
                TaskGroup& group;
                ~Leave() { group.leave(); }
            } leave{*requests_};
            try {
                work();
            } catch (const std::exception& e) {
                // The expected outcomes, no window, no screen or no window manager, are warnings
                // with a fixed text. Other failures are logged as errors, with the prefix telling
                // which kind of request it was.
                if (isSnappingError(e, WindowSnappingError::Case::noFrontmostWindow)) {
                    logger_.warning(noWindowLine, serviceName);
                } else if (isSnappingError(e, WindowSnappingError::Case::noTargetScreen)) {
                    logger_.warning("Failed to determine target screen", serviceName);
                } else if (isSnappingError(e, WindowSnappingError::Case::noWindowManager)) {
                    logger_.warning(e.what(), serviceName);
                } else {
                    logger_.error([&] { return errorPrefix + e.what(); }, serviceName);
                }
            }
        },
        serviceName);
}

void WindowSnappingService::afterRequests(std::function<void()> fn, Duration limit) {
    // Whichever comes first runs it; the other finds it gone.
    auto once = std::make_shared<std::function<void()>>(std::move(fn));
    // The holder has no lock, so the timer and the group must both call this on the same thread,
    // the main one.
    auto runOnce = [once] {
        if (!*once) return;
        // Moved out and the holder emptied before the call, so that a second call arriving while
        // `run` is still working returns at the check above. A moved-from function is not
        // guaranteed to be empty, hence the explicit reset.
        const std::function<void()> run = std::move(*once);
        *once = nullptr;
        run();
    };
    TimerHandle limitTimer = scheduler_.postAfter(limit, runOnce);
    requests_->notifyOnMain([runOnce, limitTimer]() mutable {
        // Stops a timer that has nothing left to do. If it has fired already, runOnce finds the
        // holder empty and returns.
        limitTimer.cancel();
        runOnce();
    });
}

void WindowSnappingService::snap(const SnapPosition& position) {
    logger_.debug([&] { return "Snapping frontmost window to " + position.description(); }, serviceName);
    // Taken as the key is pressed: of two snaps pressed in a row, the second
    // wins, whichever finds its window first.
    const std::uint64_t turn = windowMover_.takeTurn();
    // The position and turn are captured by value because the task outlives this call. The focused
    // window is looked up inside the task, as asking an application for it can take time.
    startRequest([this, position, turn] { snapWindow(focusedWindow(), position, turn); }, "No frontmost window found",
                 "Error snapping window: ");
}

void WindowSnappingService::snapWindowForApp(const SnapPosition& position, const RunningApplication& application) {
    // Taken here and not in the task, so that its place among other moves follows the order of the
    // requests, not the order in which tasks get to run.
    const std::uint64_t turn = windowMover_.takeTurn();
    startRequest(
        [this, position, application, turn] { snapWindow(focusedWindowOf(application, false), position, turn); },
        noFocusedWindowLine(application), "Error snapping window for app: ");
}

std::string WindowSnappingService::noFocusedWindowLine(const RunningApplication& application) {
    return "No focused window for " + (application.localizedName.empty() ? std::string("app") : application.localizedName);
}

// --- moves between displays ----------------------------------------------------------

Rect WindowSnappingService::proportionalFrame(const Rect& frame, const Rect& source, const Rect& target) {
    // Expresses the frame as fractions of `source` and applies them to `target`. With a source of
    // 1000 by 800 at 0,0 and a target of 2000 by 1000 at 1000,0, a 500 by 400 window at 250,200
    // gives 0.25 for both offsets and 0.5 for both sizes, so it lands at 1500,250 as 1000 by 500.
    // A source without width or height has no fractions: offset 0 and size 1 then fill the target
    // on that axis.
    const double fx = source.width() > 0 ? (frame.minX() - source.minX()) / source.width() : 0;
    const double fy = source.height() > 0 ? (frame.minY() - source.minY()) / source.height() : 0;
    const double fw = source.width() > 0 ? frame.width() / source.width() : 1;
    const double fh = source.height() > 0 ? frame.height() / source.height() : 1;
    // The cap also keeps the clamps below valid: std::clamp needs its upper bound to be no less
    // than its lower one, which a width above the target's would break.
    const double width = std::min(target.width(), fw * target.width());
    const double height = std::min(target.height(), fh * target.height());
    // A window that reached past its display's usable area would land partly
    // off the target display: keep it inside, after the size is capped.
    const double x = std::clamp(target.minX() + fx * target.width(), target.minX(), target.maxX() - width);
    // A 400 high window at 600 on an 800 high source, sent to a target 1000 high starting at 0,
    // gets height 500 and would start at 750; the clamp brings it up to 500.
    const double y = std::clamp(target.minY() + fy * target.height(), target.minY(), target.maxY() - height);
    return Rect(x, y, width, height);
}

void WindowSnappingService::moveWindowToDisplay(const std::optional<AXElement>& window, bool next,
                                                std::optional<std::uint64_t> turn) {
    if (!window) throw WindowSnappingError(WindowSnappingError::Case::noFrontmostWindow);
    const std::optional<UsableScreens> usable = screenDetection_.detectScreens(*window);
    if (!usable) throw WindowSnappingError(WindowSnappingError::Case::noTargetScreen);
    const auto& screens = usable->screens;
    const std::size_t n = screens.size();
    // Having nowhere to go is no error: the call returns normally, and moveFocusedWindowToDisplay
    // then reports the unchanged frame.
    if (n < 2) {
        logger_.info("Only one display detected, cannot move to adjacent display", serviceName);
        return;
    }
    const auto found = std::find(screens.begin(), screens.end(), usable->currentScreen);
    if (found == screens.end()) throw WindowSnappingError(WindowSnappingError::Case::noTargetScreen);
    const std::size_t i = static_cast<std::size_t>(found - screens.begin());
    // Wraps at both ends: with three displays, next from index 2 gives 0 and previous from index 0
    // gives 2. `n` is added before subtracting because the index is unsigned and must not drop
    // below zero.
    const ScreenInfo& target = screens[next ? (i + 1) % n : (i + n - 1) % n];

    const WindowInfo info = accessibilityElement_.getWindowInfo(*window);
    const Rect frame = proportionalFrame(info.frame, usable->currentScreen.visibleFrame, target.visibleFrame);
    logger_.info(
        [&] {
            return "Moving window from " + WindowLayoutManager::screenLabel(usable->currentScreen) + " to " +
                   WindowLayoutManager::screenLabel(target);
        },
        serviceName);
    // Without a direction and not bottom aligned, since the frame keeps the window's own
    // proportions and belongs to no snap position. `target` is passed so that the mover works with
    // the new display, not the one the window is still on.
    windowMover_.moveWindow(*window, frame, 3, false, std::nullopt, target, turn);
}

Rect WindowSnappingService::moveFocusedWindowToDisplay(bool next) {
    // Looked up once and kept, so that the frame returned belongs to the window that was moved
    // even if the focus changes meanwhile. No turn is passed, so the mover counts the move as
    // asked for when it is called.
    const AXElement window = focusedWindow();
    moveWindowToDisplay(window, next);
    return accessibilityElement_.getWindowInfo(window).frame;
}

void WindowSnappingService::moveToNextDisplay() {
    // Taken as the key is pressed, as a snap's is: a snap pressed right after
    // wins, though this move finds its window after the snap has begun.
    const std::uint64_t turn = windowMover_.takeTurn();
    startRequest([this, turn] { moveWindowToDisplay(focusedWindow(), true, turn); }, "No frontmost window found",
                 "Error moving window to next display: ");
}

void WindowSnappingService::moveToPreviousDisplay() {
    const std::uint64_t turn = windowMover_.takeTurn();
    startRequest([this, turn] { moveWindowToDisplay(focusedWindow(), false, turn); }, "No frontmost window found",
                 "Error moving window to previous display: ");
}

void WindowSnappingService::moveWindowForApp(const RunningApplication& application, bool next) {
    const std::uint64_t turn = windowMover_.takeTurn();
    // The application is copied into the task, which asks that application for its focused window
    // whether or not it is frontmost.
    startRequest(
        [this, application, next, turn] { moveWindowToDisplay(focusedWindowOf(application, false), next, turn); },
        noFocusedWindowLine(application), "Error moving window for app: ");
}

}  // namespace quorvale
