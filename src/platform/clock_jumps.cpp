// The wall clock's jumps heard through a cancel-on-set timerfd, watched by the main thread's loop.
#include "platform/clock_jumps.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <utility>

namespace quorvale {

namespace {

// Arms the timer for a moment that never comes; false when the kernel
// refuses.
bool arm(int fd) {
    itimerspec never{};
    never.it_value.tv_sec = std::numeric_limits<time_t>::max();
    return ::timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

}  // namespace

std::optional<Subscription> watchWallClockJumps(Scheduler& scheduler, std::function<void()> jumped) {
    const int fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (!arm(fd)) {
        ::close(fd);
        return std::nullopt;
    }
    // Shared by the watch and the subscription's end, which closes the
    // descriptor once the watch is gone.
    auto watch = std::make_shared<Subscription>();
    *watch = scheduler.watchReadable(fd, [fd, jumped = std::move(jumped)] {
        std::uint64_t expirations = 0;
        // A jump makes the read fail with ECANCELED until the timer is armed
        // again; anything else (the end of time reached) is no jump.
        if (::read(fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED) {
            arm(fd);
            jumped();
        }
    });
    return Subscription([fd, watch] {
        watch->reset();
        ::close(fd);
    });
}

}  // namespace quorvale
