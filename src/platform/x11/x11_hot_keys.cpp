// Hot keys as root-window key grabs: stored key codes to keysyms, modifier masks, re-grabs on remapping.
#include "platform/x11/x11_hot_keys.h"

#include "platform/key_codes.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>
#include <utility>

#include "platform/keysyms.h"
#include "platform/x11/x11_key_loans.h"

namespace quorvale {

namespace {

constexpr std::uint8_t kBadValue = 2;
constexpr std::uint8_t kBadAccess = 10;

}  // namespace

X11HotKeys::X11HotKeys(X11Connection& connection) : connection_(connection) {
    {
        std::lock_guard lock(mutex_);
        symbols_ = xcb_key_symbols_alloc(connection_.xcb());
        const xcb_get_keyboard_mapping_cookie_t width = askKeymapWidth();
        readModifierMapping();
        indexKeysyms(width);
    }
    listener_ = connection_.addEventListener([this](const xcb_generic_event_t& event) { onEvent(event); });
}

X11HotKeys::~X11HotKeys() {
    connection_.removeEventListener(listener_);
    alive_.reset();
    std::lock_guard lock(mutex_);
    for (const auto& [grab, count] : held_) ungrab(grab);
    held_.clear();
    registrations_.clear();
    connection_.flush();
    if (symbols_) xcb_key_symbols_free(symbols_);
}

void X11HotKeys::setHotKeyHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

HotKeys::Result X11HotKeys::registerHotKey(std::uint32_t hotKeyId, const KeyCombination& combination) {
    std::lock_guard lock(mutex_);
    const Result result = registerResolved(hotKeyId, combination, resolve(combination), nullptr);
    connection_.flush();
    return result;
}

std::vector<HotKeys::Result> X11HotKeys::registerHotKeys(const std::vector<HotKeys::Registration>& registrations) {
    std::lock_guard lock(mutex_);
    std::vector<std::optional<std::vector<Grab>>> resolved;
    resolved.reserve(registrations.size());
    AskedAhead ahead;
    for (const HotKeys::Registration& registration : registrations) {
        std::optional<std::vector<Grab>> grabs = resolve(registration.combination);
        if (grabs && !windowManagerHolds(*grabs)) {
            for (const Grab& grab : *grabs) {
                if (held_.contains(grab)) continue;
                for (const KeyGrab& key : keyGrabs(grab)) ahead.asked.insert(key);
            }
        }
        resolved.push_back(std::move(grabs));
    }
    ahead.refused = grabKeys(ahead.asked);
    std::vector<Result> results;
    results.reserve(registrations.size());
    for (std::size_t i = 0; i < registrations.size(); ++i) {
        results.push_back(registerResolved(registrations[i].hotKeyId, registrations[i].combination,
                                           std::move(resolved[i]), &ahead));
    }
    // Granted, and held by none of them: a registration that failed on
    // another of its variants.
    for (const KeyGrab& key : ahead.asked) {
        if (!ahead.refused.contains(key) && !holdsVariant(key)) ungrab(key);
    }
    connection_.flush();
    return results;
}

HotKeys::Result X11HotKeys::registerResolved(std::uint32_t hotKeyId, const KeyCombination& combination,
                                             std::optional<std::vector<Grab>> grabs, const AskedAhead* ahead) {
    // The new grabs come before the old ones go, so that registering the same
    // combination again keeps its grabs. Whatever the outcome, the old
    // combination no longer stands for the id.
    Result result = Result::unsupported;
    if (grabs) result = acquire(*grabs, ahead);
    if (auto old = registrations_.find(hotKeyId); old != registrations_.end()) {
        release(old->second.grabs);
        registrations_.erase(old);
    }
    // A press of what the id held before no longer stands for it.
    letGo_.erase(hotKeyId);
    if (result == Result::registered) registrations_[hotKeyId] = Bound{combination, std::move(*grabs)};
    return result;
}

bool X11HotKeys::holdsVariant(const KeyGrab& key) const {
    for (auto it = held_.lower_bound(Grab{key.keycode, 0}); it != held_.end() && it->first.keycode == key.keycode;
         ++it) {
        const std::vector<KeyGrab> variants = keyGrabs(it->first);
        if (std::find(variants.begin(), variants.end(), key) != variants.end()) return true;
    }
    return false;
}

void X11HotKeys::unregisterHotKey(std::uint32_t hotKeyId) {
    std::lock_guard lock(mutex_);
    auto it = registrations_.find(hotKeyId);
    if (it == registrations_.end()) return;
    release(it->second.grabs);
    letGo_[hotKeyId] = std::move(it->second.grabs);
    registrations_.erase(it);
    connection_.flush();
}

bool X11HotKeys::isTaken(const KeyCombination& combination) {
    std::lock_guard lock(mutex_);
    const std::optional<std::vector<Grab>> grabs = resolve(combination);
    // A key the keyboard does not have is nobody's.
    if (!grabs) return false;
    std::vector<Grab> foreign;
    for (const Grab& grab : *grabs) {
        // Nobody else can hold what we hold.
        if (!held_.contains(grab)) foreign.push_back(grab);
    }
    if (foreign.empty()) return false;
    if (acquire(foreign) != Result::registered) return true;
    // `acquire` counted them as ours; they were only a probe.
    release(foreign);
    connection_.flush();
    return false;
}

void X11HotKeys::setWindowManagerKeys(std::vector<WindowManagerKey> keys) {
    std::lock_guard lock(mutex_);
    windowManagerKeys_ = std::move(keys);
    windowManagerGrabs_ = resolveWindowManagerKeys();
}

std::set<X11HotKeys::Grab> X11HotKeys::resolveWindowManagerKeys() {
    std::set<Grab> grabs;
    if (!symbols_ || connection_.isBroken()) return grabs;
    for (const WindowManagerKey& key : windowManagerKeys_) {
        const std::vector<xcb_keycode_t>* keycodes = keycodesOf(key.keysym);
        if (!keycodes) continue;
        for (xcb_keycode_t k : *keycodes) grabs.insert(Grab{k, modifierMask(key.modifiers)});
    }
    return grabs;
}

std::optional<std::vector<X11HotKeys::Grab>> X11HotKeys::resolve(const KeyCombination& combination) {
    if (!symbols_ || connection_.isBroken()) return std::nullopt;
    const std::uint16_t modifiers = modifierMask(combination.modifiers);
    for (xcb_keysym_t sym : keysymsForKeyCode(combination.keyCode)) {
        const std::vector<xcb_keycode_t>* keycodes = keycodesOf(sym);
        if (!keycodes) continue;
        // Keys that type the keysym unshifted, when there are any: a keysym
        // that only a second level or group reaches on one key (AltGr+8 for
        // a bracket) is not that key.
        std::set<xcb_keycode_t> primary, any;
        for (xcb_keycode_t k : *keycodes) {
            any.insert(k);
            if (xcb_key_symbols_get_keysym(symbols_, k, 0) == sym) primary.insert(k);
        }
        if (any.empty()) continue;
        std::vector<Grab> grabs;
        for (xcb_keycode_t k : primary.empty() ? any : primary) grabs.push_back(Grab{k, modifiers});
        return grabs;
    }
    return std::nullopt;
}

std::uint16_t X11HotKeys::modifierMask(std::uint64_t modifiers) const {
    // The function bit has no X modifier: the keys it comes with on the
    // original keyboard (arrows, function keys) are keys of their own here.
    std::uint16_t mask = 0;
    if (modifiers & modifier::shift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & modifier::control) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & modifier::option) mask |= altMask_;
    if (modifiers & modifier::command) mask |= superMask_;
    return mask;
}

