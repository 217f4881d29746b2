// Tests of published values and their subscriptions.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/published.h"

namespace quorvale {
namespace {

TEST(Published, EverySetNotifiesAfterTheValueChanged) {
    Published<int> value(1);
    std::vector<std::pair<int, int>> seen;  // (argument, value read inside)
    const Subscription subscription = value.subscribe([&](const int& v) { seen.emplace_back(v, value.get()); });
    EXPECT_TRUE(seen.empty());  // subscribing does not replay the current value

    value.set(2);
    value = 2;  // the same value again still notifies
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 2}, {2, 2}}));
    EXPECT_EQ(*value, 2);
}

TEST(Published, TheTokenEndsTheSubscriptionAndMayOutliveTheValue) {
    int calls = 0;
    Subscription kept;
    {
        Published<std::string> value;
        Subscription first = value.subscribe([&](const std::string&) { ++calls; });
        kept = value.subscribe([&](const std::string&) { ++calls; });
        value.set("a");
        EXPECT_EQ(calls, 2);

        first.reset();
        value.set("b");
        EXPECT_EQ(calls, 3);
        value.unsubscribe(kept);
        EXPECT_FALSE(kept.isActive());
        value.set("c");
        EXPECT_EQ(calls, 3);
        kept = value.subscribe([&](const std::string&) { ++calls; });
        EXPECT_EQ(value.subscriberCount(), 1u);
    }
    kept.reset();  // the value is gone: nothing to do, and no crash
    EXPECT_FALSE(kept.isActive());
}

TEST(Published, SubscribersMayChangeTheListDuringANotification) {
    Published<int> value;
    std::vector<std::string> calls;
    Subscription second;
    Subscription late;
    const Subscription first = value.subscribe([&](const int& v) {
        calls.push_back("first " + std::to_string(v));
        second.reset();  // removed before its turn: not called
        if (!late.isActive()) {
            late = value.subscribe([&](const int& w) { calls.push_back("late " + std::to_string(w)); });
        }
    });
    second = value.subscribe([&](const int&) { calls.push_back("second"); });

    value.set(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    value.set(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 2", "late 2"}));
}

TEST(Published, ASubscriberMaySetTheValueAgain) {
    Published<std::optional<int>> value;
    std::vector<std::optional<int>> seen;
    const Subscription clamp = value.subscribe([&](const std::optional<int>& v) {
        if (v && *v > 10) value.set(10);
    });
    const Subscription record = value.subscribe([&](const std::optional<int>& v) { seen.push_back(v); });
    value.set(42);
    EXPECT_EQ(value.get(), 10);
    // The nested set reached every subscriber first; the outer one goes on
    // with the value as it is now.
    EXPECT_EQ(seen, (std::vector<std::optional<int>>{10, 10}));
}

}  // namespace
}  // namespace quorvale
