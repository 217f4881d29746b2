// Following the toast manager: framing and ordering the toast window, and the capsule's entrance and exit.
#include "ui/pipbloom/toast_presenter.h"

#include <utility>

#include "platform/notification_names.h"
#include "platform/screens.h"
#include "ui/pipbloom/toast_manager.h"

namespace quorvale::pipbloom {

// Turns the manager's two published values into the state of the window and its capsule. The
// constructor takes over the values as they stand and subscribes only after that; from then on
// each handler compares an incoming value with the last one seen and returns when they are equal.
// A new toast passes through currentChanged, which parks the capsule hidden and posts its
// entrance, while presentedChanged frames and orders the window. While entrancePending_ is set,
// the posted entrance and not presentedChanged moves the capsule.
const ToastLook& toastLook(ToastStyle style) {
    static const ToastLook success{"CheckmarkCircleFilled", SystemHue::green};
    static const ToastLook info{"InfoFilled", SystemHue::blue};
    static const ToastLook error{"ExclamationMarkCircleFilled", SystemHue::red};
    static const ToastLook loading{{}, SystemHue::gray};
    switch (style) {
        case ToastStyle::success: return success;
        case ToastStyle::info: return info;
        case ToastStyle::error: return error;
        case ToastStyle::loading: return loading;
    }
    return info;
}

ToastPresenter::ToastPresenter(ToastManager& manager, const Screens& screens, NotificationCenter& notifications,
                               Scheduler& scheduler)
    : manager_(manager),
      screens_(screens),
      scheduler_(scheduler),
      lastCurrent_(manager.current().get()),
      lastPresented_(manager.isPresented().get()),
      self_(std::make_shared<ToastPresenter*>(this)) {
    moveToMouseScreen();
    screenObserver_ = notifications.addObserver(notification_names::screenParametersChanged,
                                                [this](const Notification&) { moveToMouseScreen(); });
    // A toast already on screen is taken as it stands: the window is shown
    // with the capsule at rest.
    toast.set(lastCurrent_);
    // A toast caught in the middle of its hide (set, but no longer presented) leaves the window
    // out and the capsule hidden.
    if (lastCurrent_ && lastPresented_) {
        windowOrderedFront.set(true);
        capsuleVisible.set(true);
    }
    currentSubscription_ =
        manager_.subscribeCurrent([this](const std::optional<ToastData>& current) { currentChanged(current); });
    presentedSubscription_ = manager_.subscribeIsPresented([this](bool presented) { presentedChanged(presented); });
}

ToastPresenter::~ToastPresenter() = default;

void ToastPresenter::moveToMouseScreen() {
    const auto screen = screenUnderMouse(screens_);
    if (!screen) return;
    windowFrame.set(screen->frame);
}

void ToastPresenter::currentChanged(const std::optional<ToastData>& current) {
    if (current == lastCurrent_) return;
    // Must be worked out before lastCurrent_ is overwritten. From none to A it is true; from A to
    // B it is false, so B only changes the content and the function returns before touching the
    // capsule.
    const bool appears = current && !lastCurrent_;
    lastCurrent_ = current;
    toast.set(current);

    if (!current) {
        // The capsule leaves the tree; a new one will enter from above.
        entrancePending_ = false;
        if (capsuleVisible.get()) capsuleVisible.set(false);
        if (windowOrderedFront.get()) windowOrderedFront.set(false);
        return;
    }
    if (!appears) return;
    capsuleVisible.set(false);
    entrancePending_ = true;
    // The number tells entrances apart. If toast 1 is cleared and toast 2 arrives before the queue
    // turns, entrancePending_ is true again, but the first closure holds 1 while appearances_ is
    // 2, so only the second one acts.
    const std::uint64_t appearance = ++appearances_;
    scheduler_.post([weak = std::weak_ptr<ToastPresenter*>(self_), appearance] {
        const auto alive = weak.lock();
        if (!alive) return;
        ToastPresenter& presenter = **alive;
        if (!presenter.entrancePending_ || presenter.appearances_ != appearance) return;
        presenter.entrancePending_ = false;
        // Reads the value as it is now, not as it was when posted, so `current` and `isPresented`
        // may change in either order before this turn.
        presenter.capsuleVisible.set(presenter.manager_.isPresented().get());
    });
}

void ToastPresenter::presentedChanged(bool presented) {
    if (presented == lastPresented_) return;
    lastPresented_ = presented;
    if (presented) {
        moveToMouseScreen();
        if (!windowOrderedFront.get()) windowOrderedFront.set(true);
    }
    // A capsule still waiting for its entrance takes the value then.
    if (lastCurrent_ && !entrancePending_) capsuleVisible.set(presented);
}

}  // namespace quorvale::pipbloom
