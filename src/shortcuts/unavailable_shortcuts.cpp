// Gathers the combinations the registry could not grab into one line each.
#include "shortcuts/unavailable_shortcuts.h"

#include <optional>

#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale {

std::vector<std::string> unavailableShortcutNotices(ShortcutRegistry& registry,
                                                    const std::vector<ShortcutName>& names) {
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
            entry.names.push_back(name.rawValue());
            joined = true;
            break;
        }
        if (!joined) refused.push_back({*shortcut, *result, {name.rawValue()}});
    }

    std::vector<std::string> lines;
    for (const Refused& entry : refused) {
        std::string line = ShortcutConverter::displayString(entry.shortcut).value_or("?") + " (";
        for (std::size_t i = 0; i < entry.names.size(); ++i) {
            if (i > 0) line += ", ";
            line += entry.names[i];
        }
        line += entry.result == HotKeys::Result::taken ? ") is held by another program; left to it"
                                                       : ") has no key on this keyboard";
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace quorvale
