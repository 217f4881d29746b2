// Layout Lock's session: start, begin, verification, mouse releases, reconciliation, reset and stop.
#include "layouts/layout_lock_manager.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "layouts/divider_drag_controller.h"
#include "layouts/drift_pill_controller.h"
#include "layouts/ghost_overlay_controller.h"
#include "layouts/learned_min_size_store.h"
#include "layouts/mouse_up_source.h"
#include "logging/logging_service.h"
#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/mouse_event_monitor.h"
#include "platform/screens.h"
#include "platform/shared_instance.h"
#include "platform/user_defaults.h"
#include "platform/window_bounds.h"
#include "platform/window_server.h"

namespace quorvale {

namespace {

constexpr double beginDelay = 0.3;
constexpr double verificationDelay = 0.5;
constexpr double scanDelay = 0.12;
// The floor for each axis, used when an application publishes no minimum or a smaller one.
constexpr double smallestMinimum = 100.0;
// Points by which a window must exceed the size asked of it before that size is stored as learned
// for its application. Smaller differences count at most for the running session.
constexpr double learnTolerance = 20.0;

SharedInstance<LayoutLockManager>& instance() {
    // The factory builds a manager without parts, on which start and stop return at once.
    // replaceShared puts another manager in its place.
    static SharedInstance<LayoutLockManager> shared([] { return std::make_shared<LayoutLockManager>(); });
    return shared;
}

bool differsBy(const Rect& a, const Rect& b, double threshold) {
    return std::abs(a.x() - b.x()) > threshold || std::abs(a.y() - b.y()) > threshold ||
           std::abs(a.width() - b.width()) > threshold || std::abs(a.height() - b.height()) > threshold;
}


}  // namespace

LayoutLockManager::LayoutLockManager() = default;
// The controllers receive a reference to this manager while it is still being constructed, so
// their constructors may store it but must not rely on its finished state. The divider and ghost
// controllers exist only when parts were given.
LayoutLockManager::LayoutLockManager(LayoutLockParts parts) : parts_(parts) {
    divider_ = std::make_unique<DividerDragController>(DividerDragParts{
        .scheduler = parts_->scheduler,
        .accessibility = parts_->accessibility,
        .screens = parts_->screens,
        .manager = *this,
        .logger = parts_->logger,
        .windowServer = parts_->windowServer,
        .stacking = parts_->windowStacking,
    });
    ghost_ = std::make_unique<GhostOverlayController>(GhostOverlayParts{
        .scheduler = parts_->scheduler,
        .accessibility = parts_->accessibility,
        .screens = parts_->screens,
        .manager = *this,
        .mouse = parts_->mouseEvents,
        .windowServer = parts_->windowServer,
        .bounds = parts_->windowBounds,
        .maximumFramesPerSecond = parts_->maximumFramesPerSecond,
    });
    pill_ = std::make_unique<DriftPillController>(parts_->screens);
}

LayoutLockManager::~LayoutLockManager() {
    // The overlay's monitor, the strips and the watches go before the parts they use.
    ghost_.reset();
    divider_.reset();
    // Unwatching goes through parts_, which a default-constructed manager does not have.
    if (parts_) unwatchFrames();
}

void LayoutLockManager::cancelPendingScan() {
    pendingScan_.cancel();
    pendingScan_ = {};
}

LayoutLockManager& LayoutLockManager::shared() { return instance().get(); }

void LayoutLockManager::replaceShared(std::shared_ptr<LayoutLockManager> manager) {
    instance().replace(std::move(manager));
}

// On the main thread the work runs before this returns; from any other it is posted, and dropped
// if the manager has gone by then. Callers check parts_ first, since the scheduler comes from
// there.
void LayoutLockManager::onMain(std::function<void()> fn) {
    if (parts_->scheduler.isMainThread()) {
        fn();
        return;
    }
    std::weak_ptr<int> alive = alive_;
    parts_->scheduler.post([alive, fn = std::move(fn)] {
        if (!alive.expired()) fn();
    });
}

void LayoutLockManager::start(std::vector<AXElement> windows) {
    if (!parts_) return;
    onMain([this, windows = std::move(windows)]() mutable { startOnMain(std::move(windows)); });
}

void LayoutLockManager::startOnMain(std::vector<AXElement> windows) {
    const auto enabled = parts_->defaults.object(enabledKey);
    // A switch that was never set counts as on; only a stored false blocks the start.
    if (enabled && !parts_->defaults.boolValue(enabledKey)) return;
    // This comes before the stop below, so a request with fewer than two windows leaves a running
    // session untouched.
    if (windows.size() < 2) return;
    stopOnMain();
    // Must be read after stopOnMain, which raises the counter. A value taken before it would never
    // match, and beginSession would drop its own start.
    const std::uint64_t generation = generation_;
    std::weak_ptr<int> alive = alive_;
    pendingBegin_ = parts_->scheduler.postAfter(fromSeconds(beginDelay), [this, alive, generation, windows] {
        if (!alive.expired()) beginSession(generation, windows);
    });
}

void LayoutLockManager::stop() {
    if (!parts_) return;
    onMain([this] { stopOnMain(); });
}

// Takes the session apart and can run when there is none, as every start relies on. Raising the
// generation makes a begin that was already scheduled return without effect, even if its timer can
// no longer be cancelled. Both controllers are ended whichever mode was in use.
void LayoutLockManager::stopOnMain() {
    ++generation_;
    pendingBegin_.cancel();
    mouseUps_.reset();
    unwatchFrames();
    windowNumbers_.clear();
    verification_.cancel();
    verification_ = {};
    pendingScan_.cancel();
    pendingScan_ = {};
    pillHiddenWhileAllGone_ = false;
    map_.reset();
    observedMinSize_.clear();
    if (divider_) divider_->end();
    if (ghost_) ghost_->end();
    dividerMode_ = false;
    hidePill();
}

void LayoutLockManager::beginSession(std::uint64_t generation, const std::vector<AXElement>& windows) {
    // A stop or a newer start since this begin was scheduled has the last word,
    // and so has the switch, which may have been turned off meanwhile.
    if (generation != generation_) return;
    const auto enabled = parts_->defaults.object(enabledKey);
    if (enabled && !parts_->defaults.boolValue(enabledKey)) return;

    std::vector<std::pair<AXWindowRef, Rect>> pairs;
    for (const AXElement& element : windows) {
        const AXWindowRef ref{element};
        // A window whose frame cannot be read is left out. Three windows with one unreadable still
        // make a session of two; with only one readable, nothing is started.
        if (const auto frame = readWindowFrame(ref)) pairs.emplace_back(ref, *frame);
    }
    if (pairs.size() < 2) return;
    map_ = AdjacencyMap::build(pairs);

    if (parts_->mouseUps != nullptr) {
        mouseUps_ = parts_->mouseUps->subscribeMouseUp([this] { handleMouseUp(); });
    }
    // A failed subscription is logged and the session goes on, since watched frame changes can
    // still lead to a scan.
    if (!mouseUps_.isActive()) {
        parts_->logger.error("Failed to install event tap \u2014 accessibility permission required", serviceName);
    }
    // The numbers come first because watchFrames walks the table that this call fills.
    findWindowNumbers();
    watchFrames();

    const auto learned = parts_->learnedSizes.all();
    for (const auto& entry : map_->windows) {
        const auto bundleID = bundleIDForWindow(entry.first);
        if (!bundleID) continue;
        const auto found = learned.find(*bundleID);
        // A learned entry must hold exactly two values, width and height. It seeds the observed
        // minimums before either controller begins, so the first calculation already respects
        // them.
        if (found == learned.end() || found->second.size() != 2) continue;
        observedMinSize_[entry.first] = Size{found->second[0], found->second[1]};
    }

    parts_->logger.info("Layout Lock active: " + std::to_string(pairs.size()) + " tiled windows", serviceName);
    // The divider is tried first. The ghost overlay starts only if the divider is switched off or
    // its begin reports failure, so one of the two leads the session and dividerMode_ says which.
    dividerMode_ = DividerDragController::isEnabled(parts_->defaults) && divider_->begin(*map_);
    if (!dividerMode_) ghost_->begin(*map_);
    std::weak_ptr<int> alive = alive_;
    verification_.cancel();
    verification_ = parts_->scheduler.postAfter(fromSeconds(verificationDelay), [this, alive] {
        if (!alive.expired()) verifyFrames();
    });
}

// Windows may still be settling when the session begins, so their frames are read once more and
// differences above one point go into the map. Only the current frame is updated; originalFrame
// stays, and resetToOriginal still returns to it.
void LayoutLockManager::verifyFrames() {
    if (!map_ || isAdjusting_) return;
    bool changed = false;
    for (auto& [ref, window] : map_->windows) {
        if (isGone(ref)) continue;
        const auto actual = readWindowFrame(ref);
        if (!actual) continue;
        lowerLearnedMinimum(ref, actual->width(), actual->height());
        if (differsBy(*actual, window.frame, 1.0)) {
            window.frame = *actual;
            changed = true;
        }
    }
    if (changed) {
        parts_->logger.info("Layout Lock re-read window frames after settling", serviceName);
        reconcileMap();
    }
}

void LayoutLockManager::lowerLearnedMinimum(const AXWindowRef& window, double width, double height) {
    const auto bundleID = bundleIDForWindow(window);
    if (!bundleID) return;
    // When the store lowers its entry it returns the new size, which also replaces the observed
    // one, so the running session lets the window shrink that far at once.
    const auto lowered = parts_->learnedSizes.lower(*bundleID, width, height, learnTolerance);
    if (!lowered) return;
    observedMinSize_[window] = *lowered;
    parts_->logger.info("Lowered learned minimum size for " + *bundleID, serviceName);
}

// A release only schedules the scan, because the application may still be applying the last size
// of the drag. The wait is 0.12 s, or 0.01 s after a resize recognised by the ghost overlay.
void LayoutLockManager::handleMouseUp() {
    if (!parts_ || isAdjusting_ || !map_) return;
    // A resize the ghost overlay followed is settled at once.
    scheduleScan(!dividerMode_ && ghost_->lastDragRef() ? 0.01 : scanDelay, false);
}

// Catches resizes that no release announces. Changes that arrive during an adjustment are ignored,
// as the manager is then writing frames itself, and so are numbers this session does not watch.
void LayoutLockManager::handleFrameChange(std::uint32_t windowNumber) {
    if (!parts_ || isAdjusting_ || !map_) return;
    if (std::find(watchedNumbers_.begin(), watchedNumbers_.end(), windowNumber) == watchedNumbers_.end()) return;
    // A drag, whichever button, is settled by its release; a scan already
    // on its way sees this change too.
    if (pressedSinceScan_ || buttonHeld() || pendingScan_.isActive()) return;
    scheduleScan(scanDelay, true);
}

void LayoutLockManager::scheduleScan(double delay, bool unlessButtonHeld) {
    // At most one scan is waiting: a later request replaces the earlier one and restarts the
    // delay.
    pendingScan_.cancel();
    std::weak_ptr<int> alive = alive_;
    pendingScan_ = parts_->scheduler.postAfter(fromSeconds(delay), [this, alive, unlessButtonHeld] {
        if (alive.expired()) return;
        // Cleared before reconciling, so a frame change that arrives from here on is not held back
        // by a scan that has already started.
        pendingScan_ = {};
        // A button pressed during the delay means a drag may have begun; its release will schedule
        // another scan.
        if (unlessButtonHeld && buttonHeld()) return;
        reconcile();
    });
}

bool LayoutLockManager::buttonHeld() const {
    return parts_->mouseEvents != nullptr && parts_->mouseEvents->anyButtonDown();
}

std::optional<std::uint32_t> LayoutLockManager::windowNumber(const AXWindowRef& window) const {
    const auto found = windowNumbers_.find(window);
    if (found == windowNumbers_.end()) return std::nullopt;
    return found->second;
}

// The window list is fetched once and matched for every window by process and recorded frame. A
// window without a match simply has no number and is not watched.
void LayoutLockManager::findWindowNumbers() {
    windowNumbers_.clear();
    if (!map_ || !parts_->windowServer) return;
    const auto entries = parts_->windowServer->onScreenWindows();
    if (!entries) return;
    for (const auto& [ref, window] : map_->windows) {
        pid_t pid = 0;
        if (parts_->accessibility.pidOf(ref.element, pid) != AXError::success) continue;
        if (const auto number = nearestWindowNumber(*entries, pid, window.frame)) windowNumbers_[ref] = *number;
    }
}

void LayoutLockManager::watchFrames() {
    if (!map_ || !parts_->windowBounds || !parts_->windowServer) return;
    for (const auto& [ref, number] : windowNumbers_) {
        // Only numbers whose watch succeeded are kept, so unwatchFrames gives back exactly what
        // was taken.
        if (parts_->windowBounds->watch(number)) watchedNumbers_.push_back(number);
    }
    std::weak_ptr<int> alive = alive_;
    frameChanges_ = parts_->windowBounds->subscribeChanges([this, alive](std::uint32_t number) {
        if (!alive.expired()) handleFrameChange(number);
    });
    if (!parts_->mouseEvents) return;
    const auto pressed = [this, alive](const MouseEvent&) {
        if (!alive.expired()) pressedSinceScan_ = true;
    };
    const std::uint64_t presses = event_mask::leftMouseDown | event_mask::rightMouseDown | event_mask::otherMouseDown;
    // A global monitor sees presses that go to other applications and a local one those that go to
    // this one, so both are needed to notice every press.
    for (const auto& installed : {parts_->mouseEvents->addGlobalMonitor(presses, pressed),
                                  parts_->mouseEvents->addLocalMonitor(presses, pressed)}) {
        if (installed) pressMonitors_.push_back(installed->id);
    }
}

void LayoutLockManager::unwatchFrames() {
    // The subscription goes first, so no change is handled while the watches are being removed.
    // The loops below use the mouse and bounds sources without a test, because their lists are
    // filled only when those sources exist.
    frameChanges_.reset();
    for (const std::uint64_t id : pressMonitors_) parts_->mouseEvents->removeMonitor(MouseEventMonitor::Handle{id});
    pressMonitors_.clear();
    pressedSinceScan_ = false;
    for (const std::uint32_t number : watchedNumbers_) parts_->windowBounds->unwatch(number);
    watchedNumbers_.clear();
}

// Compares each window with its record, passes resizes on to the neighbours and takes out windows
// that left the group. It works on a copy of the map and stores it near the end, so a session that
// ends on the way writes nothing back.
void LayoutLockManager::reconcile() {
    if (!parts_) return;
    // The presses so far are settled here.
    pressedSinceScan_ = false;
    // Every pass, also one that finds nothing to do, ends a divider drag's
    // application.
    struct FinishApplying {
        DividerDragController& divider;
        ~FinishApplying() { divider.finishApplying(); }
    } finish{*divider_};
    if (!map_ || isAdjusting_) return;
    AdjacencyMap map = *map_;
    bool changed = false;
    // Neighbours already placed in this pass. Their frames changed through the manager's own
    // writes, and comparing them again could take that for a resize by the user.
    std::set<AXWindowRef> handled;
    std::vector<AXWindowRef> refs;
    for (const auto& entry : map.windows) refs.push_back(entry.first);

    for (const AXWindowRef& ref : refs) {
        if (handled.count(ref) || !map.windows.count(ref)) continue;
        const Rect old = map.windows[ref].frame;
        const bool tiled = map.windows[ref].isTiled;
        if (tiled && isGone(ref)) {
            map.remove(ref);
            parts_->logger.info("Window minimized out of Layout Lock tiling group", serviceName);
            changed = true;
            continue;
        }
        const auto actual = readWindowFrame(ref);
        if (!actual) continue;
        const auto forced = forcedEdges.find(ref);
        // An entry in forcedEdges replaces the comparison completely, even when its list is empty.
        const std::vector<AdjacencyMap::Edge> edges =
            forced != forcedEdges.end() ? forced->second : TilingCalculator::changedEdges(old, *actual);
        if (edges.empty()) {
            // No changed edge but an origin more than 2 points away means the window was moved,
            // not resized, so it leaves the group. A smaller shift is just recorded below, and the
            // window stays tiled.
            if (tiled && (std::abs(actual->x() - old.x()) > 2.0 || std::abs(actual->y() - old.y()) > 2.0)) {
                map.remove(ref);
                parts_->logger.info("Window moved out of Layout Lock tiling group", serviceName);
                changed = true;
            }
            map.windows[ref].frame = *actual;
            continue;
        }
        // Tested before the neighbours are adjusted; otherwise a window that fills the screen
        // would be taken for a resize and squeeze them.
        if (tiled && isMaximized(*actual)) {
            map.remove(ref);
            map.windows[ref].frame = *actual;
            parts_->logger.info("Window maximized out of Layout Lock tiling group", serviceName);
            changed = true;
            continue;
        }
        Rect current = *actual;
        bool adjusted = false;
        for (AdjacencyMap::Edge edge : edges) {
            // Records are never deleted from the table, so the window has one.
            const Rect before = map.windows[ref].frame;
            if (adjustNeighbors(ref, edge, old, current, map)) {
                changed = true;
                adjusted = true;
                for (const AXWindowRef& neighbour : map.neighbors[ref].on(edge)) handled.insert(neighbour);
            }
            const Rect after = map.windows[ref].frame;
            // When the first edge of a corner drag was held back by a neighbour's minimum, the
            // corrected frame becomes the input for the next edge. Passing the original reading
            // again would bring the refused size back.
            if (!after.isExactly(before)) current = after;
        }
        if (!adjusted) map.windows[ref].frame = *actual;
    }

    bool allVisible = true;
    bool anyVisible = false;
    for (const auto& entry : map.windows) {
        if (isGone(entry.first)) {
            allVisible = false;
        } else {
            anyVisible = true;
        }
    }
    // The session ends only if nothing is tiled and every window is still visible. While one is
    // minimized or unreadable it is kept, so that the user can still reset the layout when the
    // window returns.
    if (!map.hasTiledWindow() && allVisible) {
        parts_->logger.info("All windows left the tiling group \u2014 ending Layout Lock session", serviceName);
        stopOnMain();
        return;
    }
    map_ = std::move(map);
    reconcileMap();
    // The neighbours now have their real frames, so the cards go without waiting for the delayed
    // hide. If a new press is already being followed, they are left to it.
    if (ghost_->idle()) ghost_->hideGhosts();
    if (!anyVisible) {
        if (driftPillShown.get()) {
            // Remembers that the pill was hidden only because no window was visible. The next pass
            // that sees one shows it again, even if no frame changed.
            pillHiddenWhileAllGone_ = true;
            hidePill();
        }
    } else if (changed || pillHiddenWhileAllGone_) {
        pillHiddenWhileAllGone_ = false;
        showPill();
    }
}

// Moves the neighbours first, then corrects the dragged window if a minimum stopped them, then
// places the siblings. The result is true only if the adjustment held neighbour frames. The given
// map records what was asked for, not what was read back.
bool LayoutLockManager::adjustNeighbors(const AXWindowRef& window, AdjacencyMap::Edge edge, const Rect& oldFrame,
                                        const Rect& newFrame, AdjacencyMap& map) {
    auto adjustment = TilingCalculator::adjustment(window, edge, oldFrame, newFrame, map, minimumSizes());
    if (!adjustment) return false;
    // Frame changes and releases that arrive during the writes below are ignored while this is
    // set.
    isAdjusting_ = true;
    std::map<AXWindowRef, Rect> requested;
    bool refused = false;
    for (const auto& [neighbour, frame] : adjustment->neighborFrames) {
        requested[neighbour] = frame;
        if (applyFrameVerified(neighbour, frame)) refused = true;
    }
    if (refused) {
        // A refusal has just raised the observed minimum, and minimumSizes reads it afresh. If a
        // neighbour asked to be 300 wide stays at 360, this second calculation works with 360 and
        // can stop the dragged edge earlier.
        if (auto again = TilingCalculator::adjustment(window, edge, oldFrame, newFrame, map, minimumSizes())) {
            adjustment = std::move(again);
        }
    }
    for (const auto& [neighbour, frame] : adjustment->neighborFrames) {
        const auto asked = requested.find(neighbour);
        // A neighbour whose frame came out the same both times has already been given it and is
        // not written again.
        if (asked == requested.end() || !asked->second.isExactly(frame)) setFrame(neighbour, frame);
        if (map.windows.count(neighbour)) map.windows[neighbour].frame = frame;
    }
    // A limit beyond the window's far edge would ask for a frame of no size:
    // such a frame is never written, and the window keeps what the user gave it.
    Rect dragged = adjustment->draggedFrame;
    if (!(dragged.width() > 0 && dragged.height() > 0)) dragged = newFrame;
    // The user's own frame is written over only when the calculation had to limit it.
    if (!dragged.isExactly(newFrame)) setFrame(window, dragged);
    for (const auto& [sibling, frame] : adjustment->siblingFrames) {
        setFrame(sibling, frame);
        if (map.windows.count(sibling)) map.windows[sibling].frame = frame;
    }
    isAdjusting_ = false;
    if (map.windows.count(window)) map.windows[window].frame = dragged;
    return !adjustment->neighborFrames.empty();
}

// Tells a refusal from ordinary rounding, since some applications accept only certain sizes. If
// 300 is asked and 304 is attainable, a window at 304 has an excess of 0, and one at 360 has 56.
// If the application cannot answer, the asked size itself is the limit. A negative result means
// the window is smaller than allowed.
Size LayoutLockManager::refusedExcess(const AXWindowRef& window, const Rect& asked, const Rect& actual) const {
    Size allowed = asked.size;
    Size attainable;
    if (parts_->accessibility.sizeForRequestedSize(window.element, asked.size, attainable) == AXError::success) {
        allowed.width = std::max(allowed.width, attainable.width);
        allowed.height = std::max(allowed.height, attainable.height);
    }
    return Size{actual.width() - allowed.width, actual.height() - allowed.height};
}

// Returns true when the window stayed larger than it was asked to be; an unreadable frame counts
// as no refusal. An excess above half a point raises the observed minimum for this session, and
// only one above 20 is passed to the learned sizes. With 12 points too many in width, the session
// remembers the width but the store receives 0 for it.
bool LayoutLockManager::applyFrameVerified(const AXWindowRef& window, const Rect& frame) {
    setFrame(window, frame);
    const auto actual = readWindowFrame(window);
    if (!actual) return false;
    const Size excess = refusedExcess(window, frame, *actual);
    const double dw = excess.width;
    const double dh = excess.height;
    if (!(dw > 0.5) && !(dh > 0.5)) return false;
    Size observed = observedMinSize_.count(window) ? observedMinSize_[window] : Size{};
    if (dw > 0.5) observed.width = std::max(observed.width, actual->width());
    if (dh > 0.5) observed.height = std::max(observed.height, actual->height());
    observedMinSize_[window] = observed;
    if (const auto bundleID = bundleIDForWindow(window)) {
        parts_->learnedSizes.raise(*bundleID, dw > learnTolerance ? actual->width() : 0,
                                   dh > learnTolerance ? actual->height() : 0);
    }
    return true;
}

void LayoutLockManager::dividerDragEnded(std::vector<std::pair<AXWindowRef, Rect>> frames) {
    if (!parts_ || !map_) return;
    AdjacencyMap map = *map_;
    bool changed = false;
    for (const auto& [window, asked] : frames) {
        const auto actual = readWindowFrame(window);
        if (!actual) continue;
        const Size excess = refusedExcess(window, asked, *actual);
        // Zero marks an axis without a real refusal. If 300 × 500 was asked and the window is 360
        // × 500, this gives 360 and 0, so only the width minimum is raised and the maximum below
        // keeps the height observed earlier. When both are zero the window took its size, and a
        // learned minimum above it may be lowered.
        const double wExcess = excess.width > learnTolerance ? actual->width() : 0;
        const double hExcess = excess.height > learnTolerance ? actual->height() : 0;
        if (wExcess == 0 && hExcess == 0) {
            lowerLearnedMinimum(window, actual->width(), actual->height());
        } else {
            Size observed = observedMinSize_.count(window) ? observedMinSize_[window] : Size{};
            observedMinSize_[window] = Size{std::max(observed.width, wExcess), std::max(observed.height, hExcess)};
            if (const auto bundleID = bundleIDForWindow(window)) {
                parts_->learnedSizes.raise(*bundleID, wExcess, hExcess);
            }
        }
        const auto entry = map.windows.find(window);
        if (entry != map.windows.end() && differsBy(*actual, entry->second.frame, 1.0)) {
            entry->second.frame = *actual;
            changed = true;
        }
    }
    if (changed) {
        map_ = std::move(map);
        if (dividerMode_) divider_->updateMap(*map_);
    }
}

// Only the controller leading the session receives the new map; the other was never begun and has
// no use for it.
void LayoutLockManager::reconcileMap() {
    if (!map_) return;
    if (dividerMode_) {
        divider_->updateMap(*map_);
    } else {
        ghost_->updateMap(*map_);
    }
}

void LayoutLockManager::resetToOriginal() {
    if (!parts_ || !map_) return;
    isAdjusting_ = true;
    std::vector<std::pair<AXWindowRef, Rect>> pairs;
    // The table still holds windows that left the group, so they too go back to their original
    // frames and are offered to the new map. Windows that are gone now are taken out again after
    // the rebuild.
    for (const auto& [ref, window] : map_->windows) {
        setFrame(ref, window.originalFrame);
        pairs.emplace_back(ref, window.originalFrame);
    }
    AdjacencyMap rebuilt = AdjacencyMap::build(pairs);
    for (const auto& pair : pairs) {
        if (isGone(pair.first)) rebuilt.remove(pair.first);
    }
    map_ = std::move(rebuilt);
    isAdjusting_ = false;
    reconcileMap();
    pillHiddenWhileAllGone_ = false;
    hidePill();
    parts_->logger.info("Layout Lock reset to original frames", serviceName);
}

// Position and size are separate requests, and a failure of the first does not prevent the second.
// Nothing is read back here; callers that must know the outcome use applyFrameVerified.
void LayoutLockManager::setFrame(const AXWindowRef& window, const Rect& frame) {
    if (!parts_) return;
    Accessibility& ax = parts_->accessibility;
    const AXError position = ax.setAttributeValue(window.element, ax::position, AXAttributeValue(frame.origin));
    if (position != AXError::success) {
        parts_->logger.info("setFrame pos failed: " + std::to_string(static_cast<int>(position)) +
                                " frame=" + frame.description(),
                            serviceName);
    }
    const AXError size = ax.setAttributeValue(window.element, ax::size, AXAttributeValue(frame.size));
    if (size != AXError::success) {
        parts_->logger.info("setFrame size failed: " + std::to_string(static_cast<int>(size)) +
                                " frame=" + frame.description(),
                            serviceName);
    }
}

std::optional<Rect> LayoutLockManager::readWindowFrame(const AXWindowRef& window) const {
    return quorvale::readWindowFrame(parts_->accessibility, window.element);
}

// A window counts as gone when it is minimized or its position can no longer be read, as after it
// was closed. Failing to read the minimized state alone is not enough.
bool LayoutLockManager::isGone(const AXWindowRef& window) const {
    const Accessibility& ax = parts_->accessibility;
    AXAttributeValue minimized;
    if (ax.copyAttributeValue(window.element, ax::minimized, minimized) == AXError::success && minimized.asBool() &&
        *minimized.asBool()) {
        return true;
    }
    AXAttributeValue position;
    return ax.copyAttributeValue(window.element, ax::position, position) != AXError::success;
}

std::optional<std::string> LayoutLockManager::bundleIDForWindow(const AXWindowRef& window) const {
    pid_t pid = 0;
    if (parts_->accessibility.pidOf(window.element, pid) != AXError::success) return std::nullopt;
    for (const RunningApplication& app : parts_->applications.runningApplications()) {
        if (app.pid == pid) {
            // An empty identifier is reported as none, so sizes of unrelated applications are not
            // stored together under an empty key.
            if (app.bundleIdentifier.empty()) return std::nullopt;
            return app.bundleIdentifier;
        }
    }
    return std::nullopt;
}

// The result is the largest of the floor of 100, the published minimum and the observed one: a
// published 80 and an observed 360 give 360. The application is asked on each call.
double LayoutLockManager::publishedMinimum(const AXWindowRef& window, bool height) const {
    AXAttributeValue value;
    double base = smallestMinimum;
    if (parts_->accessibility.copyAttributeValue(window.element, ax::minimumSize, value) == AXError::success) {
        if (const auto* wrapped = value.asWrapped()) {
            if (const auto* size = std::get_if<Size>(wrapped)) {
                base = std::max(base, height ? size->height : size->width);
            }
        }
    }
    const auto observed = observedMinSize_.find(window);
    if (observed != observedMinSize_.end()) {
        base = std::max(base, height ? observed->second.height : observed->second.width);
    }
    return base;
}

double LayoutLockManager::minWidth(const AXWindowRef& window) const {
    return parts_ ? publishedMinimum(window, false) : smallestMinimum;
}

double LayoutLockManager::minHeight(const AXWindowRef& window) const {
    return parts_ ? publishedMinimum(window, true) : smallestMinimum;
}

TilingCalculator::MinimumSizes LayoutLockManager::minimumSizes() const {
    // The functions look the minimums up when they are called, so sizes observed in the meantime
    // count. They capture this manager and must not outlive it.
    return {[this](const AXWindowRef& w) { return minWidth(w); }, [this](const AXWindowRef& w) { return minHeight(w); }};
}

bool LayoutLockManager::isMaximized(const Rect& frame) const {
    if (!parts_) return false;
    const auto screens = parts_->screens.screens();
    if (screens.empty()) return false;
    const double primaryHeight = screens.front().frame.height();
    const Point centre{frame.midX(), frame.midY()};
    for (const ScreenInfo& screen : screens) {
        const Rect& visible = screen.visibleFrame;
        // Screens measure y upwards from the bottom and window frames downwards from the top, so
        // the visible area is flipped. On a primary screen 900 high with a visible area from 0 to
        // 875, the converted top is 900 - 875 = 25.
        const Rect converted(visible.x(), primaryHeight - visible.maxY(), visible.width(), visible.height());
        // Only the first screen that contains the window's centre is judged. The window is
        // maximized there if its origin and size all lie within 5 points of the visible area.
        if (!converted.contains(centre)) continue;
        return std::abs(frame.x() - converted.x()) < 5.0 && std::abs(frame.y() - converted.y()) < 5.0 &&
               std::abs(frame.width() - converted.width()) < 5.0 && std::abs(frame.height() - converted.height()) < 5.0;
    }
    return false;
}

void LayoutLockManager::showPill() {
    // The pill keeps these two callbacks, so they hold a weak token and do nothing once the
    // manager is gone.
    std::weak_ptr<int> alive = alive_;
    pill_->show(
        [this, alive] {
            if (!alive.expired()) resetToOriginal();
        },
        [this, alive] {
            if (!alive.expired()) stop();
        });
    driftPillShown.set(true);
}

void LayoutLockManager::hidePill() {
    if (pill_) pill_->hide();
    // The flag is set only when it changes, so hiding a pill that is already hidden publishes
    // nothing.
    if (driftPillShown.get()) driftPillShown.set(false);
}

}  // namespace quorvale
