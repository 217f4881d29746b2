// What the toast window shows and where: its screen, whether it is on screen, the capsule's position, and each style's look.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/geometry.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "platform/scheduler.h"
#include "ui/kit_banner.h"
#include "ui/pipbloom/toast_data.h"

namespace quorvale {
class Screens;
}  // namespace quorvale

namespace quorvale::pipbloom {

class ToastManager;

// How a style is drawn: an own icon in a system colour; the loading style
// has no icon name and is drawn as a small spinner.
struct ToastLook {
    std::string_view iconName;
    SystemHue hue = SystemHue::blue;
};
const ToastLook& toastLook(ToastStyle style);

// The toast window's state, kept in step with the toast manager. The window
// lives as long as the program and covers the whole frame of one screen; the
// toast's capsule sits at its top centre and slides between a place above the
// window (hidden) and one just below its top edge (resting).
//
// It reacts only to real changes of the manager's values:
//   `isPresented` turns true   the window is framed over the screen under the
//                              pointer and ordered front unless it already is;
//   `current` turns none       the window is ordered out;
//   `current` turns set        the capsule appears hidden, and on the next
//                              turn of the main queue takes `isPresented`, so
//                              that it always enters from above;
//   `isPresented` changes      a capsule on screen follows it at once.
// A toast that replaces one on screen thus changes the capsule in place: no
// re-framing, no re-ordering, no movement, wherever the pointer has gone.
// One presented again during the hide of its predecessor brings the capsule
// back down, and the window stays.
//
// The window is framed at creation, on every screen-parameter notification
// and each time a toast is presented. Main thread only.
class ToastPresenter {
public:
    // Capsule positions, in points below the top of the window.
    static constexpr double hiddenOffset = -220;
    static constexpr double restingOffset = 48;
    // The capsule's opacity while hidden; shown, it is opaque.
    static constexpr double hiddenOpacity = 0.92;

    static double capsuleOffset(bool visible) { return visible ? restingOffset : hiddenOffset; }
    static double capsuleOpacity(bool visible) { return visible ? 1.0 : hiddenOpacity; }

    ToastPresenter(ToastManager& manager, const Screens& screens, NotificationCenter& notifications,
                   Scheduler& scheduler);
    ~ToastPresenter();
    ToastPresenter(const ToastPresenter&) = delete;
    ToastPresenter& operator=(const ToastPresenter&) = delete;

    // The window's frame in screen space: the whole frame of a screen, or
    // the null rectangle while there has never been a screen.
    Published<Rect> windowFrame{Rect::null()};
    // Whether the window is ordered front (on screen).
    Published<bool> windowOrderedFront{false};
    // Whether the capsule is at its resting place (else hidden above).
    Published<bool> capsuleVisible{false};
    // The toast the capsule shows; none: no capsule.
    Published<std::optional<ToastData>> toast;

    // Frames the window over the screen under the pointer, else over the
    // main screen; with no screen at all it stays where it is.
    void moveToMouseScreen();

private:
    void currentChanged(const std::optional<ToastData>& current);
    void presentedChanged(bool presented);

    ToastManager& manager_;
    const Screens& screens_;
    Scheduler& scheduler_;
    // The last values seen, so that only real changes cause reactions.
    std::optional<ToastData> lastCurrent_;
    bool lastPresented_ = false;
    // Counts capsule appearances; an entrance queued for an earlier one is
    // stale. None while no entrance waits for its turn.
    std::uint64_t appearances_ = 0;
    bool entrancePending_ = false;
    // Queued work holds a weak reference, so it never runs on a gone presenter.
    std::shared_ptr<ToastPresenter*> self_;
    Subscription currentSubscription_;
    Subscription presentedSubscription_;
    ObserverToken screenObserver_;
};

}  // namespace quorvale::pipbloom
