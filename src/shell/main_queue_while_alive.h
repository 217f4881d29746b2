// Work posted to the main queue by a part of the shell, dropped once that part is gone.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/scheduler.h"

namespace quorvale {

// Each part of the shell that defers work to the main queue owns one; a call
// still queued when its owner is destroyed does nothing when it comes up.
class MainQueueWhileAlive {
public:
    explicit MainQueueWhileAlive(Scheduler& scheduler) : scheduler_(scheduler) {}
    ~MainQueueWhileAlive() { *alive_ = false; }
    MainQueueWhileAlive(const MainQueueWhileAlive&) = delete;
    MainQueueWhileAlive& operator=(const MainQueueWhileAlive&) = delete;

    void post(std::function<void()> fn) {
        std::weak_ptr<bool> alive = alive_;
        scheduler_.post([alive, fn = std::move(fn)] {
            if (const auto live = alive.lock(); live && *live) fn();
        });
    }

private:
    Scheduler& scheduler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvale
