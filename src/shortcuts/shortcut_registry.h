// The global shortcut registry: every named shortcut's combination and the hot keys they hold.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/hot_keys.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"

namespace quorvale {

class LoggingService;
class NotificationCenter;
class UserDefaults;

// The global keyboard-shortcut registry: the live store of every named
// shortcut's combination and the owner of the system-wide hot keys.
//
// Each name's combination lives in the user defaults under
// "KeyboardShortcuts_" + its raw value as {"keyCode": …, "_modifiers": …},
// hot-key bits only. A cleared name that has a default keeps the entry as
// `false`, so its default never comes back at a later launch; a cleared name
// without one loses the entry.
//
// The first time the registry meets a name that carries a default, it seeds
// that default when the user defaults hold no entry at all for the name; any
// entry, even `false`, is left as it is.
//
// A name's hot key is grabbed while the registry is enabled, the name has at
// least one handler and a combination, and the name is neither disabled nor
// held back. Names that share a combination (written so into the settings
// file, say) share one hot key, which the first of them keeps: a press
// calls the handlers of the name that got its first handler earliest, and
// the others do nothing until it lets the combination go. One key doing two
// unrelated things at once is never what was meant.
// Every change of a stored combination posts `shortcutByNameDidChange` on the
// given centre with the raw value under "name" (a std::string), after the hot
// keys are already in step with it: one made during a suspension is posted
// when the suspension ends, once per name.
//
// Main thread only, like the handlers it calls.
class ShortcutRegistry {
public:
    using Handler = std::function<void()>;

    static constexpr const char* userDefaultsKeyPrefix = "KeyboardShortcuts_";
    static constexpr const char* serviceName = "KeyboardShortcutManager";

    // Starts switched off: nothing is grabbed until setEnabled(true).
    ShortcutRegistry(HotKeys& hotKeys, UserDefaults& defaults, NotificationCenter& notifications,
                     LoggingService& logger);
    ~ShortcutRegistry();
    ShortcutRegistry(const ShortcutRegistry&) = delete;
    ShortcutRegistry& operator=(const ShortcutRegistry&) = delete;

    // The stored combination (hot-key bits only), or nothing when none is
    // stored or the entry cannot be read.
    std::optional<Shortcut> getShortcut(const ShortcutName& name);
    // What getShortcut would answer, without meeting the name: one never met
    // and without an entry answers the default that meeting it would seed.
    // Stores nothing, for a look at what a change would replace.
    std::optional<Shortcut> peekShortcut(const ShortcutName& name) const;
    // Stores the combination's hot-key bits, or clears the name, and posts
    // the change notification, also when the name held that combination
    // already. Only clearing a name that holds nothing stores and posts
    // nothing.
    void setShortcut(const std::optional<Shortcut>& shortcut, const ShortcutName& name);
    // Each name gets its default back, or loses its combination when it has
    // no default.
    void reset(const std::vector<ShortcutName>& names);
    // Writes the registry's entries through to its user-defaults store now.
    void synchronize();
    // Every entry the registry keeps in the user defaults is removed, per-item
    // and temporary names included. A name met earlier in this process is not
    // seeded again; the next launch seeds it.
    void resetAll();

    // Lets go of the name's hot key until enable(); handlers and the stored
    // combination stay.
    void disable(const ShortcutName& name);
    void enable(const ShortcutName& name);

    // Lets go of the name's hot key while at least one hold-back of it has
    // not been released: each of several windows that keep a name out of
    // the grabs holds it back once and releases it once, and the last
    // release takes the key again. Independent of disable() and enable();
    // a release without a hold-back does nothing.
    void holdBack(const ShortcutName& name);
    void release(const ShortcutName& name);

    // Whether the name holds an entry of its own (not one seeded from its
    // default) with the combination's hot-key bits.
    bool holds(const ShortcutName& name, const Shortcut& shortcut);

