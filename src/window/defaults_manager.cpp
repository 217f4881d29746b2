// The shared window-management settings with their fallbacks.
#include "window/defaults_manager.h"

#include "platform/user_defaults.h"

namespace quorvale {

// Reads each setting from the store at the moment it is asked for and replaces a missing or
// unusable value with a fallback. The on/off settings share one helper that tests for the key
// first, so that an absent key gives true while a stored false stays false. The other readers
// fetch the raw JSON value and check its type before converting it.
bool DefaultsManager::boolDefaultingToTrue(const char* key) const {
    if (!defaults_.contains(key)) return true;
    return defaults_.boolValue(key);
}

bool DefaultsManager::windowManagementEnabled() const { return boolDefaultingToTrue(windowManagementEnabledKey); }
bool DefaultsManager::showSpaceLabelInStatusBar() const { return boolDefaultingToTrue(showSpaceLabelInStatusBarKey); }
bool DefaultsManager::layoutLockEnabled() const { return boolDefaultingToTrue(layoutLockEnabledKey); }
bool DefaultsManager::dragToSnapEnabled() const { return boolDefaultingToTrue(dragToSnapEnabledKey); }
bool DefaultsManager::avoidSystemConflicts() const { return boolDefaultingToTrue(avoidSystemConflictsKey); }

std::optional<std::uint64_t> DefaultsManager::snapModifiers() const {
    const std::optional<Json> stored = defaults_.object(snapModifiersKey);
    if (!stored) return std::nullopt;
    // Tested before the signed case, because a value above the signed 64-bit range would turn
    // negative there. A signed 5 passes the next line as 5; -1 and 5.0 give nothing.
    if (stored->is_number_unsigned()) return stored->get<std::uint64_t>();
    if (stored->is_number_integer() && stored->get<std::int64_t>() >= 0) return stored->get<std::uint64_t>();
    return std::nullopt;
}

void DefaultsManager::setSnapModifiers(std::uint64_t modifiers) {
    defaults_.setObject(snapModifiersKey, Json(modifiers));
}

double DefaultsManager::vibrancyTranslucency() const {
    const std::optional<Json> stored = defaults_.object(vibrancyTranslucencyKey);
    // Whole numbers count too: a stored 1 is returned as 1.0.
    if (!stored || !stored->is_number()) return 0.7;
    return stored->get<double>();
}

std::optional<Uuid> DefaultsManager::lastRestoredWorkspaceID() const {
    const std::optional<Json> stored = defaults_.object(lastRestoredWorkspaceIDKey);
    if (!stored || !stored->is_string()) return std::nullopt;
    return Uuid::parse(stored->get<std::string>());
}

void DefaultsManager::setLastRestoredWorkspaceID(std::optional<Uuid> id) {
    if (!id) {
        defaults_.removeObject(lastRestoredWorkspaceIDKey);
        return;
    }
    defaults_.setString(lastRestoredWorkspaceIDKey, id->uuidString());
}

}  // namespace quorvale
