// The virtual-time scheduler: one task at a time, handovers, deadlock detection and timers.
#include "platform/sim/sim_scheduler.h"

#include <poll.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <list>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace quorvale::sim {

namespace {
// Wakes a parked task that must unwind instead of running on. Not derived
// from std::exception, so ordinary error handling in task code lets it pass.
struct TaskCancelled {};
}  // namespace

// Passes a single baton between real threads so that one task runs at a time, with one mutex
// guarding the shared lists. A task that must wait puts itself in `waiting` and calls `handOver`,
// which asks `chooseNext` for a successor, wakes it through its own condition variable and parks
// the caller until `granted` is set. `runLoop` lets the main thread alternate between handing over
// to runnable tasks, running main-queue items and moving the clock. The lock, group and queue
// classes below build on `blockUntil` and guard their own state with this same mutex.
struct SimScheduler::Core : std::enable_shared_from_this<Core> {
    struct Task {
        enum class State { running, runnable, sleeping, blocked, looping, done };
        std::string label;
        State state = State::runnable;
        bool isMain = false;
        // The baton itself: set by whoever hands over and cleared by the receiver. Because it is a
        // flag read under the mutex, a notify that comes before the wait is not lost and a
        // spurious wake-up does no harm.
        bool granted = false;
        std::condition_variable cv;
        MonoTime wakeAt{};
        // Evaluated by other tasks' threads while they hold the scheduler mutex, so it must not
        // lock that mutex or wait.
        std::function<bool()> ready;
        std::string waitingOn;
        std::thread thread;
    };

    struct Timer {
        std::shared_ptr<TimerHandle::State> state;
        std::function<void()> fn;
        Duration interval{0};
    };

    mutable std::mutex mutex;
    MonoTime start{};
    MonoTime now{};
    Date wallBase = Date::fromUnixSeconds(1767225600.0);  // 2026-01-01 00:00:00 UTC
    MonoTime wallBaseAt{};
    std::thread::id mainThread = std::this_thread::get_id();

    std::unique_ptr<Task> main;
    std::list<std::unique_ptr<Task>> tasks;
    // Front runs next. A task is in here or in `waiting`, not both; the running task is in
    // neither.
    std::deque<Task*> runnable;
    std::list<Task*> waiting;
    bool mainInLoop = false;
    bool shuttingDown = false;
    std::string deadlock;  // set when the main thread must learn of one
    std::uint64_t sequence = 0;
    std::size_t backgroundCount = 0;

    std::deque<std::function<void()>> mainQueue;
    struct Watch {
        int fd;
        // POLLIN or POLLOUT.
        short events;
        std::function<void()> ready;
        bool active = true;
    };
    std::vector<std::shared_ptr<Watch>> watches;
    // Keyed by due time and then by a growing sequence number, so timers due at the same moment
    // come out in the order they were added.
    std::multimap<std::pair<MonoTime, std::uint64_t>, std::shared_ptr<Timer>> timers;
    std::vector<std::exception_ptr> failures;

    // Set once at the start of each task thread. The core is kept beside the task so that a task
    // of one scheduler is not taken for a task of another: `current` then yields null.
    static thread_local Task* currentBackgroundTask;
    static thread_local const Core* currentBackgroundCore;

    Core() {
        main = std::make_unique<Task>();
        main->label = "main";
        main->isMain = true;
        main->state = Task::State::running;
    }

    bool onMainThread() const { return std::this_thread::get_id() == mainThread; }

    Task* current() const {
        if (onMainThread()) return main.get();
        if (currentBackgroundCore == this) return currentBackgroundTask;
        return nullptr;
    }

    Task* requireCurrent() const {
        Task* t = current();
        if (!t) throw std::logic_error("called from a thread that is not a task of this scheduler");
        return t;
    }

    // --- choosing who runs -------------------------------------------------

