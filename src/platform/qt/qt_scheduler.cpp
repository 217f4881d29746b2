// The real scheduler's locks, groups and queues on a thread pool, and its timers on Qt's event loop.
#include "platform/qt/qt_scheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/processors.h"
#include "platform/qt/qt_descriptor_watch.h"

namespace quorvale::qt {

namespace {

int toMilliseconds(Duration d) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, std::numeric_limits<int>::max()));
}

class RealMutex final : public Mutex {
public:
    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

class RealGroup final : public TaskGroup {
public:
    RealGroup(Scheduler& scheduler, std::string label) : scheduler_(scheduler), label_(std::move(label)) {}
    void enter() override {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void leave() override {
        std::vector<std::function<void()>> ready;
        {
            std::lock_guard lock(mutex_);
            if (count_ == 0) throw std::logic_error("group \"" + label_ + "\" left more often than entered");
            if (--count_ == 0) {
                ready.swap(notifications_);
                changed_.notify_all();
            }
        }
        for (auto& fn : ready) scheduler_.post(std::move(fn));
    }
    void wait() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return count_ == 0; });
    }
    void notifyOnMain(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            if (count_ != 0) {
                notifications_.push_back(std::move(fn));
                return;
            }
        }
        scheduler_.post(std::move(fn));
    }

private:
    Scheduler& scheduler_;
    std::string label_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    std::vector<std::function<void()>> notifications_;
};

// A serial queue drains on one pool thread at a time; a concurrent queue
// hands each item to the pool.
class RealQueue final : public TaskQueue {
public:
    RealQueue(QThreadPool& pool, std::string label, Kind kind) : state_(std::make_shared<State>()), pool_(pool), kind_(kind) {
        state_->label = std::move(label);
    }

    const std::string& label() const override { return state_->label; }

    void async(std::function<void()> fn) override {
        if (kind_ == Kind::concurrent) {
            pool_.start(std::move(fn));
            return;
        }
        std::lock_guard lock(state_->mutex);
        state_->items.push_back(std::move(fn));
        startDrainLocked();
    }

    void sync(std::function<void()> fn) override {
        if (kind_ == Kind::concurrent) {
            fn();
            return;
        }
        auto marker = std::make_shared<Marker>();
        {
            std::lock_guard lock(state_->mutex);
            if (state_->worker == std::this_thread::get_id()) {
                throw std::logic_error("sync onto serial queue \"" + state_->label + "\" from its own item");
            }
            state_->items.push_back([marker] {
                std::unique_lock l(marker->mutex);
                marker->reached = true;
                marker->changed.notify_all();
                marker->changed.wait(l, [&] { return marker->done; });
            });
            startDrainLocked();
        }
        {
            std::unique_lock l(marker->mutex);
            marker->changed.wait(l, [&] { return marker->reached; });
        }
        struct Release {
            Marker& m;
            ~Release() {
                std::lock_guard l(m.mutex);
                m.done = true;
                m.changed.notify_all();
            }
        } release{*marker};
        fn();
    }

private:
    struct State {
        std::string label;
        std::mutex mutex;
        std::deque<std::function<void()>> items;
        bool draining = false;
        std::thread::id worker;
    };
    struct Marker {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool done = false;
    };

    void startDrainLocked() {
        if (state_->draining) return;
        state_->draining = true;
        pool_.start([state = state_] {
            for (;;) {
                std::function<void()> item;
                {
                    std::lock_guard lock(state->mutex);
                    if (state->items.empty()) {
                        state->draining = false;
                        state->worker = {};
                        return;
                    }
                    state->worker = std::this_thread::get_id();
                    item = std::move(state->items.front());
                    state->items.pop_front();
                }
                item();
            }
        });
    }

    std::shared_ptr<State> state_;
    QThreadPool& pool_;
    Kind kind_;
};

// Qt delivers a call posted during its pass over the posted calls behind
// every call that waited when the pass began, whatever their priorities: a
// key's action, posted from the press order's own turn, would wait for a
// settings page's next picture, posted at low priority for the very purpose
// of letting keys go first. This filter runs the key actions waiting before
// the event loop delivers anything where a posted call could run as well:
// a posted call, a timer, an event of the window system. Never inside a
// delivery the program made itself (a paint, a resize), where a call of any
// kind would be out of place.
class KeyActionGate final : public QObject {
public:
    explicit KeyActionGate(std::function<void()> runWaiting) : runWaiting_(std::move(runWaiting)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MetaCall || type == QEvent::Timer || type >= QEvent::User || event->spontaneous()) {
            runWaiting_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> runWaiting_;
};

}  // namespace

QtScheduler::QtScheduler(MainQueue mainQueue)
    : context_(std::make_unique<QObject>()),
      pool_(std::make_unique<QThreadPool>()),
      early_(mainQueue == MainQueue::ownUntilEventLoop) {
    pool_->setMaxThreadCount(64);
    if (!early_) openKeyActionGate();
    // A key pressed during the start has its snap run on a task thread while
    // Qt's application is being made; a thread made then waited milliseconds
    // for its memory (the maker maps libraries meanwhile) and for a
    // processor. The first is made now, with the arena its allocations use.
    if (early_) {
        pool_->start([] {
            void* volatile touched = std::malloc(64);
            std::free(touched);
        });
    }
}

