// Taking and freeing the restore gate.
#include "restore/restore_gate.h"

namespace quorvale {

// One mutex guards holder and counter, so checking and taking over are a single step. At the
// default 120 s, a claim taken at 0 s still blocks at 119 s and gives way at 120 s.
std::optional<RestoreClaim> RestoreGate::tryAcquire(MonoTime now) {
    std::lock_guard lock(mutex_);
    if (holder_ && now - holder_->startedAt < staleAfter_) return std::nullopt;
    holder_ = Holder{RestoreClaim{nextClaim_++}, now};
    return holder_->claim;
}

bool RestoreGate::release(RestoreClaim claim) {
    std::lock_guard lock(mutex_);
    if (!holder_ || holder_->claim != claim) return false;
    holder_.reset();
    return true;
}

bool RestoreGate::isHeld(MonoTime now) const {
    std::lock_guard lock(mutex_);
    return holder_ && now - holder_->startedAt < staleAfter_;
}

}  // namespace quorvale