    void promoteReady() {
        for (auto it = waiting.begin(); it != waiting.end();) {
            Task* t = *it;
            const bool wake = (t->state == Task::State::sleeping && t->wakeAt <= now) ||
                              (t->state == Task::State::blocked && t->ready && t->ready());
            if (wake) {
                it = waiting.erase(it);
                t->state = Task::State::runnable;
                t->ready = nullptr;
                runnable.push_back(t);
            } else {
                ++it;
            }
        }
    }

    // Moves the clock to the earliest wake-up: a sleeping task's, and with
    // `includeTimers` a timer's; never beyond `limit`. False when there is
    // nothing to move to.
    bool jumpToNextEvent(bool includeTimers, const MonoTime* limit) {
        bool found = false;
        MonoTime next{};
        for (Task* t : waiting) {
            if (t->state == Task::State::sleeping && (!found || t->wakeAt < next)) {
                next = t->wakeAt;
                found = true;
            }
        }
        if (includeTimers && !timers.empty()) {
            const MonoTime due = timers.begin()->first.first;
            if (!found || due < next) next = due;
            found = true;
        }
        // An event exactly at the limit still counts. With the clock at 0, a timer at 20, a
        // sleeper at 30 and a limit of 25, the first call moves to 20 and the second returns false
        // with the clock still at 20.
        if (!found || (limit && next > *limit)) return false;
        // An overdue timer can have a due time behind the clock, and the clock must not run
        // backwards.
        if (next > now) now = next;
        if (includeTimers) moveDueTimers();
        return true;
    }

    void moveDueTimers() {
        while (!timers.empty() && timers.begin()->first.first <= now) {
            auto node = timers.extract(timers.begin());
            const MonoTime due = node.key().first;
            std::shared_ptr<Timer> timer = node.mapped();
            // Cancelling only sets a flag; the entry stays in the map until its due time and is
            // dropped here, without being rearmed.
            if (timer->state->cancelled) continue;
            if (timer->interval > Duration::zero()) {
                // Rearmed from the due time, not from the clock, so the period does not drift. If
                // the clock went from 0 to 35 while a timer with interval 10 was pending, this
                // loop queues its callback for 10, 20 and 30 and leaves the next one at 40.
                timers.emplace(std::make_pair(due + timer->interval, ++sequence), timer);
            }
            mainQueue.push_back([timer] {
                // Checked a second time because an earlier main-queue item may cancel the timer
                // after its callback was queued.
                if (timer->state->cancelled) return;
                if (timer->interval == Duration::zero()) timer->state->fired = true;
                timer->fn();
            });
        }
    }

    bool mainWaits() const {
        return main->state == Task::State::blocked || main->state == Task::State::sleeping;
    }

    std::string report() const {
        std::ostringstream out;
        out << "deadlock: every task waits and nothing can wake them";
        for (const Task* t : waiting) {
            out << "; \"" << t->label << "\" waits on " << t->waitingOn;
        }
        return out.str();
    }

    // Who runs next, with the lock held. Nothing: no task can ever run again.
    Task* chooseNext() {
        for (;;) {
            promoteReady();
            if (!runnable.empty()) {
                Task* t = runnable.front();
                runnable.pop_front();
                return t;
            }
            // Returning to the loop before any jump leaves it to `runLoop` to decide whether time
            // may move, and how far.
            if (mainInLoop && main->state == Task::State::looping) return main.get();
            // Wakes the main thread even though its condition does not hold, so that its wait can
            // rethrow the failure instead of going on.
            if (!failures.empty() && mainWaits()) {
                waiting.remove(main.get());
                return main.get();
            }
            if (jumpToNextEvent(false, nullptr)) continue;
            return nullptr;
        }
    }