void QtScheduler::openKeyActionGate() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || keyActionGate_) return;
    keyActionGate_ = std::make_unique<KeyActionGate>([this] { runWaitingKeyActions(); });
    app->installEventFilter(keyActionGate_.get());
}

void QtScheduler::runWaitingKeyActions() {
    // A key action that delivers events of its own runs the next one only
    // once it has returned.
    if (runningKeyActions_ || !keyActionsWaiting_.load() || !isMainThread()) return;
    runningKeyActions_ = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{runningKeyActions_};
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard lock(keyActionsMutex_);
            if (keyActions_.empty()) {
                keyActionsWaiting_ = false;
                return;
            }
            action = std::move(keyActions_.front());
            keyActions_.pop_front();
        }
        action();
    }
}

bool QtScheduler::postEarly(std::function<void()>& fn, bool needsEventLoop, bool keyAction) {
    std::lock_guard lock(earlyMutex_);
    if (!early_) return false;
    earlyWork_.push_back({std::move(fn), needsEventLoop, keyAction});
    // Any post wakes a stand-in: one from a task that read the connection's
    // events leaves them queued where the descriptor no longer shows them.
    if (standInWake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(standInWake_, &one, sizeof one);
    }
    return true;
}

void QtScheduler::postToEventLoop(std::function<void()> fn) {
    QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

void QtScheduler::runEarlyWork() {
    // A key pressed during the start is acted on ahead of what the start
    // left waiting, as a stand-in acts on it.
    runKeyActions();
    if (standIn_.load() == std::this_thread::get_id()) return;
    std::deque<EarlyItem> waiting;
    {
        std::lock_guard lock(earlyMutex_);
        if (!early_) return;
        waiting.swap(earlyWork_);
    }
    std::deque<EarlyItem> kept;
    for (EarlyItem& item : waiting) {
        if (item.needsEventLoop) {
            kept.push_back(std::move(item));
        } else {
            item.fn();
        }
    }
    // What was posted meanwhile goes after what was kept back.
    std::lock_guard lock(earlyMutex_);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) earlyWork_.push_front(std::move(*it));
}

void QtScheduler::runKeyActions() {
    std::deque<EarlyItem> actions;
    {
        std::lock_guard lock(earlyMutex_);
        std::deque<EarlyItem> rest;
        for (EarlyItem& item : earlyWork_) (item.keyAction ? actions : rest).push_back(std::move(item));
        earlyWork_.swap(rest);
    }
    for (EarlyItem& item : actions) item.fn();
}

void QtScheduler::standInDuring(const std::function<void()>& longCall, int fd,
                                const std::function<std::size_t()>& readEvents) {
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool standing = false;
    {
        std::lock_guard lock(earlyMutex_);
        if (early_ && wake >= 0) {
            standInWake_ = wake;
            standing = true;
        }
    }
    if (!standing) {
        if (wake >= 0) ::close(wake);
        longCall();
        return;
    }
    std::atomic<bool> done{false};
    const std::optional<cpu_set_t> beside = processorsBesideThisOne();
    std::thread standIn([&] {
        standIn_.store(std::this_thread::get_id());
        // Another thread waiting on a reply reads the connection itself: the
        // descriptor then shows readable with nothing for us, and is left
        // alone for a millisecond rather than spun on.
        bool paused = false;
        while (!done.load()) {
            pollfd watched[2] = {{wake, POLLIN, 0}, {fd, POLLIN, 0}};
            if (::poll(watched, paused ? 1 : 2, paused ? 1 : -1) < 0 && errno != EINTR) break;
            std::uint64_t count = 0;
            while (::read(wake, &count, sizeof count) > 0) {
            }
            if (done.load()) break;
            const bool descriptorReady = !paused && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            const std::size_t read = readEvents();
            paused = descriptorReady && read == 0;
            runKeyActions();
        }
        standIn_.store(std::thread::id{});
    });
    // This thread is about to be busy for the whole stand-in.
    if (beside) ::pthread_setaffinity_np(standIn.native_handle(), sizeof *beside, &*beside);
    const auto release = [&] {
        done.store(true);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
        standIn.join();
        {
            std::lock_guard lock(earlyMutex_);
            standInWake_ = -1;
        }
        ::close(wake);
    };
    try {
        longCall();
    } catch (...) {
        release();
        throw;
    }
    release();
}

void QtScheduler::handToEventLoop() {
    // Held throughout: a post from another thread meanwhile waits, and then
    // goes to the event loop behind everything that waited here.
    std::lock_guard lock(earlyMutex_);
    if (!early_) return;
    early_ = false;
    for (EarlyItem& item : earlyWork_) postToEventLoop(std::move(item.fn));
    earlyWork_.clear();
    for (auto& fn : std::exchange(heldForStart_, {})) pool_->start(std::move(fn));
    openKeyActionGate();
}

