// Time, the main queue, timers, task queues and groups: all the concurrency core code uses, real or virtual.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/date.h"
#include "platform/published.h"

namespace quorvale {

using Duration = std::chrono::nanoseconds;
using MonoTime = std::chrono::steady_clock::time_point;

inline Duration fromSeconds(double seconds) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}
inline double toSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

// A scheduled timer. Copies share one timer; cancelling any copy cancels it.
// A default-constructed handle refers to no timer.
class TimerHandle {
public:
    TimerHandle() = default;
    void cancel();
    // Scheduled and neither cancelled nor (for a one-shot timer) fired yet.
    bool isActive() const;

    struct State {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> fired{false};
        bool repeating = false;
    };
    explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

// A lock for state shared between tasks. Usable with std::lock_guard and
// std::unique_lock. Not recursive.
class Mutex {
public:
    virtual ~Mutex() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};
using MutexGuard = std::lock_guard<Mutex>;

// Counts outstanding work: enter before, leave after, wait (without a time
// limit) until the count is zero.
class TaskGroup {
public:
    virtual ~TaskGroup() = default;
    virtual void enter() = 0;
    // Leaving more often than entering is a programming error: std::logic_error.
    virtual void leave() = 0;
    virtual void wait() = 0;
    // Posts `fn` to the main queue once the count is zero (at once when it is).
    virtual void notifyOnMain(std::function<void()> fn) = 0;
};

// A labelled queue of work items. A serial queue runs one item at a time in
// submission order; a concurrent queue starts each item as soon as it can.
// `sync` returns once `fn` has run: on a serial queue after every item
// submitted before it and exclusively; calling it from the queue's own item
// would wait forever and is a std::logic_error.
class TaskQueue {
public:
    enum class Kind { serial, concurrent };
    virtual ~TaskQueue() = default;
    virtual const std::string& label() const = 0;
    virtual void async(std::function<void()> fn) = 0;
    virtual void sync(std::function<void()> fn) = 0;

    // Runs `fn` on this queue inside `group`.
    void async(TaskGroup& group, std::function<void()> fn);
};

// Time, the main queue, timers and background work. Core code reaches all of
// its concurrency through this, never through std::thread or a real sleep, so
// that tests can run it on virtual time.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Monotonic time, for measuring intervals.
    virtual MonoTime now() const = 0;
    // The wall clock, for time stamps people read and files keep.
    virtual Date wallNow() const = 0;

    // Runs `fn` on the main thread after everything posted before it.
    virtual void post(std::function<void()> fn) = 0;
    // The same, for what a key press asks for that moves windows and touches
    // no view: while the main thread is held in one long call of a library
    // (Qt's start), a thread standing in for it may run such work meanwhile
    // (qt::QtScheduler::standInDuring), so that the key is not kept waiting.
    // Key actions keep their own order, but may run ahead of other work
    // posted before them.
    virtual void postKeyAction(std::function<void()> fn) { post(std::move(fn)); }
    // The same, for work that may wait for the program's start to end (a
    // first start's write of its settings): run during it, it would hold
    // the main thread from the hot keys being read. A scheduler that knows
    // when the start ends holds it until then; any other posts it now.
    virtual void postOnceStarted(std::function<void()> fn) { post(std::move(fn)); }
    // Runs `fn` on the main thread once `delay` has passed.
    virtual TimerHandle postAfter(Duration delay, std::function<void()> fn) = 0;
    // Runs `fn` on the main thread every `interval`, first after one interval.
    virtual TimerHandle scheduleRepeating(Duration interval, std::function<void()> fn) = 0;
    // Runs `fn` on the main thread and returns when it has run; inline when
    // called on the main thread.
    virtual void runOnMainSync(std::function<void()> fn) = 0;
    virtual bool isMainThread() const = 0;
    // Calls `readable` on the main thread whenever `fd` has something to
    // read or has ended, until the subscription goes: the main queue's own
    // way to hear a descriptor, with no thread handing over in between.
    // `readable` must read what is there or end the subscription, which it
    // may do from inside; the descriptor must outlive the subscription.
    // Main thread only.
    [[nodiscard]] virtual Subscription watchReadable(int fd, std::function<void()> readable) = 0;
    // The same for room to write: calls `writable` on the main thread
    // whenever `fd` takes bytes without waiting (or has failed), until the
    // subscription goes. `writable` must write or end the subscription.
    [[nodiscard]] virtual Subscription watchWritable(int fd, std::function<void()> writable) = 0;

    // Blocks the calling task for `delay`.
    virtual void sleepFor(Duration delay) = 0;
    // Starts `fn` as a task of its own, off the main thread.
    virtual void runInBackground(std::function<void()> fn, std::string label = {}) = 0;
    // The same, for long work that may wait for the program's start to end
    // (a store's load): run meanwhile, it takes processors and memory from
    // the start and from a key pressed during it. A scheduler that knows
    // when the start ends holds it until then; any other starts it now.
    virtual void runInBackgroundOnceStarted(std::function<void()> fn, std::string label = {}) {
        runInBackground(std::move(fn), std::move(label));
    }

    virtual std::unique_ptr<TaskQueue> makeQueue(std::string label, TaskQueue::Kind kind) = 0;
    virtual std::unique_ptr<TaskGroup> makeGroup(std::string label = {}) = 0;
    virtual std::unique_ptr<Mutex> makeMutex(std::string label = {}) = 0;
};

}  // namespace quorvale
