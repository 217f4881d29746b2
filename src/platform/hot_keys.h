// System-wide hot keys: key combinations as stored shortcuts keep them and their registration.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/keysyms.h"

namespace quorvale {

// A key combination as stored shortcuts keep it: the desktop's virtual key
// code of an ANSI keyboard and the modifier flags in these bits. That is the
// file format; a backend maps it to its own keys.
struct KeyCombination {
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;

    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

namespace modifier {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t function = 0x800000;
// The bits a hot key is made of; every other bit is ignored.
inline constexpr std::uint64_t hotKeyMask = shift | control | option | command | function;
}  // namespace modifier

// System-wide hot keys: a combination registered under an id calls the
// handler with that id when pressed, whichever application is frontmost.
class HotKeys {
public:
    enum class Result {
        registered,
        // Another program (or the desktop itself) holds the combination.
        taken,
        // This keyboard has no key for the key code.
        unsupported,
    };
    using Handler = std::function<void(std::uint32_t hotKeyId)>;

    virtual ~HotKeys() = default;

    // Called on the main thread for each key-down of a registered combination,
    // and for one pressed while registered and read after its id was
    // unregistered: a grab took it, so it was pressed for the id.
    virtual void setHotKeyHandler(Handler handler) = 0;
    // Registering an id again replaces its combination.
    virtual Result registerHotKey(std::uint32_t hotKeyId, const KeyCombination& combination) = 0;
    struct Registration {
        std::uint32_t hotKeyId = 0;
        KeyCombination combination;
    };
    // Registers each in turn, as registerHotKey would, and gives their
    // results in the same order. A backend that has to ask a server asks
    // once for them all: the start binds every shortcut before a key works.
    virtual std::vector<Result> registerHotKeys(const std::vector<Registration>& registrations) {
        std::vector<Result> results;
        results.reserve(registrations.size());
        for (const Registration& r : registrations) results.push_back(registerHotKey(r.hotKeyId, r.combination));
        return results;
    }
    virtual void unregisterHotKey(std::uint32_t hotKeyId) = 0;
    // Whether someone else holds the combination (this program's own hot
    // keys do not count).
    virtual bool isTaken(const KeyCombination& combination) = 0;
    // What the key the desktop numbers `nativeKeyCode` (an X11 keycode) types
    // with no modifier held, as the grabs read the keyboard; 0 where the
    // desktop cannot tell. A key event reports what its key typed with the
    // modifiers ("!" for Shift+1), which no stored key code stands for.
    virtual Keysym unmodifiedKeysym(std::uint32_t nativeKeyCode) const {
        (void)nativeKeyCode;
        return 0;
    }
};

}  // namespace quorvale
