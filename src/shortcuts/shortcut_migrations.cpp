// First-run reset of the stored shortcuts to the default table, and the one-time Save Workspace fix.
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

    if (defaults.boolValue(completedKey)) {
        logger.debug("Migration already completed, using existing values", serviceName, category);
    } else {
        logger.debug("First-time migration needed", serviceName, category);
        bridge.resetAllToDefaults();
        defaults.setBool(completedKey, true);
        logger.debug("Migration marked as completed", serviceName, category);
    }

    if (defaults.boolValue(saveWorkspaceFixKey)) {
        logger.debug("Save Workspace shortcut fix already applied", serviceName, category);
    } else {
        logger.info("Applying one-time Save Workspace shortcut fix", serviceName, category);
        // Whatever was stored for it before is replaced once by today's
        // default; the registry's change notification carries it into the
        // older store.
        registry.setShortcut(Shortcut(1, modifier::control | modifier::option), ShortcutName::saveWorkspace());
        defaults.setBool(saveWorkspaceFixKey, true);
        logger.info("Save Workspace shortcut fix applied - reset to Control + Option + S", serviceName, category);
    }

    logger.debug("Migration complete.", serviceName, category);
}

}  // namespace quorvale
