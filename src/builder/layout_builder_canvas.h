// The layout builder's canvas: mapping pane frames to canvas points, snapping, the move, resize and duplicate gestures, hover, and the controls over each pane.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builder/builder_pane.h"
#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/published.h"
#include "platform/uuid.h"

namespace quorvale {

// The buttons drawn over a pane, bottom to top.
enum class PaneButton { remove, moveUp, moveDown };

// Which of a pane's buttons are drawn, and take clicks, in the current state.
struct PaneButtons {
    bool remove = false;
    bool moveUp = false;
    bool moveDown = false;

    friend bool operator==(const PaneButtons&, const PaneButtons&) = default;
};

// A button under the pointer: which one, and the pane it acts on as the
// last redraw placed it.
struct PaneButtonHit {
    PaneButton button = PaneButton::remove;
    std::size_t index = 0;
    Uuid paneID;

    friend bool operator==(const PaneButtonHit&, const PaneButtonHit&) = default;
};

// What the builder's canvas does with the list of panes it is given: the
// canvas stands for one display, a pane is moved by dragging its body,
// resized by dragging a corner and duplicated by dragging it with the
// duplicate modifier held; moved edges snap to fixed fractions and to the
// other panes' edges.
//
// Units: canvas points (origin top-left, y down) for locations, sizes and
// drag translations; pane frames in fractions of the inner area (the canvas
// less `canvasPadding` on every side; origin bottom-left, y up).
//
// The list is written only when a gesture ends (the moved or resized frame),
// when a duplicate starts (the appended copy) and by the three buttons; in
// between only the gesture state below changes, so the other panes' edges
// stay put as snap targets for a whole gesture.
//
// A canvas with no inner area (32 points or less in either direction) takes
// no gestures and shows no hover: no frame is ever computed from it, so none
// comes out non-finite.
//
// The keyboard does what the mouse does, to the focused pane: a move or a
// resize by its bottom-right corner of `keyStep` at a time, snapped as at the
// end of a drag; a duplicate moved one step; the remove and order buttons.
// Each is one write at most (none for a pane that stays where it is), and
// none runs while a mouse gesture does.
//
// Main thread only.
class LayoutBuilderCanvas {
public:
    static constexpr std::array<double, 7> snapValues{0.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1.0};
    static constexpr double snapThreshold = 0.04;
    static constexpr double minPaneSize = 0.1;
    static constexpr double canvasPadding = 16;
    // A press that moves less than this is a click.
    static constexpr double minimumDragDistance = 2;
    static constexpr double minimumTileSide = 20;
    // A corner's centre lies this far inside the pane's point rectangle on both axes.
    static constexpr double cornerInset = 18;
    // Squares around a corner's centre: grabbing starts a resize, hovering
    // makes the pane the hovered one.
    static constexpr double cornerGrabSide = 24;
    static constexpr double cornerHoverSide = 16;
    // The square a button takes clicks in, around its centre.
    static constexpr double buttonSide = 16;
    // The order buttons sit this far above and below the pane's centre;
    // the remove button this far inside its top-right corner.
    static constexpr double orderButtonOffset = 18;
    static constexpr double removeButtonInset = 6;
    // The pane colours: the layout colour at these opacities, by index mod 6.
    static constexpr std::array<double, 6> paneOpacities{0.8, 0.55, 0.35, 0.65, 0.5, 0.7};
    static constexpr std::array<ResizeCorner, 4> allCorners{ResizeCorner::topLeft, ResizeCorner::topRight,
                                                            ResizeCorner::bottomLeft, ResizeCorner::bottomRight};

    // A keyboard move or resize goes this far, in fractions of the inner area.
    static constexpr double keyStep = 0.05;

    enum class Axis { horizontal, vertical };

    // Keyboard steps, as the arrows point on screen: right and down.
    struct KeySteps {
        int right = 0;
        int down = 0;
    };

    explicit LayoutBuilderCanvas(Published<BuilderPanes>& panes);
    LayoutBuilderCanvas(const LayoutBuilderCanvas&) = delete;
    LayoutBuilderCanvas& operator=(const LayoutBuilderCanvas&) = delete;

    Published<BuilderPanes>& panes() const { return panes_; }

    // Gesture and pointer state; at most one of movingID and resizingID is
    // set, and the hover fields change only while neither is.
    Published<std::optional<Uuid>> movingID;
    Published<Size> moveOffset;
    Published<std::optional<Uuid>> resizingID;
    Published<std::optional<ResizeCorner>> resizeCorner;
    Published<Size> resizeOffset;
    Published<std::optional<Uuid>> hoveredPaneID;
    Published<std::optional<ResizeCorner>> hoveredCorner;
    // The pane the keyboard acts on, none before one is chosen. It follows
    // its pane through a reorder; when the pane is removed, the pane that
    // takes its place in the list (else the one before it) is focused.
    Published<std::optional<Uuid>> focusedPaneID;
    // The frame the running (or last) move or resize started from.
    const Rect& moveStartFrame() const { return moveStartFrame_; }
    const Rect& resizeStartFrame() const { return resizeStartFrame_; }

