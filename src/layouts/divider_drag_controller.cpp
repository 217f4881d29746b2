// Divider mode: the strips' arithmetic, the drag with its minimum sizes and previews, the release handed to Layout Lock.
#include "layouts/divider_drag_controller.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "layouts/layout_lock_manager.h"
#include "logging/logging_service.h"
#include "platform/accessibility.h"
#include "platform/screens.h"
#include "platform/user_defaults.h"
#include "platform/window_server.h"
#include "platform/window_stacking.h"

namespace quorvale {

// Touch `sizes` only while holding `lock`: the probe writes it from the background while the drag
// reads it. The lock comes from the scheduler, so it is null until the controller's constructor
// has filled it in.
struct DividerDragController::MinSizes {
    std::unique_ptr<Mutex> lock;
    std::map<AXWindowRef, Size> sizes;
};

namespace {

using Edge = AdjacencyMap::Edge;

bool positive(const Rect& r) { return r.width() > 0 && r.height() > 0; }


}  // namespace

DividerDragController::DividerDragController(DividerDragParts parts)
    : parts_(parts), minSizes_(std::make_shared<MinSizes>()) {
    minSizes_->lock = parts_.scheduler.makeMutex("DividerDrag.minSizes");
}

DividerDragController::~DividerDragController() = default;

bool DividerDragController::isEnabled(const UserDefaults& defaults) {
    const auto stored = defaults.object(enabledKey);
    if (!stored || !stored->is_boolean()) return true;
    return stored->get<bool>();
}

// Each strip is centred between the window's edge and the nearest neighbour's start. With the edge
// at 500, neighbours starting at 510 and 530 and a margin of 5, the middle is 505 and the half
// width 10, so the strip runs from 495 to 515. It also reaches that half width past both ends of
// the edge. Windows that are not tiled, or whose neighbours have no frame in the map, give no
// strip.
std::vector<DividerStrip> DividerDragController::computeStrips(const AdjacencyMap& map, double margin) {
    std::vector<DividerStrip> strips;
    for (const auto& [ref, lists] : map.neighbors) {
        const auto own = map.windows.find(ref);
        if (own == map.windows.end() || !own->second.isTiled) continue;
        const Rect& f = own->second.frame;
        for (Edge edge : {Edge::right, Edge::bottom}) {
            std::optional<double> near;
            for (const AXWindowRef& other : lists.on(edge)) {
                const Rect* frame = map.frameOf(other);
                if (frame == nullptr) continue;
                const double start = edge == Edge::right ? frame->minX() : frame->minY();
                near = near ? std::min(*near, start) : start;
            }
            if (!near) continue;
            const double mine = edge == Edge::right ? f.maxX() : f.maxY();
            const double mid = (mine + *near) * 0.5;
            // The absolute value keeps the width positive when the neighbour overlaps the window,
            // so that its start lies before the edge.
            const double half = std::abs(*near - mine) * 0.5 + margin;
            const Rect rect = edge == Edge::right
                                  ? Rect(mid - half, f.minY() - half, 2 * half, f.height() + 2 * half)
                                  : Rect(f.minX() - half, mid - half, f.width() + 2 * half, 2 * half);
            strips.push_back(DividerStrip{ref, edge, rect});
        }
    }
    // Where strips cross, the right-edge strip is the one on top: it comes later.
    std::stable_partition(strips.begin(), strips.end(), [](const DividerStrip& s) { return s.edge == Edge::bottom; });
    return strips;
}

// Whatever an earlier run left is dropped first, including an unapplied drag. The primary
// display's height is read here and kept, and pointer() depends on it, so it has to be set before
// the first press. The strips don't wait for the probe: until a window's result arrives its
// minimum counts as 100.
bool DividerDragController::begin(AdjacencyMap map) {
    end();
    map_ = std::move(map);
    const auto screens = parts_.screens.screens();
    primaryHeight_ = screens.empty() ? 0.0 : screens.front().frame.height();
    std::vector<AXWindowRef> windows;
    for (const auto& entry : map_->windows) windows.push_back(entry.first);
    prefetchMinSizes(std::move(windows));
    layoutStrips();
    parts_.logger.info("Divider drag active: " + std::to_string(map_->windows.size()) + " tiled windows", serviceName);
    return true;
}

// During a drag the new map already feeds the arithmetic of the next move, but the strips stay put
// under the pointer. They catch up with the first layoutStrips() after the session is gone.
void DividerDragController::updateMap(AdjacencyMap map) {
    map_ = std::move(map);
    if (!session_) layoutStrips();
}

// Runs from outside, from the timeout and from endDrag() when nothing could be applied. Cancelling
// the timer matters: left running, it could cut short the application of a later drag.
void DividerDragController::finishApplying() {
    applying_ = false;
    applyingTimeout_.cancel();
    applyingTimeout_ = {};
    hidePreviews();
}

// The probed minimum sizes are kept, so a later begin() starts with them while its own probe runs.
void DividerDragController::end() {
    session_.reset();
    applying_ = false;
    applyingTimeout_.cancel();
    applyingTimeout_ = {};
    if (!strips.get().empty()) strips.set({});
    stripWindows_.clear();
    if (!hiddenStrips.get().empty()) hiddenStrips.set({});
    stackingChanges_.reset();
    hidePreviews();
    map_.reset();
}

void DividerDragController::placeStripWindows(std::vector<std::uint64_t> windows) {
    stripWindows_ = std::move(windows);
    if (stripWindows_.empty() || !parts_.windowServer || !parts_.stacking) {
        stackingChanges_.reset();
        if (!hiddenStrips.get().empty()) hiddenStrips.set({});
        return;
    }
    // One subscription serves all later lists. Its callback holds only a weak token, so a change
    // that arrives after the controller is gone does nothing.
    if (!stackingChanges_.isActive()) {
        std::weak_ptr<int> alive = alive_;
        stackingChanges_ = parts_.stacking->subscribeChanges([this, alive] {
            if (!alive.expired()) restackStrips();
        });
    }
    restackStrips();
}

// Works from one snapshot of the on-screen windows, front to back. `frontToBack` has the same
// order as `entries`, so an index found in one is valid in the other. If the snapshot can't be
// had, stacking and hiding stay as they were.
void DividerDragController::restackStrips() {
    const std::vector<DividerStrip>& shown = strips.get();
    if (stripWindows_.empty() || !parts_.windowServer || !parts_.stacking) return;
    const auto entries = parts_.windowServer->onScreenWindows();
    if (!entries) return;
    std::vector<std::uint32_t> frontToBack;
    frontToBack.reserve(entries->size());
    for (const WindowServerEntry& entry : *entries) frontToBack.push_back(entry.windowNumber);
    // One flag for each strip window, not for each strip. The two lists can differ in length, and
    // windows without a strip stay unhidden.
    std::vector<bool> hidden(stripWindows_.size(), false);
    // The tiled windows' numbers, found once a strip needs them.
    std::optional<std::unordered_set<std::uint32_t>> tiled;
    // Last first: each one placed goes below those placed above the same
    // window before it, so the right-edge strips, which come last, end on top.
    for (std::size_t i = std::min(shown.size(), stripWindows_.size()); i-- > 0;) {
        if (stripWindows_[i] == 0) continue;
        const auto below = frontmostDivided(shown[i], frontToBack);
        // None of the divided windows is on screen, so there is nothing to stack above; the strip
        // window keeps its place and is not hidden.
        if (!below) continue;
        parts_.stacking->placeAbove(stripWindows_[i], frontToBack[*below]);
        if (!parts_.stacking->placementRefused(stripWindows_[i])) continue;
        // Left above a window that covers it, it would show over that window
        // and take its clicks. Another tiled window only meets its margin.
        if (!tiled) {
            // The map is present here, since frontmostDivided() finds nothing without one.
            tiled.emplace();
            for (const auto& entry : map_->windows) {
                if (const auto number = parts_.manager.windowNumber(entry.first)) tiled->insert(*number);
            }
        }
        // Only windows in front of the divided one can cover the divider. With it at index 3,
        // entries 0 to 2 are looked at, stopping at the first that hides the strip.
        for (std::size_t front = 0; front < *below && !hidden[i]; ++front) {
            const WindowServerEntry& entry = (*entries)[front];
            hidden[i] = entry.layer == 0 && tiled->count(entry.windowNumber) == 0 &&
                        entry.bounds.intersects(shown[i].rect);
        }
    }
    if (hidden != hiddenStrips.get()) hiddenStrips.set(std::move(hidden));
}

// Collects the strip's own window and the neighbours it separates it from, then takes the smallest
// index any of them has in the list. With the window at index 5 and its neighbour at 2, the result
// is 2. Windows with no number, or not in the list, are passed over and the others decide.
std::optional<std::size_t> DividerDragController::frontmostDivided(
    const DividerStrip& strip, const std::vector<std::uint32_t>& frontToBack) const {
    if (!map_) return std::nullopt;
    const Rect* own = map_->frameOf(strip.ref);
    if (own == nullptr) return std::nullopt;
    // The neighbours that face the window across the gap; one that only
    // lines up with the edge's extension (the far corner of a grid) lies
    // beside the strip, not under it.
    std::vector<AXWindowRef> divided{strip.ref};
    if (const auto lists = map_->neighbors.find(strip.ref); lists != map_->neighbors.end()) {
        for (const AXWindowRef& other : lists->second.on(strip.edge)) {
            const Rect* frame = map_->frameOf(other);
            if (frame == nullptr) continue;
            // The comparisons are strict, so touching at a corner is not facing. For a right edge
            // spanning y 0 to 400, a neighbour from 300 to 700 faces it, while one from 410 to 800
            // does not.
            const bool faces = strip.edge == Edge::right
                                   ? frame->minY() < own->maxY() && frame->maxY() > own->minY()
                                   : frame->minX() < own->maxX() && frame->maxX() > own->minX();
            if (faces) divided.push_back(other);
        }
    }
    std::optional<std::size_t> front;
    for (const AXWindowRef& window : divided) {
        const auto number = parts_.manager.windowNumber(window);
        if (!number) continue;
        const auto at = std::find(frontToBack.begin(), frontToBack.end(), *number);
        if (at == frontToBack.end()) continue;
        const auto index = static_cast<std::size_t>(at - frontToBack.begin());
        if (!front || index < *front) front = index;
    }
    return front;
}

// Publishes only a real difference, so a new map with the same geometry leaves the strips alone.
void DividerDragController::layoutStrips() {
    if (!map_) return;
    auto computed = computeStrips(*map_);
    if (computed != strips.get()) strips.set(std::move(computed));
}

// The task holds the cache weakly and stops at the first window it finishes after the controller
// is gone. The accessibility service is captured by reference and must outlive the task.
void DividerDragController::prefetchMinSizes(std::vector<AXWindowRef> windows) {
    std::weak_ptr<MinSizes> weak = minSizes_;
    Accessibility& ax = parts_.accessibility;
    parts_.scheduler.runInBackground(
        [weak, &ax, windows = std::move(windows)] {
            for (const AXWindowRef& window : windows) {
                // Stays at 100 by 100 when the window gives no size. A reported size counts per
                // dimension: 80 by 300 becomes 100 by 300.
                Size minimum{smallestMinimum, smallestMinimum};
                AXAttributeValue value;
                if (ax.copyAttributeValue(window.element, ax::minimumSize, value) == AXError::success) {
                    if (const auto* wrapped = value.asWrapped()) {
                        if (const auto* size = std::get_if<Size>(wrapped)) {
                            minimum = Size{std::max(smallestMinimum, size->width),
                                           std::max(smallestMinimum, size->height)};
                        }
                    }
                }
                // Taken only after the query, so the lock is never held while an application
                // answers. The guard is declared after this pointer and so released before it,
                // which keeps the mutex alive until it is unlocked even if this is the last owner.
                const auto shared = weak.lock();
                if (!shared) return;
                MutexGuard guard(*shared->lock);
                shared->sizes[window] = minimum;
            }
        },
        "DividerDrag.probeMinSizes");
}

// The larger of the probed and the observed width: 100 probed and 240 observed give 240. The lock
// covers just the cache lookup, not the manager's sizes.
double DividerDragController::minWidth(const AXWindowRef& window) const {
    double probed = smallestMinimum;
    {
        MutexGuard guard(*minSizes_->lock);
        const auto found = minSizes_->sizes.find(window);
        if (found != minSizes_->sizes.end()) probed = found->second.width;
    }
    const auto& observed = parts_.manager.observedMinSize();
    const auto seen = observed.find(window);
    return std::max(probed, seen == observed.end() ? 0.0 : seen->second.width);
}

double DividerDragController::minHeight(const AXWindowRef& window) const {
    double probed = smallestMinimum;
    {
        MutexGuard guard(*minSizes_->lock);
        const auto found = minSizes_->sizes.find(window);
        if (found != minSizes_->sizes.end()) probed = found->second.height;
    }
    const auto& observed = parts_.manager.observedMinSize();
    const auto seen = observed.find(window);
    return std::max(probed, seen == observed.end() ? 0.0 : seen->second.height);
}

std::optional<AdjacencyMap::Edge> DividerDragController::dragEdge() const {
    if (!session_) return std::nullopt;
    return session_->edge;
}

// The platform's pointer has y going up, the frames have it going down from the top of the primary
// display. With a height of 900, a pointer at y 850 becomes 50.
Point DividerDragController::pointer() const {
    const Point m = parts_.screens.mouseLocation();
    return Point{m.x, primaryHeight_ - m.y};
}

// A press is ignored while the last release is still being applied, and also when the strip's
// window has left the map since the strip was drawn.
void DividerDragController::beginDrag(const DividerStrip& strip) {
    if (applying_ || session_ || !map_ || map_->windows.empty()) return;
    const Rect* frame = map_->frameOf(strip.ref);
    if (frame == nullptr) return;
    const Point p = pointer();
    const double across = strip.edge == Edge::right ? p.x : p.y;
    const double edge = strip.edge == Edge::right ? frame->maxX() : frame->maxY();
    // The offset keeps the edge from jumping to the pointer. With the edge at 500 and the press at
    // 503 it is -3, so a pointer at 560 puts the edge at 557.
    session_ = Session{strip.ref, strip.edge, *frame, edge - across, std::nullopt};
    // The cards show at the press, before the pointer moves.
    dragTo(p);
}

void DividerDragController::drag() { dragTo(pointer()); }

// Each move starts again from the frame at the press, not from the last preview, so errors don't
// add up and moving back restores the old size.
void DividerDragController::dragTo(Point p) {
    if (!session_ || !map_) return;
    Session& s = *session_;
    const Rect& o = s.oldFrame;
    const double edge = (s.edge == Edge::right ? p.x : p.y) + s.grabOffset;
    Rect proposed = o;
    if (s.edge == Edge::right) {
        const double minW = minWidth(s.ref);
        // The left side stays fixed and only the width gives way. With the window starting at 100,
        // an edge dragged to 150 and a minimum of 200, the width stops at 200.
        proposed.size.width = std::max(edge - o.minX(), minW);
    } else {
        const double minH = minHeight(s.ref);
        proposed.size.height = std::max(edge - o.minY(), minH);
    }
    const TilingCalculator::MinimumSizes minimums{
        [this](const AXWindowRef& w) { return minWidth(w); },
        [this](const AXWindowRef& w) { return minHeight(w); },
    };
    auto adjustment = TilingCalculator::adjustment(s.ref, s.edge, o, proposed, *map_, minimums);
    // No neighbour across the edge, or neighbours too large to leave the
    // window any room: the last previews stand.
    if (!adjustment || !positive(adjustment->draggedFrame)) return;
    // This last workable adjustment is also what the release applies, so the windows are sent to
    // where the cards stood.
    s.adjustment = std::move(adjustment);
    showPreviews(*s.adjustment, s.ref);
}

// A frame without area gets no card. The cards go dragged window first, then neighbours, then
// siblings, and are published only when they differ from those showing.
void DividerDragController::showPreviews(const TilingCalculator::Adjustment& adjustment, const AXWindowRef& dragged) {
    std::vector<GhostCard> cards;
    const auto add = [&](const AXWindowRef& ref, const Rect& frame) {
        if (positive(frame)) cards.push_back(GhostCard{ref, frame, ghostIconSize(frame)});
    };
    add(dragged, adjustment.draggedFrame);
    for (const auto& [ref, frame] : adjustment.neighborFrames) add(ref, frame);
    for (const auto& [ref, frame] : adjustment.siblingFrames) add(ref, frame);
    if (cards != previews.get()) previews.set(std::move(cards));
}

void DividerDragController::hidePreviews() {
    if (!previews.get().empty()) previews.set({});
}

// Ends the session first, so that an updateMap() from here on moves the strips again. The drag
// then either comes to nothing, and strips and previews are put in order at once, or goes to the
// manager, and the previews stay until finishApplying().
void DividerDragController::endDrag() {
    if (!session_) return;
    const Session s = std::move(*session_);
    session_.reset();
    // Nothing was worked out, or the edge is back exactly where it began. The strips are laid out
    // again because the map may have changed during the drag.
    if (!s.adjustment || s.adjustment->draggedFrame.isExactly(s.oldFrame)) {
        hidePreviews();
        layoutStrips();
        return;
    }
    // Set before the manager is called, so presses are refused throughout. The timer is the way
    // out if nobody reports the end: after two seconds it clears the flag and the previews.
    applying_ = true;
    std::weak_ptr<int> alive = alive_;
    applyingTimeout_.cancel();
    applyingTimeout_ = parts_.scheduler.postAfter(fromSeconds(applyingTimeout), [this, alive] {
        if (!alive.expired() && applying_) finishApplying();
    });

    std::vector<std::pair<AXWindowRef, Rect>> frames;
    frames.emplace_back(s.ref, s.adjustment->draggedFrame);
    for (const auto& pair : s.adjustment->neighborFrames) frames.push_back(pair);
    for (const auto& pair : s.adjustment->siblingFrames) frames.push_back(pair);

    LayoutLockManager& manager = parts_.manager;
    // Without a map, or in the middle of its own adjustment, the manager is not given the drag.
    // The result is dropped and the strips return to the current map.
    if (!manager.map() || manager.isAdjusting()) {
        finishApplying();
        layoutStrips();
        return;
    }
    manager.cancelPendingScan();
    // Names the dragged edge for this one reconciliation. It is cleared right after, so that later
    // ones don't inherit it.
    manager.forcedEdges = {{s.ref, {s.edge}}};
    // The dragged window is written before reconcile(), which makes the others follow from its new
    // frame.
    manager.setFrame(s.ref, s.adjustment->draggedFrame);
    manager.reconcile();
    manager.forcedEdges.clear();
    // Hands over the full set of target frames, the dragged window's first. `applying_` is still
    // set here unless finishApplying() has already run.
    manager.dividerDragEnded(std::move(frames));
}

}  // namespace quorvale
