// A workspace's global shortcut, kept in step in the workspace record and in
// the shortcut registry. The many debug lines are there for diagnosing
// shortcuts that do not fire.

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "logging/logging_service.h"
#include "platform/hot_keys.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Uppercase digits without a prefix, so callers write the "0x" themselves: 255 gives "FF". A
// 64-bit value needs at most 16 digits and the terminator, which the buffer holds.
std::string hex(std::uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
    return buffer;
}

// Keeps an unset field apart from a stored zero in the log: the first reads "nil", the second "0".
template <class T>
std::string orNil(const std::optional<T>& value) {
    return value ? std::to_string(*value) : "nil";
}

std::string flag(std::uint64_t modifiers, std::uint64_t bit) { return (modifiers & bit) != 0 ? "true" : "false"; }

// The registry's value as a log shows it: its numbers, and its keys when
// they have a text.
std::string describe(const Shortcut& shortcut) {
    std::string out =
        "keyCode=" + std::to_string(shortcut.keyCode) + ", modifiers=" + std::to_string(shortcut.modifiers());
    // The numbers are written first and the text only added, so a combination without a display
    // text still shows up in the log.
    if (const auto text = ShortcutConverter::displayString(shortcut)) out += " (" + *text + ")";
    return out;
}

}  // namespace

void WorkspaceService::updateWorkspaceShortcut(Uuid id, std::uint16_t keyCode, std::uint64_t modifiers) {
    // The lambda holds copies of the arguments because it runs after this call has returned. Once
    // the stored list is in, it calls this method again, and the id is looked up in that list.
    if (deferUntilLoaded([this, id, keyCode, modifiers] { updateWorkspaceShortcut(id, keyCode, modifiers); })) return;
    logDebug("updateWorkspaceShortcut called for workspace ID " + id.uuidString());
    logDebug("keyCode=" + std::to_string(keyCode) + " (0x" + hex(keyCode) + "), modifiers=" +
             std::to_string(modifiers) + " (0x" + hex(modifiers) + ")");

    const auto& current = workspaces.get();
    // Ids may occur twice in the list; only the first record with this id is changed. The record's
    // id is optional, and one without an id never matches.
    const auto it = std::find_if(current.begin(), current.end(),
                                 [&](const Workspace& workspace) { return workspace.id == id; });
    if (it == current.end()) {
        logWarning("Failed to update workspace shortcut: ID " + id.uuidString() + " not found.");
        return;
    }
    const auto index = static_cast<std::size_t>(it - current.begin());
    // The edit is made on a copy, as the published list shares its records. The name is copied
    // too, because the record is moved away before the last log lines use it.
    Workspace workspace = *it;
    const std::string name = workspace.name;
    logDebug("Found workspace at index " + std::to_string(index) + ": '" + name + "'");

    // This choice affects the log only. The same values again still save, write the registry and
    // post the notification, which brings a registry entry that had drifted back in step. An unset
    // field is not equal to 0, so clearing a record that has no shortcut takes the second branch.
    if (workspace.shortcutKeyCode == keyCode && workspace.shortcutModifiers == modifiers) {
        logDebug("No change needed, shortcut is already set to these values");
    } else {
        logDebug("Updating shortcut from keyCode=" + orNil(workspace.shortcutKeyCode) +
                 ", modifiers=" + orNil(workspace.shortcutModifiers));
        logDebug("to keyCode=" + std::to_string(keyCode) + ", modifiers=" + std::to_string(modifiers));
    }

    // Only both zeros together mean clearing. Key code 0 with modifiers set, or a key code with
    // modifiers 0, is stored as a combination.
    const bool clearing = keyCode == 0 && modifiers == 0;
    if (clearing) {
        logDebug("Clearing shortcut for workspace '" + name + "'");
        workspace.shortcutKeyCode.reset();
        workspace.shortcutModifiers.reset();
    } else {
        workspace.shortcutKeyCode = keyCode;
        workspace.shortcutModifiers = modifiers;
    }

    // Published before the save, since saveWorkspaces writes the list as it stands. `current` and
    // `it` belong to the list before the change and are not used after this.
    workspaces.set(current.replacing(index, std::move(workspace)));
    logDebug("Updated workspace in memory");

    logDebug("Saving to persistent storage");
    saveWorkspaces();
    userDefaults_.synchronize();
    logDebug("Forced UserDefaults synchronization");

    // The text serves the log only; a combination without one is still registered.
    if (const auto text = shortcutDisplayString(keyCode, modifiers)) {
        logDebug("Shortcut display string: '" + *text + "'");
    } else {
        logWarning("Could not generate shortcut display string");
    }

    logDebug("Modifier flags breakdown:");
    logDebug("  Control: " + flag(modifiers, modifier::control));
    logDebug("  Option: " + flag(modifiers, modifier::option));
    logDebug("  Shift: " + flag(modifiers, modifier::shift));
    logDebug("  Command: " + flag(modifiers, modifier::command));
    logDebug("  Raw value: " + std::to_string(modifiers) + " (0x" + hex(modifiers) + ")");

    // The entry is named by the id and not by the workspace's name, so renaming a workspace does
    // not detach its shortcut.
    const ShortcutName registryName = ShortcutName::workspace(id);
    if (clearing) {
        logDebug("Clearing shortcut in registry for " + registryName.rawValue());
        shortcutRegistry_.setShortcut(std::nullopt, registryName);
        logDebug("Registry entry for " + registryName.rawValue() + " set to nil");
        // Read back to see whether the entry is really gone. A leftover is only warned about; the
        // steps below run either way.
        if (const auto left = shortcutRegistry_.getShortcut(registryName)) {
            logWarning("Registry still holds a shortcut for " + registryName.rawValue() + " (" + describe(*left) +
                       "): clearing failed");
        } else {
            logDebug("Verified: no shortcut registered for " + registryName.rawValue());
        }
    } else {
        const Shortcut value(keyCode, modifiers);
        logDebug("Updating shortcut registry:");
        logDebug("  Shortcut name: " + registryName.rawValue());
        logDebug("  Key: " + std::to_string(value.keyCode));
        logDebug("  Modifiers: " + std::to_string(value.modifiers()) + " (0x" + hex(value.modifiers()) + ")");
        shortcutRegistry_.setShortcut(value, registryName);
        logDebug("Shortcut registry updated");
        // This asks only whether an entry exists; the log line shows its numbers, to be compared
        // with those asked for.
        if (const auto stored = shortcutRegistry_.getShortcut(registryName)) {
            logDebug("Verified shortcut in registry: " + describe(*stored));
        } else {
            logWarning("Failed to set shortcut in registry for " + registryName.rawValue());
        }
    }
    // The registry keeps its entries in a store of its own.
    shortcutRegistry_.synchronize();
    logDebug("UserDefaults synchronized after registry update");

    logInfo("Updated shortcut for workspace '" + name + "': keyCode=" + std::to_string(keyCode) +
            ", modifiers=" + std::to_string(modifiers));

    logDebug("Posting notification to refresh menu");
    // Posted after both the record and the registry have been written, so an observer that reads
    // either one finds the new state. An unknown id returned earlier and posts nothing.
    notifications_.post(notification_names::refreshStatusMenu);
    logDebug("Notification posted");
    logDebug("updateWorkspaceShortcut completed for workspace '" + name + "'");
}

