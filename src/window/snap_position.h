// Where a request asks a window to go, and the wider set of directions the calculations understand.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/json_codec.h"
#include "window/snap_position_rows.h"

namespace quorvale {

// Where a request asks a window to go. Callers name a case directly
// (`SnapPosition p = SnapPosition::leftHalf;`); only `custom` carries a
// rectangle, an absolute frame in screen space, built with makeCustom.
// The "type" text of every case is its name.
struct SnapPosition {
    enum Case {
#define QUORVALE_SNAP_POSITION_CASE(position, ...) position,
        QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_POSITION_CASE)
#undef QUORVALE_SNAP_POSITION_CASE
        custom,
    };

    Case kind = leftHalf;
    Rect rect;  // meaningful for `custom` only

    SnapPosition() = default;
    SnapPosition(Case c) : kind(c) {}  // NOLINT(google-explicit-constructor): cases read as values
    static SnapPosition makeCustom(const Rect& r);

    std::string typeText() const;
    // The case name; `custom` with its rectangle: "custom((0.0, 0.0, 10.0, 10.0))".
    std::string description() const;
    // Exact and case-sensitive; "custom" is not a named case and gives nothing.
    static std::optional<SnapPosition> fromTypeText(std::string_view text);
    // Every case but `custom`, in declaration order.
    static const std::vector<SnapPosition>& allNamedCases();
    // The sixteen positions that addresses and agents may name, exactly:
    // halves, quarters, the full screen, the centre, and the thirds and two
    // thirds across the width. The thirds across the height and custom
    // rectangles are left out on purpose.
    static std::optional<SnapPosition> fromRequestName(std::string_view name);

    // Same case; for `custom`, rectangles equal as rectangles.
    friend bool operator==(const SnapPosition& a, const SnapPosition& b);
};

// The vocabulary of the rectangle calculation, the mover and the drag zones:
// every position's direction (with `fullscreen` called `maximize`) in the
// positions' order, then the corners, size steps, almost-maximise and the
// specified size. Only the texts are stored, never the order.
struct WindowDirection {
    enum Case {
#define QUORVALE_SNAP_DIRECTION_CASE(position, direction, ...) direction,
        QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_DIRECTION_CASE)
#undef QUORVALE_SNAP_DIRECTION_CASE
#define QUORVALE_SNAP_CORNER_CASE(position, direction, listedWith, title, menu, defaultKeys, requestable, share, \
                                  calculation, corner)                                                      \
    QUORVALE_SNAP_IF(QUORVALE_SNAP_ENUMERATOR, , corner)
        QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_CORNER_CASE)
#undef QUORVALE_SNAP_CORNER_CASE
        larger,
        smaller,
        largerWidth,
        smallerWidth,
        almostMaximize,
        specified,
        custom,
    };

    Case kind = leftHalf;
    Rect rect;  // meaningful for `custom` only

    WindowDirection() = default;
    WindowDirection(Case c) : kind(c) {}  // NOLINT(google-explicit-constructor): cases read as values
    static WindowDirection makeCustom(const Rect& r);

    std::string typeText() const;
    std::string description() const;
    static std::optional<WindowDirection> fromTypeText(std::string_view text);
    static const std::vector<WindowDirection>& allNamedCases();

    friend bool operator==(const WindowDirection& a, const WindowDirection& b);
};

// Same-named direction, except fullscreen -> maximize; custom keeps its rectangle.
WindowDirection directionFor(const SnapPosition& position);

// {"type": "<case>"}, and for custom also "rect": [x, y, width, height].
// Decoding reads nothing but "type" for a named case. Encoding a custom
// rectangle with a non-finite number throws std::domain_error.
void to_json(Json& j, const SnapPosition& p);
void from_json(const Json& j, SnapPosition& p);
void to_json(Json& j, const WindowDirection& d);
void from_json(const Json& j, WindowDirection& d);

std::ostream& operator<<(std::ostream& os, const SnapPosition& p);
std::ostream& operator<<(std::ostream& os, const WindowDirection& d);

}  // namespace quorvale
