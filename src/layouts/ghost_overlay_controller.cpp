// The ghost overlay: candidates at the press, recognition of the resized window, the throttled and extrapolated preview, the delayed hide.
#include "layouts/ghost_overlay_controller.h"

#include <algorithm>
#include <cmath>

#include "layouts/layout_lock_manager.h"
#include "layouts/tiling_calculator.h"
#include "platform/accessibility.h"
#include "platform/screens.h"
#include "platform/window_bounds.h"
#include "platform/window_server.h"

namespace quorvale {

namespace {

using Edge = AdjacencyMap::Edge;

// The top edge is minY because these frames are in accessibility space, where y grows downwards.
// The final return is reached only for a value outside the four enumerators.
double edgeValue(const Rect& r, Edge edge) {
    switch (edge) {
        case Edge::left: return r.minX();
        case Edge::right: return r.maxX();
        case Edge::top: return r.minY();
        case Edge::bottom: return r.maxY();
    }
    return 0;
}

// All four differences must stay below half a point. updatePreview uses this to keep a card in
// place when a new calculation barely moves it.
bool framesNearlyEqual(const Rect& a, const Rect& b) {
    return std::abs(a.x() - b.x()) < 0.5 && std::abs(a.y() - b.y()) < 0.5 && std::abs(a.width() - b.width()) < 0.5 &&
           std::abs(a.height() - b.height()) < 0.5;
}

}  // namespace

GhostOverlayController::GhostOverlayController(GhostOverlayParts parts) : parts_(std::move(parts)) {}

// The monitor's callback captures this object, so it is removed before the members go. The watch
// on a dragged window is given back too, in case destruction comes in the middle of a drag.
GhostOverlayController::~GhostOverlayController() {
    if (monitor_ && parts_.mouse) parts_.mouse->removeMonitor(*monitor_);
    unwatchDragged();
}

std::vector<AXWindowRef> GhostOverlayController::collectCandidates(const AdjacencyMap& map, Point p,
                                                                   double primaryHeight) {
    struct Candidate {
        AXWindowRef ref;
        int axisMatches = 0;
        double distance = 0;
    };
    std::vector<Candidate> found;
    for (const auto& [ref, window] : map.windows) {
        if (!window.isTiled) continue;
        // The map holds accessibility frames while the press is in screen space, so each frame is
        // flipped before any distance is measured.
        const Rect r = flipToScreenSpace(window.frame, primaryHeight);
        if (p.x < r.minX() - edgeTolerance || p.x > r.maxX() + edgeTolerance || p.y < r.minY() - edgeTolerance ||
            p.y > r.maxY() + edgeTolerance) {
            continue;
        }
        // The distance on each axis is to the nearer of two opposite edges. With a flipped frame
        // from (0, 0) to (500, 400), a press at (505, 200) gives dx 5 and dy 200, one match; a
        // press at (505, 395) gives 5 and 5, a corner with two matches.
        const double dx = std::min(std::abs(p.x - r.minX()), std::abs(p.x - r.maxX()));
        const double dy = std::min(std::abs(p.y - r.minY()), std::abs(p.y - r.maxY()));
        const int matches = (dx <= edgeTolerance ? 1 : 0) + (dy <= edgeTolerance ? 1 : 0);
        // A press deep inside a window passes the bounds test above but is near no edge, so it
        // cannot start a resize.
        if (matches == 0) continue;
        found.push_back(Candidate{ref, matches, std::min(dx, dy)});
    }
    // The order matters because identifyDraggedWindow accepts the first candidate whose frame has
    // changed. The sort is stable, so equal candidates keep the map's order.
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.axisMatches != b.axisMatches) return a.axisMatches > b.axisMatches;
        return a.distance < b.distance;
    });
    std::vector<AXWindowRef> refs;
    for (const Candidate& c : found) refs.push_back(c.ref);
    return refs;
}

double GhostOverlayController::previewInterval(double fps) {
    // Written as a negation so that NaN falls back to 60 as well as zero and negative rates. At 60
    // the interval is about 8.3 ms; at 240 it would be about 2.1 ms and is raised to 4 ms.
    if (!(fps > 0)) fps = 60.0;
    return std::max(0.5 / fps, 0.004);
}

