// The older shortcut store's reads and writes, and the bridge's copies and resets between it and the registry.
#include "shortcuts/shortcut_stores.h"

#include <algorithm>
#include <any>
#include <array>
#include <charconv>

#include "platform/notification_names.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale {

namespace {

// Flags as the bits people look them up by: "0xc0000".
std::string flagsText(std::uint64_t flags) {
    // A 64-bit value has at most 16 hexadecimal digits, so 24 characters always suffice and the
    // error code need not be checked. to_chars writes no terminating zero, which is why the text
    // is built from the range up to result.ptr. For 786432 the digits are "c0000" and the result
    // is "0xc0000".
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), flags, 16);
    return "0x" + std::string(buffer.data(), result.ptr);
}

std::string combinationText(const Shortcut& shortcut) {
    return "Key code: " + std::to_string(shortcut.keyCode) + ", Modifiers: " + flagsText(shortcut.modifiers());
}

// The text under "name", when there is one and it is a text.
const std::string* nameIn(const Notification& notification) {
    const auto it = notification.userInfo.find("name");
    if (it == notification.userInfo.end()) return nullptr;
    // The pointer leads into the notification itself and is good only as long as that lives. A
    // value of another type gives null, the same as a missing key.
    return std::any_cast<std::string>(&it->second);
}

}  // namespace

const LoggingService::LogCategory& shortcutsLogCategory() {
    static const LoggingService::LogCategory category("shortcuts");
    return category;
}

// --- ArchivedShortcutManager ---

ArchivedShortcutManager::ArchivedShortcutManager(UserDefaults& defaults, NotificationCenter& notifications,
                                                 LoggingService& logger)
    : defaults_(defaults),
      notifications_(notifications),
      logger_(logger),
      defaultShortcuts_{{"leftHalf", Shortcut(123, kControlOption)}, {"rightHalf", Shortcut(124, kControlOption)}} {
    logger_.debug("Archived shortcut manager initialized", serviceName, shortcutsLogCategory());
}

// Tries the stored value, then the built-in default, then gives nothing. A stored value that
// cannot be read is logged and left in place, and the search goes on to the default as if nothing
// were stored.
std::optional<Shortcut> ArchivedShortcutManager::getShortcut(const std::string& name) const {
    if (const auto stored = defaults_.object(userDefaultsPrefix + name)) {
        const auto read = unarchiveShortcut(*stored);
        if (read.shortcut) return ShortcutConverter::fromArchivedShortcut(*read.shortcut);
        logger_.warning([&] { return "Ignoring the stored shortcut for '" + name + "': " + read.problem; },
                        serviceName, shortcutsLogCategory());
    }
    if (const auto it = defaultShortcuts_.find(name); it != defaultShortcuts_.end()) return it->second;
    return std::nullopt;
}

// Either way the store is changed first and one notification is posted after it, here for a
// removal and in write for a new value. An observer such as the bridge reads the store when told,
// so posting earlier would hand it the old value.
void ArchivedShortcutManager::setShortcut(std::optional<Shortcut> shortcut, std::string name) {
    unregisterShortcut(name);
    if (!shortcut) {
        logger_.debug([&] { return "Removing shortcut for '" + name + "'"; }, serviceName, shortcutsLogCategory());
        defaults_.removeObject(userDefaultsPrefix + name);
        postChange(name);
        return;
    }
    logger_.debug([&] { return "Setting shortcut for '" + name + "' - " + combinationText(*shortcut); }, serviceName,
                  shortcutsLogCategory());
    write(*shortcut, name);
}

void ArchivedShortcutManager::resetToDefault(std::string name) {
    const auto it = defaultShortcuts_.find(name);
    if (it == defaultShortcuts_.end()) {
        logger_.debug([&] { return "No default shortcut for '" + name + "', removing shortcut"; }, serviceName,
                      shortcutsLogCategory());
        setShortcut(std::nullopt, std::move(name));
        return;
    }
    // Copied out of the table before setShortcut posts, so nothing an observer does can disturb
    // the value being stored.
    const Shortcut fallback = it->second;
    logger_.debug([&] { return "Resetting shortcut for '" + name + "' to default - " + combinationText(fallback); },
                  serviceName, shortcutsLogCategory());
    setShortcut(fallback, std::move(name));
}

// Reaches only names in the default table, leftHalf and rightHalf as constructed; a shortcut
// stored under another name keeps its value.
void ArchivedShortcutManager::resetAllToDefaults() {
    logger_.debug("Resetting all shortcuts to defaults", serviceName, shortcutsLogCategory());
    // A copy of the names: nothing here changes the table, but a reset posts,
    // and an observer is free to do anything.
    std::vector<std::string> names;
    for (const auto& [name, shortcut] : defaultShortcuts_) names.push_back(name);
    for (auto& name : names) resetToDefault(std::move(name));
}

void ArchivedShortcutManager::unregisterShortcut(const std::string& name) {
    // No hot key was ever bound through this store; the line stays so a log
    // reads the same as with the registry's own unbinding.
    logger_.debug([&] { return "Unregistering shortcut for '" + name + "'"; }, serviceName, shortcutsLogCategory());
}

