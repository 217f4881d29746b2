// Regions of the snap positions as the preview shows them, and the layout of both preview drawings.
#include "shortcuts/shortcut_preview.h"

#include <utility>

#include "shortcuts/action_lookups.h"
#include "shortcuts/shortcut_name.h"
#include "window/snap_position_table.h"

namespace quorvale {

namespace {

// Both drawings sit on a tinted panel of the preview's whole size.
constexpr double backgroundCornerRadius = 4;

// The region drawing: the screen lightly tinted, the region solid.
constexpr double screenOpacity = 0.2;
constexpr double regionCornerRadius = 3;
constexpr double regionOpacity = 1.0;
// `center` keeps the window's own size, so its share of the screen is no
// fact of the position; the preview shows a typical centred window.
constexpr double centreMargin = 0.15;
constexpr double centreShare = 0.7;

// The display-move drawing: two displays side by side, margins around and a
// gap between them that holds the arrow.
constexpr double displayMoveBackgroundOpacity = 0.06;
constexpr double sideMargin = 10;
constexpr double displayGap = 16;
constexpr double verticalMargin = 10;
constexpr double displayCornerRadius = 3;
constexpr double outlineWidth = 1;
constexpr double targetFillOpacity = 0.08;
constexpr double targetStrokeOpacity = 0.18;
constexpr double sourceFillOpacity = 0.14;
constexpr double sourceStrokeOpacity = 0.4;
constexpr double windowCornerRadius = 2;
constexpr double windowWidthShare = 0.58;
constexpr double windowHeightShare = 0.48;
constexpr double windowOpacity = 0.65;
constexpr double arrowFontSize = 11;
constexpr double arrowOpacity = 0.8;

Rect centredOn(Point centre, Size size) {
    return Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
}

PreviewShape background(Size size, double opacity) {
    return PreviewShape{Rect(0, 0, size.width, size.height), backgroundCornerRadius, opacity, std::nullopt, 0};
}

PreviewDrawing regionDrawing(const std::optional<SnapPosition>& position, Size size) {
    PreviewDrawing drawing;
    drawing.shapes.push_back(background(size, screenOpacity));
    for (const Rect& region : ShortcutPreview::regionsFor(position)) {
        const Rect frame(region.x() * size.width, region.y() * size.height, region.width() * size.width,
                         region.height() * size.height);
        drawing.shapes.push_back(PreviewShape{frame, regionCornerRadius, regionOpacity, std::nullopt, 0});
    }
    return drawing;
}

PreviewDrawing displayMoveDrawing(DisplayMove move, Size size) {
    const double displayWidth = (size.width - 2 * sideMargin - displayGap) / 2;
    const double displayHeight = size.height - 2 * verticalMargin;
    const Point left{sideMargin + displayWidth / 2, size.height / 2};
    const Point right{size.width - sideMargin - displayWidth / 2, size.height / 2};
    const bool next = move == DisplayMove::next;
    const Point source = next ? left : right;
    const Point target = next ? right : left;

    PreviewDrawing drawing;
    drawing.shapes.push_back(background(size, displayMoveBackgroundOpacity));
    // Displays without area have nothing to show; the arrow alone still
    // tells the direction.
    if (displayWidth > 0 && displayHeight > 0) {
        const Size display{displayWidth, displayHeight};
        drawing.shapes.push_back(PreviewShape{centredOn(target, display), displayCornerRadius, targetFillOpacity,
                                              targetStrokeOpacity, outlineWidth});
        drawing.shapes.push_back(PreviewShape{centredOn(source, display), displayCornerRadius, sourceFillOpacity,
                                              sourceStrokeOpacity, outlineWidth});
        const Size window{windowWidthShare * displayWidth, windowHeightShare * displayHeight};
        drawing.shapes.push_back(
            PreviewShape{centredOn(source, window), windowCornerRadius, windowOpacity, std::nullopt, 0});
    }
    drawing.arrow = PreviewArrow{next, Point{size.width / 2, size.height / 2}, arrowFontSize, arrowOpacity};
    return drawing;
}

}  // namespace

ShortcutPreview::ShortcutPreview(std::optional<SnapPosition> position) : position_(std::move(position)) {}

ShortcutPreview::ShortcutPreview(DisplayMove move) : move_(move) {}

std::optional<DisplayMove> ShortcutPreview::displayMoveForAction(std::string_view action) {
    if (action == ShortcutName::moveToNextDisplay().rawValue()) return DisplayMove::next;
    if (action == ShortcutName::moveToPreviousDisplay().rawValue()) return DisplayMove::previous;
    return std::nullopt;
}

ShortcutPreview ShortcutPreview::forAction(std::string_view action) {
    if (const auto move = displayMoveForAction(action)) return ShortcutPreview(*move);
    return ShortcutPreview(shortcutPositionForAction(std::string(action)));
}

std::vector<Rect> ShortcutPreview::regionsFor(const std::optional<SnapPosition>& position) {
    if (!position) return {};
    if (position->kind == SnapPosition::center) {
        return {Rect(centreMargin, centreMargin, centreShare, centreShare)};
    }
    const SnapPositionRow* row = snapPositionRow(position->kind);
    if (row == nullptr || !row->fraction) return {};
    // A share is measured from the screen's bottom edge, y up; the preview
    // reads from the top.
    const RectFraction& share = *row->fraction;
    return {Rect(share.originX, 1 - (share.originY + share.height), share.width, share.height)};
}

PreviewDrawing ShortcutPreview::drawing(Size size) const {
    if (!(size.width > 0 && size.height > 0)) return {};
    if (move_) return displayMoveDrawing(*move_, size);
    if (position_) return regionDrawing(position_, size);
    return {};
}

}  // namespace quorvale