Rect GhostOverlayController::predictedFrame(const Rect& live, const std::vector<Edge>& activeEdges,
                                            const std::vector<TimedFrame>& recent) {
    double minX = live.minX();
    double maxX = live.maxX();
    double minY = live.minY();
    double maxY = live.maxY();
    // One sample gives no speed, so the live frame is then returned unshifted. Speed is taken
    // between the oldest and newest samples: a right edge that moved 30 points in 0.03 s runs at
    // 1000 points a second and is put 12 points ahead. A span under 15 ms is too short to divide
    // by and adds no lead.
    if (recent.size() >= 2) {
        const double dt = recent.back().time - recent.front().time;
        for (Edge edge : activeEdges) {
            double offset = 0;
            if (dt >= minimumSpan) {
                const double moved = edgeValue(recent.back().frame, edge) - edgeValue(recent.front().frame, edge);
                offset = std::clamp(moved / dt * leadTime, -maxLead, maxLead);
            }
            switch (edge) {
                case Edge::left: minX += offset; break;
                case Edge::right: maxX += offset; break;
                case Edge::top: minY += offset; break;
                case Edge::bottom: maxY += offset; break;
            }
        }
    }
    // A projected edge can pass the opposite one. The floor of 1 keeps the size positive for the
    // calculations that follow.
    return Rect(minX, minY, std::max(maxX - minX, 1.0), std::max(maxY - minY, 1.0));
}

void GhostOverlayController::begin(AdjacencyMap map) {
    // Ending first removes an earlier monitor, so a second begin does not leave two of them
    // delivering the same events.
    end();
    map_ = std::move(map);
    const auto screens = parts_.screens.screens();
    primaryHeight_ = screens.empty() ? 0.0 : screens.front().frame.height();
    if (parts_.mouse) {
        // The callback holds only a weak token. Once the controller is destroyed the token has
        // expired, and an event still on its way returns before it touches this object.
        std::weak_ptr<int> alive = alive_;
        monitor_ = parts_.mouse->addGlobalMonitor(
            event_mask::leftMouseDown | event_mask::leftMouseDragged | event_mask::leftMouseUp,
            [this, alive](const MouseEvent& event) {
                if (alive.expired()) return;
                switch (event.type) {
                    case MouseEvent::Type::leftMouseDown: mouseDown(event.location); break;
                    case MouseEvent::Type::leftMouseDragged: mouseDragged(event.location); break;
                    case MouseEvent::Type::leftMouseUp: mouseUp(); break;
                    default: break;  // not in the mask
                }
            });
    }
}

void GhostOverlayController::updateMap(AdjacencyMap map) { map_ = std::move(map); }

// Returns the controller to idle and can be called when nothing was begun. The delayed hide is
// cancelled because the cards go at once. lastDragRef_ is left as it is; the next press clears it.
void GhostOverlayController::end() {
    if (monitor_ && parts_.mouse) parts_.mouse->removeMonitor(*monitor_);
    monitor_.reset();
    delayedHide_.cancel();
    hideGhosts();
    map_.reset();
    phase_ = Phase::idle;
    activeEdges_.clear();
    minSizeCache_.clear();
    unwatchDragged();
}

void GhostOverlayController::unwatchDragged() {
    if (draggedWindowID_ && parts_.bounds) parts_.bounds->unwatch(*draggedWindowID_);
    draggedWindowID_.reset();
}

// Everything the previous drag left is cleared before the new press is judged, so old samples
// cannot feed the speed and each application is asked for its minimum size again. Without a map,
// or with no edge near the pointer, the press is ignored until the next one.
void GhostOverlayController::mouseDown(Point location) {
    lastDragRef_.reset();
    unwatchDragged();
    recentFrames_.clear();
    minSizeCache_.clear();
    if (!map_) {
        phase_ = Phase::idle;
        return;
    }
    candidates_ = collectCandidates(*map_, location, primaryHeight_);
    mouseDownLocation_ = location;
    phase_ = candidates_.empty() ? Phase::idle : Phase::pending;
}