void ArchivedShortcutManager::write(const Shortcut& shortcut, const std::string& name) {
    // The key must be put together exactly as in getShortcut and in the removal in setShortcut, or
    // a stored shortcut would not be found again.
    defaults_.setObject(userDefaultsPrefix + name, archiveShortcut(ShortcutConverter::toArchivedShortcut(shortcut)));
    postChange(name);
}

void ArchivedShortcutManager::postChange(const std::string& name) {
    // The value must be a std::string inside the any: nameIn casts to exactly that type and would
    // treat a character pointer as no name.
    notifications_.post(notification_names::shortcutManagerShortcutChanged, {}, {{"name", std::any(name)}});
}

// --- ShortcutRegistryBridge ---

// Sets the bridge's flag for one of its own operations and clears it however
// that operation ends.
class ShortcutRegistryBridge::UpdateScope {
public:
    // Each store's change notification makes the bridge write to the other store, whose own
    // notification would lead back again; the flag breaks that circle. It is a plain bool, not a
    // count, so scopes must not be nested: the inner one's end would clear it for the outer.
    explicit UpdateScope(ShortcutRegistryBridge& bridge) : bridge_(bridge) { bridge_.isUpdatingShortcut_ = true; }
    ~UpdateScope() { bridge_.isUpdatingShortcut_ = false; }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    ShortcutRegistryBridge& bridge_;
};

ShortcutRegistryBridge::ShortcutRegistryBridge(ShortcutRegistry& registry, ArchivedShortcutManager& olderStore,
                                               NotificationCenter& notifications, LoggingService& logger)
    : registry_(registry), olderStore_(olderStore), notifications_(notifications), logger_(logger) {
    // One observer for each direction: changes in the registry are copied to the older store, and
    // changes in the older store to the registry.
    registryObserver_ = notifications_.addObserver(notification_names::shortcutByNameDidChange,
                                                   [this](const Notification& n) { registryShortcutChanged(n); });
    olderStoreObserver_ = notifications_.addObserver(notification_names::shortcutManagerShortcutChanged,
                                                     [this](const Notification& n) { archivedShortcutChanged(n); });
}

// Keeps the pairs in the order they were first mapped, with an index from the raw name to the
// position. The first name gets index 0, the size before it is added; mapping it again finds that
// index and replaces just the older name there. Passing no fallback leaves an earlier default in
// force.
void ShortcutRegistryBridge::mapName(ShortcutName name, std::string olderName, std::optional<Shortcut> fallback) {
    if (fallback) defaultShortcuts_.insert_or_assign(olderName, *fallback);
    const auto [at, fresh] = nameIndex_.try_emplace(name.rawValue(), nameMap_.size());
    if (!fresh) {
        nameMap_[at->second].second = std::move(olderName);
    } else {
        nameMap_.emplace_back(std::move(name), std::move(olderName));
    }
}

void ShortcutRegistryBridge::setDefaultShortcut(std::string olderName, Shortcut shortcut) {
    // Defaults are filed under the older name, so one given here takes effect in a reset only once
    // some name is mapped to that older name.
    defaultShortcuts_.insert_or_assign(std::move(olderName), shortcut);
}

std::optional<std::string> ShortcutRegistryBridge::olderName(const ShortcutName& name) const {
    const auto it = nameIndex_.find(name.rawValue());
    if (it == nameIndex_.end()) return std::nullopt;
    return nameMap_[it->second].second;
}

std::optional<Shortcut> ShortcutRegistryBridge::getShortcut(const ShortcutName& name) {
    if (auto shortcut = registry_.getShortcut(name)) return shortcut;
    if (const auto older = olderName(name)) return olderStore_.getShortcut(*older);
    return std::nullopt;
}

// Under the flag the bridge's own observers return early, and with them goes their refresh of the
// status menu. None is posted here either, so a caller whose change the menu shows must post it.
void ShortcutRegistryBridge::setShortcut(std::optional<Shortcut> shortcut, ShortcutName name) {
    UpdateScope scope(*this);
    registry_.setShortcut(shortcut, name);
    if (const auto older = olderName(name)) olderStore_.setShortcut(shortcut, *older);
}

void ShortcutRegistryBridge::resetToDefault(ShortcutName name) {
    resetToDefaults({std::move(name)});
    postRefreshStatusMenu();
}

// Opens no scope of its own: the caller must hold one. The registry is reset first, then a default
// known to the bridge overwrites both stores and so wins over their own. Without one, the older
// store falls back to its own table, or removes the entry.
void ShortcutRegistryBridge::resetInBoth(const ShortcutName& name) {
    registry_.reset({name});
    if (const auto older = olderName(name)) {
        if (const auto it = defaultShortcuts_.find(*older); it != defaultShortcuts_.end()) {
            storeDefaultInBoth(name, *older, it->second);
        } else {
            olderStore_.resetToDefault(*older);
        }
    }
}

