// Gathers the combinations the registry could not grab into one line each.
#include "shortcuts/unavailable_shortcuts.h"

#include <optional>

#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale {

std::vector<std::string> unavailableShortcutNotices(ShortcutRegistry& registry, const std::vector<ShortcutName>& names,
                                                    const std::function<std::string(const ShortcutName&)>& title) {
    struct Refused {
        Shortcut shortcut;
        HotKeys::Result result;
        std::vector<std::string> names;
    };
    std::vector<Refused> refused;
    for (const ShortcutName& name : names) {
        const std::optional<HotKeys::Result> result = registry.registrationResult(name);
        if (!result || *result == HotKeys::Result::registered) continue;
        const std::optional<Shortcut> shortcut = registry.getShortcut(name);
        if (!shortcut) continue;
        bool joined = false;
        for (Refused& entry : refused) {
            if (entry.shortcut != *shortcut) continue;
            entry.names.push_back(title ? title(name) : name.rawValue());
            joined = true;
            break;
        }
        if (!joined) refused.push_back({*shortcut, *result, {title ? title(name) : name.rawValue()}});
    }

    std::vector<std::string> lines;
    for (const Refused& entry : refused) {
        std::string which;
        for (std::size_t i = 0; i < entry.names.size(); ++i) which += (i > 0 ? ", " : "") + entry.names[i];
        const std::string combination = ShortcutConverter::displayString(entry.shortcut).value_or("?");
        const bool taken = entry.result == HotKeys::Result::taken;
        if (title) {
            lines.push_back(which + ": " + combination +
                            (taken ? " is used by another program" : " has no key on this keyboard"));
        } else {
            lines.push_back(combination + " (" + which +
                            (taken ? ") is held by another program; left to it" : ") has no key on this keyboard"));
        }
    }
    return lines;
}

}  // namespace quorvale
