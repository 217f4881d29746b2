// The program's scheduler on real time: Qt's event loop as the main queue, a wide thread pool behind it.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
//
// The program starts before its QApplication exists (the hot keys come
// first), so its main queue can start as the scheduler's own: what is
// posted waits there in order, the main thread runs it with runEarlyWork(),
// and handToEventLoop() passes what is left to Qt's event loop once the
// application exists. A timer's start waits for the event loop, and so does
// a hop to the main thread (runOnMainSync) that runEarlyWork() does not
// reach first; watching a descriptor needs the event loop.
class QtScheduler final : public Scheduler {
public:
    enum class MainQueue {
        // Qt's event loop from the start; the QCoreApplication exists.
        eventLoop,
        // The scheduler's own until handToEventLoop().
        ownUntilEventLoop,
    };

    explicit QtScheduler(MainQueue mainQueue = MainQueue::eventLoop);
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    MonoTime now() const override;
    Date wallNow() const override;
    void post(std::function<void()> fn) override;
    void postKeyAction(std::function<void()> fn) override;
    // Held while the main queue is the scheduler's own, as a timer's start
    // is, and posted to the event loop by handToEventLoop().
    void postOnceStarted(std::function<void()> fn) override;
    TimerHandle postAfter(Duration delay, std::function<void()> fn) override;
    TimerHandle scheduleRepeating(Duration interval, std::function<void()> fn) override;
    void runOnMainSync(std::function<void()> fn) override;
    bool isMainThread() const override;
    Subscription watchReadable(int fd, std::function<void()> readable) override;
    Subscription watchWritable(int fd, std::function<void()> writable) override;
    void sleepFor(Duration delay) override;
    void runInBackground(std::function<void()> fn, std::string label = {}) override;
    // Held while the main queue is the scheduler's own, and started, in the
    // order asked, by handToEventLoop(): the start ends once Qt's
    // application exists.
    void runInBackgroundOnceStarted(std::function<void()> fn, std::string label = {}) override;
    std::unique_ptr<TaskQueue> makeQueue(std::string label, TaskQueue::Kind kind) override;
    std::unique_ptr<TaskGroup> makeGroup(std::string label = {}) override;
    std::unique_ptr<Mutex> makeMutex(std::string label = {}) override;

    // Waits for every background task to end (at shutdown). Called on the
    // main thread, it goes on serving the main queue meanwhile: a task that
    // hops to the main thread (a restore hiding applications) would
    // otherwise wait for a loop that no longer runs, and never end.
    void waitForBackgroundWork();

    // While the main queue is the scheduler's own: runs, on the main
    // thread, the work posted before the call that needs no event loop: the
    // key actions (postKeyAction) first, then the rest, each in order; later work and timers' starts keep waiting. Does nothing once
    // the queue is the event loop's.
    void runEarlyWork();
    // The main queue is Qt's event loop from now on: what still waits is
    // posted to it first, in order, and the background work held for the
    // start's end begins. Call it on the main thread once the
    // QCoreApplication exists; later calls do nothing.
    void handToEventLoop();
    // While the main queue is the scheduler's own: runs `longCall` on the
    // main thread, which must run none of the program's own code in it (it
    // makes Qt's application, tens of milliseconds), while another thread
    // stands in for the main thread. There isMainThread() is true; it reads
    // `fd` through `readEvents` (which returns how many events it read)
    // whenever the descriptor has something or work is posted, and runs the
    // key actions posted meanwhile (postKeyAction), in order, ahead of the
    // other early work, which waits for the main thread. Returns once both
    // are done. Once the queue is the event loop's it only runs `longCall`.
    void standInDuring(const std::function<void()>& longCall, int fd, const std::function<std::size_t()>& readEvents);

    // Once the main queue is the event loop's: on the main thread, runs the
    // key actions posted and not yet run, in order. The event loop calls it
    // itself before it delivers a posted call, a timer or a window system
    // event, so that a key's action waits for the step under way and no
    // other work posted before it.
    void runWaitingKeyActions();

private:
    struct EarlyItem {
        std::function<void()> fn;
        // A timer's start: it waits for the event loop.
        bool needsEventLoop = false;
        // A key action, which a stand-in for the main thread may run.
        bool keyAction = false;
    };
    // Posts to the scheduler's own queue while it is one; false once the
    // main queue is the event loop's.
    bool postEarly(std::function<void()>& fn, bool needsEventLoop, bool keyAction = false);
    // On the stand-in: runs the key actions waiting, in order.
    void runKeyActions();
    void postToEventLoop(std::function<void()> fn);
    // Has the application run runWaitingKeyActions before it delivers what
    // its loop delivers; needs the QCoreApplication.
    void openKeyActionGate();

    std::unique_ptr<QObject> context_;
    std::unique_ptr<QObject> keyActionGate_;
    std::mutex keyActionsMutex_;
    std::deque<std::function<void()>> keyActions_;
    std::atomic<bool> keyActionsWaiting_{false};
    // Main thread only.
    bool runningKeyActions_ = false;
    std::unique_ptr<QThreadPool> pool_;
    std::mutex earlyMutex_;
    bool early_ = false;
    std::deque<EarlyItem> earlyWork_;
    // Background work waiting for the start's end (runInBackgroundOnceStarted).
    std::vector<std::function<void()>> heldForStart_;
    // The stand-in's wake-up (an eventfd) while one stands in, else -1.
    int standInWake_ = -1;
    // The thread standing in for the main thread, if one does.
    std::atomic<std::thread::id> standIn_{};
};

}  // namespace quorvale::qt
