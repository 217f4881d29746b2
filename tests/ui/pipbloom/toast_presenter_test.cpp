// Tests of the toast window's state on virtual time: where it goes, when it is on screen, how the capsule enters and leaves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "ui/pipbloom/toast_manager.h"
#include "ui/pipbloom/toast_presenter.h"

namespace quorvale::pipbloom {
namespace {

const Rect kMain(0, 0, 1920, 1080);
// Starts at main's right edge, so the two screens touch, and each pointer position below lies on
// just one of them.
const Rect kSide(1920, 0, 1280, 800);
const Point kOnMain(400, 500);
const Point kOnSide(2500, 300);

// A toast manager and the toast window's presenter over two screens, "main"
// (primary and main) and "side" to its right, with the pointer on main and
// every change of the presenter's state recorded with its time.
struct PresenterRig {
    // Screens, main screen and pointer are set before the presenter is built, since it frames its
    // window at creation. Subscribing comes after that, so the first framing isn't recorded and a
    // log starts with the first step.
    PresenterRig() {
        desk.addScreen(kMain);
        desk.addScreen(kSide);
        desk.setMainScreen(0);
        desk.setMouseLocation(kOnMain);
        presenter = std::make_unique<ToastPresenter>(*manager, desk, desk.notifications(), desk.scheduler());
        subscriptions.push_back(presenter->windowFrame.subscribe(
            [this](const Rect& frame) { record("frame " + screenName(frame)); }));
        subscriptions.push_back(presenter->windowOrderedFront.subscribe(
            [this](bool front) { record(front ? "front" : "out"); }));
        subscriptions.push_back(presenter->capsuleVisible.subscribe(
            [this](bool visible) { record(visible ? "capsule shown" : "capsule hidden"); }));
        subscriptions.push_back(presenter->toast.subscribe([this](const std::optional<ToastData>& toast) {
            record("toast " + (toast ? toast->message : std::string("none")));
        }));
    }

    // Compares with the frames the screens have now. After the side screen grows to 2560 by 1440,
    // a window framed at the old size would read as its plain description instead of "side", and
    // the row would fail.
    std::string screenName(const Rect& frame) const {
        const auto screens = desk.screens();
        if (frame == screens.at(0).frame) return "main";
        if (frame == screens.at(1).frame) return "side";
        return frame.description();
    }
    void record(const std::string& event) { events.push_back(formatFixed(desk.scheduler().elapsedSeconds(), 2) + " " + event); }
    // The steps have to be in time order: only the difference to the current virtual time is
    // advanced.
    void advanceTo(double seconds) { desk.scheduler().advance(fromSeconds(seconds) - desk.scheduler().elapsed()); }

