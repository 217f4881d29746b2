// Where Layout Lock hears that the user released the left mouse button anywhere on the desktop.
#pragma once

#include <functional>

#include "platform/published.h"

namespace quorvale {

// Tells its subscribers of every release of the left mouse button anywhere
// on the desktop, listen-only (the release still reaches its window). The
// handler runs on the main thread. A source that cannot listen (no
// permission, no input extension) returns an inactive subscription.
class MouseUpSource {
public:
    virtual ~MouseUpSource() = default;
    [[nodiscard]] virtual Subscription subscribeLeftMouseUp(std::function<void()> handler) = 0;
};

}  // namespace quorvale
