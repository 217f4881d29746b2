// Tests of the toast service on virtual time: what a view sees when, ids, loading, the on/off switch.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "ui/pipbloom/toast_manager.h"

namespace quorvale::pipbloom {
namespace {

using sim::SimScheduler;

// A manager on virtual time, with every value its views would see recorded.
struct Rig {
    // Both callbacks capture this, so the rig must stay where it was built. Subscribing delivers
    // no initial value: the recorded lists start with the first change a test causes.
    Rig() {
        currentSub = manager->subscribeCurrent([this](const std::optional<ToastData>& toast) {
            currentSeen.push_back(toast);
            // Both callbacks write to one list, which keeps the order between a change of the
            // toast and a change of its presented flag.
            events.push_back(at() + (toast ? " current " + toast->message : " current none"));
        });
        presentedSub = manager->subscribeIsPresented([this](bool presented) {
            events.push_back(at() + (presented ? " presented" : " hidden"));
        });
    }

    std::string at() const { return formatFixed(scheduler.elapsedSeconds(), 2); }
    // Moves virtual time to `seconds` after the start.
    void advanceTo(double seconds) { scheduler.advance(fromSeconds(seconds) - scheduler.elapsed()); }

    // Searches every value published so far, so a toast that came and went between two looks is
    // found as well.
    bool everShown(const std::string& message) const {
        for (const auto& toast : currentSeen) {
            if (toast && toast->message == message) return true;
        }
        return false;
    }