    // The current task `self` has set its own state; hand the baton on and,
    // unless `self` is done, wait until it comes back.
    void handOver(Task* self, std::unique_lock<std::mutex>& lock) {
        Task* next = chooseNext();
        // Happens when the caller is the next to wake, such as a lone sleeper whose wake-up the
        // clock just jumped to. It goes on directly, without a grant, since it would otherwise
        // wait for itself.
        if (next == self) {
            self->state = Task::State::running;
            return;
        }
        if (next) {
            next->state = Task::State::running;
            next->granted = true;
            next->cv.notify_one();
        } else {
            deadlock = report();
            if (self == main.get()) {
                waiting.remove(self);
                self->state = Task::State::running;
                throwDeadlock();
            }
            // A background task found the deadlock, but the main thread has to report it. The main
            // thread is taken out of `waiting` and granted the baton, and throws once it sees
            // `deadlock` filled; this task then parks below.
            if (mainWaits()) {
                waiting.remove(main.get());
                main->state = Task::State::running;
                main->granted = true;
                main->cv.notify_one();
            }
        }
        // A finished task must not park: its thread has to leave its function so that it can be
        // joined.
        if (self->state == Task::State::done) return;
        self->cv.wait(lock, [self] { return self->granted; });
        self->granted = false;
        if (!self->isMain && shuttingDown) throw TaskCancelled{};
        if (self->isMain && !deadlock.empty()) throwDeadlock();
    }

    [[noreturn]] void throwDeadlock() {
        std::string message = std::move(deadlock);
        // Emptied so that a test can catch the error and wait again; a leftover text would make
        // the main thread's next handover throw too.
        deadlock.clear();
        throw DeadlockError(message);
    }

    void rethrowFailure() {
        if (failures.empty()) return;
        std::exception_ptr first = failures.front();
        // Only the first failure is rethrown. Later ones are dropped with it, so that they do not
        // surface in an unrelated wait.
        failures.clear();
        std::rethrow_exception(first);
    }

    // --- waiting -------------------------------------------------------------

