// The General page's "Reset to Defaults": what it puts back, in which order, and what it announces.
#include <array>
#include <cstdint>

#include "logging/logging_service.h"
#include "platform/login_items.h"
#include "platform/notification_names.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "settings/general/general_settings.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_registry.h"
#include "ui/pipbloom/toast_manager.h"

namespace quorvale {

namespace {

// The shortcuts the reset puts back, in this order; those without a default
// end with none.
const std::array<const ShortcutName*, 6>& resetShortcutNames() {
    static const std::array<const ShortcutName*, 6> names{
        &ShortcutName::saveWorkspace(),   &ShortcutName::quitApp(),     &ShortcutName::addSpace(),
        &ShortcutName::cycleWorkspaces(), &ShortcutName::cycleSpaces(), &ShortcutName::commandPalette(),
    };
    return names;
}

}  // namespace

// This build has no updater, so the reset leaves update settings alone.
// Each notification goes out right after the value it announces is stored;
// the page's own flags are then brought in step without announcing again.
void GeneralSettings::resetToDefaults() {
    logInfo("Resetting general settings to defaults");

    parts_.defaults.setBool(settings_keys::startAtLogin, false);
    parts_.loginItems.setStartAtLogin(false);

    for (const ShortcutName* name : resetShortcutNames()) parts_.shortcuts.reset({*name});
    for (const ShortcutName* name : {&ShortcutName::saveWorkspace(), &ShortcutName::addSpace(), &ShortcutName::quitApp()}) {
        if (const auto& fallback = name->defaultShortcut()) {
            parts_.shortcuts.setShortcut(ShortcutConverter::toShortcut(*fallback), *name);
        }
    }

    parts_.defaults.setBool(settings_keys::windowManagementEnabled, true);
    postToggleChange(notification_names::windowManagementEnabledChanged, true);

    parts_.toasts.setEnabled(true);

    parts_.defaults.setBool(settings_keys::dragToSnapEnabled, true);
    postToggleChange(notification_names::dragToSnapEnabledChanged, true);

    DefaultsManager(parts_.defaults).setSnapModifiers(defaultSnapModifiers);
    parts_.notifications.post(notification_names::snapModifiersChanged, defaultSnapModifiers);

    parts_.defaults.setBool(settings_keys::avoidSystemConflicts, true);
    postToggleChange(notification_names::avoidSystemConflictsChanged, true);

    parts_.defaults.setDouble(settings_keys::layoutSpacing, 0.0);
    parts_.defaults.synchronize();

    syncFromStore();
    logInfo("General settings reset to defaults");
}

}  // namespace quorvale
