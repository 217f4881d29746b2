// Hearing from the Qt event loop that a file descriptor can be read, for as long as a subscription lives.
#pragma once

#include <functional>

#include "platform/published.h"

namespace quorvale::qt {

// Calls `readable` on the main thread whenever `fd` has something to read
// or has ended, until the subscription goes. The subscription may go from
// inside `readable`; the descriptor must outlive it.
[[nodiscard]] Subscription watchReadable(int fd, std::function<void()> readable);

}  // namespace quorvale::qt