QtScheduler::~QtScheduler() { waitForBackgroundWork(); }

void QtScheduler::waitForBackgroundWork() {
    if (!isMainThread() || QCoreApplication::instance() == nullptr) {
        pool_->waitForDone();
        return;
    }
    while (!pool_->waitForDone(10)) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

Subscription QtScheduler::watchReadable(int fd, std::function<void()> readable) {
    return qt::watchReadable(fd, std::move(readable));
}

Subscription QtScheduler::watchWritable(int fd, std::function<void()> writable) {
    return qt::watchWritable(fd, std::move(writable));
}

MonoTime QtScheduler::now() const { return std::chrono::steady_clock::now(); }

Date QtScheduler::wallNow() const { return Date::fromSystemClock(std::chrono::system_clock::now()); }

void QtScheduler::post(std::function<void()> fn) {
    if (postEarly(fn, false)) return;
    postToEventLoop(std::move(fn));
}

void QtScheduler::postOnceStarted(std::function<void()> fn) {
    if (postEarly(fn, true)) return;
    postToEventLoop(std::move(fn));
}

void QtScheduler::postKeyAction(std::function<void()> fn) {
    if (postEarly(fn, false, true)) return;
    bool first = false;
    {
        std::lock_guard lock(keyActionsMutex_);
        first = keyActions_.empty();
        keyActions_.push_back(std::move(fn));
        keyActionsWaiting_ = true;
    }
    // The gate runs it before the next event the loop delivers; this turn
    // is for when none comes, or no gate could be opened.
    if (first) postToEventLoop([this] { runWaitingKeyActions(); });
}

TimerHandle QtScheduler::postAfter(Duration delay, std::function<void()> fn) {
    auto state = std::make_shared<TimerHandle::State>();
    const int ms = toMilliseconds(delay);
    QObject* context = context_.get();
    std::function<void()> start = [context, ms, state, fn = std::move(fn)]() mutable {
        QTimer::singleShot(ms, Qt::PreciseTimer, context, [state, fn = std::move(fn)] {
            if (state->cancelled) return;
            state->fired = true;
            fn();
        });
    };
    if (!postEarly(start, true)) postToEventLoop(std::move(start));
    return TimerHandle(state);
}

TimerHandle QtScheduler::scheduleRepeating(Duration interval, std::function<void()> fn) {
    if (interval <= Duration::zero()) throw std::invalid_argument("a repeating timer needs a positive interval");
    auto state = std::make_shared<TimerHandle::State>();
    state->repeating = true;
    const int ms = std::max(1, toMilliseconds(interval));
    QObject* context = context_.get();
    std::function<void()> start = [context, ms, state, fn = std::move(fn)]() mutable {
        auto* timer = new QTimer(context);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(ms);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, state, fn = std::move(fn)] {
            if (state->cancelled) {
                timer->stop();
                timer->deleteLater();
                return;
            }
            fn();
        });
        timer->start();
    };
    if (!postEarly(start, true)) postToEventLoop(std::move(start));
    return TimerHandle(state);
}

void QtScheduler::runOnMainSync(std::function<void()> fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    std::exception_ptr failure;
    // While the main queue is the scheduler's own the hop waits in it, so
    // that it runs after what was posted before it.
    std::promise<void> ran;
    std::function<void()> hop = [&] {
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
        ran.set_value();
    };
    if (postEarly(hop, false)) {
        ran.get_future().wait();
        if (failure) std::rethrow_exception(failure);
        return;
    }
    QMetaObject::invokeMethod(
        context_.get(),
        [&] {
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
}

bool QtScheduler::isMainThread() const {
    const std::thread::id standIn = standIn_.load();
    if (standIn != std::thread::id{}) return std::this_thread::get_id() == standIn;
    return QThread::currentThread() == context_->thread();
}

void QtScheduler::sleepFor(Duration delay) {
    if (delay > Duration::zero()) std::this_thread::sleep_for(delay);
}

void QtScheduler::runInBackground(std::function<void()> fn, std::string /*label*/) { pool_->start(std::move(fn)); }

void QtScheduler::runInBackgroundOnceStarted(std::function<void()> fn, std::string /*label*/) {
    {
        std::lock_guard lock(earlyMutex_);
        if (early_) {
            heldForStart_.push_back(std::move(fn));
            return;
        }
    }
    pool_->start(std::move(fn));
}

std::unique_ptr<TaskQueue> QtScheduler::makeQueue(std::string label, TaskQueue::Kind kind) {
    return std::make_unique<RealQueue>(*pool_, std::move(label), kind);
}

std::unique_ptr<TaskGroup> QtScheduler::makeGroup(std::string label) {
    return std::make_unique<RealGroup>(*this, label.empty() ? "group" : std::move(label));
}

std::unique_ptr<Mutex> QtScheduler::makeMutex(std::string /*label*/) { return std::make_unique<RealMutex>(); }

}  // namespace quorvale::qt
