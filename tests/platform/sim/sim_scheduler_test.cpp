// Tests of the virtual-time scheduler: ordering, timers, groups, queues, locks and deadlock reports.
#include "platform/sim/sim_scheduler.h"

#include "platform/geometry.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quorvale::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What ran, and at which virtual second.
struct Trace {
    explicit Trace(SimScheduler& scheduler) : s(scheduler) {}
    SimScheduler& s;
    std::vector<std::string> events;
    void mark(const std::string& what) {
        events.push_back(what + "@" + formatNumber(s.elapsedSeconds()));
    }
};

TEST(SimScheduler, MainQueueRunsPostsInOrderThenTimersByDueTimeThenScheduleOrder) {
    SimScheduler s;
    Trace t{s};
    s.post([&] { t.mark("a"); });
    s.postAfter(fromSeconds(2), [&] { t.mark("late"); });
    s.postAfter(fromSeconds(1), [&] { t.mark("first-due"); });
    s.postAfter(fromSeconds(1), [&] { t.mark("second-due"); });
    // The post made inside b joins the end of the main queue, and still runs before the timers
    // because no time has passed.
    s.post([&] {
        t.mark("b");
        s.post([&] { t.mark("posted-by-b"); });
    });

    s.advance(3.0);

    EXPECT_THAT(t.events, ElementsAre("a@0.0", "b@0.0", "posted-by-b@0.0", "first-due@1.0",
                                      "second-due@1.0", "late@2.0"));
    // The clock goes to the full time asked for, beyond the last timer at 2.0.
    EXPECT_DOUBLE_EQ(s.elapsedSeconds(), 3.0);
}

