// Hearing from the Qt event loop that a file descriptor can be read or written, for as long as a subscription lives.
#pragma once

#include <functional>

#include "platform/published.h"

namespace quorvale::qt {

// Calls `readable` on the main thread whenever `fd` has something to read
// or has ended, until the subscription goes. The subscription may go from
// inside `readable`; the descriptor must outlive it.
[[nodiscard]] Subscription watchReadable(int fd, std::function<void()> readable);
// The same for room to write (or a failed descriptor).
[[nodiscard]] Subscription watchWritable(int fd, std::function<void()> writable);

}  // namespace quorvale::qt