    // Built in this order and destroyed in reverse: the manager works on the desk's scheduler, and
    // the presenter on both manager and desk.
    sim::SimDesktop desk;
    UserDefaults defaults;
    testing::LogCapture log;
    std::unique_ptr<ToastManager> manager = std::make_unique<ToastManager>(desk.scheduler(), defaults, log.service());
    // Empty until the constructor body has set up the screens.
    std::unique_ptr<ToastPresenter> presenter;
    std::vector<Subscription> subscriptions;
    std::vector<std::string> events;
};

// One thing done at a moment: a call on the manager, the pointer moving, the
// screens changing. The log shows it as "> what", and "." once it returned,
// so that what follows the dot came from a later turn of the main queue.
struct PresenterStep {
    double at;
    std::string what;
    // Receives the whole rig, because a step may move the pointer or change a screen as well as
    // call the manager.
    std::function<void(PresenterRig&)> act;
};

struct PresenterTimeline {
    const char* name;
    std::vector<PresenterStep> steps;  // in time order
    double until;             // virtual time to run to after the last step
    // The complete log in its order, step marks and dots included; nothing may be missing or
    // extra.
    std::vector<std::string> expected;
};
std::ostream& operator<<(std::ostream& out, const PresenterTimeline& t) { return out << t.name; }

// The lambda keeps its own copy of the point, as it runs long after this function has returned.
PresenterStep pointerTo(double at, Point where, std::string what) {
    return {at, std::move(what), [where](PresenterRig& rig) { rig.desk.setMouseLocation(where); }};
}

// An entrance has two parts. Within the manager's call the presenter takes the toast, sets the
// capsule hidden, frames the window and orders it front; on the next turn, after the dot, it shows
// the capsule, which thus starts from its hidden place. That first hiding is logged although the
// capsule was hidden already. In the loading row the toast appears at 0.5 and must stay 0.6 s, so
// the result comes at 1.1, hides after its 1 s at 2.1 and is cleared at 2.4, when the window goes
// out.
const PresenterTimeline kPresenterTimelines[] = {
    {"PlainToastEntersOnTheNextTurnAndLeavesAfterItsTime",
     {{0, "success", [](PresenterRig& rig) { rig.manager->success("Saved", 2); }}},
     3,
     {"0.00 > success", "0.00 toast Saved", "0.00 capsule hidden", "0.00 frame main", "0.00 front", "0.00 .",
      "0.00 capsule shown",
      // The manager hides the toast; the window goes once it has cleared it.
      "2.00 capsule hidden", "2.30 toast none", "2.30 out"}},
    {"ToastGoesToTheSecondaryScreenUnderThePointer",
     {pointerTo(0, kOnSide, "pointer to side"), {0, "info", [](PresenterRig& rig) { rig.manager->info("Hello", 0); }}},
     1,
     {"0.00 > pointer to side", "0.00 .", "0.00 > info", "0.00 toast Hello", "0.00 capsule hidden",
      "0.00 frame side", "0.00 front", "0.00 .", "0.00 capsule shown"}},
    {"PointerOutsideEveryScreenTakesTheMainScreen",
     {{0, "side becomes main", [](PresenterRig& rig) { rig.desk.setMainScreen(1); }},
      pointerTo(0, Point(-500, 3000), "pointer off every screen"),
      {0, "error", [](PresenterRig& rig) { rig.manager->error("Failed", 0); }}},
     1,
     {"0.00 > side becomes main", "0.00 .", "0.00 > pointer off every screen", "0.00 .", "0.00 > error",
      "0.00 toast Failed", "0.00 capsule hidden", "0.00 frame side", "0.00 front", "0.00 .", "0.00 capsule shown"}},
    {"LoadingToastIsReplacedInPlaceAndItsResultWaitsForTheMinimumTime",
     {{0, "showLoading", [](PresenterRig& rig) { rig.manager->showLoading("Saving"); }},
      pointerTo(0.7, kOnSide, "pointer to side"),
      {0.8, "updateLoading", [](PresenterRig& rig) { rig.manager->updateLoading("Still saving"); }},
      {0.9, "finishLoading", [](PresenterRig& rig) { rig.manager->finishLoadingSuccess("Saved", 1); }}},
     3,
     {"0.00 > showLoading", "0.00 .",
      // The loading toast after the debounce.
      "0.50 toast Saving", "0.50 capsule hidden", "0.50 frame main", "0.50 front", "0.50 capsule shown",
      "0.70 > pointer to side", "0.70 .",
      // Replaced in place: no re-framing although the pointer is elsewhere.
      "0.80 > updateLoading", "0.80 toast Still saving", "0.80 .", "0.90 > finishLoading", "0.90 .",
      // 0.6 s after the loading toast appeared, again in place.
      "1.10 toast Saved", "2.10 capsule hidden", "2.40 toast none", "2.40 out"}},
    {"EarlyFinishShowsTheResultWithoutEverShowingTheLoadingToast",
     {{0, "showLoading", [](PresenterRig& rig) { rig.manager->showLoading("Saving"); }},
      {0.3, "finishLoading", [](PresenterRig& rig) { rig.manager->finishLoadingError("Failed", 0); }}},
     2,
     {"0.00 > showLoading", "0.00 .", "0.30 > finishLoading", "0.30 toast Failed", "0.30 capsule hidden",
      "0.30 frame main", "0.30 front", "0.30 .", "0.30 capsule shown"}},
    {"ToastDuringTheHideBringsTheCapsuleBackAndKeepsTheWindow",
     {{0, "success", [](PresenterRig& rig) { rig.manager->success("First", 1); }},
      pointerTo(1.05, kOnSide, "pointer to side"),
      {1.1, "info", [](PresenterRig& rig) { rig.manager->info("Second", 0); }}},
     5,
     {"0.00 > success", "0.00 toast First", "0.00 capsule hidden", "0.00 frame main", "0.00 front", "0.00 .",
      "0.00 capsule shown", "1.00 capsule hidden", "1.05 > pointer to side", "1.05 .",
      // Presented again: re-framed, not re-ordered, the capsule comes back
      // down at once; and the window is never ordered out.
      "1.10 > info", "1.10 toast Second", "1.10 frame side", "1.10 capsule shown", "1.10 ."}},
    {"ScreenChangeReframesOverTheScreenUnderThePointer",
     {{0, "info", [](PresenterRig& rig) { rig.manager->info("Pinned", 0); }},
      pointerTo(1, kOnSide, "pointer to side"),
      {2, "side resized", [](PresenterRig& rig) { rig.desk.setScreenFrame(1, Rect(1920, 0, 2560, 1440)); }}},
     3,
     {"0.00 > info", "0.00 toast Pinned", "0.00 capsule hidden", "0.00 frame main", "0.00 front", "0.00 .",
      "0.00 capsule shown", "1.00 > pointer to side", "1.00 .", "2.00 > side resized", "2.00 frame side", "2.00 ."}},
    {"DismissHidesThenOrdersOut",
     {{0, "info", [](PresenterRig& rig) { rig.manager->info("Pinned", 0); }},
      {1, "dismiss", [](PresenterRig& rig) { rig.manager->dismiss(); }}},
     3,
     {"0.00 > info", "0.00 toast Pinned", "0.00 capsule hidden", "0.00 frame main", "0.00 front", "0.00 .",
      "0.00 capsule shown", "1.00 > dismiss", "1.00 capsule hidden", "1.00 .", "1.30 toast none", "1.30 out"}},
    {"ResetTakesEverythingAwayAtOnce",
     {{0, "info", [](PresenterRig& rig) { rig.manager->info("Pinned", 0); }},
      {1, "reset", [](PresenterRig& rig) { rig.manager->reset(); }}},
     3,
     {"0.00 > info", "0.00 toast Pinned", "0.00 capsule hidden", "0.00 frame main", "0.00 front", "0.00 .",
      "0.00 capsule shown", "1.00 > reset", "1.00 toast none", "1.00 capsule hidden", "1.00 out", "1.00 ."}},
    {"ToastClearedBeforeItsEntranceNeverComesDown",
     {{0, "info then reset",
       [](PresenterRig& rig) {
           // Both calls run in one turn, so the capsule's entrance is still queued when the toast
           // goes. Were it not dropped, "capsule shown" would follow the dot with the window
           // already out.
           rig.manager->info("Brief", 0);
           rig.manager->reset();
       }}},
     1,
     {"0.00 > info then reset", "0.00 toast Brief", "0.00 capsule hidden", "0.00 frame main", "0.00 front",
      "0.00 toast none", "0.00 out", "0.00 ."}},
};

class ToastWindowTimeline : public ::testing::TestWithParam<PresenterTimeline> {};

TEST_P(ToastWindowTimeline, WindowAndCapsuleFollowTheManager) {
    PresenterRig rig;
    for (const PresenterStep& step : GetParam().steps) {
        // Runs whatever falls due up to this step's time first, so events of earlier timers stand
        // before the step's own mark.
        rig.advanceTo(step.at);
        rig.record("> " + step.what);
        step.act(rig);
        rig.record(".");
    }
    // Runs on past the last step so that late hides are logged and unwanted later events show up.
    rig.advanceTo(GetParam().until);
    EXPECT_EQ(rig.events, GetParam().expected);
}

// Row names become part of the test names: unique, and only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Timelines, ToastWindowTimeline, ::testing::ValuesIn(kPresenterTimelines),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ToastPresenter, IsFramedAtCreationOverTheScreenUnderThePointerAndHidden) {
    sim::SimDesktop desk;
    desk.addScreen(kMain);
    desk.addScreen(kSide);
    desk.setMainScreen(0);
    // The pointer is on side while the other screen is the main one, so the frame checked below
    // can only come from the pointer.
    desk.setMouseLocation(kOnSide);
    UserDefaults defaults;
    testing::LogCapture log;
    ToastManager manager(desk.scheduler(), defaults, log.service());
    ToastPresenter presenter(manager, desk, desk.notifications(), desk.scheduler());
    // The window has its frame before any toast exists; the remaining checks show that framing
    // alone doesn't bring it up.
    EXPECT_EQ(presenter.windowFrame.get(), kSide);
    EXPECT_FALSE(presenter.windowOrderedFront.get());
    EXPECT_FALSE(presenter.capsuleVisible.get());
    EXPECT_FALSE(presenter.toast.get());
}

TEST(ToastPresenter, WithoutAnyScreenStaysUnframedUntilOneComes) {
    sim::SimDesktop desk;
    UserDefaults defaults;
    testing::LogCapture log;
    ToastManager manager(desk.scheduler(), defaults, log.service());
    ToastPresenter presenter(manager, desk, desk.notifications(), desk.scheduler());
    EXPECT_TRUE(presenter.windowFrame.get().isNull());
    manager.info("Hello", 0);
    // With no screen the toast still orders the window front, but there is no frame to give it, so
    // the null frame stays.
    EXPECT_TRUE(presenter.windowFrame.get().isNull());
    EXPECT_TRUE(presenter.windowOrderedFront.get());
    // Set before the screen is added, since adding it must frame the window at once: no time is
    // advanced before the check below. The point lies inside kMain.
    desk.setMouseLocation(Point(10, 10));
    desk.addScreen(kMain);
    EXPECT_EQ(presenter.windowFrame.get(), kMain);
}

TEST(ToastPresenter, CapsulePlacesAndOpacities) {
    EXPECT_EQ(ToastPresenter::capsuleOffset(true), 48);
    // The hidden place is 268 away from the shown one, and at 0.92 the capsule is still almost
    // opaque there: it leaves by moving, not by fading.
    EXPECT_EQ(ToastPresenter::capsuleOffset(false), -220);
    EXPECT_EQ(ToastPresenter::capsuleOpacity(true), 1.0);
    EXPECT_EQ(ToastPresenter::capsuleOpacity(false), 0.92);
}

TEST(ToastPresenter, EachStyleHasItsIconAndColour) {
    EXPECT_EQ(toastLook(ToastStyle::success).iconName, "CheckmarkCircleFilled");
    EXPECT_EQ(toastLook(ToastStyle::success).hue, SystemHue::green);
    EXPECT_EQ(toastLook(ToastStyle::info).iconName, "InfoFilled");
    EXPECT_EQ(toastLook(ToastStyle::info).hue, SystemHue::blue);
    EXPECT_EQ(toastLook(ToastStyle::error).iconName, "ExclamationMarkCircleFilled");
    EXPECT_EQ(toastLook(ToastStyle::error).hue, SystemHue::red);
    // Loading is the style without an icon, so code that draws a look must cope with an empty
    // name.
    EXPECT_TRUE(toastLook(ToastStyle::loading).iconName.empty());
    EXPECT_EQ(toastLook(ToastStyle::loading).hue, SystemHue::gray);
}

TEST(ToastPresenter, EntranceQueuedBeforeThePresenterWentIsDropped) {
    PresenterRig rig;
    // Time isn't advanced after this, so the entrance of the capsule is still queued when the
    // presenter goes.
    rig.manager->info("Hello", 0);
    // The subscriptions go before the presenter they watch, the same order in which the rig would
    // destroy them.
    rig.subscriptions.clear();
    rig.presenter.reset();
    // A queued entrance that still ran here would touch the destroyed presenter.
    rig.desk.scheduler().runUntilIdle();
    // There is no value to compare: the test passes by getting here without a crash.
    SUCCEED();
}

}  // namespace
}  // namespace quorvale::pipbloom