std::vector<std::uint16_t> X11HotKeys::lockVariants() const {
    std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (numLockMask_ != 0 && numLockMask_ != XCB_MOD_MASK_LOCK) {
        variants.push_back(numLockMask_);
        variants.push_back(static_cast<std::uint16_t>(numLockMask_ | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

std::vector<X11HotKeys::KeyGrab> X11HotKeys::keyGrabs(const Grab& grab) const {
    std::vector<KeyGrab> keys;
    for (std::uint16_t lockMask : lockVariants()) {
        keys.push_back(KeyGrab{grab.keycode, static_cast<std::uint16_t>(grab.modifiers | lockMask)});
    }
    return keys;
}

bool X11HotKeys::windowManagerHolds(const std::vector<Grab>& grabs) const {
    // The server would grant these, yet the press would go to the window
    // manager.
    return std::any_of(grabs.begin(), grabs.end(),
                       [this](const Grab& grab) { return windowManagerGrabs_.contains(grab); });
}

std::map<X11HotKeys::KeyGrab, std::uint8_t> X11HotKeys::grabKeys(const std::set<KeyGrab>& wanted) {
    xcb_connection_t* conn = connection_.xcb();
    // All are asked for before any reply is awaited: one round trip.
    std::vector<std::pair<KeyGrab, xcb_void_cookie_t>> asked;
    asked.reserve(wanted.size());
    for (const KeyGrab& key : wanted) {
        asked.emplace_back(key, xcb_grab_key_checked(conn, 0, connection_.root(), key.modifiers, key.keycode,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::map<KeyGrab, std::uint8_t> refused;
    for (const auto& [key, cookie] : asked) {
        if (const X11Reply<xcb_generic_error_t> error = connection_.check(cookie)) {
            refused.emplace(key, error->error_code);
        }
    }
    // A connection that broke answers nothing, and holds nothing.
    if (connection_.isBroken()) {
        for (const KeyGrab& key : wanted) refused.emplace(key, kBadAccess);
    }
    return refused;
}

HotKeys::Result X11HotKeys::acquire(const std::vector<Grab>& grabs, const AskedAhead* ahead) {
    if (windowManagerHolds(grabs)) return Result::taken;
    std::set<KeyGrab> fresh;
    for (const Grab& grab : grabs) {
        if (held_.contains(grab)) continue;
        for (const KeyGrab& key : keyGrabs(grab)) fresh.insert(key);
    }
    // One that an earlier registration let go of since was not asked ahead.
    const bool askedAhead = ahead != nullptr && std::all_of(fresh.begin(), fresh.end(), [ahead](const KeyGrab& key) {
                                return ahead->asked.contains(key);
                            });
    std::map<KeyGrab, std::uint8_t> refused;
    if (askedAhead) {
        for (const KeyGrab& key : fresh) {
            if (const auto it = ahead->refused.find(key); it != ahead->refused.end()) refused.insert(*it);
        }
    } else {
        refused = grabKeys(fresh);
    }
    if (connection_.isBroken()) return Result::taken;
    if (!refused.empty()) {
        // A refusal of one variant undoes the variants that were granted.
        for (const KeyGrab& key : fresh) {
            if (!askedAhead && !refused.contains(key)) ungrab(key);
        }
        // Someone else holding it outweighs a key the server rejects.
        const bool rejectedOnly = std::all_of(refused.begin(), refused.end(),
                                              [](const auto& entry) { return entry.second == kBadValue; });
        return rejectedOnly ? Result::unsupported : Result::taken;
    }
    for (const Grab& grab : grabs) ++held_[grab];
    return Result::registered;
}

void X11HotKeys::release(const std::vector<Grab>& grabs) {
    for (const Grab& grab : grabs) {
        auto it = held_.find(grab);
        if (it == held_.end() || --it->second > 0) continue;
        ungrab(grab);
        held_.erase(it);
    }
}

void X11HotKeys::ungrab(const Grab& grab) {
    for (const KeyGrab& key : keyGrabs(grab)) ungrab(key);
}

void X11HotKeys::ungrab(const KeyGrab& key) {
    xcb_ungrab_key(connection_.xcb(), key.keycode, connection_.root(), key.modifiers);
}

void X11HotKeys::readModifierMapping() {
    numLockMask_ = 0;
    altMask_ = XCB_MOD_MASK_1;
    superMask_ = XCB_MOD_MASK_4;
    if (!symbols_) return;
    xcb_connection_t* conn = connection_.xcb();
    const auto reply = connection_.reply(xcb_get_modifier_mapping_reply, xcb_get_modifier_mapping(conn));
    if (!reply) return;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    // The modifier that carries any of `wanted`, as a mask; 0 when none does.
    auto maskOf = [&](std::initializer_list<xcb_keysym_t> wanted) -> std::uint16_t {
        for (int mod = 0; mod < 8; ++mod) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t k = keycodes[mod * perModifier + i];
                if (k == XCB_NO_SYMBOL) continue;
                for (int column = 0; column < 4; ++column) {
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols_, k, column);
                    if (std::find(wanted.begin(), wanted.end(), sym) != wanted.end()) {
                        return static_cast<std::uint16_t>(1u << mod);
                    }
                }
            }
        }
        return 0;
    };
    numLockMask_ = maskOf({ks::numLock});
    if (const std::uint16_t alt = maskOf({ks::altL, ks::altR})) {
        altMask_ = alt;
    } else if (const std::uint16_t meta = maskOf({ks::metaL, ks::metaR})) {
        altMask_ = meta;
    }
    if (const std::uint16_t super = maskOf({ks::superL, ks::superR})) superMask_ = super;
}

xcb_get_keyboard_mapping_cookie_t X11HotKeys::askKeymapWidth() const {
    const xcb_setup_t* setup = xcb_get_setup(connection_.xcb());
    return xcb_get_keyboard_mapping(connection_.xcb(), setup->min_keycode,
                                    static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1));
}

void X11HotKeys::indexKeysyms(xcb_get_keyboard_mapping_cookie_t asked) {
    keycodesOf_.clear();
    const auto mapping = connection_.reply(xcb_get_keyboard_mapping_reply, asked);
    if (!symbols_ || !mapping) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_.xcb());
    // Column by column, each key in turn: the order of the table's own
    // lookup, whose first key a combination is bound to. A key lent for
    // typing is no key of the user's.
    std::vector<xcb_keycode_t> keys;
    for (int keycode = setup->min_keycode; keycode <= setup->max_keycode; ++keycode) {
        const auto k = static_cast<xcb_keycode_t>(keycode);
        if (!connection_.keyLoans().isLent(k)) keys.push_back(k);
    }
    for (int column = 0; column < mapping->keysyms_per_keycode; ++column) {
        for (xcb_keycode_t k : keys) keycodesOf_[xcb_key_symbols_get_keysym(symbols_, k, column)].push_back(k);
    }
}

const std::vector<xcb_keycode_t>* X11HotKeys::keycodesOf(xcb_keysym_t keysym) const {
    const auto it = keycodesOf_.find(keysym);
    return it == keycodesOf_.end() ? nullptr : &it->second;
}

void X11HotKeys::onEvent(const xcb_generic_event_t& event) {
    const int type = event.response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (mapping.request == XCB_MAPPING_POINTER) return;
        // Reading the new mapping takes round trips: not while the event
        // lock is held, and once for a burst of changes.
        if (!remapPending_.exchange(true)) {
            connection_.defer([this, alive = std::weak_ptr<int>(alive_)] {
                if (alive.expired()) return;
                remapPending_ = false;
                remap();
            });
        }
        return;
    }
    if (type != XCB_KEY_PRESS) return;
    const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
    if (press.event != connection_.root()) return;
    // Only a grab of ours sends a key press to the root: one let go of after
    // the press and before this read was pressed for its id.
    const std::vector<std::uint32_t> ids = idsPressed(press.detail, press.state, true);
    for (std::uint32_t id : ids) {
        connection_.defer([this, alive = std::weak_ptr<int>(alive_), id, time = press.time] {
            if (!alive.expired()) deliver(id, time);
        });
    }
}

bool X11HotKeys::takeOwnWindowPress(xcb_keycode_t keycode, std::uint16_t state, std::uint32_t serverTime) {
    // A combination let go of is no longer the program's: a recorder that
    // suspended the grabs holds the keyboard to be given exactly these.
    const std::vector<std::uint32_t> ids = idsPressed(keycode, state, false);
    for (std::uint32_t id : ids) deliver(id, serverTime);
    return !ids.empty();
}

std::vector<std::uint32_t> X11HotKeys::idsPressed(xcb_keycode_t keycode, std::uint16_t state, bool letGoToo) const {
    std::vector<std::uint32_t> ids;
    std::lock_guard lock(mutex_);
    const std::uint16_t lockMasks = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLockMask_);
    // Pointer buttons and the keyboard group share the state word.
    constexpr std::uint16_t modifierBits = 0xff;
    const Grab pressed{keycode, static_cast<std::uint16_t>(state & modifierBits & ~lockMasks)};
    const auto grabbedBy = [&pressed](const std::vector<Grab>& grabs) {
        return std::find(grabs.begin(), grabs.end(), pressed) != grabs.end();
    };
    for (const auto& [id, registration] : registrations_) {
        if (grabbedBy(registration.grabs)) ids.push_back(id);
    }
    if (ids.empty() && letGoToo) {
        for (const auto& [id, grabs] : letGo_) {
            if (grabbedBy(grabs)) ids.push_back(id);
        }
    }
    return ids;
}

