// The change handlers a window-bounds backend keeps and calls.
#include "platform/window_bounds.h"

#include <utility>
#include <vector>

namespace quorvale {

Subscription WindowBoundsHandlers::subscribe(WindowBounds::ChangeHandler handler) {
    const std::uint64_t id = table_->nextId++;
    table_->handlers.emplace(id, std::move(handler));
    return Subscription([weak = std::weak_ptr<Table>(table_), id] {
        if (const auto table = weak.lock()) table->handlers.erase(id);
    });
}

void WindowBoundsHandlers::notify(std::uint32_t windowNumber) const {
    // The table stays while the calls run, whatever a handler ends.
    const std::shared_ptr<Table> table = table_;
    std::vector<std::uint64_t> ids;
    for (const auto& [id, handler] : table->handlers) ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto found = table->handlers.find(id);
        if (found == table->handlers.end()) continue;
        // A copy: the handler may end its own subscription while it runs.
        const WindowBounds::ChangeHandler handler = found->second;
        handler(windowNumber);
    }
}

}  // namespace quorvale
