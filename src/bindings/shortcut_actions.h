// What the shortcut handlers reach beyond the services they hold: the application's actions and the custom layouts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/published.h"
#include "platform/uuid.h"
#include "workspaces/workspace.h"

namespace quorvale {

// The six layouts every installation has; they belong to the global space.
enum class BuiltInLayout { full, halves, thirds, fourths, mainLeft, mainRight };

// One custom layout as its shortcut sees it.
struct LayoutShortcutItem {
    Uuid id;
    std::string name;
    // None: the global space.
    std::optional<Uuid> spaceId;
    // Counts only when both are present.
    std::optional<std::uint16_t> shortcutKeyCode;
    std::optional<std::uint64_t> shortcutModifiers;
};

// The custom layouts whose shortcuts are bound. The layout store stands
// behind it once there is one; until then NoCustomLayouts offers none.
class CustomLayoutSource {
public:
    virtual ~CustomLayoutSource() = default;
    // The space's layouts, then the global space's not already listed; for
    // none (the global space), the global space's alone.
    virtual std::vector<LayoutShortcutItem> layoutsForSpace(const std::optional<Uuid>& spaceId) const = 0;
    // `handler` runs after every later change of the list, never for the
    // list as it is now.
    [[nodiscard]] virtual Subscription subscribeChanges(std::function<void()> handler) = 0;
};

class NoCustomLayouts final : public CustomLayoutSource {
public:
    std::vector<LayoutShortcutItem> layoutsForSpace(const std::optional<Uuid>&) const override { return {}; }
    Subscription subscribeChanges(std::function<void()>) override { return {}; }
};

// The application's actions that shortcuts start. Each runs on the main
// thread and returns at once; work that takes time (arranging windows, a
// restore) goes on in a task of the callee's own. Any of them may be empty
// while the part of the program behind it does not exist: a press then only
// logs that the action is not available.
struct ShortcutActions {
    // Captures the current windows and opens the save-workspace window.
    std::function<void()> saveCurrentWorkspace;
    // Opens the window for a new custom layout.
    std::function<void()> newLayout;
    // Opens the add-space window.
    std::function<void()> addSpace;
    // Opens the command palette, or closes it when it is open.
    std::function<void()> toggleCommandPalette;
    // Ends the program as a normal quit does, without asking.
    std::function<void()> quit;
    // Arranges the screen's eligible windows in a built-in layout.
    std::function<void(BuiltInLayout)> applyLayout;
    // Arranges the eligible windows in a custom layout's panes.
    std::function<void(LayoutShortcutItem)> applyCustomLayout;
    // Restores a workspace; `automatic` marks a restore the user did not ask
    // for by name (a cycle), which never closes other applications.
    std::function<void(Workspace, bool automatic)> restoreWorkspace;
};

}  // namespace quorvale