    void blockUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
                    const std::string& what) {
        Task* self = requireCurrent();
        // A loop because another task may run between promotion and this task's turn. When two
        // tasks wait for one lock, both can be promoted together; the first takes it and the
        // second finds it owned and waits again.
        for (;;) {
            if (self->isMain) rethrowFailure();
            if (ready()) return;
            self->state = Task::State::blocked;
            self->ready = ready;
            self->waitingOn = what;
            waiting.push_back(self);
            handOver(self, lock);
        }
    }

    void sleep(Duration delay) {
        std::unique_lock lock(mutex);
        Task* self = requireCurrent();
        if (self->isMain) rethrowFailure();
        self->state = Task::State::sleeping;
        // A zero or negative delay still goes through `waiting`, so it acts as a yield: the task
        // becomes runnable again behind those already in line.
        self->wakeAt = now + std::max(delay, Duration::zero());
        self->waitingOn = "time";
        waiting.push_back(self);
        handOver(self, lock);
        if (self->isMain) rethrowFailure();
    }

    // --- tasks -----------------------------------------------------------------

    void spawnLocked(std::function<void()> fn, std::string label) {
        if (shuttingDown) throw std::logic_error("scheduler is shutting down");
        reapFinished();
        auto task = std::make_unique<Task>();
        task->label = label.empty() ? "task-" + std::to_string(++backgroundCount) : std::move(label);
        task->state = Task::State::runnable;
        Task* raw = task.get();
        tasks.push_back(std::move(task));
        runnable.push_back(raw);
        // The thread holds a shared pointer to the core, which keeps the mutex and lists alive for
        // a parked task after the scheduler object is gone.
        raw->thread = std::thread([core = shared_from_this(), raw, fn = std::move(fn)]() mutable {
            core->taskEntry(raw, std::move(fn));
        });
    }

    void taskEntry(Task* task, std::function<void()> fn) {
        currentBackgroundTask = task;
        currentBackgroundCore = this;
        {
            std::unique_lock lock(mutex);
            task->cv.wait(lock, [task] { return task->granted; });
            task->granted = false;
            if (shuttingDown) return;
        }
        try {
            fn();
        } catch (const TaskCancelled&) {
            return;  // parked at shutdown and woken to unwind
        } catch (...) {
            // Kept for the main thread, as an exception leaving a thread's function would end the
            // process. The task then finishes like any other and hands over.
            std::unique_lock lock(mutex);
            failures.push_back(std::current_exception());
        }
        std::unique_lock lock(mutex);
        task->state = Task::State::done;
        if (!shuttingDown) handOver(task, lock);
    }

    // Runs at each spawn, so finished threads do not pile up. The join must come before the erase:
    // destroying a `std::thread` that is still joinable calls `std::terminate`.
    void reapFinished() {
        for (auto it = tasks.begin(); it != tasks.end();) {
            Task* t = it->get();
            if (t->state == Task::State::done && t->thread.joinable()) {
                // A finished task has handed over and only leaves its
                // function; joining waits for nothing but that.
                t->thread.join();
            }
            if (t->state == Task::State::done) {
                it = tasks.erase(it);
            } else {
                ++it;
            }
        }
    }

    void postLocked(std::function<void()> fn) { mainQueue.push_back(std::move(fn)); }

    // Queues the callback of every watched descriptor that is ready now;
    // true when there was one.
    bool queueReadyWatches() {
        if (watches.empty()) return false;
        std::vector<pollfd> fds;
        fds.reserve(watches.size());
        for (const auto& watch : watches) fds.push_back({watch->fd, watch->events, 0});
        // A timeout of zero only looks and does not wait. An error is treated like nothing being
        // ready.
        if (::poll(fds.data(), fds.size(), 0) <= 0) return false;
        bool queued = false;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Any reported bit counts, so a hang-up or an error on the descriptor also calls the
            // callback. A callback that leaves its descriptor ready is queued again the next time
            // the main queue runs dry.
            if (fds[i].revents == 0) continue;
            mainQueue.push_back([watch = watches[i]] {
                // The subscription may have ended between queueing and running.
                if (watch->active) watch->ready();
            });
            queued = true;
        }
        return queued;
    }

    TimerHandle addTimer(Duration delay, Duration interval, std::function<void()> fn) {
        auto state = std::make_shared<TimerHandle::State>();
        state->repeating = interval > Duration::zero();
        auto timer = std::make_shared<Timer>(Timer{state, std::move(fn), interval});
        std::unique_lock lock(mutex);
        timers.emplace(std::make_pair(now + std::max(delay, Duration::zero()), ++sequence), timer);
        // A timer without delay joins the main queue right here, so it keeps its place before
        // anything posted after it.
        if (delay <= Duration::zero()) moveDueTimers();
        return TimerHandle(state);
    }

    // --- the main thread's loop ----------------------------------------------------

    void runLoop(const MonoTime* until) {
        std::unique_lock lock(mutex);
        if (!onMainThread()) throw std::logic_error("the run loop belongs to the main thread");
        rethrowFailure();
        for (;;) {
            promoteReady();
            if (!runnable.empty()) {
                // The looping state lets `chooseNext` give the baton back once no task is
                // runnable. It is not a wait, so the main thread is not in `waiting` and no
                // deadlock is reported while it loops.
                main->state = Task::State::looping;
                mainInLoop = true;
                handOver(main.get(), lock);
                mainInLoop = false;
                main->state = Task::State::running;
                rethrowFailure();
                continue;
            }
            moveDueTimers();
            if (!mainQueue.empty()) {
                auto fn = std::move(mainQueue.front());
                mainQueue.pop_front();
                // The item runs without the mutex because it may post, spawn or wait, each of
                // which locks it again.
                lock.unlock();
                fn();
                lock.lock();
                rethrowFailure();
                continue;
            }
            if (queueReadyWatches()) continue;
            if (until) {
                if (jumpToNextEvent(true, until)) continue;
                // No event is left within the limit, so the clock covers the rest in one step:
                // with the last event at 20 and a limit of 25 it ends at 25.
                if (now < *until) now = *until;
                return;
            }
            bool someoneSleeps = false;
            for (Task* t : waiting) someoneSleeps = someoneSleeps || t->state == Task::State::sleeping;
            // Timers are included so that those due before the sleeper run on the way. With a
            // sleeper at 50 and timers at 20 and 80, the clock stops at 20 and then at 50; the
            // timer at 80 stays pending if nobody sleeps after that.
            if (someoneSleeps && jumpToNextEvent(true, nullptr)) continue;
            return;
        }
    }
};