    // While one lives, the hot keys are brought in step once, when the last
    // ends, rather than at every change: binding thousands of workspace
    // shortcuts one by one would read every stored combination at each.
    class Batch {
    public:
        explicit Batch(ShortcutRegistry& registry) : registry_(registry) { ++registry_.batches_; }
        ~Batch() {
            if (--registry_.batches_ == 0 && registry_.refreshHeld_) registry_.refreshHotKeys();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ShortcutRegistry& registry_;
    };

    // While one lives, this program holds no hot key at all: each grab is
    // let go of on the platform, so that a recorder sees every key, and taken
    // again when the last suspension ends. What the registry knows is kept:
    // stored combinations, handlers, and what registrationResult and
    // heldShortcut answer. Changes made meanwhile reach the platform when it
    // ends, and are announced then. The registry must outlive every
    // suspension.
    //
    // A press of a combination the registry held can still arrive during a
    // suspension: typed before the grabs were let go of, it is read after
    // (on a busy machine, after the very key that started the recording).
    // It runs no handler; it goes to the `latePress` of the newest
    // suspension that has one, as the combination is stored, so that the
    // recorder gets the keys in the order they were typed.
    class Suspension {
    public:
        Suspension(Suspension&& other) noexcept
            : registry_(std::exchange(other.registry_, nullptr)), taker_(std::exchange(other.taker_, 0)) {}
        Suspension& operator=(Suspension&& other) noexcept {
            if (this != &other) {
                end();
                registry_ = std::exchange(other.registry_, nullptr);
                taker_ = std::exchange(other.taker_, 0);
            }
            return *this;
        }
        Suspension(const Suspension&) = delete;
        Suspension& operator=(const Suspension&) = delete;
        ~Suspension() { end(); }

    private:
        friend class ShortcutRegistry;
        Suspension(ShortcutRegistry& registry, std::uint64_t taker) : registry_(&registry), taker_(taker) {}
        void end() {
            if (auto* registry = std::exchange(registry_, nullptr)) registry->endSuspension(std::exchange(taker_, 0));
        }
        ShortcutRegistry* registry_;
        // The key of its latePress; 0: it has none.
        std::uint64_t taker_;
    };
    using LatePress = std::function<void(const KeyCombination&)>;
    [[nodiscard]] Suspension suspend(LatePress latePress = {});
    bool isSuspended() const { return suspensions_ > 0; }

    // Adds a handler; a name's handlers run in the order they were added.
    void onKeyDown(const ShortcutName& name, Handler handler);
    // Every handler of every name; stored combinations are untouched.
    void removeAllHandlers();

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // While a recorder listens: hot keys stay grabbed but call no handler,
    // so an existing shortcut can be recorded instead of run.
    void setPaused(bool paused) { paused_ = paused; }
    bool isPaused() const { return paused_; }

    // Whether the user defaults hold an entry for the name that this
    // registry did not seed from the name's default: one the user wrote, or
    // an earlier run stored, a cleared one (`false`) and one it cannot read
    // included.
    bool hasStoredEntry(const ShortcutName& name) const;

    // Whether another program holds the combination. Combinations this
    // registry grabbed itself do not count.
    bool isTaken(const Shortcut& shortcut) const;
    // The platform's hot keys, for what only they know of the keyboard.
    const HotKeys& hotKeys() const { return hotKeys_; }

    // What the platform answered for the name's combination, while the name
    // should be grabbed (enabled, handlers, a combination, not disabled or
    // held back);
    // nothing otherwise.
    std::optional<HotKeys::Result> registrationResult(const ShortcutName& name) const;
    // The name's combination while this program holds its hot key (what a
    // press of it does is the name's); nothing while it holds none: no
    // combination, no handler, disabled, held back, another program has it,
    // or another name keeps it.
    std::optional<Shortcut> heldShortcut(const ShortcutName& name);
    // The earlier name that keeps the combination `name` wants as well, so
    // that a press does the keeper's action and not this one's; nothing
    // when `name` keeps it itself or is not grabbed.
    std::optional<ShortcutName> keeperOf(const ShortcutName& name) const;