    // Geometry of a canvas of `canvas` points.
    static Size innerSize(Size canvas);
    static bool hasInnerArea(Size canvas);
    static Rect pointRect(const Rect& frame, Size canvas);
    static Point normalisedPoint(Point location, Size canvas);
    static Size normalisedOffset(Size translation, Size canvas);
    static Point cornerCentre(const Rect& pointRect, ResizeCorner corner);
    static Rect cornerGrabArea(const Rect& pointRect, ResizeCorner corner);
    static Rect cornerHoverArea(const Rect& pointRect, ResizeCorner corner);
    // The tile's rectangle: the point rectangle grown to at least 20 x 20
    // about its centre.
    static Rect tileRect(const Rect& pointRect);

    // The nearest of the fixed values and then `paneEdges` that lies
    // strictly closer than `snapThreshold`; the earlier of equally near
    // ones; else `value` itself.
    static double snapValue(double value, const std::vector<double>& paneEdges);
    // The low and high edge on `axis` of every pane but `skip`, in list order.
    std::vector<double> otherPaneEdges(const Uuid& skip, Axis axis) const;

    // A move of `start` by a normalised `offset`: the leading edges snap
    // (with the gate, not before the offset reaches snapThreshold), then the
    // frame is kept inside the unit square. Never changes the size.
    Rect movedFrame(const Rect& start, Size offset, const Uuid& moving, bool distanceGate) const;
    // `start` with `corner` moved by a normalised `offset`, snapped, kept in
    // the unit square and at least minPaneSize from the opposite edges.
    Rect resizedFrame(ResizeCorner corner, const Rect& start, Size offset, const Uuid& resizing) const;
    // The frame the pane is drawn at: live during its own gesture, else its
    // own.
    Rect displayedFrame(const BuilderPane& pane, Size canvas) const;

    // One change of the canvas's drag: where the button went down, the
    // translation so far, and whether the duplicate modifier is held now
    // (it counts only at the first change).
    void handleDragChanged(Point start, Size translation, Size canvas, bool duplicateHeld);
    // Decides what a drag starting at `start` does: a corner of any pane
    // (last pane first), else a body (last first, duplicated when asked).
    void beginDrag(Point start, Size canvas, bool duplicateHeld);
    // Writes the frame of the last change's offsets and ends the gesture.
    void handleDragEnded(Size canvas);
    // Replaces the frame of the first pane with that id; no write without one.
    void updatePaneFrame(const Uuid& id, const Rect& frame);

    // The pointer at `location`, or gone from the canvas (none).
    void updateHover(std::optional<Point> location, Size canvas);
    std::optional<Uuid> paneAt(Point location, Size canvas) const;

    // What the controls of a pane show, from the state above.
    bool controlsShown(const Uuid& pane) const;
    bool idleHover(const Uuid& pane) const;
    bool isResizingCorner(const Uuid& pane, ResizeCorner corner) const;
    bool isHoveringCorner(const Uuid& pane, ResizeCorner corner) const;
    PaneButtons buttonsOf(std::size_t index) const;
    static Point buttonCentre(PaneButton button, const Rect& pointRect);
    // The topmost visible button whose square contains `location`.
    std::optional<PaneButtonHit> buttonAt(Point location, Size canvas) const;
    void press(const PaneButtonHit& hit);

    // The focused pane's place in the list; none while no pane of the list is focused.
    std::optional<std::size_t> focusedIndex() const;
    // Focuses the first pane, or the last; none in an empty list.
    void focusFirstPane();
    void focusLastPane();
    // Focuses the pane after the focused one (or before it); without a
    // focused pane, the first (or the last). False, and nothing changes,
    // when there is none in that direction.
    bool focusNextPane(bool forward);
    // The focused pane moved, as by a drag of its body.
    void moveFocusedPane(KeySteps steps);
    // The focused pane's bottom-right corner moved, as by a drag of it.
    void resizeFocusedPane(KeySteps steps);
    // A copy of the focused pane, moved, appended and focused, as by a
    // duplicating drag.
    void duplicateFocusedPane(KeySteps steps);
    // As the focused pane's remove button: only while there are two panes or more.
    void removeFocusedPane();
    // As the focused pane's order buttons: earlier or later in the list.
    void reorderFocusedPane(bool earlier);

    void removePane(const Uuid& pane);
    void movePaneUp(std::size_t index);
    void movePaneDown(std::size_t index);

    // A fraction in whole per cent, halves away from zero.
    static long long wholePercent(double fraction);
    // "13/63": width and height per cent of a displayed frame.
    static std::string sizeLabel(const Rect& displayedFrame);
    // The position in the list counted from 1.
    static std::string badgeText(std::size_t index);
    static Color paneColor(const Color& layoutColor, std::size_t index);

private:
    bool gestureRunning() const { return movingID->has_value() || resizingID->has_value(); }
    double snapOnAxis(double value, const Uuid& skip, Axis axis) const;
    // A normalised offset of keyboard steps (frames have y up).
    static Size keyOffset(KeySteps steps);
    // One axis of movedFrame: where the low edge of a span lands.
    double movedEdge(double low, double length, double delta, bool snaps, const Uuid& moving, Axis axis) const;
    // One axis of resizedFrame: the span's low and high edge after one of
    // them moved.
    std::pair<double, double> resizedEdges(double low, double high, double delta, bool lowMoves, const Uuid& resizing,
                                           Axis axis) const;

    Published<BuilderPanes>& panes_;
    Rect moveStartFrame_;
    Rect resizeStartFrame_;
};

}  // namespace quorvale
