// The builder canvas's geometry, snapping, gestures, hover and pane controls.
#include "builder/layout_builder_canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace quorvale {

namespace {

bool isLeft(ResizeCorner corner) { return corner == ResizeCorner::topLeft || corner == ResizeCorner::bottomLeft; }
bool isTop(ResizeCorner corner) { return corner == ResizeCorner::topLeft || corner == ResizeCorner::topRight; }

Rect squareAround(Point centre, double side) { return Rect(centre.x - side / 2, centre.y - side / 2, side, side); }

// The longest 64-bit value takes 20 characters with its sign, so 24 hold any result. to_chars
// writes no terminating null, which is why the string is built from the end pointer it returns.
std::string integerText(long long value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Sets a published value only when it changes, so that the pointer's
// every move does not redraw the canvas.
template <class T>
void assign(Published<T>& published, T value) {
    if (published.get() != value) published.set(std::move(value));
}

}  // namespace

// Edits go straight into the caller's published list, which must therefore outlive the canvas.
LayoutBuilderCanvas::LayoutBuilderCanvas(Published<BuilderPanes>& panes) : panes_(panes) {}

// Takes the padding off both sides of each axis. The result is zero or negative for a canvas no
// larger than twice the padding, so callers that divide by it ask hasInnerArea first.
Size LayoutBuilderCanvas::innerSize(Size canvas) {
    return {canvas.width - 2 * canvasPadding, canvas.height - 2 * canvasPadding};
}

// The precondition of normalisedPoint and normalisedOffset, which divide by the inner size. The
// finite test is needed besides the sign test, since an infinite side is also greater than zero.
bool LayoutBuilderCanvas::hasInnerArea(Size canvas) {
    const Size inner = innerSize(canvas);
    return std::isfinite(inner.width) && std::isfinite(inner.height) && inner.width > 0 && inner.height > 0;
}

// From fractions with y up to canvas points with y down, so the frame's maxY gives the rectangle's
// top. Were the padding 10 and the canvas 220 by 120, the inner area would be 200 by 100, and a
// frame at (0.5, 0) sized 0.5 by 0.5 would land at (110, 60), sized 100 by 50.
Rect LayoutBuilderCanvas::pointRect(const Rect& frame, Size canvas) {
    const Size inner = innerSize(canvas);
    return Rect(canvasPadding + frame.minX() * inner.width, canvasPadding + (1 - frame.maxY()) * inner.height,
                frame.width() * inner.width, frame.height() * inner.height);
}

// The inverse of pointRect for one point. With the same padding of 10 and canvas of 220 by 120,
// (110, 60) gives (0.5, 0.5), the top-left corner of that frame. A point in the padding gives a
// value below 0 or above 1.
Point LayoutBuilderCanvas::normalisedPoint(Point location, Size canvas) {
    const Size inner = innerSize(canvas);
    return {(location.x - canvasPadding) / inner.width, 1 - (location.y - canvasPadding) / inner.height};
}

// A distance, not a place, so the padding does not enter; only the scale and the direction of y
// change. On an inner area of 200 by 100, 20 points right and 10 down become (0.1, -0.1).
Size LayoutBuilderCanvas::normalisedOffset(Size translation, Size canvas) {
    const Size inner = innerSize(canvas);
    return {translation.width / inner.width, -translation.height / inner.height};
}

// Works in canvas points, where minY is the top edge, unlike in a pane's frame. The centre is set
// inwards from the corner on both axes.
Point LayoutBuilderCanvas::cornerCentre(const Rect& r, ResizeCorner corner) {
    return {isLeft(corner) ? r.minX() + cornerInset : r.maxX() - cornerInset,
            isTop(corner) ? r.minY() + cornerInset : r.maxY() - cornerInset};
}

Rect LayoutBuilderCanvas::cornerGrabArea(const Rect& pointRect, ResizeCorner corner) {
    return squareAround(cornerCentre(pointRect, corner), cornerGrabSide);
}

Rect LayoutBuilderCanvas::cornerHoverArea(const Rect& pointRect, ResizeCorner corner) {
    return squareAround(cornerCentre(pointRect, corner), cornerHoverSide);
}

// Widens a rectangle that is too small about its own centre, so the tile spills over equally on
// both sides. Were the minimum 20, a width of 12 starting at 50 would become 20 starting at 46.
// Only the drawn rectangle grows; the pane's frame is untouched.
Rect LayoutBuilderCanvas::tileRect(const Rect& r) {
    const double width = std::max(minimumTileSide, r.width());
    const double height = std::max(minimumTileSide, r.height());
    return Rect(r.midX() - width / 2, r.midY() - height / 2, width, height);
}

// The nearest candidate closer than the threshold wins; one exactly at the threshold does not
// pull. The comparison is strict, so on a tie the candidate seen first stays, which puts the fixed
// values before pane edges. Were the threshold 0.03, 0.48 would pass over 0.5 (0.02 away) for a
// pane edge at 0.47 (0.01 away). With nothing in reach the value comes back unchanged.
double LayoutBuilderCanvas::snapValue(double value, const std::vector<double>& paneEdges) {
    double result = value;
    double best = snapThreshold;
    const auto consider = [&](double candidate) {
        const double distance = std::abs(value - candidate);
        if (distance < best) {
            result = candidate;
            best = distance;
        }
    };
    for (const double candidate : snapValues) consider(candidate);
    for (const double candidate : paneEdges) consider(candidate);
    return result;
}

// The pane being changed is left out because its stored frame stays where the gesture began: its
// own old edges would otherwise hold it back at the start of each move.
std::vector<double> LayoutBuilderCanvas::otherPaneEdges(const Uuid& skip, Axis axis) const {
    std::vector<double> edges;
    for (const BuilderPane& pane : panes_.get()) {
        if (pane.id == skip) continue;
        if (axis == Axis::horizontal) {
            edges.push_back(pane.frame.minX());
            edges.push_back(pane.frame.maxX());
        } else {
            edges.push_back(pane.frame.minY());
            edges.push_back(pane.frame.maxY());
        }
    }
    return edges;
}

double LayoutBuilderCanvas::snapOnAxis(double value, const Uuid& skip, Axis axis) const {
    return snapValue(value, otherPaneEdges(skip, axis));
}

// Moves one axis and keeps the length. For a low edge of 0.2, a length of 0.3 and a delta of 0.28,
// the high edge reaches 0.78; if that snaps to 0.8, the low edge becomes 0.5.
double LayoutBuilderCanvas::movedEdge(double low, double length, double delta, bool snaps, const Uuid& moving,
                                      Axis axis) const {
    double edge = low + delta;
    if (snaps) {
        // The edge that leads the move snaps; standing still counts as
        // moving up the axis.
        if (delta < 0) {
            edge = snapOnAxis(edge, moving, axis);
        } else {
            const double high = edge + length;
            const double snapped = snapOnAxis(high, moving, axis);
            // Recomputed only after a real snap, since adding and then subtracting the length
            // could otherwise shift the edge by a rounding error.
            if (snapped != high) edge = snapped - length;
        }
    }
    // Clamping comes after snapping, so a snap cannot push the pane out of the unit square. The
    // lower bound is applied last: a pane longer than 1 starts at 0.
    return std::max(0.0, std::min(edge, 1 - length));
}

// With the gate, an offset shorter than the snap threshold moves the pane without snapping, so the
// preview follows the pointer at first. Callers that pass false snap at any distance. Both axes
// are always worked out, so a purely horizontal offset can still snap the top edge to a target
// within reach.
Rect LayoutBuilderCanvas::movedFrame(const Rect& start, Size offset, const Uuid& moving, bool distanceGate) const {
    const bool snaps = !distanceGate || std::hypot(offset.width, offset.height) >= snapThreshold;
    return Rect(movedEdge(start.minX(), start.width(), offset.width, snaps, moving, Axis::horizontal),
                movedEdge(start.minY(), start.height(), offset.height, snaps, moving, Axis::vertical), start.width(),
                start.height());
}

// Works on its own copies of the two edges and changes only the one that moves. Were the minimum
// 0.1, edges of 0.2 and 0.5 with the high one moved by -0.4 would first give 0.1, which is then
// held at 0.3.
std::pair<double, double> LayoutBuilderCanvas::resizedEdges(double low, double high, double delta, bool lowMoves,
                                                            const Uuid& resizing, Axis axis) const {
    const double m = minPaneSize;
    // The moving edge stays in the unit square and at least the minimum
    // from the other one: first where the offset takes it, then where it
    // snaps, so a target closer than the minimum is not reached.
    const auto limited = [&](double edge) {
        return lowMoves ? std::max(0.0, std::min(edge, high - m)) : std::max(low + m, std::min(1.0, edge));
    };
    // A reference to the moving edge, so the pair returned below already holds the result. The
    // limit reads only the opposite edge, which stays as given.
    double& edge = lowMoves ? low : high;
    edge = limited(edge + delta);
    edge = limited(snapOnAxis(edge, resizing, axis));
    return {low, high};
}

Rect LayoutBuilderCanvas::resizedFrame(ResizeCorner corner, const Rect& r, Size offset, const Uuid& resizing) const {
    const auto [left, right] = resizedEdges(r.minX(), r.maxX(), offset.width, isLeft(corner), resizing, Axis::horizontal);
    // Frames have y up: a top corner moves the high edge.
    const auto [bottom, top] = resizedEdges(r.minY(), r.maxY(), offset.height, !isTop(corner), resizing, Axis::vertical);
    return Rect(left, bottom, right - left, top - bottom);
}

// The frame to draw during a gesture. The stored list keeps the old frame until the drag ends, so
// the preview is worked out from the start frame and the whole offset each time, and rounding or
// snapping does not build up from one pointer move to the next.
Rect LayoutBuilderCanvas::displayedFrame(const BuilderPane& pane, Size canvas) const {
    if (!hasInnerArea(canvas)) return pane.frame;
    if (movingID.get() == pane.id) {
        return movedFrame(moveStartFrame_, normalisedOffset(moveOffset.get(), canvas), pane.id, true);
    }
    if (resizingID.get() == pane.id) {
        if (!resizeCorner->has_value()) return pane.frame;
        return resizedFrame(**resizeCorner, resizeStartFrame_, normalisedOffset(resizeOffset.get(), canvas), pane.id);
    }
    return pane.frame;
}

// The translation replaces the last one instead of adding to it, so it must be the whole distance
// since the press. The duplicate key counts only when the gesture begins; beginning again at each
// pointer move would add a copy each time. A press that hit no pane is tried again at each change,
// with no effect while it still hits none.
void LayoutBuilderCanvas::handleDragChanged(Point start, Size translation, Size canvas, bool duplicateHeld) {
    if (!hasInnerArea(canvas)) return;
    if (!gestureRunning()) beginDrag(start, canvas, duplicateHeld);
    if (movingID->has_value()) {
        moveOffset = translation;
    } else if (resizingID->has_value()) {
        resizeOffset = translation;
    }
}

void LayoutBuilderCanvas::beginDrag(Point start, Size canvas, bool duplicateHeld) {
    if (!hasInnerArea(canvas)) return;
    const BuilderPanes& list = panes_.get();
    // The corners of all panes are tried before any pane's body, so a corner lying under another
    // pane can still be grabbed. Both passes run from the last pane to the first, as later panes
    // are drawn on top.
    for (auto pane = list.rbegin(); pane != list.rend(); ++pane) {
        const Rect r = pointRect(pane->frame, canvas);
        for (const ResizeCorner corner : allCorners) {
            if (!cornerGrabArea(r, corner).contains(start)) continue;
            resizeStartFrame_ = pane->frame;
            resizeCorner = corner;
            // Set after the start frame and the corner, which displayedFrame reads as soon as this
            // id matches a pane.
            resizingID = pane->id;
            return;
        }
    }
    const Point normalised = normalisedPoint(start, canvas);
    for (auto pane = list.rbegin(); pane != list.rend(); ++pane) {
        if (!pane->frame.contains(normalised)) continue;
        // Copied, as are the id and the list below, because writing the list replaces the pane
        // they are read from.
        const Rect frame = pane->frame;
        Uuid moving = pane->id;
        if (duplicateHeld) {
            // The copy goes last, so it is drawn over the pane it came from
            // and is the one that moves.
            moving = Uuid::random();
            BuilderPanes extended = list;
            extended.push_back({moving, frame});
            panes_ = std::move(extended);
        }
        moveStartFrame_ = frame;
        movingID = moving;
        return;
    }
}

void LayoutBuilderCanvas::handleDragEnded(Size canvas) {
    // A canvas that lost its inner area during the gesture has no frame to
    // give: the gesture ends without a write.
    const bool measurable = hasInnerArea(canvas);
    if (const std::optional<Uuid> id = movingID.get()) {
        // The frame is stored before the id is cleared: displayedFrame falls back to the stored
        // frame at once, and in the other order it would show the old place. The final frame snaps
        // even after a short move, since the gate is off.
        if (measurable) updatePaneFrame(*id, movedFrame(moveStartFrame_, normalisedOffset(moveOffset.get(), canvas), *id, false));
        movingID = std::nullopt;
        moveOffset = Size{};
    } else if (const std::optional<Uuid> resized = resizingID.get()) {
        if (const std::optional<ResizeCorner> corner = resizeCorner.get()) {
            if (measurable) {
                updatePaneFrame(*resized, resizedFrame(*corner, resizeStartFrame_,
                                                       normalisedOffset(resizeOffset.get(), canvas), *resized));
            }
            resizingID = std::nullopt;
            resizeCorner = std::nullopt;
            resizeOffset = Size{};
        }
    }
}

// Changes a copy and writes the list once. An id no longer in the list writes nothing.
void LayoutBuilderCanvas::updatePaneFrame(const Uuid& id, const Rect& frame) {
    BuilderPanes list = panes_.get();
    const auto found = std::find_if(list.begin(), list.end(), [&](const BuilderPane& pane) { return pane.id == id; });
    if (found == list.end()) return;
    found->frame = frame;
    panes_ = std::move(list);
}

// Hover stands still during a gesture, so the controls do not jump to other panes the pointer
// crosses. Without a location or an inner area, both values are cleared.
void LayoutBuilderCanvas::updateHover(std::optional<Point> location, Size canvas) {
    if (gestureRunning()) return;
    if (!location || !hasInnerArea(canvas)) {
        assign(hoveredPaneID, std::optional<Uuid>());
        assign(hoveredCorner, std::optional<ResizeCorner>());
        return;
    }
    const std::optional<Uuid> pane = paneAt(*location, canvas);
    std::optional<ResizeCorner> corner;
    if (pane) {
        const BuilderPanes& list = panes_.get();
        const auto found = std::find_if(list.begin(), list.end(), [&](const BuilderPane& p) { return p.id == *pane; });
        // The search above finds the pane, since paneAt took its id from this same list. The
        // corner is tested with the grab area and the pane with the hover area, so a pane can be
        // hovered near a corner without that corner being marked.
        const Rect r = pointRect(found->frame, canvas);
        for (const ResizeCorner candidate : allCorners) {
            if (cornerGrabArea(r, candidate).contains(*location)) {
                corner = candidate;
                break;
            }
        }
    }
    assign(hoveredPaneID, pane);
    assign(hoveredCorner, corner);
}

// Goes from the topmost pane down and takes the first whose body or corner area holds the point. A
// corner area that reaches past the frame lets a pane be hit from just outside it. Unlike in
// beginDrag, an upper pane's body wins over a lower pane's corner.
std::optional<Uuid> LayoutBuilderCanvas::paneAt(Point location, Size canvas) const {
    if (!hasInnerArea(canvas)) return std::nullopt;
    const Point normalised = normalisedPoint(location, canvas);
    const BuilderPanes& list = panes_.get();
    for (auto pane = list.rbegin(); pane != list.rend(); ++pane) {
        const Rect r = pointRect(pane->frame, canvas);
        const bool onCorner = std::any_of(allCorners.begin(), allCorners.end(), [&](ResizeCorner corner) {
            return cornerHoverArea(r, corner).contains(location);
        });
        if (onCorner || pane->frame.contains(normalised)) return pane->id;
    }
    return std::nullopt;
}

bool LayoutBuilderCanvas::controlsShown(const Uuid& pane) const {
    return hoveredPaneID.get() == pane || resizingID.get() == pane;
}

bool LayoutBuilderCanvas::idleHover(const Uuid& pane) const {
    return hoveredPaneID.get() == pane && !gestureRunning();
}

bool LayoutBuilderCanvas::isResizingCorner(const Uuid& pane, ResizeCorner corner) const {
    return resizingID.get() == pane && resizeCorner.get() == corner;
}

bool LayoutBuilderCanvas::isHoveringCorner(const Uuid& pane, ResizeCorner corner) const {
    return !isResizingCorner(pane, corner) && hoveredPaneID.get() == pane && hoveredCorner.get() == corner;
}

// The remove button also stays during a resize of its pane, while the order buttons need an idle
// hover. A single pane gets no buttons; the first of three, hovered and idle, gets remove and move
// down. An index past the end gives none.
PaneButtons LayoutBuilderCanvas::buttonsOf(std::size_t index) const {
    const BuilderPanes& list = panes_.get();
    if (index >= list.size()) return {};
    const Uuid& id = list[index].id;
    const bool idle = idleHover(id);
    return {.remove = list.size() >= 2 && controlsShown(id), .moveUp = idle && index > 0, .moveDown = idle && index + 1 < list.size()};
}

// The rectangle is in canvas points with y down: the remove button sits in from the top-right
// corner, and subtracting the offset puts the move-up button above the middle.
Point LayoutBuilderCanvas::buttonCentre(PaneButton button, const Rect& r) {
    switch (button) {
        case PaneButton::remove:
            return {r.maxX() - removeButtonInset, r.minY() + removeButtonInset};
        case PaneButton::moveUp:
            return {r.midX(), r.midY() - orderButtonOffset};
        case PaneButton::moveDown:
            return {r.midX(), r.midY() + orderButtonOffset};
    }
    return {};
}

// Uses the displayed frame, so the remove button is found where the preview puts it during a
// resize. The hit carries an index as well as an id, and the index holds only while the list keeps
// its order.
std::optional<PaneButtonHit> LayoutBuilderCanvas::buttonAt(Point location, Size canvas) const {
    if (!hasInnerArea(canvas)) return std::nullopt;
    const BuilderPanes& list = panes_.get();
    // Later panes' controls, and later buttons of a pane, lie on top.
    for (std::size_t i = list.size(); i-- > 0;) {
        const BuilderPane& pane = list[i];
        const PaneButtons present = buttonsOf(i);
        const Rect r = pointRect(displayedFrame(pane, canvas), canvas);
        const std::pair<PaneButton, bool> candidates[] = {
            {PaneButton::moveDown, present.moveDown},
            {PaneButton::moveUp, present.moveUp},
            {PaneButton::remove, present.remove},
        };
        for (const auto& [button, available] : candidates) {
            if (available && squareAround(buttonCentre(button, r), buttonSide).contains(location)) {
                return PaneButtonHit{button, i, pane.id};
            }
        }
    }
    return std::nullopt;
}

// Removal goes by id and reordering by index, so a hit should be pressed before the list changes.
void LayoutBuilderCanvas::press(const PaneButtonHit& hit) {
    switch (hit.button) {
        case PaneButton::remove:
            removePane(hit.paneID);
            return;
        case PaneButton::moveUp:
            movePaneUp(hit.index);
            return;
        case PaneButton::moveDown:
            movePaneDown(hit.index);
            return;
    }
}

// A focused id that is no longer in the list counts as no focus, so the key commands do nothing
// with it and focusNextPane starts afresh from an end.
std::optional<std::size_t> LayoutBuilderCanvas::focusedIndex() const {
    const std::optional<Uuid>& focused = focusedPaneID.get();
    if (!focused) return std::nullopt;
    const BuilderPanes& list = panes_.get();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == *focused) return i;
    }
    return std::nullopt;
}

