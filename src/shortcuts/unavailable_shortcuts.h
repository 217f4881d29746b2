// Notices for the user about shortcuts another program holds or this keyboard cannot type.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shortcuts/shortcut_name.h"

namespace quorvale {

class ShortcutRegistry;

// One line per combination among `names` that the registry wanted to grab
// and could not, in the order of `names`, for a user who has no other way to
// learn why a shortcut does nothing:
//
//     Ctrl+Alt+Left (leftHalf) is held by another program; left to it
//     Ctrl+Alt+X (a, b) has no key on this keyboard
//
// Names that share a combination share its line. Names the registry does not
// try to grab (no handler, no combination, disabled) are left out.
//
// With `title`, the lines are for a window, where a user knows the
// shortcuts by the titles `title` gives them, not by their names:
//
//     Left Half: Ctrl+Alt+Left is used by another program
//     Maximize, Almost Maximize: Ctrl+Alt+X has no key on this keyboard
std::vector<std::string> unavailableShortcutNotices(ShortcutRegistry& registry, const std::vector<ShortcutName>& names,
                                                    const std::function<std::string(const ShortcutName&)>& title = {});

}  // namespace quorvale
