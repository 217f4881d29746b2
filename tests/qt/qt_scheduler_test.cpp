// Tests of the real scheduler on Qt's event loop: posting back, sync, groups, serial queues, timers, and its own main queue before the loop.
#include "platform/qt/qt_scheduler.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QResizeEvent>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvale::qt {
namespace {

using ::testing::ElementsAre;

// Runs the event loop until `done` holds; a loop that never gets there is a
// failure after a generous bound, never a hang.
template <class Pred>
bool spinUntil(Pred done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

TEST(QtScheduler, BackgroundWorkPostsBackToTheMainThreadInOrder) {
    QtScheduler s;
    std::vector<int> order;
    std::atomic<bool> allOnMain{true};
    s.runInBackground([&] {
        for (int i = 0; i < 5; ++i) {
            s.post([&, i] {
                allOnMain = allOnMain && s.isMainThread();
                order.push_back(i);
            });
        }
    });
    ASSERT_TRUE(spinUntil([&] { return order.size() == 5; }));
    EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4));
    EXPECT_TRUE(allOnMain);
}

TEST(QtScheduler, RunOnMainSyncReturnsAfterTheMainThreadRanIt) {
    QtScheduler s;
    std::atomic<bool> finished{false};
    std::atomic<bool> sawMain{false};
    s.runInBackground([&] {
        bool ranOnMain = false;
        s.runOnMainSync([&] { ranOnMain = s.isMainThread(); });
        sawMain = ranOnMain;
        finished = true;
    });
    ASSERT_TRUE(spinUntil([&] { return finished.load(); }));
    EXPECT_TRUE(sawMain);
}

TEST(QtScheduler, WaitingForBackgroundWorkAtShutdownStillServesItsHopsToTheMainThread) {
    // As after the event loop has ended: nothing runs the loop but the wait.
    QtScheduler s;
    std::atomic<bool> ranOnMain{false};
    s.runInBackground([&] { s.runOnMainSync([&] { ranOnMain = s.isMainThread(); }); });
    s.waitForBackgroundWork();
    EXPECT_TRUE(ranOnMain);
}

TEST(QtScheduler, GroupWaitAndNotifyFollowEveryItem) {
    QtScheduler s;
    auto group = s.makeGroup("items");
    auto queue = s.makeQueue("work", TaskQueue::Kind::concurrent);
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i) queue->async(*group, [&] { ++done; });
    std::atomic<int> seenByWaiter{-1};
    s.runInBackground([&] {
        group->wait();
        seenByWaiter = done.load();
    });
    bool notified = false;
    group->notifyOnMain([&] { notified = true; });
    ASSERT_TRUE(spinUntil([&] { return notified && seenByWaiter.load() >= 0; }));
    EXPECT_EQ(seenByWaiter.load(), 8);
}

