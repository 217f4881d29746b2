// A deterministic scheduler on virtual time for tests, which reports a deadlock instead of hanging.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/scheduler.h"

namespace quorvale::sim {

// Every task waits and nothing can wake any of them. The message names what
// each task waits on, by label.
class DeadlockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A deterministic scheduler on virtual time, for tests.
//
// The thread that creates it is the main thread. Background tasks are real
// threads, but only one task runs at a time: a task hands over when it
// sleeps, waits on a group, a lock, a queue or the main thread, or ends.
// Runnable tasks run in the order they became runnable. Main-queue items run
// only while the main thread is inside `runUntilIdle` or `advance`, in the
// order they were posted; a timer joins the main queue when it falls due,
// timers due at the same time in the order they were scheduled.
//
// Virtual time moves only when every task waits: then it jumps to the
// earliest wake-up (a sleeping task, or while the main thread runs its loop,
// a timer). Nothing here takes real time beyond the handovers.
//
// When the main thread waits (on a group, a lock, a queue or a sleep) and no
// task can ever run again, the wait throws DeadlockError naming every waiting
// task. A background task that throws makes the main thread's next
// `runUntilIdle`, `advance` or wait rethrow the exception.
//
// Internal locks of core code (std::mutex around a few lines) are fine; a
// task must never hold one across a call that can hand over.
// Destroy the queues, groups and locks a test made after the tasks that use
// them are done.
class SimScheduler final : public Scheduler {
public:
    SimScheduler();
    ~SimScheduler() override;
    SimScheduler(const SimScheduler&) = delete;
    SimScheduler& operator=(const SimScheduler&) = delete;

    MonoTime now() const override;
    Date wallNow() const override;
    void post(std::function<void()> fn) override;
    TimerHandle postAfter(Duration delay, std::function<void()> fn) override;
    TimerHandle scheduleRepeating(Duration interval, std::function<void()> fn) override;
    void runOnMainSync(std::function<void()> fn) override;
    bool isMainThread() const override;
    // Watched descriptors are looked at, without waiting, whenever the main
    // queue runs dry inside `runUntilIdle` or `advance`; each ready one's
    // callback joins the main queue.
    Subscription watchReadable(int fd, std::function<void()> readable) override;
    // Likewise for room to write.
    Subscription watchWritable(int fd, std::function<void()> writable) override;
    void sleepFor(Duration delay) override;
    void runInBackground(std::function<void()> fn, std::string label = {}) override;
    std::unique_ptr<TaskQueue> makeQueue(std::string label, TaskQueue::Kind kind) override;
    std::unique_ptr<TaskGroup> makeGroup(std::string label = {}) override;
    std::unique_ptr<Mutex> makeMutex(std::string label = {}) override;

    // Main thread only. Runs every task and main-queue item that can run,
    // letting time jump while some task sleeps; returns when nothing can run
    // without time passing and no task sleeps (pending timers stay pending).
    void runUntilIdle();
    // Main thread only. Runs everything due up to now + dt, in time order, and
    // leaves the clock at exactly now + dt.
    void advance(Duration dt);
    void advance(double seconds) { advance(fromSeconds(seconds)); }

    // Time passed since the scheduler was made.
    Duration elapsed() const;
    double elapsedSeconds() const { return toSeconds(elapsed()); }
    // The wall clock reads `date` now and moves with virtual time from here.
    void setWallClock(Date date);

    // Labels of tasks that wait on something other than time (for tests that
    // expect or rule out a stuck task), each as "<label> waits on <what>".
    std::vector<std::string> blockedTasks() const;
    std::size_t pendingTimerCount() const;

    // The state every task thread shares. A task that is still waiting when
    // the scheduler is destroyed (a test that ends on a deadlock) is left
    // parked on it, never unwound through code whose objects are gone; the
    // state lives on for as long as such a task does.
    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace quorvale::sim