void LayoutBuilderCanvas::focusFirstPane() {
    const BuilderPanes& list = panes_.get();
    assign(focusedPaneID, list.empty() ? std::optional<Uuid>() : list.front().id);
}

void LayoutBuilderCanvas::focusLastPane() {
    const BuilderPanes& list = panes_.get();
    assign(focusedPaneID, list.empty() ? std::optional<Uuid>() : list.back().id);
}

// Does not wrap round: on the last of three panes, forward returns false and leaves the focus
// there. With no focus, forward starts at the first pane and backward at the last; an empty list
// gives false.
bool LayoutBuilderCanvas::focusNextPane(bool forward) {
    const BuilderPanes& list = panes_.get();
    const std::optional<std::size_t> index = focusedIndex();
    std::optional<std::size_t> next;
    if (!index) {
        if (!list.empty()) next = forward ? 0 : list.size() - 1;
    } else if (forward && *index + 1 < list.size()) {
        next = *index + 1;
    } else if (!forward && *index > 0) {
        next = *index - 1;
    }
    if (!next) return false;
    assign(focusedPaneID, std::optional<Uuid>(list[*next].id));
    return true;
}

// Steps down become a negative height because frames have y up.
Size LayoutBuilderCanvas::keyOffset(KeySteps steps) {
    return {steps.right * keyStep, -steps.down * keyStep};
}

