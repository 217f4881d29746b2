// Tests of notification delivery order, tokens, changes during a delivery and the default centre.
#include "platform/notification_center.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvale {
namespace {

// Checks whom NotificationCenter calls for a post, in what order, and when a registration ends.
// Handlers built by record() append "label:name" to calls_, so a single vector shows both the
// receivers and their order. Tests hold each token in a variable because destroying a token
// unregisters its handler. The lifetime and default centre tests do without the fixture, since
// they destroy a centre or swap the process-wide one.
class NotificationCenterTest : public ::testing::Test {
protected:
    NotificationCenter::Handler record(const std::string& label) {
        return [this, label](const Notification& n) { calls_.push_back(label + ":" + n.name); };
    }

    NotificationCenter center_;
    std::vector<std::string> calls_;
};

TEST_F(NotificationCenterTest, DeliversInRegistrationOrderToObserversOfTheNameAndOfAll) {
    auto first = center_.addObserver("A", record("first"));
    // An empty name observes every post and shares one registration order with the named
    // observers: "B" reaches "all" before "other" because "all" was added earlier.
    auto all = center_.addObserver("", record("all"));
    auto other = center_.addObserver("B", record("other"));
    auto last = center_.addObserver("A", record("last"));

    center_.post("A");
    center_.post("B");

    EXPECT_EQ(calls_, (std::vector<std::string>{"first:A", "all:A", "last:A", "all:B", "other:B"}));
}

TEST_F(NotificationCenterTest, DeliversObjectAndUserInfo) {
    std::optional<Notification> received;
    auto token = center_.addObserver("Changed", [&](const Notification& n) { received = n; });

    center_.post("Changed", std::string("payload"), {{"count", 3}});

    ASSERT_TRUE(received.has_value());
    ASSERT_NE(received->objectAs<std::string>(), nullptr);
    EXPECT_EQ(*received->objectAs<std::string>(), "payload");
    // Asking for a type other than the stored one gives null instead of throwing.
    EXPECT_EQ(received->objectAs<int>(), nullptr);
    EXPECT_EQ(std::any_cast<int>(received->userInfo.at("count")), 3);
}

TEST_F(NotificationCenterTest, DestroyingResettingOrReplacingATokenUnregisters) {
    ObserverToken reset = center_.addObserver("A", record("reset"));
    ObserverToken replaced = center_.addObserver("A", record("replaced"));
    ObserverToken kept = center_.addObserver("A", record("kept"));
    {
        auto scoped = center_.addObserver("A", record("scoped"));
    }
    reset.reset();
    // The new observer goes to the end of the order and does not take over the old slot, so "kept"
    // is called before "replacement".
    replaced = center_.addObserver("A", record("replacement"));
    // A move hands the registration over: the handler is still called once, and the source token
    // turns inactive.
    ObserverToken moved = std::move(kept);

    center_.post("A");

    EXPECT_EQ(calls_, (std::vector<std::string>{"kept:A", "replacement:A"}));
    EXPECT_FALSE(reset.isActive());
    EXPECT_FALSE(kept.isActive());
    EXPECT_TRUE(moved.isActive());
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringADeliveryIsNotCalledAfterwards) {
    // Both tokens are declared before the handlers that capture them by reference and reset them
    // in the middle of a delivery.
    ObserverToken second;
    ObserverToken self;
    auto first = center_.addObserver("A", [&](const Notification&) {
        calls_.push_back("first");
        second.reset();
    });
    second = center_.addObserver("A", record("second"));
    self = center_.addObserver("A", [&](const Notification&) {
        calls_.push_back("self");
        self.reset();  // the handler being run must survive its own removal
        calls_.push_back("self still running");
    });

    center_.post("A");
    // The first post already removed "second" before its turn and let "self" remove itself, so
    // this one reaches "first" alone.
    center_.post("A");

    EXPECT_EQ(calls_, (std::vector<std::string>{"first", "self", "self still running", "first"}));
}

TEST_F(NotificationCenterTest, ObserverAddedDuringADeliveryIsFirstCalledByTheNextPost) {
    std::vector<ObserverToken> added;
    auto adder = center_.addObserver("A", [&](const Notification&) {
        calls_.push_back("adder");
        // The token must outlive the handler's run or the new observer would be gone at once; the
        // empty() check keeps the second post from adding another.
        if (added.empty()) added.push_back(center_.addObserver("A", record("added")));
    });

    center_.post("A");
    center_.post("A");

    EXPECT_EQ(calls_, (std::vector<std::string>{"adder", "adder", "added:A"}));
}

TEST_F(NotificationCenterTest, HandlerMayPostWhileBeingDelivered) {
    auto outer = center_.addObserver("A", [&](const Notification&) {
        calls_.push_back("A begins");
        // The nested post is delivered in full before it returns, which puts "inner:B" between the
        // two entries of the outer handler.
        center_.post("B");
        calls_.push_back("A ends");
    });
    auto inner = center_.addObserver("B", record("inner"));

    center_.post("A");

    EXPECT_EQ(calls_, (std::vector<std::string>{"A begins", "inner:B", "A ends"}));
}

TEST(NotificationCenterLifetimeTest, TokenMayOutliveItsCenter) {
    auto center = std::make_unique<NotificationCenter>();
    auto token = center->addObserver("A", [](const Notification&) {});
    EXPECT_TRUE(token.isActive());

    center.reset();

    EXPECT_FALSE(token.isActive());
    // Resetting a token whose centre is gone must do nothing.
    token.reset();
    EXPECT_FALSE(token.isActive());
}

TEST(NotificationCenterDefaultTest, DefaultCenterCanBeReplaced) {
    auto mine = std::make_shared<NotificationCenter>();
    NotificationCenter::replaceDefaultCenter(mine);
    EXPECT_EQ(&NotificationCenter::defaultCenter(), mine.get());

    int calls = 0;
    auto token = NotificationCenter::defaultCenter().addObserver("A", [&](const Notification&) { ++calls; });
    // Null installs a centre other than mine. The token stays registered with mine, so the next
    // post leaves calls at 0.
    NotificationCenter::replaceDefaultCenter(nullptr);
    NotificationCenter::defaultCenter().post("A");

    EXPECT_NE(&NotificationCenter::defaultCenter(), mine.get());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quorvale
