// Layout Lock's mouse releases taken from the mouse event monitor.
#include "layouts/mouse_up_source.h"

#include <optional>
#include <utility>
#include <vector>

namespace quorvale {

// Registers the handler with the monitor twice, globally and locally, and returns one subscription
// that removes whichever of the two was installed.
Subscription MonitorMouseUpSource::subscribeMouseUp(std::function<void()> handler) {
    const auto forward = [handler = std::move(handler)](const MouseEvent&) { handler(); };
    std::vector<MouseEventMonitor::Handle> handles;
    for (const auto& installed : {monitor_.addGlobalMonitor(event_mask::anyMouseUp, forward),
                                  monitor_.addLocalMonitor(event_mask::anyMouseUp, forward)}) {
        // Either call may yield nothing; one working monitor is enough for an active subscription.
        if (installed) handles.push_back(*installed);
    }
    if (handles.empty()) return {};
    return Subscription([&monitor = monitor_, handles] {
        for (const auto& handle : handles) monitor.removeMonitor(handle);
    });
}

}  // namespace quorvale
