// Simulated hot keys: registration on the hot-key bits, presses, and combinations held elsewhere.
#include "platform/sim/sim_hot_keys.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quorvale::sim {

namespace {

// Combinations are cut to their hot-key bits on the way in, so registrations, presses and outside
// holds compare alike. Registering writes two maps, the live one and one of what each id held
// last; unregistering clears only the live one, which is what sets `press` apart from
// `pressReadLate`. One mutex guards this state, and it is not recursive, so the handler is called
// after its release.
KeyCombination masked(const KeyCombination& combination) {
    return KeyCombination{combination.keyCode, combination.modifiers & modifier::hotKeyMask};
}

}  // namespace

void SimHotKeys::setHotKeyHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

HotKeys::Result SimHotKeys::registerHotKey(std::uint32_t hotKeyId, const KeyCombination& combination) {
    const KeyCombination wanted = masked(combination);
    std::lock_guard lock(mutex_);
    // A refusal, here or below, leaves both maps untouched, so the id keeps the combination it
    // had.
    if (std::find(heldElsewhere_.begin(), heldElsewhere_.end(), wanted) != heldElsewhere_.end()) {
        return Result::taken;
    }
    for (const auto& [id, held] : registered_) {
        // The id's own entry is skipped, so it can register the same combination again or move to
        // another one.
        if (id != hotKeyId && held == wanted) return Result::taken;
    }
    registered_[hotKeyId] = wanted;
    heldLast_[hotKeyId] = wanted;
    return Result::registered;
}

void SimHotKeys::unregisterHotKey(std::uint32_t hotKeyId) {
    std::lock_guard lock(mutex_);
    // The entry in heldLast_ stays, so that pressReadLate can still find the id.
    registered_.erase(hotKeyId);
}

bool SimHotKeys::isTaken(const KeyCombination& combination) {
    const KeyCombination wanted = masked(combination);
    std::lock_guard lock(mutex_);
    // Looks only at other programs' holds: a combination registered by this program alone gives
    // false.
    return std::find(heldElsewhere_.begin(), heldElsewhere_.end(), wanted) != heldElsewhere_.end();
}

bool SimHotKeys::press(const KeyCombination& combination) { return pressHeldIn(registered_, combination); }

bool SimHotKeys::pressReadLate(const KeyCombination& combination) { return pressHeldIn(heldLast_, combination); }

bool SimHotKeys::pressHeldIn(const std::map<std::uint32_t, KeyCombination>& holders,
                             const KeyCombination& combination) {
    const KeyCombination pressed = masked(combination);
    std::optional<std::uint32_t> hit;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, held] : holders) {
            if (held == pressed) {
                hit = id;
                break;
            }
        }
        if (!hit) return false;
        handler = handler_;
    }
    // Called without the lock: the handler may register or unregister keys.
    if (handler) handler(*hit);
    // True even when no handler is set, since an id does hold the combination.
    return true;
}

void SimHotKeys::holdElsewhere(const KeyCombination& combination) {
    std::lock_guard lock(mutex_);
    // Does not displace an id that already has the combination; only later registrations are
    // refused.
    heldElsewhere_.push_back(masked(combination));
}

std::vector<KeyCombination> SimHotKeys::registered() const {
    std::lock_guard lock(mutex_);
    std::vector<KeyCombination> out;
    out.reserve(registered_.size());
    for (const auto& [id, combination] : registered_) out.push_back(combination);
    return out;
}

}  // namespace quorvale::sim
