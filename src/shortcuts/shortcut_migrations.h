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
// - Unless "shortcutMigrationCompleted" (the first start): the bridge's
//   default table is written into both stores for every name the settings
//   leave unset; a combination the settings hold in the registry's format,
//   written there before the first start, is kept (and copied into the older
//   store, whose records are not trusted).
// - Unless "SaveWorkspaceShortcutFixApplied": saveWorkspace is set to
//   Ctrl+Alt+S in the registry (and so, when mapped, in the older
//   store too), except on the first start when the settings set it: the fix
//   mends only what an earlier run stored.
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
