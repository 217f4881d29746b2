// The key code a modifier change names when only the flags are known.
#include "platform/modifier_monitor.h"

#include "platform/hot_keys.h"

namespace quorvale {

std::uint16_t modifierKeyCode(std::uint64_t bits) {
    // The desktop's virtual key codes of the left-hand keys.
    if (bits & modifier::control) return 59;
    if (bits & modifier::shift) return 56;
    if (bits & modifier::option) return 58;
    if (bits & modifier::command) return 55;
    if (bits & modifier::function) return 63;
    if (bits & modifier_flag::capsLock) return 57;
    return 0;
}

}  // namespace quorvale