void GhostOverlayController::mouseDragged(Point location) {
    if (phase_ == Phase::dragging) {
        updatePreview();
        return;
    }
    if (phase_ != Phase::pending || !map_) return;
    const double travel = std::hypot(location.x - mouseDownLocation_.x, location.y - mouseDownLocation_.y);
    // Travel is measured in a straight line from the press, so 3 points exactly is not enough,
    // while 3 across and 1 down (about 3.16) is.
    if (travel <= recognitionTravel) return;
    auto recognized = identifyDraggedWindow();
    // The application may not have applied a new size yet. The phase stays pending, and the next
    // drag event tries again.
    if (!recognized) return;
    phase_ = Phase::dragging;
    dragRef_ = recognized->ref;
    dragOldFrame_ = recognized->frame;
    lastDragRef_ = recognized->ref;
    activeEdges_ = std::move(recognized->edges);
    draggedWindowID_ = findWindowNumber(dragRef_, dragOldFrame_);
    // If the watch is refused, the number is dropped and liveFrame reads through the accessibility
    // interface. Without a bounds source the number is kept, since the window list can still be
    // searched with it.
    if (draggedWindowID_ && parts_.bounds && !parts_.bounds->watch(*draggedWindowID_)) draggedWindowID_.reset();
    // The next drag event draws the first preview, which is never held back.
    previewedOnce_ = false;
}

// The dragged window is found by its effect: the first candidate whose current frame has changed
// edges against the map. The recorded frame is returned, not the current one, because the whole
// drag is measured from it.
std::optional<GhostOverlayController::Recognized> GhostOverlayController::identifyDraggedWindow() {
    for (const AXWindowRef& ref : candidates_) {
        const Rect* recorded = map_->frameOf(ref);
        if (recorded == nullptr) continue;
        const auto current = readAXFrame(ref);
        if (!current) continue;
        auto edges = TilingCalculator::changedEdges(*recorded, *current);
        if (!edges.empty()) return Recognized{ref, *recorded, std::move(edges)};
    }
    return std::nullopt;
}

std::optional<std::uint32_t> GhostOverlayController::findWindowNumber(const AXWindowRef& ref, const Rect& frame) const {
    if (!parts_.windowServer) return std::nullopt;
    pid_t pid = 0;
    if (parts_.accessibility.pidOf(ref.element, pid) != AXError::success) return std::nullopt;
    const auto entries = parts_.windowServer->onScreenWindows();
    if (!entries) return std::nullopt;
    return nearestWindowNumber(*entries, pid, frame);
}

// Tries the cheapest source that is configured. When a bounds source exists but gives nothing, the
// window list is skipped and the accessibility interface is asked directly.
std::optional<Rect> GhostOverlayController::liveFrame() {
    if (draggedWindowID_ && parts_.bounds) {
        if (auto bounds = parts_.bounds->bounds(*draggedWindowID_)) return bounds;
    } else if (draggedWindowID_ && parts_.windowServer) {
        if (const auto entries = parts_.windowServer->onScreenWindows()) {
            for (const WindowServerEntry& entry : *entries) {
                if (entry.windowNumber == *draggedWindowID_) return entry.bounds;
            }
        }
    }
    return readAXFrame(dragRef_);
}

std::optional<Rect> GhostOverlayController::readAXFrame(const AXWindowRef& ref) const {
    return readWindowFrame(parts_.accessibility, ref.element);
}

Size GhostOverlayController::minSize(const AXWindowRef& window) {
    const auto cached = minSizeCache_.find(window);
    if (cached != minSizeCache_.end()) return cached->second;
    // This default is also the floor for each axis: a published 80 × 300 becomes 100 × 300. It is
    // cached even when the application gives no answer, so a silent one is not asked again on
    // every preview.
    Size minimum{100.0, 100.0};
    AXAttributeValue value;
    if (parts_.accessibility.copyAttributeValue(window.element, ax::minimumSize, value) == AXError::success) {
        if (const auto* wrapped = value.asWrapped()) {
            if (const auto* size = std::get_if<Size>(wrapped)) {
                minimum = Size{std::max(100.0, size->width), std::max(100.0, size->height)};
            }
        }
    }
    minSizeCache_[window] = minimum;
    return minimum;
}

