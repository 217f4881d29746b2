// The predefined names' handlers: window actions, and application actions ending with the active space's workspaces.
#include <cstddef>
#include <utility>
#include <vector>

#include "bindings/cycle_actions.h"
#include "bindings/shortcut_service.h"
#include "window/snap_position.h"
#include "window/snap_position_table.h"
#include "window/window_snapping_service.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Binds the names fixed in the program to their handlers. One half covers windows: a snap for each
// row of the position table, the two moves between displays, and the built-in layouts, whose names
// are paired with their layout by this row type. The other half binds the application's actions
// and then hands the workspace list to registerWorkspacesOf, which registers those of the active
// space. Handlers look at `actions_` and `cycling_` when the key is pressed, not when they are
// bound, so an absent action leads to a log line instead of a missing binding.
struct LayoutRow {
    const ShortcutName& name;
    BuiltInLayout layout;
};

}  // namespace

void ShortcutService::registerWindowActionShortcuts() {
    logDebug("Registering window management shortcuts...");
    // The table drives the names, the default combinations and the positions together, so a new
    // row gets its shortcut without a change here. Each handler holds its own SnapPosition and
    // does not lean on the row.
    for (const SnapPositionRow& row : snapPositionRows()) {
        // The snapping service logs the snap and moves the window in a task
        // of its own.
        bind(ShortcutName(row.name(), row.defaultCombination), [this, snap = SnapPosition(row.position)] { snapping_.snap(snap); },
             Work::windowAction);
    }
    bind(ShortcutName::moveToNextDisplay(), [this] { snapping_.moveToNextDisplay(); }, Work::windowAction);
    bind(ShortcutName::moveToPreviousDisplay(), [this] { snapping_.moveToPreviousDisplay(); }, Work::windowAction);
    const LayoutRow layouts[] = {
        {ShortcutName::applyLayoutHalves(), BuiltInLayout::halves},
        {ShortcutName::applyLayoutThirds(), BuiltInLayout::thirds},
        {ShortcutName::applyLayoutFourths(), BuiltInLayout::fourths},
        {ShortcutName::applyLayoutMainLeft(), BuiltInLayout::mainLeft},
        {ShortcutName::applyLayoutMainRight(), BuiltInLayout::mainRight},
        {ShortcutName::applyLayoutFull(), BuiltInLayout::full},
    };
    for (const LayoutRow& row : layouts) {
        // The layout is copied into the handler because `layouts` is a local array: a captured
        // reference to the row would dangle as soon as this function returns, long before a press.
        bind(row.name, [this, layout = row.layout] {
            if (actions_.applyLayout) {
                actions_.applyLayout(layout);
            } else {
                logInfo("Layouts are not available");
            }
        });
    }
    logDebug("Window management shortcuts registered");
}

void ShortcutService::registerAppActionShortcuts() {
    bindAppActions();
    const auto& list = workspaces_.workspaces.get();
    // Reserved for the whole list, though only the active space's workspaces are inserted: an
    // upper bound that spares a count beforehand and keeps the set from rehashing during the walk.
    workspaceIds().reserve(workspaceIds().size() + list.size());
    registerWorkspacesOf(list, workspaces_.activeSpaceId.get(), 0, list.size());
    logDebug("Workspace shortcuts registration complete");
}

void ShortcutService::bindAppActions() {
    logDebug("Registering workspace shortcuts...");
    // `perform` gets the action as it stands at the press, together with the words that name it to
    // the user of the log.
    bind(ShortcutName::saveWorkspace(), [this] {
        logInfo("Save Workspace shortcut triggered");
        perform(actions_.saveCurrentWorkspace, "Save Workspace");
    }, Work::opensWindow);
    bind(ShortcutName::newLayout(), [this] {
        logInfo("New Layout shortcut triggered");
        perform(actions_.newLayout, "New Layout");
    }, Work::opensWindow);
    bind(ShortcutName::addSpace(), [this] {
        logInfo("Add Space shortcut triggered");
        perform(actions_.addSpace, "Add Space");
    }, Work::opensWindow);
    bind(ShortcutName::quitApp(), [this] {
        logInfo("Quit App shortcut triggered");
        perform(actions_.quit, "Quit");
    });
    bind(ShortcutName::cycleWorkspaces(), [this] {
        logInfo("Cycle workspaces shortcut triggered");
        // The pointer may be null, and the shortcut is bound all the same; a press then only logs.
        if (cycling_ != nullptr) {
            cycling_->cycleWorkspaces();
        } else {
            logInfo("Cycling is not available");
        }
    });
    bind(ShortcutName::cycleSpaces(), [this] {
        logInfo("Cycle spaces shortcut triggered");
        if (cycling_ != nullptr) {
            cycling_->cycleSpaces();
        } else {
            logInfo("Cycling is not available");
        }
    });
    bind(ShortcutName::commandPalette(), [this] {
        logInfo("Command palette shortcut triggered");
        perform(actions_.toggleCommandPalette, "Command palette");
    }, Work::opensWindow);
}

// Registers the part of the list from `from` up to but not including `to`, so neighbouring ranges
// neither overlap nor leave a gap: 0 to 500 and 500 to 1000 cover 1000 entries once each. `to`
// must not exceed the list's size, and `from` must not exceed `to`.
void ShortcutService::registerWorkspacesOf(const SharedList<Workspace>& list, const std::optional<Uuid>& space,
                                           std::size_t from, std::size_t to) {
    // The list itself, not a copy of the space's part: it can hold
    // thousands, and the ones with a shortcut share their record with it.
    const auto first = list.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = list.begin() + static_cast<std::ptrdiff_t>(to);
    for (auto it = first; it != last; ++it) {
        const Workspace& workspace = *it;
        // Both sides are optionals, so with no active space exactly the workspaces without a space
        // match. With A active, those without a space are passed over, as are those of other
        // spaces.
        if (!workspace.id || workspace.spaceId != space) continue;
        registerWorkspaceRecord(*workspace.id, workspace, it.entry(), std::nullopt, false);
    }
}

}  // namespace quorvale