void LayoutBuilderCanvas::moveFocusedPane(KeySteps steps) {
    const std::optional<std::size_t> index = focusedIndex();
    if (!index || gestureRunning()) return;
    // A copy: the write replaces the list it lies in.
    const BuilderPane pane = panes_.get()[*index];
    const Rect moved = movedFrame(pane.frame, keyOffset(steps), pane.id, false);
    // A pane already at the edge stays, and the list is not written.
    if (moved != pane.frame) updatePaneFrame(pane.id, moved);
}

// The top-left corner stays in place: steps right widen the pane, and steps down lower its bottom
// edge and make it taller. The minimum size and the snapping are those of a drag.
void LayoutBuilderCanvas::resizeFocusedPane(KeySteps steps) {
    const std::optional<std::size_t> index = focusedIndex();
    if (!index || gestureRunning()) return;
    // A copy: the write replaces the list it lies in.
    const BuilderPane pane = panes_.get()[*index];
    const Rect resized = resizedFrame(ResizeCorner::bottomRight, pane.frame, keyOffset(steps), pane.id);
    if (resized != pane.frame) updatePaneFrame(pane.id, resized);
}

void LayoutBuilderCanvas::duplicateFocusedPane(KeySteps steps) {
    const std::optional<std::size_t> index = focusedIndex();
    if (!index || gestureRunning()) return;
    // Given a new id before the move is worked out, so the copy can be moved, focused and removed
    // apart from its source. It goes to the end of the list, and the focus passes to it once the
    // list holds it.
    const Uuid copy = Uuid::random();
    BuilderPanes extended = panes_.get();
    // Snapped to the pane it came from too, which the copy's id does not skip.
    extended.push_back({copy, movedFrame(extended[*index].frame, keyOffset(steps), copy, false)});
    panes_ = std::move(extended);
    focusedPaneID = copy;
}