TEST(SimScheduler, NothingRunsOutsideTheRunLoop) {
    SimScheduler s;
    bool ran = false;
    s.post([&] { ran = true; });
    // Background work is held back like a main post: it waits until the main thread enters the run
    // loop.
    s.runInBackground([&] { ran = true; });
    EXPECT_FALSE(ran);
    s.runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST(SimScheduler, RunUntilIdleLeavesPendingTimersWhenNoTaskSleeps) {
    SimScheduler s;
    bool fired = false;
    s.postAfter(fromSeconds(5), [&] { fired = true; });
    // Only a sleeping task makes runUntilIdle move the clock. With a timer alone it returns at
    // time zero and leaves the timer pending.
    s.runUntilIdle();
    EXPECT_FALSE(fired);
    EXPECT_EQ(s.elapsed(), Duration::zero());
    EXPECT_EQ(s.pendingTimerCount(), 1u);
}

TEST(SimScheduler, CancelledTimersNeverFireAndRepeatingTimersKeepTheirBeat) {
    SimScheduler s;
    Trace t{s};
    TimerHandle once = s.postAfter(fromSeconds(1), [&] { t.mark("once"); });
    EXPECT_TRUE(once.isActive());
    once.cancel();
    EXPECT_FALSE(once.isActive());

    int ticks = 0;
    // Declared apart from its assignment because the callback captures it by reference to cancel
    // itself.
    TimerHandle repeating;
    repeating = s.scheduleRepeating(fromSeconds(1), [&] {
        t.mark("tick");
        if (++ticks == 3) repeating.cancel();
    });

    // There is time for ten ticks, so stopping at three is the work of the cancel.
    s.advance(10.0);
    EXPECT_THAT(t.events, ElementsAre("tick@1.0", "tick@2.0", "tick@3.0"));
    EXPECT_FALSE(repeating.isActive());
}

TEST(SimScheduler, TwoSleepersInAGroupFinishTogetherAndWakeTheWaiterAtOneSecond) {
    SimScheduler s;
    Trace t{s};
    auto group = s.makeGroup("positioning");
    auto queue = s.makeQueue("position", TaskQueue::Kind::concurrent);
    for (const char* name : {"first", "second"}) {
        // The name is captured by value: the items run in the wait below, when the loop variable
        // is gone.
        queue->async(*group, [&, name] {
            s.sleepFor(fromSeconds(1));
            t.mark(name);
        });
    }

    group->wait();  // the test thread is the main thread: it waits like any task

    t.mark("waiter");
    // The two sleeps overlap on the concurrent queue, so the waiter wakes at 1.0 and not at 2.0.
    EXPECT_THAT(t.events, ElementsAre("first@1.0", "second@1.0", "waiter@1.0"));
}

TEST(SimScheduler, ABackgroundWaiterWakesWhenTheGroupEmpties) {
    SimScheduler s;
    Trace t{s};
    auto group = s.makeGroup("work");
    // Entered before the tasks start; with an empty group the waiter would not have to wait for
    // the worker.
    group->enter();
    s.runInBackground([&] {
        group->wait();
        t.mark("waiter");
    }, "waiter");
    s.runInBackground([&] {
        s.sleepFor(fromSeconds(2.5));
        t.mark("worker");
        group->leave();
    }, "worker");
    bool notified = false;
    group->notifyOnMain([&] { notified = true; });

    // A task sleeps here, so the clock does move, to 2.5.
    s.runUntilIdle();

    EXPECT_THAT(t.events, ElementsAre("worker@2.5", "waiter@2.5"));
    EXPECT_TRUE(notified);
    EXPECT_TRUE(s.blockedTasks().empty());
}

TEST(SimScheduler, AGroupNeverLeftIsReportedAsADeadlockNamingTheWaiters) {
    SimScheduler s;
    auto outer = s.makeGroup("restore");
    auto inner = s.makeGroup("launches");
    // Two waits hang on each other: main needs the worker to leave outer, and the worker first
    // needs inner to empty.
    outer->enter();
    inner->enter();
    s.runInBackground([&] {
        inner->wait();  // nobody ever leaves it
        outer->leave();
    }, "restore-worker");

    try {
        // Nothing is left that could run or wake, so the wait throws instead of hanging the test.
        outer->wait();
        FAIL() << "expected a deadlock";
    } catch (const DeadlockError& e) {
        // The message must name each blocked task with the group it waits on, the indirect cause
        // included.
        EXPECT_THAT(e.what(), HasSubstr("\"main\" waits on group \"restore\""));
        EXPECT_THAT(e.what(), HasSubstr("\"restore-worker\" waits on group \"launches\""));
    }
    // The worker stays parked; destroying the scheduler must not hang.
    EXPECT_THAT(s.blockedTasks(), ElementsAre("restore-worker waits on group \"launches\""));
}

TEST(SimScheduler, MainWaitingOnATaskThatWaitsOnMainIsADeadlock) {
    SimScheduler s;
    auto group = s.makeGroup("hop");
    group->enter();
    s.runInBackground([&] {
        s.runOnMainSync([] {});  // the main thread is blocked below: this never runs
        group->leave();
    }, "hopper");
    // Main waits for the task to leave the group, while the task waits for main to run its
    // function.
    EXPECT_THROW(group->wait(), DeadlockError);
}

TEST(SimScheduler, SleepingMainLetsTasksRunAndWakesOnTime) {
    SimScheduler s;
    Trace t{s};
    s.runInBackground([&] {
        s.sleepFor(fromSeconds(0.3));
        t.mark("task");
    });
    // The main thread's sleep hands over to other tasks, so the task's mark at 0.3 comes first.
    s.sleepFor(fromSeconds(1));
    t.mark("main");
    EXPECT_THAT(t.events, ElementsAre("task@0.3", "main@1.0"));
}

TEST(SimScheduler, SerialQueueRunsOneItemAtATimeConcurrentQueueOverlaps) {
    struct Case {
        TaskQueue::Kind kind;
        double expectedEnd;
    };
    // Three items of one second each take 3.0 seconds in turn and 1.0 second side by side.
    for (const Case c : {Case{TaskQueue::Kind::serial, 3.0}, Case{TaskQueue::Kind::concurrent, 1.0}}) {
        SimScheduler s;
        Trace t{s};
        auto queue = s.makeQueue("q", c.kind);
        auto group = s.makeGroup();
        for (int i = 0; i < 3; ++i) {
            queue->async(*group, [&, i] {
                t.mark("start" + std::to_string(i));
                s.sleepFor(fromSeconds(1));
            });
        }
        group->wait();
        EXPECT_DOUBLE_EQ(s.elapsedSeconds(), c.expectedEnd);
        if (c.kind == TaskQueue::Kind::serial) {
            EXPECT_THAT(t.events, ElementsAre("start0@0.0", "start1@1.0", "start2@2.0"));
        } else {
            EXPECT_THAT(t.events, ElementsAre("start0@0.0", "start1@0.0", "start2@0.0"));
        }
    }
}

TEST(SimScheduler, SyncOnASerialQueueRunsAfterEarlierItemsAndBeforeLaterOnes) {
    SimScheduler s;
    Trace t{s};
    auto queue = s.makeQueue("state", TaskQueue::Kind::serial);
    // This item holds the serial queue until 1.0. The sync queues up behind it at 0.0 and the
    // later item at 0.5, so all three marks carry the same time and only their order tells them
    // apart.
    queue->async([&] {
        s.sleepFor(fromSeconds(1));
        t.mark("earlier");
    });
    s.runInBackground([&] {
        queue->sync([&] { t.mark("sync"); });
    });
    s.runInBackground([&] {
        s.sleepFor(fromSeconds(0.5));
        queue->async([&] { t.mark("later"); });
    });
    s.runUntilIdle();
    EXPECT_THAT(t.events, ElementsAre("earlier@1.0", "sync@1.0", "later@1.0"));
}

TEST(SimScheduler, SyncFromTheQueuesOwnItemIsRefused) {
    SimScheduler s;
    auto queue = s.makeQueue("state", TaskQueue::Kind::serial);
    bool refused = false;
    queue->async([&] {
        try {
            // The item would wait for itself to finish, as a serial queue runs one at a time; this
            // is refused with a logic_error.
            queue->sync([] {});
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    s.runUntilIdle();
    EXPECT_TRUE(refused);
}

TEST(SimScheduler, MutexKeepsACriticalSectionWholeAcrossHandovers) {
    SimScheduler s;
    auto lock = s.makeMutex("results");
    int counter = 0;
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        s.runInBackground([&] {
            // The guard spans the read, the sleep and the write. Without it the three tasks would
            // all read 0 during the sleep and each write 1.
            MutexGuard guard(*lock);
            const int read = counter;
            s.sleepFor(fromSeconds(0.1));  // hands over while holding the lock
            counter = read + 1;
            seen.push_back(counter);
        });
    }
    s.runUntilIdle();
    EXPECT_EQ(counter, 3);
    EXPECT_THAT(seen, ElementsAre(1, 2, 3));
    // Three sleeps of 0.1 one after another; the tolerance allows for rounding in the sum.
    EXPECT_NEAR(s.elapsedSeconds(), 0.3, 1e-9);
}

TEST(SimScheduler, RunOnMainSyncRunsOnTheMainThreadAndReturnsAfterIt) {
    SimScheduler s;
    Trace t{s};
    s.runInBackground([&] {
        bool onMain = false;
        // The lambda may write to a local of the task because runOnMainSync returns only after it
        // has run.
        s.runOnMainSync([&] {
            onMain = s.isMainThread();
            t.mark("on-main");
        });
        t.mark(onMain ? "back-after-main" : "wrong-thread");
    });
    s.runUntilIdle();
    EXPECT_THAT(t.events, ElementsAre("on-main@0.0", "back-after-main@0.0"));
}

TEST(SimScheduler, AFailedTaskIsRethrownOnTheMainThread) {
    SimScheduler s;
    s.runInBackground([&] {
        s.sleepFor(fromSeconds(1));
        throw std::runtime_error("window vanished");
    });
    // The inner catch checks the message and throws again, so that EXPECT_THROW can check the
    // type.
    EXPECT_THROW(
        {
            try {
                s.runUntilIdle();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "window vanished");
                throw;
            }
        },
        std::runtime_error);
}

TEST(SimScheduler, InterleavingIsTheSameEveryRun) {
    // Each run builds its own scheduler and returns its trace, so nothing carries over from one
    // run to the next.
    auto scenario = [] {
        SimScheduler s;
        Trace t{s};
        auto queue = s.makeQueue("pos", TaskQueue::Kind::concurrent);
        auto group = s.makeGroup();
        auto lock = s.makeMutex();
        for (int i = 0; i < 5; ++i) {
            queue->async(*group, [&, i] {
                for (int step = 0; step < 3; ++step) {
                    {
                        MutexGuard guard(*lock);
                        t.mark(std::to_string(i) + "." + std::to_string(step));
                    }
                    // The sleeps are chosen to collide: tasks 1 and 4 both sleep 0.1, 0.2 and 0
                    // seconds. The trace is the same each time only if ties at one instant are
                    // settled the same way.
                    s.sleepFor(fromSeconds(0.1 * ((i + step) % 3)));
                }
            });
        }
        group->wait();
        return t.events;
    };
    const auto first = scenario();
    for (int run = 0; run < 5; ++run) EXPECT_EQ(scenario(), first);
}

TEST(SimScheduler, WallClockMovesWithVirtualTime) {
    SimScheduler s;
    s.setWallClock(Date::fromUnixSeconds(1'000'000));
    // The wall clock is set once and then follows the virtual one: 1,000,000 + 90.
    s.advance(90.0);
    EXPECT_DOUBLE_EQ(s.wallNow().unixSeconds(), 1'000'090.0);
}

TEST(SimScheduler, LeavingAGroupTooOftenIsAProgrammingError) {
    SimScheduler s;
    auto group = s.makeGroup();
    // Nothing has entered the group, so even the first leave is one too many.
    EXPECT_THROW(group->leave(), std::logic_error);
}

TEST(SimScheduler, AWatchedDescriptorIsHeardOnTheMainQueueUntilItsSubscriptionGoes) {
    SimScheduler s;
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    std::vector<std::string> heard;
    // Declared first so that the callback can reset its own subscription through the reference.
    Subscription watch;
    watch = s.watchReadable(ends[0], [&] {
        EXPECT_TRUE(s.isMainThread());
        char chunk[16];
        // MSG_DONTWAIT keeps the read from blocking the main thread, on which the whole run
        // depends. A result of 0 means that the other end was closed.
        const ssize_t got = ::recv(ends[0], chunk, sizeof chunk, MSG_DONTWAIT);
        if (got <= 0) {
            heard.push_back("end");
            watch.reset();
            return;
        }
        heard.emplace_back(chunk, static_cast<std::size_t>(got));
    });
    s.runUntilIdle();
    EXPECT_TRUE(heard.empty());

    ASSERT_EQ(::write(ends[1], "ab", 2), 2);
    s.runUntilIdle();
    ASSERT_EQ(::write(ends[1], "cd", 2), 2);
    // The second chunk arrives through advance, which must serve descriptors just as runUntilIdle
    // does.
    s.advance(1.0);
    ::close(ends[1]);
    // The end is heard once: the callback's own unsubscribing stops it.
    s.runUntilIdle();
    // A closed socket stays readable, so a watch still in place would add a second "end" here.
    s.runUntilIdle();
    EXPECT_THAT(heard, ElementsAre("ab", "cd", "end"));
    EXPECT_FALSE(watch.isActive());
    ::close(ends[0]);
}

TEST(SimScheduler, AWatchForRoomToWriteIsHeardOnceTheFullSocketIsReadFrom) {
    SimScheduler s;
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const std::string chunk(4096, 'x');
    // Fills the socket until a send would block, so that the watch has no room to report at first.
    while (::send(ends[0], chunk.data(), chunk.size(), MSG_DONTWAIT) > 0) {
    }
    int calls = 0;
    Subscription watch;
    watch = s.watchWritable(ends[0], [&] {
        EXPECT_TRUE(s.isMainThread());
        ++calls;
        // An empty socket stays writable, so without this reset the watch could be called again in
        // the second run.
        watch.reset();
    });
    s.runUntilIdle();
    EXPECT_EQ(calls, 0);
    char drained[65536];
    // Reading everything from the other end makes the room that the watch waits for.
    while (::recv(ends[1], drained, sizeof drained, MSG_DONTWAIT) > 0) {
    }
    s.runUntilIdle();
    s.runUntilIdle();
    EXPECT_EQ(calls, 1);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(SimScheduler, ADroppedWatchIsNotCalledEvenWhenItsDescriptorWasReadyAlready) {
    SimScheduler s;
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    int calls = 0;
    // Declared ahead of the first watch, whose callback captures it and resets it.
    Subscription victim;
    // Both callbacks are queued together; the first drops the other before it runs.
    Subscription dropper = s.watchReadable(ends[0], [&] {
        ++calls;
        victim.reset();
        char byte;
        ::recv(ends[0], &byte, 1, MSG_DONTWAIT);
    });
    // It watches the same descriptor, so the single byte written below makes both watches ready at
    // once.
    victim = s.watchReadable(ends[0], [&] { ++calls; });
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    s.runUntilIdle();
    // The one call is the dropper's. It also reads the byte, so its own watch has nothing more to
    // report.
    EXPECT_EQ(calls, 1);
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace quorvale::sim
