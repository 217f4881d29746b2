// Drag-to-snap's settings, mouse and modifier handling, drag steps, conflict checks and the snap itself.
#include "window/snapping_manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "logging/logging_service.h"
#include "platform/hot_keys.h"
#include "platform/user_defaults.h"
#include "window/accessibility_element.h"
#include "window/defaults_manager.h"
#include "window/footprint_window.h"
#include "window/window_calculation_service.h"
#include "window/window_errors.h"
#include "window/window_info.h"
#include "window/window_lookup.h"
#include "window/window_mover.h"

namespace quorvale {

namespace {

// Seconds to wait after each failed search. Four pauses allow five searches in all, the last one
// about half a second after the first.
constexpr std::array<double, 4> kRetryPauses{0.05, 0.1, 0.15, 0.2};

}  // namespace

// Text for the log. No setting gives "nil" and an empty set gives "[]", so the two can be told
// apart; control with option gives "[control, option]". Bits without a name here are left out.
std::string modifierSetDescription(std::optional<std::uint64_t> modifiers) {
    if (!modifiers) return "nil";
    std::string text = "[";
    bool first = true;
    const auto add = [&](std::uint64_t bit, const char* name) {
        if ((*modifiers & bit) == 0) return;
        if (!first) text += ", ";
        text += name;
        first = false;
    };
    add(modifier_flag::capsLock, "capsLock");
    add(modifier::shift, "shift");
    add(modifier::control, "control");
    add(modifier::option, "option");
    add(modifier::command, "command");
    add(modifier::function, "function");
    return text + "]";
}

// Each callback keeps its own copy of alive_ and looks at it before touching the manager, because
// an event may still be delivered while the manager goes away. The Escape monitor is made here but
// starts only with a press of the button.
SnappingManager::SnappingManager(SnappingManagerParts parts)
    : parts_(parts),
      eventMonitor_(parts.mouse, eventMask,
                    [this, alive = alive_](const MouseEvent& event) {
                        if (alive->load()) handleMouseEvent(event);
                    },
                    parts.logger),
      escapeMonitor_(parts.mouse, event_mask::escapeKeyDown,
                     [this, alive = alive_](const MouseEvent&) {
                         if (alive->load()) handleEscapeKeyDown();
                     },
                     parts.logger) {
    // The settings come first: enabled_ decides whether the mouse monitor starts, and the first
    // event already needs the modifiers.
    loadSettings();
    if (enabled_) {
        eventMonitor_.start();
        parts_.logger.info("Started event monitoring", serviceName);
    }
    parts_.logger.info("Initialized with snap modifiers: " + modifierSetDescription(snapModifiers_), serviceName);
}

SnappingManager::~SnappingManager() {
    // The flag drops before anything is stopped, so a callback or posted task that runs later
    // returns without using this object.
    alive_->store(false);
    eventMonitor_.stop();
    escapeMonitor_.stop();
    removeModifierMonitors();
}

void SnappingManager::loadSettings() {
    // Registered values answer only where nothing is stored, so both settings read as on until the
    // user changes them.
    parts_.defaults.registerDefaults(Json{{enabledKey, true}, {avoidSystemConflictsKey, true}});
    enabled_ = parts_.defaults.boolValue(enabledKey);
    avoidSystemConflicts_ = parts_.defaults.boolValue(avoidSystemConflictsKey);
    if (const std::optional<std::uint64_t> stored = DefaultsManager(parts_.defaults).snapModifiers()) {
        snapModifiers_ = *stored;
        return;
    }
    // With nothing stored, the default modifiers are used and also written, so the next load finds
    // them.
    snapModifiers_ = defaultSnapModifiers;
    DefaultsManager(parts_.defaults).setSnapModifiers(defaultSnapModifiers);
}

void SnappingManager::setEnabled(bool on) {
    enabled_ = on;
    parts_.defaults.setBool(enabledKey, on);
    if (on) {
        eventMonitor_.start();
        parts_.logger.info("Started event monitoring", serviceName);
    } else {
        eventMonitor_.stop();
        escapeMonitor_.stop();
        // With pressed_ cleared, a drag step still on its way back returns at the top of dragStep
        // and shows no zone.
        pressed_ = false;
        removeModifierMonitors();
        parts_.logger.info("Stopped event monitoring", serviceName);
    }
    parts_.logger.info(std::string("Drag-to-snap ") + (on ? "enabled" : "disabled"), serviceName);
}

void SnappingManager::setSnapModifiers(std::optional<std::uint64_t> modifiers) {
    snapModifiers_ = modifiers;
    if (modifiers) {
        DefaultsManager(parts_.defaults).setSnapModifiers(*modifiers);
    } else {
        parts_.defaults.removeObject(snapModifiersKey);
    }
    // A change in mid-drag must reach the monitor at once: installing again adds one if modifiers
    // are now wanted and leaves none if they are not.
    if (pressed_) installModifierMonitors();
    parts_.logger.info("Snap modifiers set to: " + modifierSetDescription(snapModifiers_), serviceName);
}

void SnappingManager::setAvoidSystemConflicts(bool on) {
    avoidSystemConflicts_ = on;
    parts_.defaults.setBool(avoidSystemConflictsKey, on);
    parts_.logger.info(std::string("Avoid system conflicts set to: ") + boolText(on), serviceName);
}

void SnappingManager::installModifierMonitors() {
    // Removing the old monitor first keeps it to one at a time, however often this is called
    // during a press.
    removeModifierMonitors();
    // Without wanted modifiers there is no key whose press or release could change the drag, so no
    // monitor is needed.
    if (!snapModifiers_ || *snapModifiers_ == 0) return;
    // The desktop's one modifier monitor sees the keys whichever application
    // has the keyboard, this program's included: it stands for both the
    // global and the local monitor.
    globalModifierMonitor_ = parts_.modifiers.addMonitor([this, alive = alive_](const KeyEvent& event) {
        if (alive->load()) handleModifierFlagsChanged(event.modifierFlags, "global");
    });
    parts_.logger.debug("Started modifier key monitors", serviceName);
}

void SnappingManager::removeModifierMonitors() {
    if (!globalModifierMonitor_) return;
    parts_.modifiers.removeMonitor(*globalModifierMonitor_);
    globalModifierMonitor_.reset();
    parts_.logger.debug("Stopped modifier key monitors", serviceName);
}

// True if any wanted key is not held; further keys held do no harm. With control and option wanted
// and only control held, the option bit remains and the answer is true. No setting or an empty one
// is never missing. A wanted bit outside deviceIndependentMask counts as missing whatever is held.
bool SnappingManager::modifiersMissing(std::uint64_t flags) const {
    if (!snapModifiers_) return false;
    const std::uint64_t wanted = *snapModifiers_;
    return (wanted & deviceIndependentMask & ~flags) != 0 || (wanted & ~deviceIndependentMask) != 0;
}

// Works in both directions during a press: letting go of a wanted key takes the zone away, and
// completing the set starts the window search or, if that was done, a drag step.
void SnappingManager::handleModifierFlagsChanged(std::uint64_t flags, const std::string& source) {
    if (!pressed_ || !snapModifiers_) return;
    if (modifiersMissing(flags)) {
        // Before the window moves or a zone is shown there is nothing to take back.
        if (!windowMoving_ || !currentSnapArea_) return;
        // People let go of the button and the modifier almost together. Once
        // the button is up, its release (which may still be on its way, held
        // back by the backend) carries the modifiers of its own moment and
        // decides.
        if (!parts_.mouse.leftButtonDown()) {
            parts_.logger.debug("Modifier key released (" + source + ") after mouse up, leaving the snap to it",
                                serviceName);
            return;
        }
        // Only the footprint goes: held again before the release, it comes back.
        parts_.logger.debug("Modifier key released (" + source + "), canceling snap", serviceName);
        cancelZone();
        return;
    }
    if (!parts_.mouse.leftButtonDown()) return;
    // Pressed during the drag: the window and its zone are looked for now,
    // not at the next move of the pointer.
    if (!windowSearched_) {
        beginWindowSearch();
    } else {
        startDragStep();
    }
}

void SnappingManager::handleMouseEvent(const MouseEvent& event) {
    if (!enabled_) return;
    switch (event.type) {
        case MouseEvent::Type::leftMouseDown: handleMouseDown(event.modifierFlags); return;
        case MouseEvent::Type::leftMouseDragged: handleMouseDragged(event.modifierFlags); return;
        case MouseEvent::Type::leftMouseUp: handleMouseUp(event.modifierFlags); return;
        default: return;  // not in the mask
    }
}

double SnappingManager::secondsSinceLastSnap() const {
    // Before the first snap the answer is a billion seconds, so neither debounce check holds back
    // an early press or release.
    if (!lastSnapTime_) return 1e9;
    return toSeconds(parts_.scheduler.now() - *lastSnapTime_);
}

void SnappingManager::handleMouseDown(std::uint64_t modifierFlags) {
    // The running snap still owns the state, and the reset below would clear it from under the
    // snap.
    if (isPerformingSnap_) {
        parts_.logger.debug("Ignoring mouse down while performing snap", serviceName);
        return;
    }
    const double t = secondsSinceLastSnap();
    if (t < mouseDownDebounceSeconds) {
        parts_.logger.debug("Ignoring mouse down too soon after last snap (" + formatNumber(t) + "s)", serviceName);
        return;
    }
    // Drops what an earlier press left behind, such as its window and zone. The fields set after
    // this call are mostly ones that reset() leaves alone, so they must be set here.
    reset();
    // The point (0, 0) stands for no earlier reading; detectSystemConflict skips its checks when
    // it sees it.
    lastMouseLocation_ = Point{0, 0};
    lastPointer_.reset();
    warpOffset_ = Point{0, 0};
    potentialSystemConflict_ = false;
    parts_.logger.debug("Mouse down detected", serviceName);
    pressed_ = true;
    windowSearched_ = false;
    // A new number for this press. Retries and drag steps carry the number they were started with
    // and drop out when it no longer matches.
    ++drag_;
    installModifierMonitors();
    escapeMonitor_.start();
    // Without the modifiers, most presses are clicks and drags of something
    // else: the window is looked for only once they are held.
    if (!modifiersMissing(modifierFlags)) beginWindowSearch();
}

void SnappingManager::beginWindowSearch() {
    // Set before the search, not after it, so that drag events arriving between retries do not
    // start a second chain.
    windowSearched_ = true;
    findWindowUnderCursor(0, drag_);
}

// Tries once and, on failure, posts itself again after a pause instead of blocking. If attempt 0
// fails, attempt 1 follows after 0.05 seconds; if attempt 4 fails, the search ends with no window.
// A new press or a drag given up ends the chain through the drag number.
void SnappingManager::findWindowUnderCursor(int attempt, std::uint64_t drag) {
    if (drag != drag_) return;
    std::optional<AXElement> window = parts_.lookup.findWindow();
    if (window) {
        if (attempt == 0) {
            parts_.logger.debug("Found window under cursor on first attempt", serviceName);
        } else {
            parts_.logger.debug("Found window under cursor on retry #" + std::to_string(attempt), serviceName);
        }
        windowFound(window, drag);
        return;
    }
    // This check also guards the index below: attempt 3 uses the last pause, and attempt 4 must
    // not reach it.
    if (attempt >= static_cast<int>(kRetryPauses.size())) {
        parts_.logger.warning("Failed to find window under cursor after multiple attempts", serviceName);
        windowFound(std::nullopt, drag);
        return;
    }
    parts_.scheduler.postAfter(fromSeconds(kRetryPauses[static_cast<std::size_t>(attempt)]),
                               [this, alive = alive_, attempt, drag] {
                                   if (alive->load()) findWindowUnderCursor(attempt + 1, drag);
                               });
}

void SnappingManager::windowFound(std::optional<AXElement> window, std::uint64_t drag) {
    if (drag != drag_) return;
    windowElement_ = window;
    if (!window) {
        parts_.logger.warning("No window found under cursor after retries", serviceName);
        return;
    }
    try {
        // If the frame can't be read, initialWindowRect_ stays empty and startDragStep turns away
        // the rest of this press, since there is no starting place to compare with.
        const Rect frame = parts_.element.getFrame(*window);
        initialWindowRect_ = frame;
        // The pointer's place when the window was found, which with retries or late modifiers can
        // differ from where the button went down. farFromWhereFound measures from it.
        pointerWhenFound_ = parts_.screens.mouseLocation();
        parts_.logger.debug("Initial window frame: " + frame.description(), serviceName);
    } catch (const std::exception& e) {
        parts_.logger.error(std::string("Failed to get initial window rect: ") + e.what(), serviceName);
    }
}

// Until the modifiers are held no window is looked for, and the event that starts the search takes
// no drag step itself; the next one does.
void SnappingManager::handleMouseDragged(std::uint64_t modifierFlags) {
    if (!pressed_) return;
    if (!windowSearched_) {
        if (!modifiersMissing(modifierFlags)) beginWindowSearch();
        return;
    }
    startDragStep();
}

void SnappingManager::startDragStep() {
    // One step at a time: events that come while a step is out are dropped, not queued, so a slow
    // window can't build up a backlog. The next event reads the newest position anyway.
    if (!windowElement_ || !initialWindowRect_ || isDragTaskInFlight_) return;
    isDragTaskInFlight_ = true;
    // The task gets copies, because reset() may empty the members while it runs.
    const AXElement window = *windowElement_;
    const Rect initial = *initialWindowRect_;
    parts_.scheduler.runInBackground(
        [this, alive = alive_, window, initial, drag = drag_] {
            if (!alive->load()) return;
            try {
                // Asking another application for its frame can be slow, so it happens in the
                // background. The result is posted back, and dragStep changes the drag's state
                // there.
                const Rect current = parts_.element.getFrame(window);
                parts_.scheduler.post([this, alive, current, initial, drag] {
                    if (alive->load()) dragStep(current, initial, drag);
                });
            } catch (const std::exception& e) {
                std::string error = e.what();
                parts_.scheduler.post([this, alive, error] {
                    if (!alive->load()) return;
                    // dragStep does not run after a failure, so the flag is cleared here;
                    // otherwise no further step could start until the next reset.
                    isDragTaskInFlight_ = false;
                    parts_.logger.error("Failed to get current window rect: " + error, serviceName);
                });
            }
        },
        "SnappingManager drag step");
}

// Forgets the zone and hides the footprint but keeps the window and windowMoving_, so a later step
// of the same drag can enter a zone again.
void SnappingManager::cancelZone() {
    if (!currentSnapArea_) return;
    currentSnapArea_.reset();
    parts_.footprint.hide(true);
}

void SnappingManager::handleEscapeKeyDown() {
    if (!pressed_) return;
    giveUpDrag("Escape pressed during drag");
}

// Ends the drag while the button is still down. Clearing pressed_ stops later drag events, the new
// drag number drops tasks already started, and after reset() the coming release finds no moving
// window and snaps nothing.
void SnappingManager::giveUpDrag(const std::string& why) {
    parts_.logger.debug(why + ", canceling snap", serviceName);
    pressed_ = false;
    ++drag_;
    removeModifierMonitors();
    escapeMonitor_.stop();
    reset();
}

// Made at the first call and kept, so later steps use the same object.
const SnapAreaSpacel& SnappingManager::snapAreas() {
    if (!snapAreas_) snapAreas_ = std::make_unique<SnapAreaSpacel>(parts_.defaults, parts_.logger);
    return *snapAreas_;
}

void SnappingManager::dragStep(Rect current, Rect initial, std::uint64_t drag) {
    // A step of a drag given up or ended meanwhile belongs to none now.
    if (drag != drag_ || !pressed_) return;
    // Whatever the step decides, the next drag event may start another.
    struct Done {
        // A reference, so any return below clears the member itself. It is set up after the check
        // above, so a step left over from an older drag does not clear the flag of the current
        // one.
        bool& flag;
        ~Done() { flag = false; }
    } done{isDragTaskInFlight_};

    // A step that comes back after the button went up would read the
    // modifiers of a later moment; the release decides with the zone shown.
    if (!parts_.mouse.leftButtonDown()) return;
    // A drag counts once the window's origin differs from where it began. Selecting text or
    // pressing a button inside a window leaves the origin alone, so no zone appears.
    if (!windowMoving_) {
        if (current.origin == initial.origin) return;
        windowMoving_ = true;
        parts_.logger.debug("Window started moving", serviceName);
    }
    const Point pointer = parts_.screens.mouseLocation();
    // Being back at the start is not enough, as the user may carry the window there; the pointer
    // must also be well away from where the window was found.
    if (current.origin == initial.origin && farFromWhereFound(pointer)) {
        // The window manager gave its move up and put the window back,
        // whatever told it to: the pointer no longer carries the window.
        giveUpDrag("Window back where the drag began");
        return;
    }
    const Point p = userPointer(pointer);
    parts_.logger.debug("Mouse location: " + p.description(), serviceName);
    // The keys are read afresh, since they may have changed while the frame was fetched in the
    // background.
    if (snapModifiers_ && *snapModifiers_ != 0 && modifiersMissing(parts_.modifiers.currentModifierFlags())) {
        if (currentSnapArea_) parts_.logger.debug("Modifier key released during drag, canceling snap", serviceName);
        cancelZone();
        return;
    }
    // Must run before the next line, because it measures the movement from the previous
    // lastMouseLocation_.
    detectSystemConflict(p);
    lastMouseLocation_ = p;
    if (potentialSystemConflict_) {
        parts_.logger.debug("Potential conflict with macOS detected, avoiding snap", serviceName);
        cancelZone();
        return;
    }
    const std::optional<SnapArea> area = snapAreaAt(p, parts_.screens.screens(), currentSnapArea_, snapAreas());
    // Still in the same zone, or still in none: the footprint already shows the right thing.
    if (area == currentSnapArea_) return;
    if (currentSnapArea_) {
        parts_.logger.debug("Leaving snap area: " + directional::displayName(currentSnapArea_->directional), serviceName);
    }
    if (area) parts_.logger.debug("Entering snap area: " + directional::displayName(area->directional), serviceName);
    currentSnapArea_ = area;
    if (!area) {
        parts_.footprint.hide(true);
        parts_.logger.debug("Hiding footprint", serviceName);
        return;
    }
    parts_.footprint.show(true, footprintFrame(*area));
    parts_.logger.debug("Showing footprint for " + directional::displayName(area->directional), serviceName);
}

// Takes jumps of the pointer out of the drag. Say the desktop runs from x 0 to 2000 and the
// pointer goes from 1990 to 10: dx is -1980, more than half the width, so it is added to the
// offset and the result is 10 + 1980 = 1990. Moving on to 30 gives 2010, which is held at 1999.
Point SnappingManager::userPointer(Point p) {
    Rect desktop = Rect::null();
    for (const ScreenInfo& screen : parts_.screens.screens()) desktop = desktop.unionWith(screen.frame);
    // The first reading of a press has nothing to be compared with, and without screens there is
    // no width to judge a jump by.
    if (lastPointer_ && !desktop.isNull()) {
        const double dx = p.x - lastPointer_->x;
        const double dy = p.y - lastPointer_->y;
        const bool acrossX = std::fabs(dx) > desktop.width() / 2;
        const bool acrossY = std::fabs(dy) > desktop.height() / 2;
        if (acrossX || acrossY) {
            parts_.logger.debug("Pointer warped by " + Point{dx, dy}.description() + ", keeping the drag where it was",
                                serviceName);
            if (acrossX) warpOffset_.x += dx;
            if (acrossY) warpOffset_.y += dy;
        }
    }
    // The raw reading is kept, not the corrected one: the next jump is a difference between two
    // raw readings, and handleMouseUp compares this point with the raw pointerWhenFound_.
    lastPointer_ = p;
    if (warpOffset_.x == 0 && warpOffset_.y == 0) return p;
    // Pushed on past the edge the warp came from, the pointer stays at that edge.
    return Point{std::clamp(p.x - warpOffset_.x, desktop.minX(), desktop.maxX() - 1),
                 std::clamp(p.y - warpOffset_.y, desktop.minY(), desktop.maxY() - 1)};
}

bool SnappingManager::farFromWhereFound(Point pointer) const {
    // If the place was not recorded, the window is not taken as put back.
    if (!pointerWhenFound_) return false;
    return std::hypot(pointer.x - pointerWhenFound_->x, pointer.y - pointerWhenFound_->y) > leftBehindDistance;
}

// Follows the same steps as performSnap, calculation and then spacing, so the footprint matches
// where the window is to land. Change both together. The window's frame here is the one from the
// start of the drag.
Rect SnappingManager::footprintFrame(const SnapArea& area) const {
    WindowInfo window;
    window.frame = initialWindowRect_.value_or(Rect());
    Rect r = parts_.calculationService.calculate(area.action, window, area.screen);
    const double gap = parts_.defaults.doubleValue(layoutSpacingKey);
    if (gap > 0) r = WindowMover::applyLayoutSpacing(gap, r, area.screen.visibleFrame);
    return r;
}

void SnappingManager::handleMouseUp(std::uint64_t modifierFlags) {
    // These three lines run before any return, so the press is over and its monitors are gone
    // whatever becomes of the snap.
    pressed_ = false;
    removeModifierMonitors();
    escapeMonitor_.stop();
    // Returns without reset(), which would clear isPerformingSnap_ while the snap is still at
    // work.
    if (isPerformingSnap_) {
        parts_.logger.debug("Ignoring mouse up while performing snap", serviceName);
        return;
    }
    const double t = secondsSinceLastSnap();
    if (t < mouseUpDebounceSeconds) {
        parts_.logger.debug("Ignoring mouse up too soon after last snap (" + formatNumber(t) + "s)", serviceName);
        return;
    }
    // Uses the modifiers the release event carries, not those held now, since the event may arrive
    // late.
    if (snapModifiers_ && *snapModifiers_ != 0 && modifiersMissing(modifierFlags)) {
        if (windowMoving_) parts_.logger.debug("Modifier key not pressed during mouse up, canceling snap", serviceName);
        reset();
        return;
    }
    if (windowMoving_ && currentSnapArea_ && windowElement_) {
        // Set before the work is handed over, so presses and releases are ignored until the snap's
        // closing reset() clears it.
        isPerformingSnap_ = true;
        // The debounce times count from the start of the snap, not from its end.
        lastSnapTime_ = parts_.scheduler.now();
        parts_.logger.info("Snapping window to " + directional::displayName(currentSnapArea_->directional), serviceName);
        // Where the last drag step read the pointer is the nearest to the
        // release known without asking the desktop again.
        std::optional<Point> putBackAt;
        // Without this distance check, a short drag that ends with the window at its old origin
        // would be taken for one the window manager undid.
        if (initialWindowRect_ && lastPointer_ && farFromWhereFound(*lastPointer_)) {
            putBackAt = initialWindowRect_->origin;
        }
        performSnap(*currentSnapArea_, *windowElement_, putBackAt);
        return;
    }
    reset();
}

// Does the move in the background with its own copies of zone and window. Success, failure and a
// window put back each end by posting reset(), which clears isPerformingSnap_; a new way out must
// do the same, or later presses stay ignored.
void SnappingManager::performSnap(SnapArea area, AXElement window, std::optional<Point> putBackAt) {
    const std::string zone = directional::displayName(area.directional);
    parts_.logger.debug("Starting snap operation to " + zone + " on screen " + area.screen.frame.description() +
                            (area.screen.localizedName.empty() ? std::string() : " " + area.screen.localizedName),
                        serviceName);
    const double gap = parts_.defaults.doubleValue(layoutSpacingKey);
    parts_.scheduler.runInBackground(
        [this, alive = alive_, area, window, putBackAt, gap, zone] {
            if (!alive->load()) return;
            try {
                WindowInfo info;
                // The inner block turns an accessibility failure into a move error, which the
                // outer catch logs like any other failed snap.
                try {
                    info = parts_.element.getWindowInfo(window);
                } catch (const AccessibilityError&) {
                    throw WindowMoveError(WindowMoveError::Case::failedToGetWindowInfo);
                }
                // Put back by the window manager after the last drag step:
                // the user gave the move up, and the snap goes with it.
                if (putBackAt && info.frame.origin == *putBackAt) {
                    parts_.logger.debug("Window back where the drag began, canceling snap", serviceName);
                    parts_.scheduler.post([this, alive] {
                        if (alive->load()) reset();
                    });
                    return;
                }
                // Calculated again from the window's present state, not taken from the footprint,
                // whose frame was worked out from the start of the drag.
                Rect r = parts_.windowMover.calculationService().calculate(area.action, info, area.screen);
                if (gap > 0) r = WindowMover::applyLayoutSpacing(gap, r, area.screen.visibleFrame);
                const bool bottomAligned = WindowMover::isBottomAligned(area.action);
                LoggingService& moverLog = parts_.windowMover.logger();
                moverLog.debug("Target frame: " + r.description() + ", bottomAligned: " + boolText(bottomAligned),
                               WindowMover::serviceName);
                moverLog.debug(std::string("Moving window with isBottomAligned: ") + boolText(bottomAligned),
                               WindowMover::serviceName);
                parts_.windowMover.moveWindow(window, r, maxAttempts, bottomAligned, area.action, area.screen);
            } catch (const std::exception& e) {
                parts_.logger.error(std::string("Failed to snap window: ") + e.what(), serviceName);
                parts_.scheduler.post([this, alive] {
                    if (!alive->load()) return;
                    reset();
                    parts_.logger.debug("Snap operation failed but state reset", serviceName);
                });
                return;
            }
            parts_.logger.info("Successfully snapped window to " + zone, serviceName);
            // The wait holds up this background task, and meanwhile isPerformingSnap_ stays set,
            // so presses right after the move are still ignored.
            parts_.scheduler.sleepFor(fromSeconds(resetAfterSnapSeconds));
            parts_.scheduler.post([this, alive] {
                if (!alive->load()) return;
                reset();
                parts_.logger.debug("Snap operation completed and state reset", serviceName);
            });
        },
        "SnappingManager snap");
}

// Clears what belongs to one drag or snap and hides the footprint. The press itself, the drag
// number, the time of the last snap and the monitors are left as they are; callers that end a
// press deal with those.
void SnappingManager::reset() {
    windowMoving_ = false;
    currentSnapArea_.reset();
    windowElement_.reset();
    initialWindowRect_.reset();
    pointerWhenFound_.reset();
    isPerformingSnap_ = false;
    potentialSystemConflict_ = false;
    isDragTaskInFlight_ = false;
    parts_.footprint.hide(true);
    parts_.logger.debug("Reset state after operation", serviceName);
}

// Judges each step afresh, so a conflict lasts only as long as the movement that caused it. The
// first test that hits returns, so their order decides which reason is logged.
void SnappingManager::detectSystemConflict(Point p) {
    potentialSystemConflict_ = false;
    if (!avoidSystemConflicts_) return;
    // The first step of a press has no earlier point, and a distance from (0, 0) would look like a
    // very fast movement.
    if (lastMouseLocation_.x == 0 && lastMouseLocation_.y == 0) return;
    const double dx = p.x - lastMouseLocation_.x;
    const double dy = p.y - lastMouseLocation_.y;
    const double d2 = dx * dx + dy * dy;
    bool atTop = false;
    for (const ScreenInfo& screen : parts_.screens.screens()) {
        // The top of a screen is its maxY, as y grows upwards here; any screen counts, not just
        // the main one.
        if (std::abs(screen.frame.maxY() - p.y) < 20) atTop = true;
    }
    const std::optional<ScreenInfo> main = parts_.screens.mainScreen();
    // The line lies 25 below the main screen's top. With a top of 1080 it is 1055, and a pointer
    // at 1060 is a conflict however slowly it moves.
    const double menuBarLine = main ? main->frame.maxY() - 25 : -25;
    const auto conflict = [&](const char* line) {
        parts_.logger.debug(line, serviceName);
        potentialSystemConflict_ = true;
    };
    // The squared distance saves a square root: 2500 means more than 50 between two steps. Going
    // from x 100 to 40 on a screen starting at 0 gives 3600 with dx -60, and as 40 is within 50 of
    // the left edge, it is a conflict. The signs of dx and dy make sure the movement is towards
    // the edge.
    if (main && d2 > 2500) {
        const Rect& f = main->frame;
        if ((dx < -20 && p.x < f.minX() + 50) || (dx > 20 && p.x > f.maxX() - 50) || (dy > 20 && atTop) ||
            (dy < -20 && p.y < f.minY() + 50)) {
            return conflict("Detected fast movement toward screen edge");
        }
    }
    // Near a screen's top a much smaller upward step is enough, so slower movements that the test
    // above lets through are caught here.
    if (dy > 10 && atTop) return conflict("Detected potential Mission Control activation");
    if (p.y > menuBarLine) return conflict("Detected potential menu bar interaction");
    const double rightEdge = main ? main->frame.maxX() : 0;
    // Unlike the edge test, this one does not ask which way the pointer moves. With a right edge
    // of 1920, a fast step ending beyond 1900 is a conflict even if it leads away from the edge.
    if (d2 > 2500 && (p.x < 20 || p.x > rightEdge - 20)) {
        return conflict("Detected potential Stage Manager interaction");
    }
}

}  // namespace quorvale
