// Stored key codes and the keysyms they stand for: the one table the X11 hot keys and the views' key events read.
#pragma once

#include <cstdint>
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

}  // namespace quorvale
