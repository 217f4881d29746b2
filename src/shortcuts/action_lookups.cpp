// The action-name lookups, over the snap positions' table and the few other names they resolve.
#include "shortcuts/action_lookups.h"

#include "shortcuts/shortcut_titles.h"
#include "window/snap_position_table.h"

namespace quorvale {

// Linear scans over the snap table, then four fixed names, resolve an action's text; a miss gives
// nullopt, except for titles, which fall back to the text itself.
std::optional<ShortcutName> shortcutNameForAction(const std::string& action) {
    for (const SnapPositionRow& row : snapPositionRows()) {
        if (action == row.name()) return ShortcutName(row.name(), row.defaultCombination);
    }
    // Pointers to the names the accessors return by reference, so only the matching one is copied,
    // on return.
    for (const ShortcutName* name : {&ShortcutName::moveToNextDisplay(), &ShortcutName::moveToPreviousDisplay(),
                                     &ShortcutName::cycleSpaces(), &ShortcutName::saveWorkspace()}) {
        if (action == name->rawValue()) return *name;
    }
    return std::nullopt;
}

std::optional<SnapPosition> shortcutPositionForAction(const std::string& action) {
    // Searches the table alone, so an action can have a shortcut name yet no position.
    for (const SnapPositionRow& row : snapPositionRows()) {
        if (action == row.name()) return SnapPosition(row.position);
    }
    return std::nullopt;
}

std::string actionTitle(const std::string& action) {
    return predefinedShortcutTitle(action).value_or(action);
}

}  // namespace quorvale