TEST(QtScheduler, SerialQueueKeepsOrderAndSyncSeesEarlierItems) {
    QtScheduler s;
    auto queue = s.makeQueue("state", TaskQueue::Kind::serial);
    std::vector<int> order;  // touched only from the queue
    for (int i = 0; i < 50; ++i) queue->async([&, i] { order.push_back(i); });
    std::size_t seen = 0;
    queue->sync([&] { seen = order.size(); });
    EXPECT_EQ(seen, 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(QtScheduler, CancelledTimerNeverFires) {
    QtScheduler s;
    bool cancelledFired = false;
    bool laterFired = false;
    TimerHandle cancelled = s.postAfter(std::chrono::milliseconds(1), [&] { cancelledFired = true; });
    cancelled.cancel();
    s.postAfter(std::chrono::milliseconds(5), [&] { laterFired = true; });
    ASSERT_TRUE(spinUntil([&] { return laterFired; }));
    EXPECT_FALSE(cancelledFired);
}

TEST(QtScheduler, BeforeTheEventLoopTheStartRunsWhatWasPostedInOrderWhileTimersAndWorkOnceStartedWaitForTheLoop) {
    QtScheduler s(QtScheduler::MainQueue::ownUntilEventLoop);
    std::vector<std::string> order;
    bool timerFired = false;
    s.post([&] { order.push_back("first"); });
    s.postAfter(std::chrono::milliseconds(0), [&] { timerFired = true; });
    s.postOnceStarted([&] { order.push_back("once started"); });
    std::atomic<bool> posted{false};
    s.runInBackground([&] {
        s.post([&] { order.push_back(s.isMainThread() ? "from a task, on main" : "from a task, elsewhere"); });
        posted = true;
    });
    while (!posted) std::this_thread::yield();
    // Nothing runs by itself: not even the event loop reaches it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(order.empty());

    s.runEarlyWork();
    EXPECT_THAT(order, ElementsAre("first", "from a task, on main"));
    EXPECT_FALSE(timerFired);

    s.post([&] { order.push_back("left for the loop"); });
    s.handToEventLoop();
    s.post([&] { order.push_back("after the hand-over"); });
    ASSERT_TRUE(spinUntil([&] { return timerFired && order.size() == 5; }));
    EXPECT_THAT(order, ElementsAre("first", "from a task, on main", "once started", "left for the loop",
                                   "after the hand-over"));
}

// Long work that may wait for the start (a store's load) begins only once
// Qt's application exists, in the order it was asked for; afterwards it
// begins at once.
TEST(QtScheduler, WorkThatMayWaitForTheStartBeginsAtTheHandOverToTheEventLoop) {
    QtScheduler s(QtScheduler::MainQueue::ownUntilEventLoop);
    std::mutex mutex;
    std::vector<std::string> begun;
    const auto task = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            begun.push_back(name);
        };
    };
    std::atomic<bool> keyTaskRan{false};
    s.runInBackgroundOnceStarted(task("first load"));
    s.runInBackgroundOnceStarted(task("second load"));
    s.runInBackground([&] { keyTaskRan = true; });
    ASSERT_TRUE(spinUntil([&] { return keyTaskRan.load(); }));
    s.runEarlyWork();
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(begun.empty());
    }

    s.handToEventLoop();
    s.runInBackgroundOnceStarted(task("after the start"));
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(mutex);
        return begun.size() == 3;
    }));
    s.waitForBackgroundWork();
    std::lock_guard lock(mutex);
    // The pool runs the two held ones side by side: each begins, in no set order.
    EXPECT_THAT(begun, ::testing::UnorderedElementsAre("first load", "second load", "after the start"));
}

TEST(QtScheduler, BeforeTheEventLoopATasksHopToTheMainThreadRunsAfterWhatWasPostedBeforeIt) {
    QtScheduler s(QtScheduler::MainQueue::ownUntilEventLoop);
    std::vector<std::string> order;
    s.post([&] { order.push_back("posted"); });
    std::atomic<bool> returned{false};
    s.runInBackground([&] {
        s.runOnMainSync([&] { order.push_back(s.isMainThread() ? "hop, on main" : "hop, elsewhere"); });
        returned = true;
    });
    // The start serves the queue as it goes; nothing else would.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned && std::chrono::steady_clock::now() < giveUp) s.runEarlyWork();
    ASSERT_TRUE(returned);
    EXPECT_THAT(order, ElementsAre("posted", "hop, on main"));
}

// A key pressed during the start goes ahead of the work the start left
// waiting, which then runs in the order it was posted.
TEST(QtScheduler, BeforeTheEventLoopTheStartActsOnKeysFirst) {
    QtScheduler s(QtScheduler::MainQueue::ownUntilEventLoop);
    std::vector<std::string> order;
    s.post([&] { order.push_back("settings written"); });
    s.postKeyAction([&] { order.push_back("first key"); });
    s.post([&] { order.push_back("views built"); });
    s.postKeyAction([&] { order.push_back("second key"); });
    s.runEarlyWork();
    EXPECT_THAT(order, ElementsAre("first key", "second key", "settings written", "views built"));
}

