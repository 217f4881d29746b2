// Delivery of one mouse event to the monitors installed for its type.
#include "platform/mouse_event_monitor.h"

#include <utility>
#include <vector>

namespace quorvale {

MouseEventMonitor::Handle MouseMonitorTable::add(std::uint64_t mask, MouseEventMonitor::Handler handler, bool local) {
    const std::uint64_t id = nextId_++;
    entries_.emplace(id, Entry{mask, local, std::move(handler)});
    return MouseEventMonitor::Handle{id};
}

bool MouseMonitorTable::wants(MouseEvent::Type type) const {
    for (const auto& [id, entry] : entries_) {
        if ((entry.mask & event_mask::bit(type)) != 0) return true;
    }
    return false;
}

void MouseMonitorTable::deliver(const MouseEvent& event, bool local) const {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : entries_) ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto it = entries_.find(id);
        if (it == entries_.end() || it->second.local != local) continue;
        if ((it->second.mask & event_mask::bit(event.type)) == 0) continue;
        // A copy: the handler may remove its own monitor while it runs.
        const MouseEventMonitor::Handler handler = it->second.handler;
        handler(event);
    }
}

}  // namespace quorvale