void X11HotKeys::deliver(std::uint32_t hotKeyId, std::uint32_t serverTime) {
    PressOrder order;
    {
        std::lock_guard lock(mutex_);
        order = pressOrder_;
    }
    // Unregistered since the press or not, the handler is told: it knows
    // whether the press still counts (a grab let go of while a recorder
    // listens was pressed for the recorder).
    auto call = [this, alive = std::weak_ptr<int>(alive_), hotKeyId] {
        if (alive.expired()) return;
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            handler = handler_;
        }
        if (handler) handler(hotKeyId);
    };
    if (order) {
        order(serverTime, std::move(call));
    } else {
        call();
    }
}

void X11HotKeys::setPressOrder(PressOrder order) {
    std::lock_guard lock(mutex_);
    pressOrder_ = std::move(order);
}

void X11HotKeys::remap() {
    std::lock_guard lock(mutex_);
    // What the server holds for us, under the lock masks it was asked with.
    std::set<KeyGrab> before;
    for (const auto& [grab, count] : held_) {
        for (const KeyGrab& key : keyGrabs(grab)) before.insert(key);
    }
    if (symbols_) xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(connection_.xcb());
    const xcb_get_keyboard_mapping_cookie_t width = askKeymapWidth();
    readModifierMapping();
    indexKeysyms(width);
    windowManagerGrabs_ = resolveWindowManagerKeys();

    // Only what the new mapping adds is asked for, and before anything is
    // let go: a press that reaches the server meanwhile still meets a grab
    // for every key that did not move.
    std::map<std::uint32_t, std::vector<Grab>> wanted;
    std::set<KeyGrab> fresh;
    for (const auto& [id, registration] : registrations_) {
        std::optional<std::vector<Grab>> grabs = resolve(registration.combination);
        if (!grabs || windowManagerHolds(*grabs)) continue;
        for (const Grab& grab : *grabs) {
            for (const KeyGrab& key : keyGrabs(grab)) {
                if (!before.contains(key)) fresh.insert(key);
            }
        }
        wanted.emplace(id, std::move(*grabs));
    }
    const std::map<KeyGrab, std::uint8_t> refused = grabKeys(fresh);

    // A combination whose key went away, or that someone else took in the
    // meantime, stays registered without grabs and comes back with the next
    // mapping that has it free.
    held_.clear();
    std::set<KeyGrab> kept;
    for (auto& [id, registration] : registrations_) {
        registration.grabs.clear();
        const auto it = wanted.find(id);
        if (it == wanted.end()) continue;
        std::vector<KeyGrab> keys;
        for (const Grab& grab : it->second) {
            for (const KeyGrab& key : keyGrabs(grab)) keys.push_back(key);
        }
        if (std::any_of(keys.begin(), keys.end(), [&](const KeyGrab& key) { return refused.contains(key); })) {
            continue;
        }
        kept.insert(keys.begin(), keys.end());
        for (const Grab& grab : it->second) ++held_[grab];
        registration.grabs = std::move(it->second);
    }
    // Last, what no combination needs any more; a refused grab was never ours.
    for (const std::set<KeyGrab>* ours : {&before, &fresh}) {
        for (const KeyGrab& key : *ours) {
            if (!kept.contains(key) && !refused.contains(key)) ungrab(key);
        }
    }
    connection_.flush();
}

Keysym X11HotKeys::unmodifiedKeysym(std::uint32_t nativeKeyCode) const {
    // The table is replaced when the keyboard mapping changes, and fills its
    // cache as it is read.
    const std::lock_guard lock(mutex_);
    if (!symbols_ || nativeKeyCode > 0xff) return 0;
    return xcb_key_symbols_get_keysym(symbols_, static_cast<xcb_keycode_t>(nativeKeyCode), 0);
}

}  // namespace quorvale