void GhostOverlayController::updatePreview() {
    const double now = toSeconds(parts_.scheduler.now().time_since_epoch());
    const double fps = parts_.maximumFramesPerSecond ? parts_.maximumFramesPerSecond() : 0.0;
    if (previewedOnce_ && now - lastPreviewTime_ < previewInterval(fps)) return;
    previewedOnce_ = true;
    // The time is stored before the live frame is read, so a failed read also waits out the
    // interval before the next attempt.
    lastPreviewTime_ = now;
    if (!map_) return;
    const auto live = liveFrame();
    if (!live) return;
    // An edge that starts to move later in the drag, as when a corner is pulled, joins the active
    // ones. None is dropped before the release, even if it returns to its old place.
    for (Edge edge : TilingCalculator::changedEdges(dragOldFrame_, *live)) {
        if (std::find(activeEdges_.begin(), activeEdges_.end(), edge) == activeEdges_.end()) {
            activeEdges_.push_back(edge);
        }
    }
    recentFrames_.push_back(TimedFrame{now, *live});
    std::erase_if(recentFrames_, [&](const TimedFrame& f) { return now - f.time > recentSpan; });
    const Rect predicted = predictedFrame(*live, activeEdges_, recentFrames_);

    const auto& observed = parts_.manager.observedMinSize();
    // Takes the larger of the application's own minimum and the one the manager has observed,
    // separately for width and height.
    const auto raised = [&](const AXWindowRef& w, bool height) {
        const Size base = minSize(w);
        const auto seen = observed.find(w);
        const double own = height ? base.height : base.width;
        if (seen == observed.end()) return own;
        return std::max(own, height ? seen->second.height : seen->second.width);
    };
    const TilingCalculator::MinimumSizes minimums{
        [&](const AXWindowRef& w) { return raised(w, false); },
        [&](const AXWindowRef& w) { return raised(w, true); },
    };

    std::vector<std::pair<AXWindowRef, Rect>> targets;
    // A window reached through two edges keeps one target, which the second result replaces. The
    // lookup below therefore prefers a pending target to the map, so the second edge builds on the
    // first.
    const auto record = [&](const AXWindowRef& ref, const Rect& frame) {
        for (auto& target : targets) {
            if (target.first == ref) {
                target.second = frame;
                return;
            }
        }
        targets.emplace_back(ref, frame);
    };
    const auto recorded = [&](const AXWindowRef& ref) -> const Rect* {
        for (const auto& target : targets) {
            if (target.first == ref) return &target.second;
        }
        return map_->frameOf(ref);
    };
    for (Edge edge : activeEdges_) {
        const auto adjustment =
            TilingCalculator::adjustment(dragRef_, edge, dragOldFrame_, predicted, *map_, minimums);
        if (!adjustment) continue;
        const bool horizontal = edge == Edge::left || edge == Edge::right;
        const auto take = [&](const std::vector<std::pair<AXWindowRef, Rect>>& frames) {
            for (const auto& [ref, f] : frames) {
                const Rect* found = recorded(ref);
                const Rect base = found ? *found : f;
                // Every edge is calculated from the same map and old frame, so its result is right
                // on its own axis only. Left and right supply x and width, top and bottom supply y
                // and height, and the other axis comes from the base. Taking whole frames would
                // undo the first edge of a corner drag.
                record(ref, horizontal ? Rect(f.x(), base.y(), f.width(), base.height())
                                       : Rect(base.x(), f.y(), base.width(), f.height()));
            }
        };
        take(adjustment->neighborFrames);
        take(adjustment->siblingFrames);
    }

    std::vector<GhostCard> cards;
    for (const auto& [ref, frame] : targets) {
        if (!map_->frameOf(ref) || !(frame.width() > 0 && frame.height() > 0)) continue;
        // A card that would move by less than half a point stays where it is.
        const GhostCard* shown = nullptr;
        for (const GhostCard& card : ghosts.get()) {
            if (card.ref == ref) shown = &card;
        }
        if (shown && framesNearlyEqual(shown->frame, frame)) {
            // Pushing the shown card itself, not a nearly equal copy, lets the comparison below
            // find the lists equal and publish nothing.
            cards.push_back(*shown);
        } else {
            cards.push_back(GhostCard{ref, frame, ghostIconSize(frame)});
        }
    }
    if (cards != ghosts.get()) ghosts.set(std::move(cards));
}

void GhostOverlayController::mouseUp() {
    // The old phase is saved because idle must be set at once: both the delayed hide and the
    // manager's scan remove the cards only when they find the controller idle.
    const Phase was = phase_;
    phase_ = Phase::idle;
    activeEdges_.clear();
    delayedHide_.cancel();
    if (was == Phase::dragging && !ghosts.get().empty()) {
        std::weak_ptr<int> alive = alive_;
        delayedHide_ = parts_.scheduler.postAfter(fromSeconds(hideDelay), [this, alive] {
            // A new press near an edge has left idle by the time this fires, and the cards then
            // stay for that drag to update or for its release to hide.
            if (!alive.expired() && phase_ == Phase::idle) hideGhosts();
        });
        return;
    }
    hideGhosts();
}

void GhostOverlayController::hideGhosts() {
    if (!ghosts.get().empty()) ghosts.set({});
}

}  // namespace quorvale
