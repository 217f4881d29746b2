// The toast's timers: showing, hiding after its time, and the loading toast's delays.
#include "ui/pipbloom/toast_manager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "logging/logging_service.h"
#include "platform/shared_instance.h"
#include "platform/user_defaults.h"

namespace quorvale::pipbloom {

namespace {

// Runs the life of the single current toast with scheduler timers. Presenting a toast cancels the
// work left by the one before, starts a hide timer if the toast is timed, then publishes the toast
// and its presented flag. Hiding goes in two steps: the flag drops first, and the toast itself is
// cleared once the hide animation has had its time. Loading toasts wait out a delay before they
// appear and, once up, stay for a minimum time before their result replaces them.
SharedInstance<ToastManager>& sharedManager() {
    static SharedInstance<ToastManager> instance([]() -> std::shared_ptr<ToastManager> {
        throw std::logic_error("ToastManager::shared() used before the program installed it");
    });
    return instance;
}

// Past this a timer is indistinguishable from "until dismissed", and the
// nanosecond clock could no longer hold the deadline.
constexpr double kLongestTimedToast = 1e9;

// Zero, negative and NaN durations all get no timer; exactly 1e9 seconds still does.
bool hasTimedHide(double duration) { return duration > 0 && duration <= kLongestTimedToast; }

bool storedEnabled(const UserDefaults& defaults) {
    const auto stored = defaults.object(ToastManager::enabledKey);
    // A stored value of another type is ignored and the default applies.
    if (stored && stored->is_boolean()) return stored->get<bool>();
    return ToastManager::defaultIsEnabled;
}

bool isLoadingToast(const std::optional<ToastData>& toast) {
    return toast && toast->style == ToastStyle::loading;
}

}  // namespace

ToastManager::ToastManager(Scheduler& scheduler, UserDefaults& defaults, LoggingService& logger)
    : scheduler_(scheduler), defaults_(defaults), logger_(logger), isEnabled_(storedEnabled(defaults)) {}

ToastManager::~ToastManager() {
    // The timers' callbacks capture this, so they must be stopped before the members go.
    cancelDismissTask();
    cancelLoadingWork();
}

ToastManager& ToastManager::shared() { return sharedManager().get(); }

void ToastManager::replaceShared(std::shared_ptr<ToastManager> instance) { sharedManager().replace(std::move(instance)); }

Subscription ToastManager::subscribeCurrent(Published<std::optional<ToastData>>::Handler handler) {
    return current_.subscribe(std::move(handler));
}

Subscription ToastManager::subscribeIsPresented(Published<bool>::Handler handler) {
    return isPresented_.subscribe(std::move(handler));
}

Subscription ToastManager::subscribeIsEnabled(Published<bool>::Handler handler) {
    return isEnabled_.subscribe(std::move(handler));
}

void ToastManager::setEnabled(bool enabled) {
    isEnabled_.set(enabled);
    defaults_.setBool(enabledKey, enabled);
}

void ToastManager::cancelDismissTask() {
    if (dismissTask_) dismissTask_->cancel();
    dismissTask_.reset();
}

void ToastManager::cancelLoadingWork() {
    loadingDebounceWork_.cancel();
    loadingDebounceWork_ = {};
    pendingCompletion_.cancel();
    pendingCompletion_ = {};
}

void ToastManager::show(std::string message, ToastStyle style, double duration) {
    if (!isEnabled_.get()) return;
    present(std::move(message), style, duration);
}

void ToastManager::tell(std::string message, ToastStyle style, double duration) {
    // Unlike show, this does not ask whether toasts are enabled.
    present(std::move(message), style, duration);
}

void ToastManager::present(std::string message, ToastStyle style, double duration) {
    cancelLoadingWork();
    cancelDismissTask();

    ToastData toast{Uuid::random(), std::move(message), style, duration};
    // The timer is in place before anything is published, so that a
    // subscriber which shows or dismisses in reaction cancels it like any
    // other caller would.
    if (hasTimedHide(duration)) scheduleAutoHide(toast);
    current_.set(std::move(toast));
    isPresented_.set(true);
}

void ToastManager::scheduleAutoHide(const ToastData& toast) {
    auto task = std::make_shared<DismissTask>();
    dismissTask_ = task;
    task->timer = scheduler_.postAfter(fromSeconds(toast.duration), [this, task, id = toast.id] {
        if (task->cancelled) return;
        // Only the toast this timer was made for may be hidden by it: a newer
        // one (even with the same text) keeps its own time.
        if (!current_.get() || current_.get()->id != id) return;
        // Kept in the same task, so cancelDismissTask stops the hide at either stage.
        task->timer = scheduler_.postAfter(fromSeconds(hideAnimationDuration), [this, task] {
            if (task->cancelled) return;
            // Presented again meanwhile: the toast is wanted after all.
            if (!isPresented_.get()) current_.set(std::nullopt);
        });
        // Comes after the second timer is set, so a subscriber that shows a new toast in reaction
        // cancels that timer.
        isPresented_.set(false);
    });
}

void ToastManager::dismiss() {
    if (!current_.get()) return;

    // Dismissing again during the fade restarts the wait before the toast is cleared.
    cancelDismissTask();
    auto task = std::make_shared<DismissTask>();
    dismissTask_ = task;
    task->timer = scheduler_.postAfter(fromSeconds(hideAnimationDuration), [this, task] {
        if (task->cancelled) return;
        current_.set(std::nullopt);
    });
    isPresented_.set(false);
}

void ToastManager::showLoading(std::string message) {
    if (!isEnabled_.get()) return;

    pendingCompletion_.cancel();
    pendingCompletion_ = {};
    loadingDebounceWork_.cancel();
    loadingDebounceWork_ =
        scheduler_.postAfter(fromSeconds(loadingDebounceDelay), [this, message = std::move(message)] {
            // Emptied first, because finishLoading takes a live handle to mean that the loading
            // toast has not appeared yet.
            loadingDebounceWork_ = {};
            // Counted from the moment the toast is shown, not from the showLoading call, so the
            // delay does not use up the minimum display time.
            loadingStartTime_ = scheduler_.now();
            show(message, ToastStyle::loading, 0);
        });
}

void ToastManager::updateLoading(std::string message) {
    if (!isLoadingToast(current_.get())) return;
    // Leaves loadingStartTime_ alone, so a new text does not restart the minimum display time.
    current_.set(ToastData{Uuid::random(), std::move(message), ToastStyle::loading, 0});
}

void ToastManager::finishLoading(ToastStyle style, std::string message, double duration) {
    if (loadingDebounceWork_.state()) {
        // The operation was quick: its loading toast never appears.
        loadingDebounceWork_.cancel();
        loadingDebounceWork_ = {};
        show(std::move(message), style, duration);
        return;
    }
    if (!isLoadingToast(current_.get())) return;

    pendingCompletion_.cancel();
    const double elapsed =
        loadingStartTime_ ? toSeconds(scheduler_.now() - *loadingStartTime_) : minLoadingDisplayDuration;
    // A toast shown for a quarter of the minimum waits the other three quarters; one shown for
    // longer than the minimum waits 0. With no start time, elapsed equals the minimum and the wait
    // is 0 as well.
    const double remaining = std::max(0.0, minLoadingDisplayDuration - elapsed);
    pendingCompletion_ =
        scheduler_.postAfter(fromSeconds(remaining), [this, style, message = std::move(message), duration] {
            // The loading toast may have been dismissed and cleared during the wait; its result is
            // then not shown.
            if (!isLoadingToast(current_.get())) return;
            pendingCompletion_ = {};
            show(message, style, duration);
        });
}

void ToastManager::reset() {
    cancelDismissTask();
    pendingCompletion_.cancel();
    pendingCompletion_ = {};
    loadingDebounceWork_.cancel();
    loadingDebounceWork_ = {};
    loadingStartTime_.reset();
    // Cleared at once, without the hide animation's wait.
    current_.set(std::nullopt);
    isPresented_.set(false);
}

void ToastManager::migrateLegacyEnabledKey(const std::string& legacyKey, UserDefaults& defaults) {
    // A value already under the new key wins, so running this again changes nothing.
    if (defaults.contains(enabledKey)) return;
    const auto legacy = defaults.object(legacyKey);
    if (legacy && legacy->is_boolean()) defaults.setBool(enabledKey, legacy->get<bool>());
}

}  // namespace quorvale::pipbloom
