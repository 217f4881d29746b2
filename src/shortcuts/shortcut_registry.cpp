// Stored combinations read and written, defaults seeded, hot keys grabbed and released in step.
#include "shortcuts/shortcut_registry.h"

#include <algorithm>
#include <any>
#include <limits>

#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/user_defaults.h"

namespace quorvale {

// Presses reach handlePress through a lambda that holds this object's address, which is why the
// registry can be neither copied nor assigned and why the destructor takes the lambda out again.
// No hot key is grabbed here, as enabled_ starts false.
ShortcutRegistry::ShortcutRegistry(HotKeys& hotKeys, UserDefaults& defaults, NotificationCenter& notifications,
                                   LoggingService& logger)
    : hotKeys_(hotKeys), defaults_(defaults), notifications_(notifications), logger_(logger) {
    hotKeys_.setHotKeyHandler([this](std::uint32_t hotKeyId) { handlePress(hotKeyId); });
}

// The handler goes first, so no press can call into an object being destroyed. Only bindings the
// platform accepted are let go of; a refused one has no grab behind it.
ShortcutRegistry::~ShortcutRegistry() {
    hotKeys_.setHotKeyHandler({});
    for (const auto& [key, binding] : bindings_) {
        if (binding.result == HotKeys::Result::registered) hotKeys_.unregisterHotKey(binding.hotKeyId);
    }
}

std::string ShortcutRegistry::storageKey(const std::string& rawValue) { return userDefaultsKeyPrefix + rawValue; }

ShortcutRegistry::ComboKey ShortcutRegistry::comboKey(const KeyCombination& combination) {
    return {combination.keyCode, combination.modifiers};
}

// A name without a default returns before it is marked in seeded_. A name rebuilt from text may
// therefore come first, and the constant of the same text, which carries the default, still seeds
// later.
void ShortcutRegistry::meet(const ShortcutName& name) {
    const auto& fallback = name.defaultShortcut();
    if (!fallback) return;
    const std::string& raw = name.rawValue();
    // Remembered even when nothing gets seeded: store looks here to decide between `false` and no
    // entry, and reset takes the default from here. The first default met for a text stays.
    knownDefaults_.emplace(raw, *fallback);
    // Marked before the entry is looked for, so a name whose entry resetAll removes later is not
    // seeded again in this process. It also ends the recursion when a listener of the change asks
    // for the same name.
    if (!seeded_.insert(raw).second) return;
    // Any entry at all, even a cleared one, is the user's choice and stays.
    if (defaults_.contains(storageKey(raw))) return;
    if (write(raw, *fallback)) {
        // This must follow write, since store takes the name out of seededEntries_ on every call.
        seededEntries_.insert(raw);
        refreshHotKeys();
        postChange(raw);
    }
}

// A cleared entry (`false`) is no object and reads as no combination, just like a missing one.
// Callers that must tell the two apart ask defaults_.contains instead.
std::optional<KeyCombination> ShortcutRegistry::stored(const std::string& rawValue) const {
    const auto entry = defaults_.object(storageKey(rawValue));
    if (!entry || !entry->is_object()) return std::nullopt;
    try {
        const auto shortcut = entry->get<Shortcut>();
        // The registry's key code has 16 bits, so a number outside 0 to 65535 is refused before
        // the conversion; 65536, for one, would wrap to key code 0 if it were narrowed.
        if (shortcut.keyCode < 0 || shortcut.keyCode > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
        return ShortcutConverter::toRegistryShortcut(shortcut);
    } catch (const DecodingError&) {
        // An entry written by something else: the name holds no combination,
        // and the entry still counts as present for seeding.
        return std::nullopt;
    }
}

// Unlike store, this leaves an equal value alone, and with it the name's mark in seededEntries_:
// resetting a seeded default does not turn it into an entry of the user's own.
bool ShortcutRegistry::write(const std::string& rawValue, const std::optional<KeyCombination>& combination) {
    const auto before = stored(rawValue);
    // Entries hold hot-key bits only, so the new value is masked before it is compared. Otherwise
    // a combination with one extra modifier bit would count as a change at each call. To clear,
    // the test is whether a combination is held, so a name already at `false` is unchanged.
    if (combination ? before == KeyCombination{combination->keyCode, combination->modifiers & modifier::hotKeyMask}
                    : !before) {
        return false;
    }
    store(rawValue, combination);
    return true;
}

// Callers meet the name first, because the choice between `false` and removal depends on
// knownDefaults_. Any write ends the seeded state; meet alone sets it again afterwards.
void ShortcutRegistry::store(const std::string& rawValue, const std::optional<KeyCombination>& combination) {
    seededEntries_.erase(rawValue);
    if (combination) {
        const KeyCombination value{combination->keyCode, combination->modifiers & modifier::hotKeyMask};
        defaults_.setObject(storageKey(rawValue), Json(ShortcutConverter::toShortcut(value)));
    } else if (knownDefaults_.contains(rawValue)) {
        // A cleared default must stay cleared at the next launch, not be
        // seeded again.
        defaults_.setObject(storageKey(rawValue), Json(false));
    } else {
        defaults_.removeObject(storageKey(rawValue));
    }
}

void ShortcutRegistry::postChange(const std::string& rawValue) {
    // Until the suspension ends, the registry still answers for the grabs
    // as they were: a listener that read them now would pair the new
    // combination with what the platform said of the old one.
    if (suspensions_ > 0) {
        // Held once per name at the place of its first change: changes to A, B and A again leave
        // A, B. The listener reads the value when told, so it gets the last one.
        if (std::find(announcementsHeld_.begin(), announcementsHeld_.end(), rawValue) == announcementsHeld_.end()) {
            announcementsHeld_.push_back(rawValue);
        }
        return;
    }
    notifications_.post(notification_names::shortcutByNameDidChange, {}, {{"name", std::any(rawValue)}});
}

// Not a plain read: the first call for a name with a default may write the entry, refresh the hot
// keys and post a change. Use peekShortcut where that must not happen.
std::optional<Shortcut> ShortcutRegistry::getShortcut(const ShortcutName& name) {
    meet(name);
    const auto combination = stored(name.rawValue());
    if (!combination) return std::nullopt;
    return ShortcutConverter::toShortcut(*combination);
}

std::optional<Shortcut> ShortcutRegistry::peekShortcut(const ShortcutName& name) const {
    const std::string& raw = name.rawValue();
    // All three conditions are needed to foretell a seeding. A name already in seeded_ whose entry
    // resetAll removed would not be seeded, so it falls through and answers nothing.
    if (name.defaultShortcut() && !seeded_.contains(raw) && !defaults_.contains(storageKey(raw))) {
        return ShortcutConverter::toShortcut(*name.defaultShortcut());
    }
    const auto combination = stored(raw);
    if (!combination) return std::nullopt;
    return ShortcutConverter::toShortcut(*combination);
}

// Clearing a default that was never met first seeds it in meet, then replaces it with `false`, so
// the default does not return at the next launch.
void ShortcutRegistry::setShortcut(const std::optional<Shortcut>& shortcut, const ShortcutName& name) {
    meet(name);
    // A store of the value already held is still a save and an announcement
    // (observers re-read and re-register on it); clearing a name that holds
    // nothing has nothing to store.
    if (!shortcut && !stored(name.rawValue())) return;
    std::optional<KeyCombination> combination;
    if (shortcut) combination = ShortcutConverter::toRegistryShortcut(*shortcut);
    // store rather than write: choosing the very combination that was seeded must still turn the
    // entry into the user's own.
    store(name.rawValue(), combination);
    refreshHotKeys();
    postChange(name.rawValue());
}

void ShortcutRegistry::reset(const std::vector<ShortcutName>& names) {
    std::vector<std::string> changed;
    for (const auto& name : names) {
        meet(name);
        std::optional<KeyCombination> fallback;
        // Looked up by text rather than taken from the name, so that a name rebuilt without its
        // default still gets back the one its constant brought earlier.
        if (const auto it = knownDefaults_.find(name.rawValue()); it != knownDefaults_.end()) fallback = it->second;
        if (write(name.rawValue(), fallback)) changed.push_back(name.rawValue());
    }
    if (changed.empty()) return;
    // One refresh after all the writes, and the posts last, so a listener of the first name
    // already sees every name reset and the hot keys in step.
    refreshHotKeys();
    for (const auto& raw : changed) postChange(raw);
}

void ShortcutRegistry::synchronize() { defaults_.synchronize(); }

void ShortcutRegistry::resetAll() {
    const std::string prefix = userDefaultsKeyPrefix;
    std::vector<std::string> changed;
    // The loop walks this copy, so removing entries from the store does not disturb it.
    const Json everything = defaults_.dictionaryRepresentation();
    for (const auto& [key, value] : everything.items()) {
        if (!key.starts_with(prefix)) continue;
        const std::string raw = key.substr(prefix.size());
        // Read before the entry goes. A `false` or unreadable entry is removed too, but not
        // announced, as the name held no combination before or after.
        const bool held = stored(raw).has_value();
        defaults_.removeObject(key);
        seededEntries_.erase(raw);
        if (held) changed.push_back(raw);
    }
    refreshHotKeys();
    for (const auto& raw : changed) postChange(raw);
}

// A switch, not a count: however often a name is disabled, one enable undoes it. holdBack is the
// counted form.
void ShortcutRegistry::disable(const ShortcutName& name) {
    meet(name);
    if (disabled_.insert(name.rawValue()).second) refreshHotKeys();
}

void ShortcutRegistry::enable(const ShortcutName& name) {
    meet(name);
    if (disabled_.erase(name.rawValue()) > 0) refreshHotKeys();
}

void ShortcutRegistry::holdBack(const ShortcutName& name) {
    meet(name);
    // Only the step from none to one changes what is grabbed; further hold-backs just raise the
    // count.
    if (++heldBack_[name.rawValue()] == 1) refreshHotKeys();
}

void ShortcutRegistry::release(const ShortcutName& name) {
    const auto held = heldBack_.find(name.rawValue());
    if (held == heldBack_.end()) return;
    if (--held->second > 0) return;
    // The entry is erased rather than left at zero, because refreshHotKeys takes its mere presence
    // as a hold-back.
    heldBack_.erase(held);
    refreshHotKeys();
}

void ShortcutRegistry::onKeyDown(const ShortcutName& name, Handler handler) {
    meet(name);
    auto& list = handlers_[name.rawValue()];
    // A name enters the order with its first handler only. This order decides who keeps a shared
    // combination, so a later handler must not move or repeat the name.
    if (list.empty()) handlerOrder_.push_back(name.rawValue());
    list.push_back(std::move(handler));
    refreshHotKeys();
}

void ShortcutRegistry::removeAllHandlers() {
    handlers_.clear();
    handlerOrder_.clear();
    refreshHotKeys();
}

void ShortcutRegistry::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    refreshHotKeys();
}

bool ShortcutRegistry::hasStoredEntry(const ShortcutName& name) const {
    return defaults_.contains(storageKey(name.rawValue())) && !seededEntries_.contains(name.rawValue());
}

bool ShortcutRegistry::isTaken(const Shortcut& shortcut) const {
    const KeyCombination combination = ShortcutConverter::toRegistryShortcut(shortcut);
    // Our own grabs are answered from bindings_ before the platform is asked. This holds during a
    // suspension too, when the binding still says registered although the grab is let go of. A
    // refused combination is asked about afresh.
    if (const auto it = bindings_.find(comboKey(combination));
        it != bindings_.end() && it->second.result == HotKeys::Result::registered) {
        return false;
    }
    return hotKeys_.isTaken(combination);
}

// A name has one stored combination and so stands in at most one binding; the first match is the
// answer.
std::optional<HotKeys::Result> ShortcutRegistry::registrationResult(const ShortcutName& name) const {
    for (const auto& [key, binding] : bindings_) {
        if (std::find(binding.names.begin(), binding.names.end(), name.rawValue()) != binding.names.end()) {
            return binding.result;
        }
    }
    return std::nullopt;
}

std::optional<Shortcut> ShortcutRegistry::heldShortcut(const ShortcutName& name) {
    // An empty result also differs from registered, so a name without a binding leaves here. The
    // keeper check is needed because names sharing a combination share its result.
    if (registrationResult(name) != HotKeys::Result::registered || keeperOf(name)) return std::nullopt;
    return getShortcut(name);
}

std::optional<ShortcutName> ShortcutRegistry::keeperOf(const ShortcutName& name) const {
    for (const auto& [key, binding] : bindings_) {
        const auto at = std::find(binding.names.begin(), binding.names.end(), name.rawValue());
        if (at == binding.names.end()) continue;
        if (at == binding.names.begin()) return std::nullopt;
        // The keeper is rebuilt from its text and carries no default. It still equals its
        // constant, as names compare by text.
        return ShortcutName(binding.names.front());
    }
    return std::nullopt;
}

// bindings_ is sorted by key code, so each entry is paired with its keeper's place in
// handlerOrder_ and sorted by that: keepers at places 2 and 0 come out as 0, 2. A keeper no longer
// in the order, as after removeAllHandlers within a batch, goes last.
std::vector<ShortcutRegistry::Wanted> ShortcutRegistry::wanted() const {
    std::unordered_map<std::string, std::size_t> order;
    for (std::size_t i = 0; i < handlerOrder_.size(); ++i) order.emplace(handlerOrder_[i], i);
    std::vector<std::pair<std::size_t, Wanted>> list;
    list.reserve(bindings_.size());
    for (const auto& [key, binding] : bindings_) {
        Wanted entry{Shortcut(key.first, key.second), binding.result, {}};
        entry.names.reserve(binding.names.size());
        for (const std::string& raw : binding.names) entry.names.emplace_back(raw);
        const auto keeper = binding.names.empty() ? order.end() : order.find(binding.names.front());
        list.emplace_back(keeper == order.end() ? order.size() : keeper->second, std::move(entry));
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Wanted> ordered;
    ordered.reserve(list.size());
    for (auto& [position, entry] : list) ordered.push_back(std::move(entry));
    return ordered;
}

bool ShortcutRegistry::holds(const ShortcutName& name, const Shortcut& shortcut) {
    // Asked first, so that a name without an entry is not seeded by a mere question. The shortcut
    // then goes through the registry's form and back, to be compared in the form getShortcut
    // answers in.
    return hasStoredEntry(name) &&
           getShortcut(name) == ShortcutConverter::toShortcut(ShortcutConverter::toRegistryShortcut(shortcut));
}

ShortcutRegistry::Suspension ShortcutRegistry::suspend(LatePress latePress) {
    // Only the first suspension lets go of the grabs. Each binding keeps its registered result,
    // which later tells endSuspension what to take back and lets handlePress recognise a late
    // press.
    if (suspensions_++ == 0) {
        for (const auto& [key, binding] : bindings_) {
            if (binding.result == HotKeys::Result::registered) hotKeys_.unregisterHotKey(binding.hotKeyId);
        }
    }
    std::uint64_t taker = 0;
    if (latePress) {
        taker = nextTaker_++;
        latePressTakers_.emplace_back(taker, std::move(latePress));
    }
    return Suspension(*this, taker);
}

// Suspensions may end in any order, so the taker is found by its number rather than popped from
// the back.
void ShortcutRegistry::endSuspension(std::uint64_t taker) {
    if (taker != 0) {
        std::erase_if(latePressTakers_, [taker](const auto& entry) { return entry.first == taker; });
    }
    if (--suspensions_ > 0) return;
    // What was held before is taken back first; another program may have
    // grabbed a combination meanwhile, and then it keeps it.
    for (auto& [key, binding] : bindings_) {
        if (binding.result != HotKeys::Result::registered) continue;
        const KeyCombination combination{key.first, key.second};
        // The new answer replaces the old one. If the grab is now refused, the binding stays as a
        // refused one: presses no longer match it, and it is not unregistered later.
        binding.result = hotKeys_.registerHotKey(binding.hotKeyId, combination);
        if (binding.result != HotKeys::Result::registered) {
            for (const auto& raw : binding.names) logFailure(raw, combination, binding.result);
        }
    }
    // This comes after the loop because refreshHotKeys leaves existing bindings alone and would
    // not grab them again. If a batch still lives, refreshHeld_ stays set and the batch's end does
    // the refresh.
    if (refreshHeld_ && batches_ == 0) refreshHotKeys();
    // A listener may suspend again or change a name: the list is taken first.
    for (const std::string& raw : std::exchange(announcementsHeld_, {})) postChange(raw);
}

// Works out the wanted combinations, lets go of those no longer wanted, then grabs the new ones.
// With handlers added for A, then B, and both storing the same combination, wanted holds one entry
// {A, B}: one hot key, kept by A.
void ShortcutRegistry::refreshHotKeys() {
    if (batches_ > 0 || suspensions_ > 0) {
        // Batches and suspensions may overlap. Whichever ends while the other lives leaves this
        // flag set, and the last to end runs the one refresh.
        refreshHeld_ = true;
        return;
    }
    refreshHeld_ = false;
    std::map<ComboKey, std::vector<std::string>> wanted;
    if (enabled_) {
        // Walking handlerOrder_ puts each list in order of first handlers, so its front is the
        // keeper. Each name's entry is read and decoded here, which is the cost a Batch saves.
        for (const auto& raw : handlerOrder_) {
            if (disabled_.contains(raw) || heldBack_.contains(raw)) continue;
            if (const auto combination = stored(raw)) wanted[comboKey(*combination)].push_back(raw);
        }
    }

    for (auto it = bindings_.begin(); it != bindings_.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        if (it->second.result == HotKeys::Result::registered) hotKeys_.unregisterHotKey(it->second.hotKeyId);
        it = bindings_.erase(it);
    }

    bool trouble = false;
    // The combinations no binding holds yet, registered together: at the
    // start that is every one, and the platform may ask for all at once.
    std::vector<HotKeys::Registration> fresh;
    std::vector<std::pair<ComboKey, std::vector<std::string>>> freshNames;
    for (auto& [key, names] : wanted) {
        const KeyCombination combination{key.first, key.second};
        if (auto it = bindings_.find(key); it != bindings_.end()) {
            // Kept as it is; a combination the platform refused is tried
            // again only once it has been let go and is wanted anew.
            Binding& binding = it->second;
            // Only names new to the binding are logged or count as trouble, so a refresh that
            // changes nothing stays silent. If B joins A's combination, B is new among two names
            // and is reported; if A leaves later, B becomes the keeper without a report.
            for (const auto& raw : names) {
                if (std::find(binding.names.begin(), binding.names.end(), raw) != binding.names.end()) continue;
                if (binding.result != HotKeys::Result::registered) logFailure(raw, combination, binding.result);
                trouble = trouble || binding.result != HotKeys::Result::registered || names.size() > 1;
            }
            // Replaced only after the comparison above, which needs the old list.
            binding.names = std::move(names);
            continue;
        }
        // A combination let go of and wanted again gets its old number back, and no number passes
        // to another combination. A press that arrives late therefore cannot run a different
        // shortcut.
        auto [idIt, added] = hotKeyIds_.try_emplace(key, nextHotKeyId_);
        if (added) ++nextHotKeyId_;
        fresh.push_back(HotKeys::Registration{idIt->second, combination});
        freshNames.emplace_back(key, std::move(names));
    }
    // results, fresh and freshNames run in parallel and are matched by index below.
    const std::vector<HotKeys::Result> results = hotKeys_.registerHotKeys(fresh);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        Binding binding;
        binding.hotKeyId = fresh[i].hotKeyId;
        binding.result = results[i];
        binding.names = std::move(freshNames[i].second);
        if (binding.result != HotKeys::Result::registered) {
            for (const auto& raw : binding.names) logFailure(raw, fresh[i].combination, binding.result);
        }
        trouble = trouble || binding.result != HotKeys::Result::registered || binding.names.size() > 1;
        bindings_.emplace(freshNames[i].first, std::move(binding));
    }
    // Called last, when bindings_ is complete, so the observer can ask for results and keepers.
    // Several troubles in one refresh make one call.
    if (trouble && troubleObserver_) troubleObserver_();
}

void ShortcutRegistry::logFailure(const std::string& rawValue, const KeyCombination& combination,
                                  HotKeys::Result result) const {
    const std::string shown = ShortcutConverter::displayString(combination).value_or("?");
    const char* why = result == HotKeys::Result::taken ? "is taken by another application"
                                                        : "has no key on this keyboard";
    logger_.warning([&] { return "Shortcut '" + rawValue + "' (" + shown + ") " + why + "; it was not registered"; },
                    serviceName);
}

void ShortcutRegistry::handlePress(std::uint32_t hotKeyId) {
    // Comes before the suspension check, so while paused a late press is not handed to a taker
    // either.
    if (paused_) return;
    const auto binding = std::find_if(bindings_.begin(), bindings_.end(), [hotKeyId](const auto& entry) {
        return entry.second.hotKeyId == hotKeyId && entry.second.result == HotKeys::Result::registered;
    });
    // Let go of since the press, for good: the press no longer counts.
    if (binding == bindings_.end()) return;
    if (suspensions_ > 0) {
        // Copied: the taker may end its own suspension.
        if (!latePressTakers_.empty()) {
            const LatePress take = latePressTakers_.back().second;
            take(KeyCombination{binding->first.first, binding->first.second});
        }
        return;
    }
    std::vector<Handler> toCall;
    if (!binding->second.names.empty()) {
        // The keeper may have no handlers left when they were removed during a batch and the
        // binding has not been refreshed yet; the press then does nothing.
        if (const auto it = handlers_.find(binding->second.names.front()); it != handlers_.end()) toCall = it->second;
    }
    // Copies: a handler may add or remove handlers while the others run.
    for (const auto& handler : toCall) {
        if (handler) handler();
    }
}

void setShortcutIfChanged(ShortcutRegistry& registry, const std::optional<Shortcut>& shortcut,
                          const ShortcutName& name) {
    // holds wants an entry of the name's own, so a combination equal to a seeded default is still
    // stored once and becomes the user's. For a clear, getShortcut may first seed an unmet
    // default, which setShortcut then turns into `false`.
    const bool held = shortcut ? registry.holds(name, *shortcut) : !registry.getShortcut(name);
    if (!held) registry.setShortcut(shortcut, name);
}

}  // namespace quorvale
