// The restore gate: admits one workspace restore at a time, each admission holding a claim of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/scheduler.h"

namespace quorvale {

// Names one admission of the gate. Only the claim that holds the gate can
// free it, so that the late finish of a restore whose claim went stale can
// never free the restore that took over from it.
struct RestoreClaim {
    std::uint64_t id = 0;
    friend bool operator==(const RestoreClaim&, const RestoreClaim&) = default;
};

// Admits at most one restore at a time. A claim older than `staleAfter`
// counts as abandoned (a driver that hung) and is taken over silently; the
// restore behind it is not stopped. Safe from any thread.
class RestoreGate {
public:
    static constexpr double defaultStaleAfterSeconds = 120.0;

    explicit RestoreGate(Duration staleAfter = fromSeconds(defaultStaleAfterSeconds)) : staleAfter_(staleAfter) {}
    RestoreGate(const RestoreGate&) = delete;
    RestoreGate& operator=(const RestoreGate&) = delete;

    // A new claim, admitted at `now`, when the gate is free or its holder's
    // claim is `staleAfter` old or older; nothing while a younger claim holds it.
    std::optional<RestoreClaim> tryAcquire(MonoTime now);
    // Frees the gate when `claim` still holds it; answers whether it did.
    bool release(RestoreClaim claim);
    // Whether a claim younger than `staleAfter` holds the gate at `now`.
    bool isHeld(MonoTime now) const;

private:
    struct Holder {
        RestoreClaim claim;
        MonoTime startedAt;
    };

    mutable std::mutex mutex_;
    Duration staleAfter_;
    std::optional<Holder> holder_;
    std::uint64_t nextClaim_ = 1;
};

}  // namespace quorvale
