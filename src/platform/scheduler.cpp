// Timer handles' cancellation and running work on a queue inside a group.
#include "platform/scheduler.h"

namespace quorvale {

void TimerHandle::cancel() {
    if (state_) state_->cancelled = true;
}

bool TimerHandle::isActive() const {
    if (!state_ || state_->cancelled) return false;
    return state_->repeating || !state_->fired;
}

void TaskQueue::async(TaskGroup& group, std::function<void()> fn) {
    group.enter();
    async([&group, fn = std::move(fn)] {
        // The group is left even when the item throws, so a waiter is never
        // stranded by one failed item.
        struct Leave {
            TaskGroup& g;
            ~Leave() { g.leave(); }
        } leave{group};
        fn();
    });
}

}  // namespace quorvale
