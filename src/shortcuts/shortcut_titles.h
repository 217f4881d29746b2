// What a shortcut name is called where the user reads it: the windows' titles of the predefined actions, and items by their names.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_map>

#include "shortcuts/shortcut_conflicts.h"
#include "shortcuts/shortcut_name.h"

namespace quorvale {

// The title the windows give a predefined name's action: a snap position's
// title ("Left Half"), "Next Display", "New Workspace", "Command Palette",
// a built-in layout's name ("Halves") and so on; newLayout included.
// Nothing for any other text (per-item and temporary names).
std::optional<std::string> predefinedShortcutTitle(const std::string& rawName);

// A name's title: a predefined name's as above; a workspace's, space's or
// layout's name by the item it belongs to in `owners` ("Work"); the raw
// name when it is neither (an item that is gone, a temporary name).
std::string shortcutTitle(const ShortcutName& name, const ShortcutOwners& owners);

// The same, with the kind of an item before its name, for a line read
// outside the program's windows, where nothing else says what "Work" is:
// "Left Half", "workspace “Work”", "space “Home”", "layout “Grid”".
std::string shortcutTitleWithKind(const ShortcutName& name, const ShortcutOwners& owners);

// shortcutTitleWithKind for many names against the same owners, as a line
// about thousands of items needs: each item is found through a table made
// once, not by going through its list.
class ShortcutTitles {
public:
    explicit ShortcutTitles(ShortcutOwners owners);
    // The tables point into the owners held.
    ShortcutTitles(const ShortcutTitles&) = delete;
    ShortcutTitles& operator=(const ShortcutTitles&) = delete;
    std::string withKind(const ShortcutName& name) const;

private:
    ShortcutOwners owners_;
    // Workspaces, spaces and layouts, by id.
    std::array<std::unordered_map<Uuid, const ShortcutOwner*>, 3> byId_;
};

}  // namespace quorvale
