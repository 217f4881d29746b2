// Stored key codes and the keysyms they stand for: the one table the X11 hot keys and the views' key events read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/keysyms.h"

namespace quorvale {

// The keysyms a stored key code stands for, best first: the first one the
// keyboard has is the key. Empty for a key code that names no key we map.
std::vector<Keysym> keysymsForKeyCode(std::uint16_t keyCode);

// The stored key code of the key that types `keysym` on a US layout (a
// capital letter is its letter's key); nothing for a keysym no stored key
// stands for, such as a symbol typed with Shift ("!").
std::optional<std::uint16_t> keyCodeForKeysym(Keysym keysym);

// What a key of the keyboard types with no modifier held, by the desktop's
// own code of the key (an X11 keycode); 0 when it cannot tell. A key event
// reports what the key typed with its modifiers ("!" for Shift+1), which no
// stored key code stands for; its key's unmodified keysym does ("1").
using UnmodifiedKeysymLookup = std::function<Keysym(std::uint32_t nativeKeyCode)>;

// The desktop backend sets the lookup while it runs, and clears it (with an
// empty one) before it goes. Main thread only.
void setUnmodifiedKeysymLookup(UnmodifiedKeysymLookup lookup);
// 0 without a lookup, or for a key the lookup does not know.
Keysym unmodifiedKeysym(std::uint32_t nativeKeyCode);

}  // namespace quorvale
