// The restore generation: a counter every restore raises when it starts, so that older restores' late work can stop.
#pragma once

#include <cstdint>
#include <mutex>

namespace quorvale {

// Counts restores. Every restore raises it once as it starts; work a restore
// leaves running after it (the settle passes) keeps the value it was started
// under and stops once the counter has moved on. Never reset. The program
// keeps one; safe from any thread.
class RestoreGeneration {
public:
    // Raises the counter and answers the new value.
    std::int64_t raise() {
        std::lock_guard lock(mutex_);
        return ++value_;
    }
    std::int64_t current() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    std::int64_t value_ = 0;
};

}  // namespace quorvale