std::vector<std::string> WorkspaceService::clearShortcuts(std::set<Uuid> ids) {
    // The deferred call's result is dropped, so a caller during the load gets an empty list even
    // if shortcuts are cleared later.
    if (deferUntilLoaded([this, ids] { clearShortcuts(ids); })) return {};
    std::vector<std::string> cleared;
    std::vector<ShortcutName> registryNames;
    // One field is enough, so a half-filled record, such as a key code without modifiers, is
    // cleared as well.
    const auto inRecord = [](const Workspace& workspace) {
        return workspace.shortcutKeyCode || workspace.shortcutModifiers;
    };
    // Record and registry are tracked apart because either may hold a shortcut the other lacks.
    // With one workspace set only in its record, one only in the registry and one in both,
    // `cleared` gets three names, `registryNames` two, and two records are edited.
    bool recordsChanged = false;
    for (const Workspace& workspace : workspaces.get()) {
        // A workspace without an id cannot be listed and has no registry name to look up.
        if (!workspace.id || !ids.contains(*workspace.id)) continue;
        const ShortcutName registryName = ShortcutName::workspace(*workspace.id);
        const bool inRegistry = shortcutRegistry_.getShortcut(registryName).has_value();
        if (!inRecord(workspace) && !inRegistry) continue;
        if (inRecord(workspace)) recordsChanged = true;
        if (inRegistry) registryNames.push_back(registryName);
        cleared.push_back(workspace.name);
    }
    // Leaves before anything is published, saved or posted, also when `ids` is empty or names no
    // stored workspace.
    if (cleared.empty()) {
        logDebug("No workspace shortcut to clear");
        return cleared;
    }
    if (recordsChanged) {
        // The loop above only read the list; the change is made here in one publication. The
        // condition leaves out workspaces whose shortcut was in the registry alone, as their
        // records need no edit.
        workspaces.set(workspaces->editing(
            [&](const Workspace& workspace) {
                return workspace.id && ids.contains(*workspace.id) && inRecord(workspace);
            },
            [](Workspace& workspace) {
                workspace.shortcutKeyCode.reset();
                workspace.shortcutModifiers.reset();
            }));
        saveWorkspaces();
        userDefaults_.synchronize();
    }
    // Skipped when the shortcuts were in the records only, as the registry then has nothing to let
    // go.
    if (!registryNames.empty()) {
        // None of these names has a default, so a reset leaves each with
        // neither a combination nor a hot key, in one binding pass.
        shortcutRegistry_.reset(registryNames);
        shortcutRegistry_.synchronize();
    }
    logInfo("Cleared the shortcuts of " + std::to_string(cleared.size()) + " workspaces");
    notifications_.post(notification_names::refreshStatusMenu);
    return cleared;
}

}  // namespace quorvale