thread_local SimScheduler::Core::Task* SimScheduler::Core::currentBackgroundTask = nullptr;
thread_local const SimScheduler::Core* SimScheduler::Core::currentBackgroundCore = nullptr;

namespace {

using Core = SimScheduler::Core;

// A lock between tasks, where ownership is a plain task pointer guarded by the core's mutex.
// Holding it does not hold the core's mutex, so the owner may sleep or wait meanwhile.
class SimMutex final : public Mutex {
public:
    SimMutex(std::shared_ptr<Core> core, std::string label) : core_(std::move(core)), label_(std::move(label)) {}
    void lock() override {
        auto lock = std::unique_lock(core_->mutex);
        auto* self = core_->requireCurrent();
        // Waiting here would be waiting for oneself, so it is reported at once instead of ending
        // as a deadlock.
        if (owner_ == self) throw std::logic_error("lock \"" + label_ + "\" is not recursive");
        core_->blockUntil(lock, [this] { return owner_ == nullptr; }, "lock \"" + label_ + "\"");
        owner_ = self;
    }
    void unlock() override {
        auto lock = std::unique_lock(core_->mutex);
        // Nobody is woken here. A waiter's condition is looked at when the baton next moves, so
        // the unlocking task runs on until then.
        owner_ = nullptr;
    }

private:
    std::shared_ptr<Core> core_;
    std::string label_;
    Core::Task* owner_ = nullptr;
};

class SimGroup final : public TaskGroup {
public:
    SimGroup(std::shared_ptr<Core> core, std::string label) : core_(std::move(core)), label_(std::move(label)) {}
    void enter() override {
        auto lock = std::unique_lock(core_->mutex);
        ++count_;
    }
    void leave() override {
        auto lock = std::unique_lock(core_->mutex);
        if (count_ == 0) throw std::logic_error("group \"" + label_ + "\" left more often than entered");
        if (--count_ == 0) {
            // Each notification is used once: it moves to the main queue when the count reaches
            // zero, and a later round of enter and leave does not repeat it.
            for (auto& fn : notifications_) core_->postLocked(std::move(fn));
            notifications_.clear();
        }
    }
    void wait() override {
        auto lock = std::unique_lock(core_->mutex);
        core_->blockUntil(lock, [this] { return count_ == 0; }, "group \"" + label_ + "\"");
    }
    void notifyOnMain(std::function<void()> fn) override {
        auto lock = std::unique_lock(core_->mutex);
        if (count_ == 0) {
            core_->postLocked(std::move(fn));
        } else {
            notifications_.push_back(std::move(fn));
        }
    }

private:
    std::shared_ptr<Core> core_;
    std::string label_;
    int count_ = 0;
    std::vector<std::function<void()>> notifications_;
};

// A serial queue has at most one drain task at a time, started when an item arrives at an idle
// queue and ended when the items run out. A concurrent queue keeps no items and gives each its own
// task.
class SimQueue final : public TaskQueue {
public:
    SimQueue(std::shared_ptr<Core> core, std::string label, Kind kind)
        : core_(std::move(core)), label_(std::move(label)), kind_(kind) {}

    const std::string& label() const override { return label_; }

    void async(std::function<void()> fn) override {
        auto lock = std::unique_lock(core_->mutex);
        if (kind_ == Kind::concurrent) {
            core_->spawnLocked(std::move(fn), label_);
            return;
        }
        items_.push_back(std::move(fn));
        if (!draining_) {
            draining_ = true;
            core_->spawnLocked([this] { drain(); }, label_);
        }
    }

