// Typed reads, with fixed fallbacks, of the few window-management settings several parts of the program share.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/settings_keys.h"
#include "platform/uuid.h"

namespace quorvale {

class UserDefaults;

// Typed access to shared settings, read from (and written to) the user
// defaults at every access, so a value written elsewhere (the settings
// window, a backup import) is seen at the next read. Holds nothing itself.
class DefaultsManager {
public:
    // The keys themselves live with every other shared one; these names are
    // the ones this class's readers already use.
    static constexpr const char* windowManagementEnabledKey = settings_keys::windowManagementEnabled;
    static constexpr const char* showSpaceLabelInStatusBarKey = settings_keys::showSpaceLabelInStatusBar;
    static constexpr const char* layoutLockEnabledKey = settings_keys::layoutLockEnabled;
    static constexpr const char* dragToSnapEnabledKey = settings_keys::dragToSnapEnabled;
    static constexpr const char* avoidSystemConflictsKey = settings_keys::avoidSystemConflicts;
    static constexpr const char* snapModifiersKey = settings_keys::snapModifiers;
    static constexpr const char* vibrancyTranslucencyKey = settings_keys::vibrancyTranslucency;
    static constexpr const char* lastRestoredWorkspaceIDKey = settings_keys::lastRestoredWorkspaceID;

    // Drag-to-snap's modifier when none is stored: Command (Super here).
    static constexpr std::uint64_t defaultSnapModifiers = 0x100000;
    // The widest gap between snapped windows, in points ("layoutSpacing"
    // runs from 0 to this).
    static constexpr double maximumLayoutSpacing = 20;

    // Over the owner's store: the program's, a test's.
    explicit DefaultsManager(UserDefaults& defaults) : defaults_(defaults) {}

    // Each true when the key is absent.
    bool windowManagementEnabled() const;
    bool showSpaceLabelInStatusBar() const;
    bool layoutLockEnabled() const;
    bool dragToSnapEnabled() const;
    bool avoidSystemConflicts() const;
    // The stored modifier flags of drag-to-snap: a non-negative integer;
    // nothing when absent or anything else (a text, a negative number).
    std::optional<std::uint64_t> snapModifiers() const;
    // Stores the flags as an unsigned number, which every reader takes.
    void setSnapModifiers(std::uint64_t modifiers);
    // The stored number; 0.7 when absent or not a number (a text included).
    double vibrancyTranslucency() const;
    // Nothing when absent or not a valid UUID text.
    std::optional<Uuid> lastRestoredWorkspaceID() const;
    // Without a UUID the key is removed; with one its upper-case text is stored.
    void setLastRestoredWorkspaceID(std::optional<Uuid> id);

private:
    bool boolDefaultingToTrue(const char* key) const;

    UserDefaults& defaults_;
};

}  // namespace quorvale
