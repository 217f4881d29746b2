// The rows of the named snap positions, expanded from their list and put in the order they are listed.
#include "window/snap_position_table.h"

#include <algorithm>
#include <array>

namespace quorvale {

namespace {

// The names the list's columns are written with.
constexpr double third = 1.0 / 3.0;
constexpr double twoThirds = 2.0 / 3.0;
constexpr double sixth = 1.0 / 6.0;
constexpr std::optional<KeyCombination> noKeys = std::nullopt;
constexpr std::optional<RectFraction> keepsSize = std::nullopt;

// The rows give just the key code; control and option are added here, so changing this line moves
// the default shortcut of any row that uses it.
constexpr std::optional<KeyCombination> keys(std::uint16_t keyCode) {
    return KeyCombination{keyCode, modifier::control | modifier::option};
}

constexpr std::optional<RectFraction> share(double x, double y, double width, double height, bool extendsToMaxX,
                                            bool extendsToMaxY, bool standsAlone = false) {
    return RectFraction{x, y, width, height, extendsToMaxX, extendsToMaxY, standsAlone};
}

// Both members have defaults, so a row that puts nothing between the braces gets a null icon and
// no separator, which the header reads as no menu item.
struct Menu {
    const char* icon = nullptr;
    bool separatorAfter = false;
};

SnapPositionRow makeRow(SnapPosition::Case position, WindowDirection::Case direction, SnapPositionGroup group,
                        const char* title, Menu menu, std::optional<KeyCombination> defaultKeys, bool requestable,
                        std::optional<RectFraction> fraction, std::optional<WindowDirection::Case> corner) {
    return SnapPositionRow{position,    direction,   group,    title, menu.icon, menu.separatorAfter, defaultKeys,
                           requestable, fraction, corner};
}

#define QUORVALE_SNAP_MENU(unused, action, icon, separatorAfter) icon, separatorAfter
#define QUORVALE_SNAP_CORNER(unused, corner) WindowDirection::corner
#define QUORVALE_SNAP_ROW(position, direction, listedWith, title, menu, defaultKeys, requestable, share, calculation, \
                          corner)                                                                                 \
    makeRow(SnapPosition::position, WindowDirection::direction, SnapPositionGroup::listedWith, title,            \
            Menu{QUORVALE_SNAP_IF(QUORVALE_SNAP_MENU, , menu)}, defaultKeys, requestable, share,                 \
            std::optional<WindowDirection::Case>{QUORVALE_SNAP_IF(QUORVALE_SNAP_CORNER, , corner)}),

// The array's length is the value of SnapPosition::custom, so the named cases must come before it
// and number exactly that many. A row too many does not compile, while a row too few leaves a
// zeroed entry that the lookups below would also walk over.
std::array<SnapPositionRow, SnapPosition::custom> listedRows() {
    std::array<SnapPositionRow, SnapPosition::custom> listed{{QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_ROW)}};
    // The sort has to be stable: rows of one group compare equal, and they must keep the order in
    // which they were listed.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const SnapPositionRow& a, const SnapPositionRow& b) { return a.group < b.group; });
    return listed;
}

#undef QUORVALE_SNAP_MENU
#undef QUORVALE_SNAP_CORNER
#undef QUORVALE_SNAP_ROW

// Made on first use, so that it is there for any caller, however early.
const std::array<SnapPositionRow, SnapPosition::custom>& rows() {
    // The static is filled once, even when several threads ask at the same time, and lives until
    // the program ends. Pointers and spans into it therefore stay valid, and callers must not free
    // them.
    static const std::array<SnapPositionRow, SnapPosition::custom> listed = listedRows();
    return listed;
}

}  // namespace

std::span<const SnapPositionRow> snapPositionRows() { return rows(); }

const SnapPositionRow* snapPositionRow(SnapPosition::Case position) {
    for (const SnapPositionRow& row : rows()) {
        if (row.position == position) return &row;
    }
    return nullptr;
}

const SnapPositionRow* snapPositionRowFor(WindowDirection::Case direction) {
    for (const SnapPositionRow& row : rows()) {
        // An empty corner compares unequal to any direction, so rows without one match by
        // direction alone. If two rows could match, the earlier one in sorted order wins.
        if (row.direction == direction || row.corner == direction) return &row;
    }
    return nullptr;
}

}  // namespace quorvale
