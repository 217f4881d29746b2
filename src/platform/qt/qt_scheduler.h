// The program's scheduler on real time: Qt's event loop as the main queue, a wide thread pool behind it.
#pragma once

#include <memory>

#include "platform/scheduler.h"

class QObject;
class QThreadPool;

namespace quorvale::qt {

// The program's scheduler: the main queue is Qt's event loop on the thread
// that made it (which must own the QCoreApplication), background work runs on
// a pool of real threads, time is the real clock.
//
// Background tasks may block for long stretches (a restore waits on its
// groups), so the pool is wide rather than sized to the cores.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    MonoTime now() const override;
    Date wallNow() const override;
    void post(std::function<void()> fn) override;
    TimerHandle postAfter(Duration delay, std::function<void()> fn) override;
    TimerHandle scheduleRepeating(Duration interval, std::function<void()> fn) override;
    void runOnMainSync(std::function<void()> fn) override;
    bool isMainThread() const override;
    Subscription watchReadable(int fd, std::function<void()> readable) override;
    Subscription watchWritable(int fd, std::function<void()> writable) override;
    void sleepFor(Duration delay) override;
    void runInBackground(std::function<void()> fn, std::string label = {}) override;
    std::unique_ptr<TaskQueue> makeQueue(std::string label, TaskQueue::Kind kind) override;
    std::unique_ptr<TaskGroup> makeGroup(std::string label = {}) override;
    std::unique_ptr<Mutex> makeMutex(std::string label = {}) override;

    // Waits for every background task to end (at shutdown). Called on the
    // main thread, it goes on serving the main queue meanwhile: a task that
    // hops to the main thread (a restore hiding applications) would
    // otherwise wait for a loop that no longer runs, and never end.
    void waitForBackgroundWork();

private:
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QThreadPool> pool_;
};

}  // namespace quorvale::qt
