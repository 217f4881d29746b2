// A keyboard event as the desktop delivers it: what happened, which key, and the modifier flags.
#pragma once

#include <cstdint>

namespace quorvale {

// A keyboard event in the program's neutral form, whatever backend saw it.
// The key code is the desktop's virtual key code and the flags use the bits
// of modifier:: in hot_keys.h; a backend may set other bits too (caps lock,
// keypad, device-dependent ones), and they are passed on unchanged.
struct KeyEvent {
    // The numbers are those the stored events of other tools use, so a
    // logged event reads the same everywhere.
    enum class Type : std::uint8_t {
        keyDown = 10,
        keyUp = 11,
        // Only the modifier keys changed; the key code is that of the
        // modifier key and names no combination.
        flagsChanged = 12,
    };

    Type type = Type::keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
};

}  // namespace quorvale
