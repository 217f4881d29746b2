// The check every recorder of an item's own shortcut runs: a combination another shortcut uses is taken back, the item keeps its working one, and the user is told who has it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_conflicts.h"
#include "shortcuts/shortcut_name.h"

namespace quorvale {

class ShortcutRegistry;

// What the guard is built over. The registry must outlive it.
struct RecorderConflictGuardParts {
    ShortcutRegistry& registry;
    // The recorder's registry name.
    ShortcutName name;
    // Who else uses a combination just recorded.
    ShortcutConflictLookup findConflict;
    // The item being edited, which never clashes with itself.
    ShortcutConflictQuery query;
    // Told once after each recording or clearing: who owns a refused
    // combination, else none (a shown notice goes).
    std::function<void(std::optional<std::string>)> showNotice;
    // The item's working combination, read at a refusal (a stored record's
    // fields, say). None: what the name held when the recording started, so
    // that a combination recorded earlier in the same window stays.
    std::function<std::optional<Shortcut>()> workingShortcut = {};
    // Told after each check of what the recorder stored (none: it cleared
    // the name), with the owner when it was refused.
    std::function<void(const std::optional<Shortcut>&, const std::optional<ShortcutConflict>&)> checked = {};
};

// The recorder stores what it records in the registry itself, then reports
// it here. A combination another shortcut already uses is refused at once:
// the name gets the item's working combination back (the one before, not
// none) and the notice says who has the refused one and what was kept.
//
// Main thread only.
class RecorderConflictGuard {
public:
    explicit RecorderConflictGuard(RecorderConflictGuardParts parts);
    RecorderConflictGuard(const RecorderConflictGuard&) = delete;
    RecorderConflictGuard& operator=(const RecorderConflictGuard&) = delete;

    const ShortcutName& name() const { return parts_.name; }

    // The recorder starts listening: what its name holds now is what a
    // refused combination gives way to, unless the parts name another.
    void recordingStarted();
    // The recorder stored `shortcut` under the name (none: cleared it).
    void recorded(const std::optional<Shortcut>& shortcut);

private:
    RecorderConflictGuardParts parts_;
    std::optional<Shortcut> heldAtStart_;
};

}  // namespace quorvale
