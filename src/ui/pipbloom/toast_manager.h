// The one toast service: holds at most one toast and decides when it comes and goes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/published.h"
#include "platform/scheduler.h"
#include "platform/settings_keys.h"
#include "ui/pipbloom/toast_data.h"

namespace quorvale {
class LoggingService;
class UserDefaults;
}  // namespace quorvale

namespace quorvale::pipbloom {

// The one toast service: holds at most one toast, decides when it comes on
// screen and when it goes, and knows nothing of windows. The toast window
// subscribes to `current` (what to draw) and `isPresented` (whether it is on
// screen). While a toast hides, `isPresented` turns false first and `current`
// keeps the toast for the 0.3 s the hide animation needs.
//
// For operations that take a while there is a loading protocol:
// showLoading → (0.5 s later, unless finished sooner) a loading toast →
// finishLoading → the result toast, no sooner than 0.6 s after the loading
// toast appeared, so that it never just flickers.
//
// Main thread only; every delay runs as a cancellable main-queue timer of
// the scheduler.
class ToastManager {
public:
    static constexpr const char* serviceName = "ToastManager";
    static constexpr const char* enabledKey = "Pipbloom.isEnabled";
    static constexpr const char* legacyEnabledKey = settings_keys::showToastNotifications;

    // How long an operation must last before its loading toast is shown.
    static constexpr double loadingDebounceDelay = 0.5;
    // The least time a loading toast stays once shown.
    static constexpr double minLoadingDisplayDuration = 0.6;
    // How long `current` outlives `isPresented` turning false.
    static constexpr double hideAnimationDuration = 0.3;

    // The switch when the defaults hold none.
    static inline bool defaultIsEnabled = true;

    // Reads the switch from `defaults` now; a later change of the stored
    // value (a migration, say) is seen by the next manager only.
    ToastManager(Scheduler& scheduler, UserDefaults& defaults, LoggingService& logger);
    // Cancels the manager's timers, so none of them runs on a gone manager.
    ~ToastManager();
    ToastManager(const ToastManager&) = delete;
    ToastManager& operator=(const ToastManager&) = delete;

    // The manager of the program. The service container installs it (there
    // is no scheduler to make one with before that); asking earlier is a
    // std::logic_error. Tests may put their own in place.
    static ToastManager& shared();
    static void replaceShared(std::shared_ptr<ToastManager> instance);

    // Published state, for reading and subscribing; only the manager sets it.
    const Published<std::optional<ToastData>>& current() const { return current_; }
    const Published<bool>& isPresented() const { return isPresented_; }
    const Published<bool>& isEnabled() const { return isEnabled_; }
    [[nodiscard]] Subscription subscribeCurrent(Published<std::optional<ToastData>>::Handler handler);
    [[nodiscard]] Subscription subscribeIsPresented(Published<bool>::Handler handler);
    [[nodiscard]] Subscription subscribeIsEnabled(Published<bool>::Handler handler);

    // Publishes the switch, then stores it (also when unchanged). A toast on
    // screen stays; when off, nothing new is shown.
    void setEnabled(bool enabled);

    // Shows a new toast at once, replacing the current one and ending any
    // loading protocol in progress. A duration of 0 or less (or not a number)
    // keeps it until it is replaced or dismissed. Nothing when switched off.
    void show(std::string message, ToastStyle style, double duration);
    void success(std::string message, double duration) { show(std::move(message), ToastStyle::success, duration); }
    void info(std::string message, double duration) { show(std::move(message), ToastStyle::info, duration); }
    void error(std::string message, double duration) { show(std::move(message), ToastStyle::error, duration); }
    // The same, also while switched off: for what the user just asked for
    // in a window of the program and did not get (start at login, a mail
    // program), which would otherwise fail unseen. The switch silences the
    // notices the program gives by itself, not these.
    void tell(std::string message, ToastStyle style, double duration);

    // A loading toast with `message` in 0.5 s, unless the operation finishes
    // first. Nothing when switched off.
    void showLoading(std::string message);
    // Changes the text of the loading toast on screen (as a new toast with a
    // new id); nothing when the current toast is not a loading toast.
    void updateLoading(std::string message);
    // Ends the loading protocol with a result toast: at once when the loading
    // toast has not appeared yet, else once it has been on screen for the
    // minimum time. Dropped when the current toast is no loading toast.
    void finishLoading(ToastStyle style, std::string message, double duration);
    void finishLoadingSuccess(std::string message, double duration) {
        finishLoading(ToastStyle::success, std::move(message), duration);
    }
    void finishLoadingError(std::string message, double duration) {
        finishLoading(ToastStyle::error, std::move(message), duration);
    }

    // Hides the current toast now and clears it after the hide animation.
    void dismiss();
    // Cancels everything pending and clears all state at once, without a
    // hide animation.
    void reset();

    // When the current (or last) loading toast appeared; kept after the
    // protocol ends, cleared only by reset().
    std::optional<MonoTime> loadingStartTime() const { return loadingStartTime_; }

    // Copies a Bool stored under `legacyKey` to "Pipbloom.isEnabled" when that
    // key holds nothing. The legacy key stays.
    static void migrateLegacyEnabledKey(const std::string& legacyKey, UserDefaults& defaults);

private:
    // A timed hide in one or two steps (auto-hide, then the clear after the
    // animation). Cancelling it stops whichever step is pending, also one
    // that is about to be scheduled.
    struct DismissTask {
        TimerHandle timer;
        bool cancelled = false;
        void cancel() {
            cancelled = true;
            timer.cancel();
        }
    };

    // show() without asking the switch.
    void present(std::string message, ToastStyle style, double duration);
    void cancelDismissTask();
    void cancelLoadingWork();
    void scheduleAutoHide(const ToastData& toast);

    Scheduler& scheduler_;
    UserDefaults& defaults_;
    // Held like every service's logger; the toast manager has nothing to log yet.
    [[maybe_unused]] LoggingService& logger_;

    Published<std::optional<ToastData>> current_;
    Published<bool> isPresented_{false};
    Published<bool> isEnabled_;

    std::shared_ptr<DismissTask> dismissTask_;
    std::optional<MonoTime> loadingStartTime_;
    TimerHandle pendingCompletion_;
    TimerHandle loadingDebounceWork_;
};

}  // namespace quorvale::pipbloom