    void sync(std::function<void()> fn) override {
        if (kind_ == Kind::concurrent) {
            fn();
            return;
        }
        auto lock = std::unique_lock(core_->mutex);
        // The worker would have to reach the marker while it is still inside the item that makes
        // this call, so the wait could not end.
        if (core_->current() == worker_ && worker_) {
            throw std::logic_error("sync onto serial queue \"" + label_ + "\" from its own item");
        }
        // A marker item holds the queue while the caller runs `fn`, so that
        // `fn` runs after every earlier item and before every later one.
        auto marker = std::make_shared<std::pair<bool, bool>>(false, false);  // reached, done
        items_.push_back([this, marker] {
            auto inner = std::unique_lock(core_->mutex);
            marker->first = true;
            core_->blockUntil(inner, [marker] { return marker->second; }, "a sync call on queue \"" + label_ + "\"");
        });
        if (!draining_) {
            draining_ = true;
            core_->spawnLocked([this] { drain(); }, label_);
        }
        // With items A, this call, then B, the worker runs A and sets `first` at the marker; the
        // caller wakes and runs `fn` while the worker waits for `second`, and B follows after
        // that.
        core_->blockUntil(lock, [marker] { return marker->first; }, "queue \"" + label_ + "\"");
        lock.unlock();
        // A destructor sets `second` so that the queue also moves on when `fn` throws. The lock
        // was released above, since both `fn` and this destructor may take it.
        struct Release {
            std::shared_ptr<Core> core;
            std::shared_ptr<std::pair<bool, bool>> marker;
            ~Release() {
                auto l = std::unique_lock(core->mutex);
                marker->second = true;
            }
        } release{core_, marker};
        fn();
    }

private:
    void drain() {
        for (;;) {
            std::function<void()> item;
            {
                auto lock = std::unique_lock(core_->mutex);
                if (items_.empty()) {
                    draining_ = false;
                    // Cleared because the task is erased once finished, and a later task could be
                    // given the same address.
                    worker_ = nullptr;
                    return;
                }
                worker_ = core_->current();
                item = std::move(items_.front());
                items_.pop_front();
            }
            item();
        }
    }

    std::shared_ptr<Core> core_;
    std::string label_;
    Kind kind_;
    std::deque<std::function<void()>> items_;
    bool draining_ = false;
    Core::Task* worker_ = nullptr;
};

}  // namespace

SimScheduler::SimScheduler() : core_(std::make_shared<Core>()) {}

// Finished threads are joined once the lock is released; the others are detached, as destroying
// them while joinable would end the process.
SimScheduler::~SimScheduler() {
    std::vector<std::thread> finished;
    {
        std::unique_lock lock(core_->mutex);
        core_->shuttingDown = true;
        for (auto& task : core_->tasks) {
            if (!task->thread.joinable()) continue;
            if (task->state == Core::Task::State::done) {
                finished.push_back(std::move(task->thread));
            } else {
                // Still waiting: leave it parked for good (see Core).
                task->thread.detach();
            }
        }
    }
    for (auto& t : finished) t.join();
}

MonoTime SimScheduler::now() const {
    std::unique_lock lock(core_->mutex);
    return core_->now;
}

Date SimScheduler::wallNow() const {
    std::unique_lock lock(core_->mutex);
    // Wall time is the base plus the virtual time since it was set: set at 10 s, it reads 15 s
    // past the base when the clock stands at 25 s.
    return core_->wallBase.addingSeconds(toSeconds(core_->now - core_->wallBaseAt));
}

void SimScheduler::setWallClock(Date date) {
    std::unique_lock lock(core_->mutex);
    core_->wallBase = date;
    core_->wallBaseAt = core_->now;
}

Duration SimScheduler::elapsed() const {
    std::unique_lock lock(core_->mutex);
    return core_->now - core_->start;
}

void SimScheduler::post(std::function<void()> fn) {
    std::unique_lock lock(core_->mutex);
    core_->postLocked(std::move(fn));
}

TimerHandle SimScheduler::postAfter(Duration delay, std::function<void()> fn) {
    return core_->addTimer(delay, Duration::zero(), std::move(fn));
}

TimerHandle SimScheduler::scheduleRepeating(Duration interval, std::function<void()> fn) {
    if (interval <= Duration::zero()) throw std::invalid_argument("a repeating timer needs a positive interval");
    return core_->addTimer(interval, interval, std::move(fn));
}