void ShortcutRegistryBridge::resetToDefaults(const std::vector<ShortcutName>& names) {
    {
        // The batch is declared after the scope and so destroyed before it: whatever the registry
        // does as the batch ends still happens with the flag set.
        UpdateScope scope(*this);
        ShortcutRegistry::Batch batch(registry_);
        for (const ShortcutName& name : names) resetInBoth(name);
    }
}

void ShortcutRegistryBridge::clearShortcuts(const std::vector<ShortcutName>& names) {
    {
        // The flag matters here in particular. Removing an entry named leftHalf from the older
        // store posts a change, and that store then answers with its built-in default, key code
        // 123; without the flag archivedShortcutChanged would write it back into the registry just
        // cleared.
        UpdateScope scope(*this);
        ShortcutRegistry::Batch batch(registry_);
        for (const ShortcutName& name : names) {
            registry_.setShortcut(std::nullopt, name);
            if (const auto older = olderName(name)) olderStore_.setShortcut(std::nullopt, *older);
        }
    }
}

void ShortcutRegistryBridge::resetAllToDefaults() {
    {
        UpdateScope scope(*this);
        // Must come before the loop, or it would undo the defaults the loop writes to the
        // registry.
        registry_.resetAll();
        // A copy: the stores' notifications reach observers that may map
        // more names.
        const auto entries = nameMap_;
        for (const auto& [name, older] : entries) {
            if (const auto it = defaultShortcuts_.find(older); it != defaultShortcuts_.end()) {
                storeDefaultInBoth(name, older, it->second);
            }
        }
    }
    postRefreshStatusMenu();
}

// Brings the two stores into step without overriding a choice already stored. A name with an entry
// in the registry has it copied to the older store, a name without one gets the bridge's default
// in both, and a name with neither is left alone.
void ShortcutRegistryBridge::resetUnsetToDefaults() {
    {
        UpdateScope scope(*this);
        // A copy, as in resetAllToDefaults.
        const auto entries = nameMap_;
        for (const auto& [name, older] : entries) {
            // Asks for an entry, not for a shortcut: an entry may hold none, when the user cleared
            // it. That emptiness is copied on as well, and the default does not bring the shortcut
            // back.
            if (registry_.hasStoredEntry(name)) {
                const auto kept = registry_.getShortcut(name);
                olderStore_.setShortcut(kept, older);
                logger_.debug(
                    [&] {
                        return "Kept the stored shortcut for " + name.rawValue() + ": " +
                               (kept ? ShortcutConverter::displayString(*kept).value_or("Unknown") : "none");
                    },
                    serviceName, shortcutsLogCategory());
            } else if (const auto it = defaultShortcuts_.find(older); it != defaultShortcuts_.end()) {
                storeDefaultInBoth(name, older, it->second);
            }
        }
    }
    postRefreshStatusMenu();
}

// Writes to both stores, so it relies on the caller's UpdateScope to keep the two notifications
// from being copied back and forth.
void ShortcutRegistryBridge::storeDefaultInBoth(const ShortcutName& name, const std::string& olderName,
                                                const Shortcut& fallback) {
    registry_.setShortcut(fallback, name);
    olderStore_.setShortcut(fallback, olderName);
    logger_.debug(
        [&] {
            return "Reset shortcut for " + name.rawValue() + " to default: " +
                   ShortcutConverter::displayString(fallback).value_or("Unknown");
        },
        serviceName, shortcutsLogCategory());
}

void ShortcutRegistryBridge::registryShortcutChanged(const Notification& notification) {
    if (isUpdatingShortcut_) return;
    const std::string* raw = nameIn(notification);
    if (!raw) return;
    // Read under the name as posted: it carries no default, so reading it
    // can never seed one behind the user's back.
    const ShortcutName name(*raw);
    const auto older = olderName(name);
    if (!older) return;
    {
        // The scope ends before the menu refresh is posted, so a shortcut changed by an observer
        // of that refresh is not mistaken for the bridge's own write and is still copied.
        UpdateScope scope(*this);
        olderStore_.setShortcut(registry_.getShortcut(name), *older);
    }
    postRefreshStatusMenu();
}

void ShortcutRegistryBridge::archivedShortcutChanged(const Notification& notification) {
    if (isUpdatingShortcut_) return;
    const std::string* older = nameIn(notification);
    if (!older) return;
    {
        UpdateScope scope(*this);
        // nameIndex_ is keyed by the registry's names, so the way back from an older name is a
        // search through the pairs. If two names share an older name, the one mapped first gets
        // the change.
        const auto it = std::find_if(nameMap_.begin(), nameMap_.end(),
                                     [&](const auto& entry) { return entry.second == *older; });
        if (it != nameMap_.end()) {
            // A copy, because the write below can reach observers, and one that maps another name
            // may make nameMap_ move its elements and leave the iterator dangling.
            const ShortcutName name = it->first;
            registry_.setShortcut(olderStore_.getShortcut(*older), name);
        }
    }
    postRefreshStatusMenu();
}

void ShortcutRegistryBridge::postRefreshStatusMenu() { notifications_.post(notification_names::refreshStatusMenu); }

}  // namespace quorvale
