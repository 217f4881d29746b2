// Departures the tests script, reported to the watches of their window.
#include "platform/sim/sim_attention_watch.h"

#include <utility>

namespace quorvale::sim {

// Keeps one entry per watch, under ids that count up from 1, and spends it on the first departure
// from its window. A scripted departure runs the matching handlers at once, while an unnoticed one
// waits in a list until catchUp replays the list in order.
AttentionWatch::Handle SimAttentionWatch::watch(std::uint64_t window, Handler onLeave) {
    const std::uint64_t id = nextId_++;
    entries_.emplace(id, Entry{window, std::move(onLeave)});
    return Handle{id};
}

void SimAttentionWatch::unwatch(Handle handle) { entries_.erase(handle.id); }

void SimAttentionWatch::leave(std::uint64_t window, AttentionDeparture how) {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : entries_) {
        if (entry.window == window) ids.push_back(id);
    }
    // Each looked up again: a handler may unwatch the others.
    for (const std::uint64_t id : ids) {
        const auto it = entries_.find(id);
        if (it == entries_.end()) continue;
        // Moved out and erased before the call, so the handler may watch or unwatch without
        // destroying itself while it runs.
        Handler onLeave = std::move(it->second.onLeave);
        entries_.erase(it);
        if (onLeave) onLeave(how);
    }
}

void SimAttentionWatch::leaveUnnoticed(std::uint64_t window, AttentionDeparture how) {
    unnoticed_.emplace_back(window, how);
}

void SimAttentionWatch::catchUp() {
    // Emptied first: a departure queued by a handler waits for the next catchUp.
    auto pending = std::exchange(unnoticed_, {});
    for (const auto& [window, how] : pending) leave(window, how);
}

std::vector<std::uint64_t> SimAttentionWatch::watchedWindows() const {
    std::vector<std::uint64_t> windows;
    for (const auto& [id, entry] : entries_) windows.push_back(entry.window);
    return windows;
}

}  // namespace quorvale::sim
