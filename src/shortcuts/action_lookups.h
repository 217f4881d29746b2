// Plain action names ("leftHalf", "moveToNextDisplay") to their predefined shortcut name and snap position.
#pragma once

#include <optional>
#include <string>

#include "shortcuts/shortcut_name.h"
#include "window/snap_position.h"

namespace quorvale {

// The predefined shortcut name of an action, with its default combination:
// the snap positions, the two display moves, "cycleSpaces" and
// "saveWorkspace", compared exactly (case matters). Every other text, the
// other predefined names included, gives none.
std::optional<ShortcutName> shortcutNameForAction(const std::string& action);

// The named snap position of an action, compared exactly; never `custom`,
// and none for the display moves.
std::optional<SnapPosition> shortcutPositionForAction(const std::string& action);

// What the program calls an action where the user reads it: a predefined
// name's title ("Left Half", "New Workspace"); any other name as it is.
std::string actionTitle(const std::string& action);

}  // namespace quorvale
