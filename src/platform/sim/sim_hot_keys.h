// The simulated desktop's hot keys, which tests press and which other programs may hold.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/hot_keys.h"

namespace quorvale::sim {

// System-wide hot keys of the simulated desktop. A test presses keys with
// `press` and plays other programs that hold a combination with
// `holdElsewhere`. Combinations are compared on their hot-key bits only, as a
// real keyboard reports them.
class SimHotKeys final : public HotKeys {
public:
    void setHotKeyHandler(Handler handler) override;
    // `taken` when another program holds the combination, or when another id
    // of this program already has it (a real backend cannot grab one
    // combination twice).
    Result registerHotKey(std::uint32_t hotKeyId, const KeyCombination& combination) override;
    void unregisterHotKey(std::uint32_t hotKeyId) override;
    bool isTaken(const KeyCombination& combination) override;

    // The user presses the combination: the handler runs now, on the calling
    // thread, for the id that holds it. False when no id holds it (the press
    // goes to whoever else has it, or nowhere).
    bool press(const KeyCombination& combination);
    // A press a grab took before its id was unregistered, read only after
    // (a busy program): the handler runs for the id that held the
    // combination last, registered now or not. False when none ever held it.
    bool pressReadLate(const KeyCombination& combination);
    // Another program grabs the combination from now on.
    void holdElsewhere(const KeyCombination& combination);
    // The combinations registered by this program, by increasing id.
    std::vector<KeyCombination> registered() const;

private:
    // The handler, for the first of `holders` that holds the combination.
    bool pressHeldIn(const std::map<std::uint32_t, KeyCombination>& holders, const KeyCombination& combination);

    mutable std::mutex mutex_;
    Handler handler_;
    std::map<std::uint32_t, KeyCombination> registered_;
    // What each id held last, registered now or not.
    std::map<std::uint32_t, KeyCombination> heldLast_;
    std::vector<KeyCombination> heldElsewhere_;
};

}  // namespace quorvale::sim
