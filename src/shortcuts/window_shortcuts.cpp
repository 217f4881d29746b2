// Binds the snap positions and the display moves to their shortcuts, each press queued on the main queue.
#include "shortcuts/window_shortcuts.h"

#include "platform/scheduler.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "window/snap_position.h"
#include "window/window_snapping_service.h"

namespace quorvale {

void bindWindowShortcuts(ShortcutRegistry& registry, WindowSnappingService& snapping, Scheduler& scheduler) {
    for (const SnapPosition& position : SnapPosition::allNamedCases()) {
        // The names of the snap shortcuts are the positions' own names.
        const ShortcutName name(position.typeText());
        for (const ShortcutName& known : ShortcutName::predefinedNames()) {
            if (known != name) continue;
            registry.onKeyDown(known, [&snapping, &scheduler, position] {
                scheduler.post([&snapping, position] { snapping.snap(position); });
            });
        }
    }
    registry.onKeyDown(ShortcutName::moveToNextDisplay(),
                       [&snapping, &scheduler] { scheduler.post([&snapping] { snapping.moveToNextDisplay(); }); });
    registry.onKeyDown(ShortcutName::moveToPreviousDisplay(),
                       [&snapping, &scheduler] { scheduler.post([&snapping] { snapping.moveToPreviousDisplay(); }); });
}

}  // namespace quorvale
