// Binds the window actions' shortcuts to the snapping service.
#pragma once

namespace quorvale {

class Scheduler;
class ShortcutRegistry;
class WindowSnappingService;

// Binds the window actions' shortcuts (the snap positions and the moves to
// the next and previous display) to the snapping service. A press only
// queues the action on the main queue, so the registry's callback returns at
// once.
void bindWindowShortcuts(ShortcutRegistry& registry, WindowSnappingService& snapping, Scheduler& scheduler);

}  // namespace quorvale