    // Order matters from here on: the manager's initializer uses the scheduler, the defaults and
    // the log, so these are built before it and destroyed after it.
    SimScheduler scheduler;
    UserDefaults defaults;
    testing::LogCapture log;
    std::unique_ptr<ToastManager> manager =
        std::make_unique<ToastManager>(scheduler, defaults, log.service());
    std::vector<std::optional<ToastData>> currentSeen;
    std::vector<std::string> events;
    // The subscriptions come last, so they are destroyed before the lists their callbacks write
    // to.
    Subscription currentSub;
    Subscription presentedSub;
};

// ---------------------------------------------------------------------------
// Timelines: what a view would see at given moments after a series of calls.

// What the toast window would draw at a moment.
struct Screen {
    std::optional<std::string> message;  // none: no current toast
    ToastStyle style = ToastStyle::info;
    bool presented = false;
};
// A default Screen: no message and not presented. Its style is a filler, since the runner skips
// the style when no toast is expected.
Screen nothing() { return {}; }
Screen shown(std::string message, ToastStyle style) { return {std::move(message), style, true}; }
// Still current, but hiding (the hide animation runs).
Screen hiding(std::string message, ToastStyle style) { return {std::move(message), style, false}; }

// A step holds either act, set by call(), or expect, set by look(). The runner tests act first and
// dereferences expect otherwise, so a step with neither would read an empty optional.
struct Step {
    double at;
    std::function<void(ToastManager&)> act;  // a call, or else
    std::optional<Screen> expect;            // a look at the screen
};
Step call(double at, std::function<void(ToastManager&)> act) { return {at, std::move(act), std::nullopt}; }
Step look(double at, Screen screen) { return {at, nullptr, std::move(screen)}; }

struct Timeline {
    const char* name;
    std::vector<Step> steps;  // in time order
    // Messages that must not have been current at any time up to the last step, looked for in the
    // whole recording. The default lets a row leave the list out.
    std::vector<std::string> neverShown = {};
};
std::ostream& operator<<(std::ostream& out, const Timeline& t) { return out << t.name; }

constexpr auto success = ToastStyle::success;
constexpr auto info = ToastStyle::info;
constexpr auto error = ToastStyle::error;
constexpr auto loading = ToastStyle::loading;

// The rows rest on three delays: a loading toast appears 0.5 s after showLoading, stays up at
// least 0.6 s, and a hidden toast is cleared 0.3 s after the hide. A toast asked for at 0 appears
// at 0.5, so a result given at 0.7 waits until 1.1; with a duration of 2 it hides at 3.1 and is
// gone at 3.4. Looks near such a moment stand about 0.01 s to either side of it. Changing one
// delay moves many of these numbers.
const Timeline kTimelines[] = {
    {"LoadingToastAppearsOnlyAfterHalfASecondAndStays",
     {call(0, [](ToastManager& m) { m.showLoading("Restoring"); }),
      look(0.49, nothing()),
      look(0.51, shown("Restoring", loading)),
      look(600, shown("Restoring", loading))}},
    {"EarlyResultSuppressesTheLoadingToast",
     {call(0, [](ToastManager& m) { m.showLoading("Saving"); }),
      call(0.2, [](ToastManager& m) { m.finishLoadingSuccess("Saved", 2); }),
      look(0.2, shown("Saved", success)),
      look(0.6, shown("Saved", success)),
      look(2.19, shown("Saved", success)),
      look(2.21, hiding("Saved", success)),
      look(2.51, nothing())},
     {"Saving"}},
    {"ResultWaitsUntilTheLoadingToastWasUpForItsMinimumTime",
     {call(0, [](ToastManager& m) { m.showLoading("Saving"); }),
      call(0.7, [](ToastManager& m) { m.finishLoadingError("Failed", 2); }),
      look(1.09, shown("Saving", loading)),
      look(1.11, shown("Failed", error)),
      // Its own duration counts from when it was shown.
      look(3.09, shown("Failed", error)),
      look(3.11, hiding("Failed", error)),
      look(3.41, nothing())}},
    {"LateResultComesOnTheNextTurnOfTheMainQueue",
     {call(0, [](ToastManager& m) { m.showLoading("Saving"); }),
      call(2, [](ToastManager& m) { m.finishLoadingSuccess("Saved", 1); }),
      look(2.001, shown("Saved", success))}},
    {"MinimumTimeCountsFromTheFirstLoadingToastAcrossUpdates",
     {call(0, [](ToastManager& m) { m.showLoading("Step 1"); }),
      call(0.8, [](ToastManager& m) { m.updateLoading("Step 2"); }),
      look(0.8, shown("Step 2", loading)),
      call(0.9, [](ToastManager& m) { m.finishLoadingSuccess("Done", 0); }),
      look(1.09, shown("Step 2", loading)),
      look(1.11, shown("Done", success))}},
    {"UpdateBeforeTheLoadingToastAppearsIsDropped",
     {call(0, [](ToastManager& m) { m.showLoading("First"); }),
      call(0.2, [](ToastManager& m) { m.updateLoading("Second"); }),
      look(0.51, shown("First", loading))},
     {"Second"}},
    {"OnlyTheLastOfTwoPendingResultsIsShown",
     {call(0, [](ToastManager& m) { m.showLoading("Saving"); }),
      call(0.6, [](ToastManager& m) { m.finishLoadingSuccess("First result", 0); }),
      call(0.7, [](ToastManager& m) { m.finishLoadingSuccess("Second result", 0); }),
      look(1.09, shown("Saving", loading)),
      look(1.11, shown("Second result", success)),
      look(5, shown("Second result", success))},
     {"First result"}},
    {"ShowCancelsALoadingToastStillWaiting",
     {call(0, [](ToastManager& m) { m.showLoading("Saving"); }),
      call(0.2, [](ToastManager& m) { m.info("Other", 0); }),
      look(0.6, shown("Other", info)),
      // The protocol is over: its late result has no loading toast to replace.
      call(0.7, [](ToastManager& m) { m.finishLoadingSuccess("Saved", 0); }),
      look(2, shown("Other", info))},
     {"Saving", "Saved"}},
    {"ShowCancelsAResultWaitingForTheMinimumTime",
     {call(0, [](ToastManager& m) { m.showLoading("Saving"); }),
      call(0.7, [](ToastManager& m) { m.finishLoadingSuccess("Saved", 0); }),
      call(0.9, [](ToastManager& m) { m.error("Other", 0); }),
      look(1.2, shown("Other", error)),
      look(5, shown("Other", error))},
     {"Saved"}},
    {"ZeroDurationStaysUntilDismissed",
     {call(0, [](ToastManager& m) { m.info("Pinned", 0); }),
      look(3600, shown("Pinned", info)),
      call(3600, [](ToastManager& m) { m.dismiss(); }),
      look(3600, hiding("Pinned", info)),
      look(3600.29, hiding("Pinned", info)),
      look(3600.31, nothing())}},
    {"NegativeDurationStays",
     {call(0, [](ToastManager& m) { m.info("Pinned", -1); }), look(3600, shown("Pinned", info))}},
    {"NotANumberDurationStays",
     {call(0, [](ToastManager& m) { m.info("Pinned", std::numeric_limits<double>::quiet_NaN()); }),
      look(3600, shown("Pinned", info))}},
    {"InfiniteDurationStays",
     {call(0, [](ToastManager& m) { m.info("Pinned", std::numeric_limits<double>::infinity()); }),
      look(3600, shown("Pinned", info))}},
    {"TimedToastHidesThenClearsAfterTheAnimation",
     {call(0, [](ToastManager& m) { m.success("Saved", 2); }),
      look(1.99, shown("Saved", success)),
      look(2.01, hiding("Saved", success)),
      look(2.29, hiding("Saved", success)),
      look(2.31, nothing())}},
    {"NewerToastReplacesAndKeepsItsOwnTime",
     {call(0, [](ToastManager& m) { m.success("A", 3); }),
      call(1, [](ToastManager& m) { m.info("B", 3); }),
      look(1, shown("B", info)),
      look(3.5, shown("B", info)),
      look(3.99, shown("B", info)),
      look(4.01, hiding("B", info)),
      look(4.31, nothing())}},
    {"SameTextAgainIsANewToastWithItsOwnTime",
     {call(0, [](ToastManager& m) { m.success("Saved", 3); }),
      call(2, [](ToastManager& m) { m.success("Saved", 3); }),
      look(3.5, shown("Saved", success)),
      look(5.01, hiding("Saved", success))}},
    {"LateTimerOfAReplacedLoadingToastLeavesTheNewTextUp",
     // updateLoading replaces the toast without touching its timer: the
     // timer finds another toast and must leave it alone.
     {call(0, [](ToastManager& m) { m.show("Working", ToastStyle::loading, 1); }),
      call(0.5, [](ToastManager& m) { m.updateLoading("Still working"); }),
      look(1.5, shown("Still working", loading)),
      look(60, shown("Still working", loading))}},
    {"ShowDuringTheHideAnimationStays",
     {call(0, [](ToastManager& m) { m.success("A", 1); }),
      look(1.1, hiding("A", success)),
      call(1.1, [](ToastManager& m) { m.info("B", 0); }),
      look(1.5, shown("B", info)),
      look(60, shown("B", info))}},
    {"DismissDuringAutoHideClearsOnItsOwnTime",
     {call(0, [](ToastManager& m) { m.success("A", 1); }),
      call(1.2, [](ToastManager& m) { m.dismiss(); }),
      // The auto-hide's clear at 1.3 is cancelled; dismiss clears at 1.5.
      look(1.4, hiding("A", success)),
      look(1.51, nothing())}},
    {"DismissWithNothingShownDoesNothing",
     {call(0, [](ToastManager& m) { m.dismiss(); }), look(1, nothing())}},
    {"SwitchedOffShowsNothingNew",
     {call(0, [](ToastManager& m) { m.setEnabled(false); }),
      call(0, [](ToastManager& m) { m.success("Saved", 0); }),
      call(1, [](ToastManager& m) { m.showLoading("Saving"); }),
      call(2, [](ToastManager& m) { m.finishLoadingSuccess("Done", 0); }),
      look(5, nothing())},
     {"Saved", "Saving", "Done"}},
    {"SwitchedOffAFailureTheUserAskedAboutIsStillTold",
     {call(0, [](ToastManager& m) { m.setEnabled(false); }),
      call(0, [](ToastManager& m) { m.info("Snapped", 0); }),
      call(1, [](ToastManager& m) { m.tell("No mail program opened", error, 2); }),
      look(1.5, shown("No mail program opened", error)),
      look(3.5, nothing())},
     {"Snapped"}},
    {"SwitchingOffLeavesTheToastOnScreen",
     {call(0, [](ToastManager& m) { m.info("Before", 0); }),
      call(1, [](ToastManager& m) { m.setEnabled(false); }),
      call(2, [](ToastManager& m) { m.error("After", 0); }),
      look(3, shown("Before", info))},
     {"After"}},
    {"ResetClearsAtOnceAndDropsPendingWork",
     {call(0, [](ToastManager& m) { m.success("A", 5); }),
      call(1, [](ToastManager& m) { m.showLoading("Saving"); }),
      call(1.2, [](ToastManager& m) { m.reset(); }),
      look(1.2, nothing()),
      look(10, nothing())},
     {"Saving"}},
};

class ToastTimeline : public ::testing::TestWithParam<Timeline> {};

TEST_P(ToastTimeline, ViewSeesTheToastsAtTheRightTimes) {
    Rig rig;
    for (const Step& step : GetParam().steps) {
        // Steps must be in time order, since the difference to the current virtual time is what
        // gets advanced. Two steps at one time advance by zero, as with the call and the look at
        // 0.2.
        rig.advanceTo(step.at);
        if (step.act) {
            step.act(*rig.manager);
            continue;
        }
        SCOPED_TRACE("at " + rig.at() + " s");
        const Screen& want = *step.expect;
        const auto& current = rig.manager->current().get();
        // ASSERT ends the row on a mismatch, because the checks below dereference want.message
        // whenever a toast is current.
        ASSERT_EQ(current.has_value(), want.message.has_value())
            << (current ? "showing " + current->message : std::string("nothing shown"));
        // Shown and hiding hold the same message and style; only this flag tells them apart. With
        // no toast it must be false too.
        EXPECT_EQ(rig.manager->isPresented().get(), want.presented);
        if (current) {
            EXPECT_EQ(current->message, *want.message);
            EXPECT_EQ(current->style, want.style);
        }
    }
    for (const auto& message : GetParam().neverShown) EXPECT_FALSE(rig.everShown(message)) << message;
}

// The row's name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Timelines, ToastTimeline, ::testing::ValuesIn(kTimelines),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------

TEST(ToastManager, ViewSeesTheHideAsPresentedFalseBeforeTheToastGoes) {
    Rig rig;
    rig.manager->success("Saved", 2);
    // Far beyond the last expected event at 2.30, so a stray later one would lengthen the list and
    // fail.
    rig.advanceTo(10);
    // The toast is published before the flag turns true, and the flag turns false 0.3 s before the
    // toast goes, so a view still has the text to draw while the hide animation runs.
    EXPECT_EQ(rig.events, (std::vector<std::string>{"0.00 current Saved", "0.00 presented", "2.00 hidden",
                                                    "2.30 current none"}));
}

TEST(ToastManager, EveryToastGetsItsOwnIdAndCarriesWhatItWasGiven) {
    Rig rig;
    rig.manager->success("Saved", 3);
    // A copy, because the next success() replaces the manager's current toast.
    const ToastData first = *rig.manager->current().get();
    rig.manager->success("Saved", 3);
    const ToastData second = *rig.manager->current().get();
    EXPECT_NE(first.id, second.id);
    // Text, style and duration are the same, so the two can differ here only if the comparison
    // takes in the id.
    EXPECT_NE(first, second);
    EXPECT_EQ(second.message, "Saved");
    EXPECT_EQ(second.style, ToastStyle::success);
    EXPECT_EQ(second.duration, 3);

    rig.manager->showLoading("Step 1");
    // Exactly the loading delay: the advance also runs a timer due at its end point, so the
    // loading toast is already current.
    rig.advanceTo(0.5);
    const ToastData loadingToast = *rig.manager->current().get();
    EXPECT_EQ(loadingToast.duration, 0);
    rig.manager->updateLoading("Step 2");
    // An update puts up a new toast with a new id rather than editing the text of the current one.
    EXPECT_NE(rig.manager->current().get()->id, loadingToast.id);
    EXPECT_EQ(rig.manager->current().get()->duration, 0);
}

TEST(ToastManager, LoadingStartTimeOutlivesTheProtocolUntilReset) {
    Rig rig;
    EXPECT_FALSE(rig.manager->loadingStartTime());
    rig.manager->showLoading("Saving");
    rig.advanceTo(0.5);
    const auto started = rig.manager->loadingStartTime();
    ASSERT_TRUE(started);
    rig.manager->finishLoadingSuccess("Saved", 1);
    // By then the result has run its course: shown at 1.1, hidden at 2.1, cleared at 2.4. The
    // start time is still there, so its presence doesn't mean that a loading toast is active.
    rig.advanceTo(5);
    EXPECT_EQ(rig.manager->loadingStartTime(), started);
    rig.manager->reset();
    EXPECT_FALSE(rig.manager->loadingStartTime());
}

// The subscriber calls info() from inside the notification that hides the first toast at 1 s, so
// the manager is entered again while it is still hiding. The clear that would follow at 1.3 must
// not take the new toast away.
TEST(ToastManager, ASubscriberThatShowsInReactionKeepsItsToast) {
    Rig rig;
    bool reacted = false;
    auto sub = rig.manager->subscribeIsPresented([&](bool presented) {
        // The flag limits the reaction to the first hide; without it each later hide would show
        // the toast again.
        if (!presented && !reacted) {
            reacted = true;
            rig.manager->info("Follow-up", 0);
        }
    });
    rig.manager->success("Saved", 1);
    rig.advanceTo(60);
    ASSERT_TRUE(rig.manager->current().get());
    EXPECT_EQ(rig.manager->current().get()->message, "Follow-up");
    EXPECT_TRUE(rig.manager->isPresented().get());
}

TEST(ToastManager, DestroyedManagerLeavesNoTimerBehind) {
    Rig rig;
    rig.manager->success("Saved", 1);
    // The auto-hide of the first toast and the half-second wait of the second are both under way
    // when the manager goes.
    rig.manager->showLoading("Saving");
    // This resets the unique_ptr and so destroys the manager; rig.manager->reset() would only
    // clear its toasts. The rig's subscriptions are still held at that point.
    rig.manager.reset();
    // Its timers would otherwise run on a gone manager.
    EXPECT_EQ(rig.scheduler.pendingTimerCount(), 0u);
}

// ---------------------------------------------------------------------------
// The switch and its migration.

TEST(ToastManagerSwitch, EveryAssignmentIsPublishedAndStored) {
    Rig rig;
    EXPECT_TRUE(rig.manager->isEnabled().get());
    std::vector<bool> seen;
    auto sub = rig.manager->subscribeIsEnabled([&](bool enabled) { seen.push_back(enabled); });

    rig.manager->setEnabled(true);  // unchanged, still written
    // The default was in force without being stored; the assignment turns it into a stored value
    // although the switch doesn't change.
    EXPECT_EQ(rig.defaults.object(ToastManager::enabledKey), Json(true));
    rig.manager->setEnabled(false);
    EXPECT_EQ(rig.defaults.object(ToastManager::enabledKey), Json(false));
    // Two entries for two assignments: the unchanged one is published as well, and subscribing
    // itself adds none.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    // The next manager starts from what was stored.
    ToastManager next(rig.scheduler, rig.defaults, rig.log.service());
    EXPECT_FALSE(next.isEnabled().get());
}

TEST(ToastManagerSwitch, DefaultAppliesWhenNothingUsableIsStored) {
    SimScheduler scheduler;
    UserDefaults defaults;
    testing::LogCapture log;
    // The default is a static shared by the tests of the process. The destructor puts true back
    // even when the test leaves early through an exception.
    struct RestoreDefault {
        ~RestoreDefault() { ToastManager::defaultIsEnabled = true; }
    } restore;

    ToastManager::defaultIsEnabled = false;
    EXPECT_FALSE(ToastManager(scheduler, defaults, log.service()).isEnabled().get());
    // With the default at false, reading this text as true would show up in the next check.
    defaults.setString(ToastManager::enabledKey, "true");  // not a Bool
    EXPECT_FALSE(ToastManager(scheduler, defaults, log.service()).isEnabled().get());
    defaults.setBool(ToastManager::enabledKey, true);
    EXPECT_TRUE(ToastManager(scheduler, defaults, log.service()).isEnabled().get());
}

// One row of the migration table. An empty optional means that the key isn't set at all, which
// differs from a value of the wrong type.
struct MigrationCase {
    const char* name;
    std::optional<Json> legacy;
    std::optional<Json> stored;
    std::optional<Json> storedAfter;
    bool enabledAfter;
};
std::ostream& operator<<(std::ostream& out, const MigrationCase& c) { return out << c.name; }

// In AnyStoredObjectBlocksTheCopy the text "no" fills the slot, so the legacy false isn't copied;
// the manager then finds no Bool and falls back to the default true. Json(0) and Json("false")
// aren't Bools, so they aren't read as off and nothing is stored.
const MigrationCase kMigrations[] = {
    {"FreshDefaults", std::nullopt, std::nullopt, std::nullopt, true},
    {"LegacyOffIsCopied", Json(false), std::nullopt, Json(false), false},
    {"LegacyOnIsCopied", Json(true), std::nullopt, Json(true), true},
    {"StoredSwitchWins", Json(false), Json(true), Json(true), true},
    {"AnyStoredObjectBlocksTheCopy", Json(false), Json("no"), Json("no"), true},
    {"LegacyNumberIsIgnored", Json(0), std::nullopt, std::nullopt, true},
    {"LegacyTextIsIgnored", Json("false"), std::nullopt, std::nullopt, true},
};

class ToastSwitchMigration : public ::testing::TestWithParam<MigrationCase> {};

TEST_P(ToastSwitchMigration, CopiesOnlyALegacyBoolIntoAnEmptySlot) {
    const MigrationCase& c = GetParam();
    SimScheduler scheduler;
    UserDefaults defaults;
    testing::LogCapture log;
    // An empty optional leaves the key unset instead of storing a null, so the migration meets a
    // truly absent key.
    if (c.legacy) defaults.setObject(ToastManager::legacyEnabledKey, *c.legacy);
    if (c.stored) defaults.setObject(ToastManager::enabledKey, *c.stored);

    // Has to run before the manager below is built, because a manager takes its switch from the
    // defaults at construction.
    ToastManager::migrateLegacyEnabledKey(ToastManager::legacyEnabledKey, defaults);

    EXPECT_EQ(defaults.object(ToastManager::enabledKey), c.storedAfter);
    EXPECT_EQ(defaults.object(ToastManager::legacyEnabledKey), c.legacy);  // never removed
    EXPECT_EQ(ToastManager(scheduler, defaults, log.service()).isEnabled().get(), c.enabledAfter);
}

INSTANTIATE_TEST_SUITE_P(Migrations, ToastSwitchMigration, ::testing::ValuesIn(kMigrations),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ToastSwitchMigration, RunAfterAManagerExistsCountsFromTheNextOne) {
    Rig rig;
    rig.defaults.setBool(ToastManager::legacyEnabledKey, false);
    ToastManager::migrateLegacyEnabledKey(ToastManager::legacyEnabledKey, rig.defaults);
    // The migration writes only to the defaults; a living manager isn't told and keeps the value
    // it started with.
    EXPECT_TRUE(rig.manager->isEnabled().get());
    EXPECT_FALSE(ToastManager(rig.scheduler, rig.defaults, rig.log.service()).isEnabled().get());
}

TEST(ToastManagerShared, IsTheInstalledManager) {
    SimScheduler scheduler;
    UserDefaults defaults;
    testing::LogCapture log;
    auto installed = std::make_shared<ToastManager>(scheduler, defaults, log.service());
    ToastManager::replaceShared(installed);
    EXPECT_EQ(&ToastManager::shared(), installed.get());
    // Takes the manager out before the scheduler, the defaults and the log go out of scope; left
    // installed, it would outlive the objects it was built on.
    ToastManager::replaceShared(nullptr);
    EXPECT_THROW(ToastManager::shared(), std::logic_error);
}

}  // namespace
}  // namespace quorvale::pipbloom
