// First-run defaults for the shortcuts the settings leave unset, and the one-time Save Workspace fix.
#include "shortcuts/shortcut_migrations.h"

#include "logging/logging_service.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"

namespace quorvale {

void runShortcutMigrations(ShortcutRegistryBridge& bridge, ShortcutRegistry& registry, UserDefaults& defaults,
                           LoggingService& logger) {
    using namespace shortcut_migrations;
    const auto& category = shortcutsLogCategory();
    logger.debug("Migrating existing shortcuts...", serviceName, category);

    // Without the first flag no earlier run has set any combination: what
    // the registry holds was written into the settings by the user.
    const bool firstStart = !defaults.boolValue(completedKey);
    // Read before the defaults below are stored.
    const bool settingsSetSaveWorkspace = firstStart && registry.hasStoredEntry(ShortcutName::saveWorkspace());
    if (!firstStart) {
        logger.debug("Migration already completed, using existing values", serviceName, category);
    } else {
        logger.debug("First-time migration needed", serviceName, category);
        bridge.resetUnsetToDefaults();
        defaults.setBool(completedKey, true);
        logger.debug("Migration marked as completed", serviceName, category);
    }

    if (defaults.boolValue(saveWorkspaceFixKey)) {
        logger.debug("Save Workspace shortcut fix already applied", serviceName, category);
    } else if (settingsSetSaveWorkspace) {
        // The fix mends what an earlier run stored; there was none.
        defaults.setBool(saveWorkspaceFixKey, true);
        logger.info("Save Workspace shortcut fix not needed - the settings set the shortcut", serviceName, category);
    } else {
        logger.info("Applying one-time Save Workspace shortcut fix", serviceName, category);
        // Whatever was stored for it before is replaced once by today's
        // default; the registry's change notification carries it into the
        // older store.
        const Shortcut fixed(1, modifier::control | modifier::option);
        registry.setShortcut(fixed, ShortcutName::saveWorkspace());
        defaults.setBool(saveWorkspaceFixKey, true);
        logger.info(
            [&] { return "Save Workspace shortcut fix applied - reset to " + *ShortcutConverter::displayString(fixed); },
            serviceName, category);
    }

    logger.debug("Migration complete.", serviceName, category);
}

}  // namespace quorvale