void LayoutBuilderCanvas::removeFocusedPane() {
    const std::optional<std::size_t> index = focusedIndex();
    // Keeps at least one pane, as the remove button does; removePane itself has no such limit.
    if (!index || gestureRunning() || panes_.get().size() < 2) return;
    const Uuid id = panes_.get()[*index].id;
    removePane(id);
}

void LayoutBuilderCanvas::reorderFocusedPane(bool earlier) {
    const std::optional<std::size_t> index = focusedIndex();
    if (!index || gestureRunning()) return;
    if (earlier) {
        movePaneUp(*index);
    } else {
        movePaneDown(*index);
    }
}

// When the focused pane goes, the focus passes to the pane that takes its place, or to the new
// last one. In A, B, C, removing B focuses C, and removing C (place 2, two left) focuses B. Focus
// on another pane is unchanged.
void LayoutBuilderCanvas::removePane(const Uuid& pane) {
    BuilderPanes list = panes_.get();
    const auto isRemoved = [&](const BuilderPane& entry) { return entry.id == pane; };
    const auto place = static_cast<std::size_t>(std::find_if(list.begin(), list.end(), isRemoved) - list.begin());
    std::erase_if(list, isRemoved);
    std::optional<Uuid> focus = focusedPaneID.get();
    if (focus == pane) {
        focus = list.empty() ? std::nullopt : std::optional<Uuid>(list[std::min(place, list.size() - 1)].id);
    }
    // The list is written before the focus, so the focus does not name a pane the list lacks.
    panes_ = std::move(list);
    assign(focusedPaneID, focus);
}

