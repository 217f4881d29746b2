// Where Layout Lock hears that the user released a mouse button anywhere on the desktop.
#pragma once

#include <functional>

#include "platform/mouse_event_monitor.h"
#include "platform/published.h"

namespace quorvale {

// Tells its subscribers of every release of a mouse button, whichever
// button, anywhere on the desktop, listen-only (the release still reaches its
// window): window managers resize with the right button too (Alt + right
// drag). The handler runs on the main thread. A source that cannot listen
// (no permission, no input extension) returns an inactive subscription.
class MouseUpSource {
public:
    virtual ~MouseUpSource() = default;
    [[nodiscard]] virtual Subscription subscribeMouseUp(std::function<void()> handler) = 0;
};

// The releases a mouse event monitor sees, in other applications' windows
// and in the program's own. The monitor outlives the source and every
// subscription it hands out.
class MonitorMouseUpSource final : public MouseUpSource {
public:
    explicit MonitorMouseUpSource(MouseEventMonitor& monitor) : monitor_(monitor) {}
    [[nodiscard]] Subscription subscribeMouseUp(std::function<void()> handler) override;

private:
    MouseEventMonitor& monitor_;
};

}  // namespace quorvale
