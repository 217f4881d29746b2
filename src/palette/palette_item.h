// The palette's records: a row (space, workspace, layout or action), a runnable action, an item's panel entry and a request to the host.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "layouts/layout_template.h"
#include "platform/uuid.h"
#include "spaces/workspace_space.h"
#include "workspaces/workspace.h"

namespace quorvale {

// One runnable row of the palette. `name` is the only field the search
// reads; `key` names the row ("a-" + key) and its predefined shortcut.
struct PaletteAction {
    std::string name;
    std::string key;
    // True for actions on another application's window: the palette closes,
    // that application gets the focus back, and only then does `execute` run.
    bool reactivatePreviousApp = false;
    std::function<void()> execute;
};

// One row of the palette: a copy of the record it shows.
using PaletteItem = std::variant<WorkspaceSpace, Workspace, CustomLayoutTemplate, PaletteAction>;

// The row's identity in the list: "g-", "w-" or "cl-" followed by the
// record's UUID text, or "a-" followed by the action's key. A workspace
// without an id is named by its place in the list the palette read it from
// ("w-#" + index), so that the row keeps one identity while the list stands
// and the list can scroll to it.
std::string paletteItemId(const PaletteItem& item, std::size_t sourceIndex = 0);
// The record's name, or the action's.
const std::string& paletteItemTitle(const PaletteItem& item);

// How an entry of an item's actions panel is tinted: the secondary label
// colour, or the platform's red for the destructive ones.
enum class PaletteItemActionTint { secondary, destructive };

// One entry of an item's actions panel; built anew, with a new id, each time
// the panel's list is built.
struct PaletteItemAction {
    Uuid id;
    std::string name;
    // An image of the program's own set: "Pencil", "DocumentOnDocumentFilled", "Trash".
    std::string icon;
    PaletteItemActionTint tint = PaletteItemActionTint::secondary;
    std::function<void()> action;
};

// What the palette asks of its host: open an editor on a record, or a form
// for a new one. The host closes the palette first.
struct PaletteExternalAction {
    enum class Kind { editSpace, editWorkspace, editLayout, newSpace, newWorkspace, newLayout };
    Kind kind;
    std::optional<WorkspaceSpace> space;
    std::optional<Workspace> workspace;
    std::optional<CustomLayoutTemplate> layout;
};

}  // namespace quorvale