// Swaps whole entries, so ids travel with their frames and a focus held by id follows its pane.
// For A, B, C, index 1 gives B, A, C: B fills earlier and is drawn beneath A. The first pane and
// an index past the end change nothing.
void LayoutBuilderCanvas::movePaneUp(std::size_t index) {
    BuilderPanes list = panes_.get();
    if (index == 0 || index >= list.size()) return;
    std::swap(list[index - 1], list[index]);
    panes_ = std::move(list);
}

// Adding 1 to the index, rather than taking 1 from the size, keeps the test right for an empty
// list, where an unsigned size minus 1 would wrap round.
void LayoutBuilderCanvas::movePaneDown(std::size_t index) {
    BuilderPanes list = panes_.get();
    if (index + 1 >= list.size()) return;
    std::swap(list[index], list[index + 1]);
    panes_ = std::move(list);
}

// Halves round away from zero: 0.125 gives 13.
long long LayoutBuilderCanvas::wholePercent(double fraction) { return std::llround(fraction * 100); }

// Each side is rounded on its own, so a third of the width at full height reads "33/100", and
// three such panes add up to 99.
std::string LayoutBuilderCanvas::sizeLabel(const Rect& frame) {
    return integerText(wholePercent(frame.width())) + "/" + integerText(wholePercent(frame.height()));
}

std::string LayoutBuilderCanvas::badgeText(std::size_t index) { return integerText(static_cast<long long>(index) + 1); }

// Scales the layout colour's own alpha instead of replacing it: 0.5 with an opacity of 0.8 gives
// 0.4. The opacities repeat when there are more panes than entries, and the table must not be
// empty, as its size is the divisor. The colour depends on the index, so reordering changes it.
Color LayoutBuilderCanvas::paneColor(const Color& layoutColor, std::size_t index) {
    return layoutColor.withAlpha(layoutColor.alpha * paneOpacities[index % paneOpacities.size()]);
}

}  // namespace quorvale
