// The drawing of what a window action does: a screen with the region a snap takes, or a window moving between two displays.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "window/snap_position.h"

namespace quorvale {

// The two window actions that move the focused window between displays.
enum class DisplayMove { next, previous };

// One rounded rectangle of a preview, in points with the origin at the
// drawing's top-left corner and y growing downwards. Every colour of a
// preview is the theme's hotkey colour; a shape only says how opaque.
struct PreviewShape {
    Rect frame;
    double cornerRadius = 0;
    double fillOpacity = 0;
    // No outline when nothing.
    std::optional<double> strokeOpacity;
    double lineWidth = 0;

    friend bool operator==(const PreviewShape&, const PreviewShape&) = default;
};

// The arrow of a display move, pointing from the display the window leaves
// to the other: a bold arrow symbol of a font size, centred on a point.
struct PreviewArrow {
    bool pointsRight = true;
    Point centre;
    double fontSize = 0;
    double opacity = 0;

    friend bool operator==(const PreviewArrow&, const PreviewArrow&) = default;
};

// What to paint, back to front: the shapes, then the arrow if any. Empty for
// an action the preview has no picture of.
struct PreviewDrawing {
    std::vector<PreviewShape> shapes;
    std::optional<PreviewArrow> arrow;

    bool isEmpty() const { return shapes.empty() && !arrow; }
    friend bool operator==(const PreviewDrawing&, const PreviewDrawing&) = default;
};

// What one card of the shortcuts page shows for its action. A value: made
// once per card, then asked for its drawing at whatever size the card has.
class ShortcutPreview {
public:
    // A snap position's screen with its region; nothing (an action that is no
    // snap position) draws nothing. `custom` has no region and draws only the
    // screen.
    explicit ShortcutPreview(std::optional<SnapPosition> position);
    // Two displays, the window on the one it leaves, an arrow to the other.
    explicit ShortcutPreview(DisplayMove move);

    // By action name: the two display moves by their shortcut names, the
    // snap positions by their case names, exactly and case-sensitively; any
    // other name draws nothing.
    static ShortcutPreview forAction(std::string_view action);
    static std::optional<DisplayMove> displayMoveForAction(std::string_view action);

    // The part of the screen a position takes, as unit rectangles (fractions
    // of width and height, origin top-left, y down): one for each named
    // position, none for nothing or `custom`.
    static std::vector<Rect> regionsFor(const std::optional<SnapPosition>& position);

    // The drawing for a preview of `size` points; empty when the size has no
    // area. A display move too small to hold its displays (narrower than 36
    // or lower than 20 points) keeps its background and arrow only.
    PreviewDrawing drawing(Size size) const;

    const std::optional<SnapPosition>& position() const { return position_; }
    const std::optional<DisplayMove>& displayMove() const { return move_; }

private:
    std::optional<SnapPosition> position_;
    std::optional<DisplayMove> move_;
};

}  // namespace quorvale