// From another task this needs the main thread to be in its loop, or to reach it later, as only
// the loop runs posted items.
void SimScheduler::runOnMainSync(std::function<void()> fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    auto done = std::make_shared<bool>(false);
    auto failure = std::make_shared<std::exception_ptr>();
    std::unique_lock lock(core_->mutex);
    core_->postLocked([this, fn = std::move(fn), done, failure] {
        // The exception is carried back to the waiting caller, so it does not come out of the main
        // thread's loop.
        try {
            fn();
        } catch (...) {
            *failure = std::current_exception();
        }
        std::unique_lock inner(core_->mutex);
        *done = true;
    });
    core_->blockUntil(lock, [done] { return *done; }, "the main thread");
    if (*failure) std::rethrow_exception(*failure);
}

bool SimScheduler::isMainThread() const { return core_->onMainThread(); }

namespace {

// Calls `ready` from the main loop whenever `fd` shows one of `events`.
Subscription watchDescriptor(const std::shared_ptr<Core>& core, int fd, short events, std::function<void()> ready) {
    auto watch = std::make_shared<Core::Watch>(Core::Watch{fd, events, std::move(ready)});
    {
        std::lock_guard lock(core->mutex);
        core->watches.push_back(watch);
    }
    // Holds the core weakly, so a subscription may outlive the scheduler. Erasing the watch stops
    // further polling, while clearing `active` silences a callback that is already queued.
    return Subscription([weakCore = std::weak_ptr<Core>(core), watch] {
        const auto alive = weakCore.lock();
        if (!alive) return;
        std::lock_guard lock(alive->mutex);
        watch->active = false;
        std::erase(alive->watches, watch);
    });
}

}  // namespace

Subscription SimScheduler::watchReadable(int fd, std::function<void()> readable) {
    return watchDescriptor(core_, fd, POLLIN, std::move(readable));
}

Subscription SimScheduler::watchWritable(int fd, std::function<void()> writable) {
    return watchDescriptor(core_, fd, POLLOUT, std::move(writable));
}

void SimScheduler::sleepFor(Duration delay) { core_->sleep(delay); }

void SimScheduler::runInBackground(std::function<void()> fn, std::string label) {
    std::unique_lock lock(core_->mutex);
    core_->spawnLocked(std::move(fn), std::move(label));
}

std::unique_ptr<TaskQueue> SimScheduler::makeQueue(std::string label, TaskQueue::Kind kind) {
    return std::make_unique<SimQueue>(core_, std::move(label), kind);
}

std::unique_ptr<TaskGroup> SimScheduler::makeGroup(std::string label) {
    return std::make_unique<SimGroup>(core_, label.empty() ? "group" : std::move(label));
}

std::unique_ptr<Mutex> SimScheduler::makeMutex(std::string label) {
    return std::make_unique<SimMutex>(core_, label.empty() ? "lock" : std::move(label));
}

void SimScheduler::runUntilIdle() { core_->runLoop(nullptr); }

void SimScheduler::advance(Duration dt) {
    MonoTime until;
    {
        std::unique_lock lock(core_->mutex);
        // The target is fixed once, before anything runs. The lock must be released before
        // `runLoop`, which takes the same non-recursive mutex.
        until = core_->now + dt;
    }
    core_->runLoop(&until);
}

std::vector<std::string> SimScheduler::blockedTasks() const {
    std::unique_lock lock(core_->mutex);
    std::vector<std::string> out;
    for (const auto* t : core_->waiting) {
        // Sleeping tasks are also in `waiting` and are skipped, since time alone can wake them.
        if (t->state == Core::Task::State::blocked) out.push_back(t->label + " waits on " + t->waitingOn);
    }
    return out;
}

std::size_t SimScheduler::pendingTimerCount() const {
    std::unique_lock lock(core_->mutex);
    std::size_t n = 0;
    for (const auto& [key, timer] : core_->timers) n += timer->state->cancelled ? 0 : 1;
    return n;
}

}  // namespace quorvale::sim
