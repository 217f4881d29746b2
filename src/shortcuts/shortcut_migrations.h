// The one-time migrations of stored shortcuts, run at launch before any shortcut is bound.
#pragma once

namespace quorvale {

class LoggingService;
class ShortcutRegistry;
class ShortcutRegistryBridge;
class UserDefaults;

// Each migration runs once per user, marked done by its flag in `defaults`;
// once both flags are set, a run only logs. Safe to run any number of times
// (the shortcut settings run it again whenever they are shown).
//
// - Unless "shortcutMigrationCompleted": every stored combination is cleared
//   and the bridge's default table written into both stores.
// - Unless "SaveWorkspaceShortcutFixApplied": saveWorkspace is set to
//   Control + Option + S in the registry (and so, when mapped, in the older
//   store too).
//
// The lines go out under the shortcut service's name, which binds the
// shortcuts and calls this.
void runShortcutMigrations(ShortcutRegistryBridge& bridge, ShortcutRegistry& registry, UserDefaults& defaults,
                           LoggingService& logger);

namespace shortcut_migrations {
inline constexpr const char* completedKey = "shortcutMigrationCompleted";
inline constexpr const char* saveWorkspaceFixKey = "SaveWorkspaceShortcutFixApplied";
inline constexpr const char* serviceName = "ShortcutService";
}  // namespace shortcut_migrations

}  // namespace quorvale