TEST(QtScheduler, WhileTheMainThreadIsHeldAStandInReadsEventsAndRunsOnlyTheKeyActionsInOrder) {
    QtScheduler s(QtScheduler::MainQueue::ownUntilEventLoop);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> order;
    const auto note = [&](std::string what) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(what) + (s.isMainThread() ? ", as main" : ", elsewhere"));
        changed.notify_all();
    };
    // Each byte is an event: 'k' a window key, 'o' anything else.
    int keys = 0;
    const auto readEvents = [&]() -> std::size_t {
        std::size_t read = 0;
        char event;
        while (::read(ends[0], &event, 1) == 1) {
            ++read;
            if (event == 'k') {
                s.postKeyAction([&note, n = ++keys] { note("key " + std::to_string(n)); });
            } else {
                s.post([&note] { note("other"); });
            }
        }
        return read;
    };
    bool keysRanMeanwhile = false;
    s.standInDuring(
        [&] {
            ASSERT_EQ(::write(ends[1], "kok", 3), 3);
            std::unique_lock lock(mutex);
            keysRanMeanwhile = changed.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() == 2; });
        },
        ends[0], readEvents);
    EXPECT_TRUE(keysRanMeanwhile) << "no key action ran while the main thread was held";
    // The rest waits for the main thread, and runs there.
    s.runEarlyWork();
    EXPECT_THAT(order, ElementsAre("key 1, as main", "key 2, as main", "other, as main"));
    EXPECT_TRUE(s.isMainThread());
    ::close(ends[0]);
    ::close(ends[1]);
}

// Records its name each time the event loop delivers it an event.
class Recorder final : public QObject {
public:
    Recorder(std::vector<std::string>& order, std::string name) : order_(order), name_(std::move(name)) {}
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User && event->type() != QEvent::Resize) return QObject::event(event);
        order_.push_back(name_);
        return true;
    }

private:
    std::vector<std::string>& order_;
    std::string name_;
};

// A key's action is posted from a posted call of its own (the press order's
// turn): Qt would deliver it after whatever waited when that call ran, a
// step posted at low priority to let keys go first among it.
TEST(QtScheduler, AKeyActionRunsBeforeWorkThatWaitedWhenItWasPostedAndKeysKeepTheirOrder) {
    QtScheduler s;
    std::vector<std::string> order;
    Recorder picture(order, "picture");
    QCoreApplication::postEvent(&picture, new QEvent(QEvent::User), Qt::LowEventPriority);
    s.post([&] {
        s.postKeyAction([&] { order.push_back("first key"); });
        s.postKeyAction([&] { order.push_back("second key"); });
    });
    ASSERT_TRUE(spinUntil([&] { return order.size() == 3; }));
    EXPECT_THAT(order, ElementsAre("first key", "second key", "picture"));
}

TEST(QtScheduler, AKeyActionNeverRunsInsideADeliveryTheProgramMadeItself) {
    QtScheduler s;
    std::vector<std::string> order;
    Recorder page(order, "resized");
    s.post([&] {
        s.postKeyAction([&] { order.push_back("key"); });
        QResizeEvent resize(QSize(2, 2), QSize(1, 1));
        QCoreApplication::sendEvent(&page, &resize);
    });
    ASSERT_TRUE(spinUntil([&] { return order.size() == 2; }));
    EXPECT_THAT(order, ElementsAre("resized", "key"));
}

TEST(QtScheduler, AWatchedSocketWrittenFromAnotherThreadIsHeardOnTheMainThread) {
    QtScheduler s;
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    std::string heard;
    bool onMain = true;
    Subscription watch = s.watchReadable(ends[0], [&] {
        onMain = onMain && s.isMainThread();
        char chunk[16];
        const ssize_t got = ::recv(ends[0], chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) heard.append(chunk, static_cast<std::size_t>(got));
    });
    s.runInBackground([&] { [[maybe_unused]] const ssize_t n = ::write(ends[1], "ping", 4); });
    ASSERT_TRUE(spinUntil([&] { return heard == "ping"; }));
    EXPECT_TRUE(onMain);
    watch.reset();
    s.waitForBackgroundWork();
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(QtScheduler, AWatchForRoomToWriteIsHeardOnceTheFullSocketIsReadFrom) {
    QtScheduler s;
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const std::string chunk(4096, 'x');
    while (::send(ends[0], chunk.data(), chunk.size(), MSG_DONTWAIT) > 0) {
    }
    int calls = 0;
    bool hadRoom = false;
    Subscription watch = s.watchWritable(ends[0], [&] {
        ++calls;
        pollfd room{ends[0], POLLOUT, 0};
        hadRoom = ::poll(&room, 1, 0) == 1;
        watch.reset();
    });
    s.runInBackground([&] {
        char bytes[65536];
        while (::recv(ends[1], bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
        }
    });
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    EXPECT_TRUE(hadRoom);
    EXPECT_EQ(calls, 1);
    s.waitForBackgroundWork();
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace quorvale::qt
