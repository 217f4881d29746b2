// A window's bounds as the window server last announced them, kept current while the window is watched.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/geometry.h"
#include "platform/published.h"

namespace quorvale {

// Follows the bounds of chosen windows as the window server moves and
// resizes them, without a round trip per question: on X11 from the
// configure events of the window's frame. Bounds are the client area in
// accessibility space (top-left of the primary display, y down), like
// WindowServerEntry::bounds. Main thread only.
class WindowBounds {
public:
    using ChangeHandler = std::function<void(std::uint32_t windowNumber)>;

    virtual ~WindowBounds() = default;
    // Starts following the window; false when the server does not know it.
    // Watches nest: a window watched twice is followed until both are undone.
    virtual bool watch(std::uint32_t windowNumber) = 0;
    // Undoes one watch; unknown numbers are ignored.
    virtual void unwatch(std::uint32_t windowNumber) = 0;
    // The last bounds announced for a watched window; nothing for a window
    // not watched or gone.
    virtual std::optional<Rect> bounds(std::uint32_t windowNumber) = 0;
    // Calls `handler` on the main thread after a watched window moved or was
    // resized, whoever did it (the window manager for the user, another
    // program, this one); changes close together may come as one call.
    [[nodiscard]] virtual Subscription subscribeChanges(ChangeHandler handler) = 0;
};

// The change handlers of a WindowBounds, for its backends: subscriptions
// that may end from inside a call, and outlive the handlers' owner safely.
// Main thread only.
class WindowBoundsHandlers {
public:
    [[nodiscard]] Subscription subscribe(WindowBounds::ChangeHandler handler);
    void notify(std::uint32_t windowNumber) const;
    bool empty() const { return table_->handlers.empty(); }

private:
    struct Table {
        std::map<std::uint64_t, WindowBounds::ChangeHandler> handlers;
        std::uint64_t nextId = 1;
    };
    std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

}  // namespace quorvale