    // A combination the registry wants to grab now: what the platform
    // answered, and the names that want it, the keeper first.
    struct Wanted {
        Shortcut shortcut;
        HotKeys::Result result;
        std::vector<ShortcutName> names;
    };
    // Every combination wanted now, in the order their keepers got their
    // first handlers: the predefined names as the program binds them, then
    // the items.
    std::vector<Wanted> wanted() const;
    // Called once the hot keys are in step, whenever a name has newly met a
    // combination that does not work for it: one another program holds,
    // one the keyboard lacks, or one an earlier name keeps. Replaces the
    // one set before; empty: none. It is called from inside the change, so
    // it may only note that something is to be told, never change the
    // registry.
    void setTroubleObserver(std::function<void()> observer) { troubleObserver_ = std::move(observer); }

private:
    using ComboKey = std::pair<std::uint16_t, std::uint64_t>;
    struct Binding {
        std::uint32_t hotKeyId = 0;
        HotKeys::Result result = HotKeys::Result::registered;
        // The names that want this combination, in the order they got their
        // first handler.
        std::vector<std::string> names;
    };

    static std::string storageKey(const std::string& rawValue);
    static ComboKey comboKey(const KeyCombination& combination);

    // Remembers the name's default and seeds it on the first meeting.
    void meet(const ShortcutName& name);
    std::optional<KeyCombination> stored(const std::string& rawValue) const;
    // True when the stored combination changed.
    bool write(const std::string& rawValue, const std::optional<KeyCombination>& combination);
    // Writes the entry whether or not it changes.
    void store(const std::string& rawValue, const std::optional<KeyCombination>& combination);
    void postChange(const std::string& rawValue);
    // Brings the grabbed hot keys in step with handlers, combinations and
    // switches.
    void refreshHotKeys();
    void logFailure(const std::string& rawValue, const KeyCombination& combination, HotKeys::Result result) const;
    void handlePress(std::uint32_t hotKeyId);
    void endSuspension(std::uint64_t taker);

    HotKeys& hotKeys_;
    UserDefaults& defaults_;
    NotificationCenter& notifications_;
    LoggingService& logger_;

    bool enabled_ = false;
    bool paused_ = false;
    int batches_ = 0;
    int suspensions_ = 0;
    // The late-press takers of the living suspensions, oldest first.
    std::vector<std::pair<std::uint64_t, LatePress>> latePressTakers_;
    std::uint64_t nextTaker_ = 1;
    // A refresh asked for while a batch lives.
    bool refreshHeld_ = false;
    // Names changed during the suspension, in the order of their first
    // change: announced when it ends.
    std::vector<std::string> announcementsHeld_;
    std::unordered_set<std::string> seeded_;
    // Names whose entry is the default this registry seeded, until written.
    std::unordered_set<std::string> seededEntries_;
    std::unordered_map<std::string, KeyCombination> knownDefaults_;
    std::unordered_map<std::string, std::vector<Handler>> handlers_;
    std::vector<std::string> handlerOrder_;
    std::unordered_set<std::string> disabled_;
    // How many hold-backs of each name are not released yet (never zero).
    std::unordered_map<std::string, int> heldBack_;
    std::map<ComboKey, Binding> bindings_;
    // Each combination keeps the id it got first, so ids stay small.
    std::map<ComboKey, std::uint32_t> hotKeyIds_;
    std::uint32_t nextHotKeyId_ = 1;
    std::function<void()> troubleObserver_;
};

// Gives `name` the combination (none: clears it) unless the name holds it
// already: every write tells the registry's listeners, which register the
// name's hot key again. How a record's stored combination is put back over
// whatever a recorder left in the registry.
void setShortcutIfChanged(ShortcutRegistry& registry, const std::optional<Shortcut>& shortcut,
                          const ShortcutName& name);

}  // namespace quorvale
