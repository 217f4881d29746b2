// Puts one window on a target rectangle and makes sure it got there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "platform/scheduler.h"
#include "platform/screens.h"
#include "window/snap_position.h"

namespace quorvale {

class AccessibilityElement;
class LoggingService;
class ScreenDetectionService;
class WindowCalculationService;

// Puts one window on a target rectangle and makes sure it got there: writes
// the frame, reads it back, checks it within tolerances that depend on the
// screen, the attempt and whether the window sits on the bottom edge, and
// retries. A window meant for the bottom edge is re-targeted when the usable
// area of its screen changes during the move (a dock appearing or hiding).
// A window that someone else moves, resizes or maximises once the platform
// has answered a write (or while a retry waits) is left where they put it:
// a write can take seconds, waiting for the application to answer, and
// writing the goal again would undo them.
//
// Several moves may run at once. Of the moves of one window the latest
// asked for wins: an older one that is still writing or waiting to retry
// stops at its next step, and one that comes to the window after a newer
// one does not begin, so that a snap the user asked for after it is not
// undone (a move of a maximised window can take seconds, the window manager
// and the application answering late). The check is the platform's, made as
// each request of a write leaves (Accessibility::setAttributeValueWhile): a
// move preempted between its own check and its write cannot land after a
// newer one's. All rectangles are in screen space.
class WindowMover {
public:
    static constexpr const char* serviceName = "WindowMover";

    WindowMover(AccessibilityElement& accessibilityElement, WindowCalculationService& calculationService,
                ScreenDetectionService& screenDetection, Screens& screens, Scheduler& scheduler,
                LoggingService& logger);
    virtual ~WindowMover() = default;
    WindowMover(const WindowMover&) = delete;
    WindowMover& operator=(const WindowMover&) = delete;

    // Throws WindowMoveError::failedToGetWindowInfo when the window cannot be
    // read first; WindowMoveError::noTargetScreen when no screen can be
    // chosen; the last failed step's error, or verificationFailed, after
    // `maxAttempts` attempts. `direction` serves only the re-targeting.
    // `turn` (from takeTurn) says when the move was asked for; without it,
    // now. Returns without a word once a newer move of the window begins.
    virtual void moveWindow(const AXElement& element, const Rect& targetFrame, int maxAttempts,
                            bool isBottomAligned, const std::optional<WindowDirection>& direction,
                            const std::optional<ScreenInfo>& screen, std::optional<std::uint64_t> turn = std::nullopt);

    // The turn of a move asked for now, of a window not known yet (a hot
    // key's, whose window is looked up on a worker). Any thread.
    std::uint64_t takeTurn();

    // Computes the window's rectangle again for `screen` as it is now (for
    // `direction`, bottomHalf when none) and writes it, unverified, while
    // `stillWanted`.
    virtual void recalculateAfterDockChange(const AXElement& element, const std::optional<WindowDirection>& direction,
                                            const ScreenInfo& screen, const std::function<bool()>& stillWanted = {});

    // Moves the edges of `rect` that are not on the edge of `visibleFrame` in
    // by half the spacing, so that neighbouring windows end one gap apart.
    static Rect applyLayoutSpacing(double spacing, const Rect& rect, const Rect& visibleFrame);

    // Where a window of `size` goes when it was meant for `target` but cannot
    // take that size (a minimum size, resize increments): on each axis it
    // keeps the edge of `target` that lies on the edge of `visibleFrame` (a
    // right half stays flush right, a bottom quarter flush bottom), or is
    // centred on `target` when neither or both do; then it is kept inside
    // `visibleFrame`, its top-left corner first when it is larger.
    static Rect placeAttainable(const Rect& target, const Size& size, const Rect& visibleFrame);

    // Whether a snap in `direction` keeps the window on the bottom edge.
    static bool isBottomAligned(const WindowDirection& direction);

    WindowCalculationService& calculationService() { return calculationService_; }
    LoggingService& logger() { return logger_; }

private:
    // The screen as the system shows it now (its usable area may have changed
    // since `screen` was read).
    ScreenInfo current(const ScreenInfo& screen) const;
    // Whether the window left `lastReadBack` for somewhere other than `goal`
    // since: the user (or its application) has taken it over, and writing
    // `goal` again would undo them.
    bool movedByAnotherHand(const AXElement& element, const Rect& lastReadBack, const Rect& goal);
    // Whether the window, read back at `actual` right after a write, was
    // changed by someone else once the platform had answered the write:
    // theirs now, however far off the goal the answer left it.
    bool changedSinceAnswered(const AXElement& element, const Rect& actual);
    // The frame the window can really take for `target` on `screen`.
    Rect attainableFrame(const AXElement& element, const Rect& target, const ScreenInfo& screen);
    bool isMainScreen(const ScreenInfo& screen) const;
    // Makes the move of `element` with `turn` its latest, unless a later one
    // has begun; `isLatest` tells whether none has begun since. Any thread.
    void beginMove(const AXElement& element, std::uint64_t turn);
    bool isLatest(const AXElement& element, std::uint64_t turn) const;

    AccessibilityElement& accessibilityElement_;
    WindowCalculationService& calculationService_;
    ScreenDetectionService& screenDetection_;
    Screens& screens_;
    Scheduler& scheduler_;
    LoggingService& logger_;
    // The turns given so far, and per window the latest turn begun: kept
    // for as long as the program runs, as a move asked for long before may
    // come to its window after a newer one has ended (one entry per window
    // ever moved). Guarded by `movesMutex_`.
    mutable std::mutex movesMutex_;
    std::uint64_t turns_ = 0;
    std::map<AXElement, std::uint64_t> latestMoves_;
};

}  // namespace quorvale
