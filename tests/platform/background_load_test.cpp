// A store's load whose task waits for the program's start to end: given up meanwhile, it reads nothing and keeps nobody waiting.
#include "platform/background_load.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/forwarding_scheduler.h"
#include "platform/sim/sim_scheduler.h"

namespace quorvale {
namespace {

// Holds the work that may wait for the start, as the program's scheduler
// does until its event loop runs, and lets the test begin it.
class StartHoldingScheduler final : public sim::ForwardingScheduler {
public:
    using ForwardingScheduler::ForwardingScheduler;
    void runInBackgroundOnceStarted(std::function<void()> fn, std::string label) override {
        held.emplace_back(std::move(fn), std::move(label));
    }
    void endStart() {
        for (auto& [fn, label] : std::exchange(held, {})) runInBackground(std::move(fn), std::move(label));
    }
    std::vector<std::pair<std::function<void()>, std::string>> held;
};

struct BackgroundLoadTest : ::testing::Test {
    sim::SimScheduler clock;
    StartHoldingScheduler scheduler{clock};
    int reads = 0;
    std::vector<int> taken;
    std::vector<std::string> order;

    BackgroundLoad<int>::Read reading(int value) {
        return [this, value](const std::atomic<bool>&) {
            ++reads;
            return value;
        };
    }
    BackgroundLoad<int>::Take taking() {
        return [this](int value) {
            taken.push_back(value);
            order.push_back("taken");
        };
    }
};

TEST_F(BackgroundLoadTest, ALoadWaitingForTheStartIsLoadingAndHandsOverOnceTheStartEnds) {
    BackgroundLoad<int> load(scheduler, "test load");
    load.start(reading(7), taking());
    clock.runUntilIdle();
    EXPECT_TRUE(load.loading());
    EXPECT_EQ(reads, 0);
    // A change asked for meanwhile waits for what is stored.
    EXPECT_TRUE(load.defer([this] { order.push_back("change"); }));

    scheduler.endStart();
    clock.runUntilIdle();
    EXPECT_FALSE(load.loading());
    EXPECT_EQ(taken, std::vector<int>{7});
    EXPECT_EQ(order, (std::vector<std::string>{"taken", "change"}));
}

// Given up before its task began (the store goes at once, or a new load
// replaces it): the give-up returns without waiting for a task that has
// not begun, and that task, once it runs, never calls what may be gone.
TEST_F(BackgroundLoadTest, ALoadGivenUpBeforeItsTaskBeganReadsNothing) {
    {
        BackgroundLoad<int> gone(scheduler, "test load");
        gone.start(reading(1), taking());
    }
    BackgroundLoad<int> replaced(scheduler, "test load");
    replaced.start(reading(2), taking());
    replaced.defer([this] { order.push_back("change"); });
    replaced.start(reading(3), taking());

    scheduler.endStart();
    clock.runUntilIdle();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(taken, std::vector<int>{3});
    // The change waited for the replaced load carries over to its successor.
    EXPECT_EQ(order, (std::vector<std::string>{"taken", "change"}));
}

}  // namespace
}  // namespace quorvale
