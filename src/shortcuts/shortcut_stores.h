// The older shortcut store and the bridge that keeps it in step with the shortcut registry.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"

namespace quorvale {

class ShortcutRegistry;
class UserDefaults;

// The log category every line of the shortcut stores goes to.
const LoggingService::LogCategory& shortcutsLogCategory();

// The older shortcut store: one record per name in the user defaults under
// "Quorvale.Shortcuts." + name (the stored form is in archived_shortcut.h).
// The registry is the live store; this one is only kept as a copy by
// ShortcutRegistryBridge, which is its one user.
//
// A stored value that cannot be read counts as none (so the name's default
// here, if any) and is logged; it is left where it is until the name is
// written again, and never affects another name.
//
// Every write and removal posts `shortcutManagerShortcutChanged` with the
// name under "name", synchronously. Main thread only.
class ArchivedShortcutManager {
public:
    static constexpr const char* userDefaultsPrefix = "Quorvale.Shortcuts.";
    static constexpr const char* serviceName = "ArchivedShortcutManager";

    ArchivedShortcutManager(UserDefaults& defaults, NotificationCenter& notifications, LoggingService& logger);

    // The stored record; else this store's own default for the name (only
    // leftHalf and rightHalf have one); else nothing.
    std::optional<Shortcut> getShortcut(const std::string& name) const;
    // Stores the combination, every bit, or removes the record; posts either way.
    void setShortcut(std::optional<Shortcut> shortcut, std::string name);
    // The name's default here, or removal when it has none.
    void resetToDefault(std::string name);
    void resetAllToDefaults();

    const std::map<std::string, Shortcut>& defaultShortcuts() const { return defaultShortcuts_; }

private:
    void unregisterShortcut(const std::string& name);
    void write(const Shortcut& shortcut, const std::string& name);
    void postChange(const std::string& name);

    UserDefaults& defaults_;
    NotificationCenter& notifications_;
    LoggingService& logger_;
    std::map<std::string, Shortcut> defaultShortcuts_;
};

// Keeps the older store in step with the registry for the names of its name
// map, both ways, and resets names to its default table. Its own writes run
// with `isUpdatingShortcut()` set, so the change notifications they cause are
// not copied back. Each copy and reset ends with `refreshStatusMenu`.
//
// The name map and the default table are filled by whoever binds the
// shortcuts; they only grow. Main thread only.
class ShortcutRegistryBridge {
public:
    static constexpr const char* serviceName = "ShortcutRegistryBridge";

    // Observes both stores' change notifications on `notifications` for as
    // long as it lives.
    ShortcutRegistryBridge(ShortcutRegistry& registry, ArchivedShortcutManager& olderStore,
                           NotificationCenter& notifications, LoggingService& logger);
    ShortcutRegistryBridge(const ShortcutRegistryBridge&) = delete;
    ShortcutRegistryBridge& operator=(const ShortcutRegistryBridge&) = delete;

    // Maps `name` to the older store's name for it (a name mapped again keeps
    // its place and takes the new older name); a given default becomes the
    // older name's row in the default table.
    void mapName(ShortcutName name, std::string olderName, std::optional<Shortcut> fallback = std::nullopt);
    // Sets one row of the default table.
    void setDefaultShortcut(std::string olderName, Shortcut shortcut);

    std::optional<std::string> olderName(const ShortcutName& name) const;
    // The mapped names in the order they were first mapped.
    const std::vector<std::pair<ShortcutName, std::string>>& nameMap() const { return nameMap_; }
    const std::map<std::string, Shortcut>& defaultShortcuts() const { return defaultShortcuts_; }

    // The registry's combination; when it holds none, the older store's for
    // a mapped name; else nothing.
    std::optional<Shortcut> getShortcut(const ShortcutName& name);
    // Stores in the registry, then (for a mapped name) in the older store.
    // Posts nothing itself.
    void setShortcut(std::optional<Shortcut> shortcut, ShortcutName name);
    // The registry gives the name its own default back; then the default
    // table's row, when the name is mapped and has one, goes into both
    // stores, or else the older store resets the mapped name its own way.
    void resetToDefault(ShortcutName name);
    // Many names as one change: the hot keys are brought in step once, at
    // the end. These two post no `refreshStatusMenu`: the caller, which may
    // have more to do first, tells the status menu once when it is done.
    void clearShortcuts(const std::vector<ShortcutName>& names);
    void resetToDefaults(const std::vector<ShortcutName>& names);
    // Every combination in the registry is removed, per-item and temporary
    // names included; then every mapped name with a row in the default table
    // gets that row in both stores. The rest stay without a combination.
    void resetAllToDefaults();
    // The first start's reset, which trusts only the registry's own entries:
    // a mapped name whose entry the registry holds (hasStoredEntry: written
    // into the settings before the start, or by an earlier run) keeps it, and
    // the older store takes it over; every other mapped name with a row in
    // the default table gets that row in both stores. Nothing else changes:
    // per-item names keep their combinations, and the older store's records
    // of names without a row stay as they are.
    void resetUnsetToDefaults();

    bool isUpdatingShortcut() const { return isUpdatingShortcut_; }

private:
    class UpdateScope;

    void registryShortcutChanged(const Notification& notification);
    void archivedShortcutChanged(const Notification& notification);
    void storeDefaultInBoth(const ShortcutName& name, const std::string& olderName, const Shortcut& fallback);
    // Inside an UpdateScope; posts nothing.
    void resetInBoth(const ShortcutName& name);
    void postRefreshStatusMenu();

    ShortcutRegistry& registry_;
    ArchivedShortcutManager& olderStore_;
    NotificationCenter& notifications_;
    LoggingService& logger_;
    std::vector<std::pair<ShortcutName, std::string>> nameMap_;
    // Each name's place in nameMap_: a refresh maps every workspace's name.
    std::unordered_map<std::string, std::size_t> nameIndex_;
    std::map<std::string, Shortcut> defaultShortcuts_;
    bool isUpdatingShortcut_ = false;
    ObserverToken registryObserver_;
    ObserverToken olderStoreObserver_;
};

}  // namespace quorvale
