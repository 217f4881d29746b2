// The processors beside the calling thread's own.
#include "platform/processors.h"

namespace quorvale {

std::optional<cpu_set_t> processorsBesideThisOne() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = ::sched_getcpu();
    if (here < 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(here, &allowed) ||
        CPU_COUNT(&allowed) < 2) {
        return std::nullopt;
    }
    CPU_CLR(here, &allowed);
    return allowed;
}

}  // namespace quorvale
