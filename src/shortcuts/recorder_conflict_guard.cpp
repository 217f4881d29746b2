// The recorder's conflict check and what a refusal puts back.
#include "shortcuts/recorder_conflict_guard.h"

#include <utility>

#include "shortcuts/shortcut_registry.h"

namespace quorvale {

// Remembers what a name held when recording began and, when the new combination clashes, writes
// that or the caller's working one back into the registry before the notice and the checked
// callback go out.
RecorderConflictGuard::RecorderConflictGuard(RecorderConflictGuardParts parts) : parts_(std::move(parts)) {}

void RecorderConflictGuard::recordingStarted() {
    // Has to run before the recorder stores anything: by the time recorded() runs, the registry
    // already holds the new combination under this name.
    if (!parts_.workingShortcut) heldAtStart_ = parts_.registry.getShortcut(parts_.name);
}

void RecorderConflictGuard::recorded(const std::optional<Shortcut>& shortcut) {
    std::optional<ShortcutConflict> conflict;
    std::optional<std::string> notice;
    if (shortcut) {
        const KeyCombination candidate = ShortcutConverter::toRegistryShortcut(*shortcut);
        conflict = parts_.findConflict(candidate, parts_.query);
        if (conflict) {
            const std::optional<Shortcut> working =
                parts_.workingShortcut ? parts_.workingShortcut() : heldAtStart_;
            parts_.registry.setShortcut(working, parts_.name);
            notice = shortcutConflictNotice(*conflict, candidate, working);
        }
    }
    parts_.showNotice(std::move(notice));
    if (parts_.checked) parts_.checked(shortcut, conflict);
}

}  // namespace quorvale
