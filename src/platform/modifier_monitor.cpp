// The key code a modifier change names when only the flags are known, and the calling of a change's handlers.
#include "platform/modifier_monitor.h"

#include <vector>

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

void callModifierHandlers(const std::map<std::uint64_t, ModifierMonitor::Handler>& handlers, const KeyEvent& event) {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, handler] : handlers) ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto found = handlers.find(id);
        if (found == handlers.end()) continue;
        // A copy: the handler may remove itself while it runs.
        const ModifierMonitor::Handler handler = found->second;
        handler(event);
    }
}

}  // namespace quorvale
