// The named snap positions' rows as values: name, direction, title, menu item, default keys, share of the screen.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/hot_keys.h"
#include "window/snap_position.h"
#include "window/window_calculation.h"

namespace quorvale {

// The groups in the order the palette lists them, shortcuts are bound and
// names are exported.
enum class SnapPositionGroup { halves, quarters, columnThirds, twoThirds, rowThirds, fullScreen, centre };

// One named position, as written in snap_position_rows.h. Its name is the
// position's type text, and with it the name of its global shortcut, its
// palette key and its request name.
struct SnapPositionRow {
    SnapPosition::Case position;
    WindowDirection::Case direction;
    SnapPositionGroup group;
    const char* title;
    // The status menu's image; no icon means the position has no menu item.
    const char* menuIcon;
    bool separatorAfterInMenu;
    // Seeded when nothing is stored; nothing means no combination.
    std::optional<KeyCombination> defaultCombination;
    // Whether addresses and agents may name it.
    bool requestable;
    // Its share of the usable area; nothing for `center`, which keeps the
    // window's own size.
    std::optional<RectFraction> fraction;
    // The corner action that takes the same share, if any.
    std::optional<WindowDirection::Case> corner;

    std::string name() const { return SnapPosition(position).typeText(); }
};

// The named positions in the order the palette lists them, shortcuts are
// bound and names are exported: by group, and within a group in the order of
// the snap cases.
std::span<const SnapPositionRow> snapPositionRows();

// The row of a named position; nothing for `custom`.
const SnapPositionRow* snapPositionRow(SnapPosition::Case position);
// The row whose direction or corner is `direction`; nothing for the
// directions no position has.
const SnapPositionRow* snapPositionRowFor(WindowDirection::Case direction);

}  // namespace quorvale
