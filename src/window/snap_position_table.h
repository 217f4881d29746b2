// Every named snap position in one table: its name, title, menu icon, default keys and its share of the screen.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/hot_keys.h"
#include "window/snap_position.h"
#include "window/window_calculation.h"

namespace quorvale {

// One named position. Its name is the position's type text, and with it the
// name of its global shortcut, its palette key and its request name.
struct SnapPositionRow {
    SnapPosition::Case position;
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

    std::string name() const { return SnapPosition(position).typeText(); }
};

// The named positions in the order the palette lists them, shortcuts are
// bound and names are exported: halves, quarters, column thirds, two thirds,
// row thirds, full screen, centre. That is not the order of the snap cases.
std::span<const SnapPositionRow> snapPositionRows();

// The row of a named position; nothing for `custom`.
const SnapPositionRow* snapPositionRow(SnapPosition::Case position);

}  // namespace quorvale
