// Writes a window's frame, reads it back and retries within tolerances, following a dock that moves.
#include "window/window_mover.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "logging/logging_service.h"
#include "window/accessibility_element.h"
#include "window/screen_detection_service.h"
#include "window/snap_position_table.h"
#include "window/window_calculation_service.h"
#include "window/window_errors.h"

namespace quorvale {

namespace {

// A change of the usable area's height or bottom edge beyond this is a dock
// appearing, hiding or resizing; also how far a bottom-aligned window may sit
// above the usable area's bottom.
constexpr double kDockChangeThreshold = 10.0;
// An edge this close to the usable area's edge is on it.
constexpr double kEdgeSnapDistance = 2.0;

bool within(double a, double b, double tolerance) {
    const double difference = std::fabs(a - b);
    return difference <= tolerance;  // NaN compares false: too large
}

// A platform that counts in whole pixels answers a fractional request with
// its rounding: that is the request, not a window that missed it.
bool roundsTo(double actual, double requested) { return std::fabs(actual - requested) < 1; }

bool roundsTo(const Rect& actual, const Rect& requested) {
    return roundsTo(actual.x(), requested.x()) && roundsTo(actual.y(), requested.y()) &&
           roundsTo(actual.width(), requested.width()) && roundsTo(actual.height(), requested.height());
}

bool near(const Rect& a, const Rect& b, double tolerance) {
    return within(a.x(), b.x(), tolerance) && within(a.y(), b.y(), tolerance) &&
           within(a.width(), b.width(), tolerance) && within(a.height(), b.height(), tolerance);
}

}  // namespace

WindowMover::WindowMover(AccessibilityElement& accessibilityElement, WindowCalculationService& calculationService,
                         ScreenDetectionService& screenDetection, Screens& screens, Scheduler& scheduler,
                         LoggingService& logger)
    : accessibilityElement_(accessibilityElement),
      calculationService_(calculationService),
      screenDetection_(screenDetection),
      screens_(screens),
      scheduler_(scheduler),
      logger_(logger) {
    logger_.debug("Initialized", serviceName);
}

ScreenInfo WindowMover::current(const ScreenInfo& screen) const {
    for (const ScreenInfo& s : screens_.screens()) {
        if (screen.number ? s.number == screen.number : s == screen) return s;
    }
    return screen;
}

bool WindowMover::isMainScreen(const ScreenInfo& screen) const {
    const std::optional<ScreenInfo> main = screens_.mainScreen();
    if (!main) return false;
    return screen.number ? main->number == screen.number : *main == screen;
}

bool WindowMover::isBottomAligned(const WindowDirection& direction) {
    // A share that starts on the bottom edge and stops short of the top: the
    // bottom halves, quarters and third, and the corners that take a bottom
    // quarter's share.
    const SnapPositionRow* row = snapPositionRowFor(direction.kind);
    if (row == nullptr || !row->fraction) return false;
    return row->fraction->originY == 0 && row->fraction->height < 1;
}

void WindowMover::moveWindow(const AXElement& element, const Rect& targetFrame, int maxAttempts,
                             bool isBottomAligned, const std::optional<WindowDirection>& direction,
                             const std::optional<ScreenInfo>& screen, std::optional<std::uint64_t> turn) {
    const std::uint64_t move = turn ? *turn : takeTurn();
    beginMove(element, move);
    const auto superseded = [&] {
        if (isLatest(element, move)) return false;
        logger_.debug("A newer move of the window was asked for; leaving the window to it", serviceName);
        return true;
    };
    // Asked by the platform as each request of a write leaves: a newer move
    // may begin while this one is between its own check and its write.
    const auto stillWanted = [this, &element, move] { return isLatest(element, move); };
    try {
        accessibilityElement_.getWindowInfo(element);
    } catch (const AccessibilityError&) {
        throw WindowMoveError(WindowMoveError::Case::failedToGetWindowInfo);
    }

    std::optional<ScreenInfo> chosen = screen;
    if (!chosen) chosen = screenDetection_.screenForFrame(targetFrame);
    if (!chosen) chosen = screens_.mainScreen();
    if (!chosen) throw WindowMoveError(WindowMoveError::Case::noTargetScreen);
    const ScreenInfo targetScreen = *chosen;
    // Verified against what the window can take: a window that publishes a
    // minimum size or resize increments can never match the request itself,
    // and writing the request again would only undo the user meanwhile.
    Rect goal = attainableFrame(element, targetFrame, targetScreen);
    // What a window can take may change with the write itself: a window
    // manager that un-maximises a window gives it back its borders, and the
    // application its shadows. A window that missed the goal is asked once
    // more, and sent at once where it can go now.
    bool goalAskedAgain = false;

    std::exception_ptr lastError;
    // The frame the last attempt read back, for telling a window that someone
    // else moved during the wait from one still on its way.
    std::optional<Rect> lastReadBack;
    for (int attempt = 1;; ++attempt) {
        if (superseded()) return;
        if (lastReadBack && movedByAnotherHand(element, *lastReadBack, goal)) {
            logger_.debug("Window was moved by someone else while waiting to retry; leaving it there", serviceName);
            throw WindowMoveError(WindowMoveError::Case::verificationFailed);
        }
        try {
            const Rect before = current(targetScreen).visibleFrame;
            accessibilityElement_.setFrame(element, goal, stillWanted);
            if (superseded()) return;
            Rect actual = accessibilityElement_.getFrame(element);
            if (changedSinceAnswered(element, actual)) break;
            if (!goalAskedAgain && !roundsTo(actual, goal)) {
                goalAskedAgain = true;
                const Rect now = attainableFrame(element, targetFrame, targetScreen);
                if (!roundsTo(now, goal)) {
                    // The read-back may have waited for a newer move's write
                    // to land: placing this one's goal now would undo it.
                    if (superseded()) return;
                    logger_.debug(
                        [&] { return "What the window can take changed with the move; moving it to " + now.description(); },
                        serviceName);
                    goal = now;
                    accessibilityElement_.setFrame(element, goal, stillWanted);
                    if (superseded()) return;
                    actual = accessibilityElement_.getFrame(element);
                    if (changedSinceAnswered(element, actual)) break;
                }
            }
            lastReadBack = actual;
            const Rect after = current(targetScreen).visibleFrame;

            const bool dockChanged = std::fabs(before.height() - after.height()) > kDockChangeThreshold ||
                                     std::fabs(before.minY() - after.minY()) > kDockChangeThreshold ||
                                     (isBottomAligned && std::fabs(actual.minY() - after.minY()) > kDockChangeThreshold);
            if (dockChanged) {
                logger_.debug("Detected dock appearance/disappearance during window positioning", serviceName);
                logger_.debug([&] { return "Visible frame before: " + before.description() + ", after: " + after.description(); },
                              serviceName);
                if (isBottomAligned) {
                    if (superseded()) return;
                    logger_.debug("Recalculating frame for bottom-aligned window after dock change", serviceName);
                    recalculateAfterDockChange(element, direction, current(targetScreen), stillWanted);
                    return;
                }
            }

            const double base = isMainScreen(targetScreen) ? (attempt == 1 ? 1.0 : 2.0) : (attempt == 1 ? 2.0 : 4.0);
            const double yTolerance = isBottomAligned ? 3 * base : base;
            const double sizeTolerance = 5 * base;
            const bool verified = within(actual.x(), goal.x(), base) && within(actual.y(), goal.y(), yTolerance) &&
                                  within(actual.width(), goal.width(), sizeTolerance) &&
                                  within(actual.height(), goal.height(), sizeTolerance);
            if (verified) {
                logger_.debug([&] { return "Window positioned successfully on attempt " + std::to_string(attempt); },
                              serviceName);
                return;
            }
            logger_.debug(
                [&] { return "Window position verification failed on attempt " + std::to_string(attempt) + ", retrying..."; },
                serviceName);
        } catch (const QuorvaleError& error) {
            logger_.error([&] { return std::string("Error setting window frame: ") + error.what(); }, serviceName);
            if (attempt >= maxAttempts) throw;
            lastError = std::current_exception();
            continue;
        }
        // The wait follows the last attempt too, before the failure is reported.
        scheduler_.sleepFor(std::chrono::milliseconds(50) * attempt);
        if (superseded()) return;
        if (attempt >= maxAttempts) {
            if (lastError) std::rethrow_exception(lastError);
            throw WindowMoveError(WindowMoveError::Case::verificationFailed);
        }
    }
    logger_.debug("Window was moved by someone else once the write was answered; leaving it there", serviceName);
    throw WindowMoveError(WindowMoveError::Case::verificationFailed);
}

void WindowMover::recalculateAfterDockChange(const AXElement& element, const std::optional<WindowDirection>& direction,
                                             const ScreenInfo& screen, const std::function<bool()>& stillWanted) {
    WindowInfo info;
    try {
        info = accessibilityElement_.getWindowInfo(element);
    } catch (const AccessibilityError&) {
        return;
    }
    const WindowDirection chosen = direction.value_or(WindowDirection(WindowDirection::bottomHalf));
    logger_.debug([&] { return "Recalculating with direction: " + chosen.description(); }, serviceName);
    const Rect target = attainableFrame(element, calculationService_.calculate(chosen, info, screen), screen);
    logger_.debug([&] { return "New target frame after dock change: " + target.description(); }, serviceName);
    accessibilityElement_.setFrame(element, target, stillWanted);
    const Rect finalFrame = accessibilityElement_.getFrame(element);
    logger_.debug([&] { return "Final frame after dock change adjustment: " + finalFrame.description(); }, serviceName);
}

std::uint64_t WindowMover::takeTurn() {
    std::lock_guard lock(movesMutex_);
    return ++turns_;
}

void WindowMover::beginMove(const AXElement& element, std::uint64_t turn) {
    std::lock_guard lock(movesMutex_);
    std::uint64_t& latest = latestMoves_[element];
    latest = std::max(latest, turn);
}

bool WindowMover::isLatest(const AXElement& element, std::uint64_t turn) const {
    std::lock_guard lock(movesMutex_);
    const auto it = latestMoves_.find(element);
    return it != latestMoves_.end() && it->second == turn;
}

bool WindowMover::movedByAnotherHand(const AXElement& element, const Rect& lastReadBack, const Rect& goal) {
    Rect now;
    try {
        now = accessibilityElement_.getFrame(element);
    } catch (const AccessibilityError&) {
        return false;  // the write that follows reports what is wrong
    }
    // Still where it was, or arrived late where it was sent: ours to retry.
    return !near(now, lastReadBack, 1.0) && !near(now, goal, 1.0);
}

bool WindowMover::changedSinceAnswered(const AXElement& element, const Rect& actual) {
    // Without an answer to go by, a window off the goal may still be on its
    // way there: the retries tell.
    const std::optional<Rect> answered = accessibilityElement_.answeredFrame(element);
    return answered && !near(actual, *answered, 1.0);
}

Rect WindowMover::attainableFrame(const AXElement& element, const Rect& target, const ScreenInfo& screen) {
    if (target.isNull()) return target;
    const Size size = accessibilityElement_.attainableSize(element, target.size);
    if (roundsTo(size.width, target.width()) && roundsTo(size.height, target.height())) return target;
    const Rect placed = placeAttainable(target, size, current(screen).visibleFrame);
    logger_.debug([&] { return "Window cannot take " + target.description() + "; placing it at " + placed.description(); },
                  serviceName);
    return placed;
}

Rect WindowMover::placeAttainable(const Rect& target, const Size& size, const Rect& visibleFrame) {
    // One axis: where the window's low edge goes.
    auto place = [](double low, double high, double length, double areaLow, double areaHigh, bool largerKeepsHigh) {
        const bool onLow = std::fabs(low - areaLow) < kEdgeSnapDistance;
        const bool onHigh = std::fabs(high - areaHigh) < kEdgeSnapDistance;
        double at;
        if (onLow && !onHigh) {
            at = low;
        } else if (onHigh && !onLow) {
            at = high - length;
        } else {
            at = std::floor((low + high - length) / 2);
        }
        if (!(areaHigh > areaLow)) return at;  // no usable area to keep it in
        if (length > areaHigh - areaLow) return largerKeepsHigh ? areaHigh - length : areaLow;
        return std::clamp(at, areaLow, areaHigh - length);
    };
    // Screen space has y up: the top edge, where the title bar is, is the high one.
    const double x = place(target.minX(), target.maxX(), size.width, visibleFrame.minX(), visibleFrame.maxX(), false);
    const double y = place(target.minY(), target.maxY(), size.height, visibleFrame.minY(), visibleFrame.maxY(), true);
    return Rect(x, y, size.width, size.height);
}

Rect WindowMover::applyLayoutSpacing(double spacing, const Rect& rect, const Rect& visibleFrame) {
    const double gap = spacing * 0.5;
    auto inset = [gap](double edge, double screenEdge) {
        return std::fabs(edge - screenEdge) < kEdgeSnapDistance ? 0.0 : gap;
    };
    const double left = inset(rect.minX(), visibleFrame.minX());
    const double right = inset(rect.maxX(), visibleFrame.maxX());
    const double bottom = inset(rect.minY(), visibleFrame.minY());
    const double top = inset(rect.maxY(), visibleFrame.maxY());
    return Rect(rect.x() + left, rect.y() + bottom, rect.width() - left - right, rect.height() - bottom - top);
}

}  // namespace quorvale
