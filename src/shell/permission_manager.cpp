// Trust polling on an adaptive timer, its record in the user defaults, and the change notification.
#include "shell/permission_manager.h"

#include <string>

#include "logging/logging_service.h"
#include "platform/accessibility.h"
#include "platform/date.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/user_defaults.h"

namespace quorvale {

namespace {

// Turns trust queries into a published flag, a stored record and a notification. The timer, the
// platform's change signal and the dialog's retry all lead to performPeriodicCheck, which has
// checkPermission query and store the result, then compares it with the flag. On a difference it
// publishes, picks a new interval and posts; on repeated granted answers it counts towards the
// longer interval. startAdaptiveTimer decides from the flag, the counter and the trust
// subscription, so those must be up to date before it is called.
const std::string kPrefix = PermissionManager::diagnosticPrefix;

// "2025-03-14 09:26:53 +0000", the way the desktop describes a date.
std::string describe(const Date& date) {
    // Relies on the ISO form being in UTC with a one-character separator at index 10:
    // "2025-03-14T09:26:53Z" gives "2025-03-14" from index 0 and "09:26:53" from index 11. The
    // offset is fixed text, not computed.
    const std::string iso = iso8601(date);
    return iso.substr(0, 10) + " " + iso.substr(11, 8) + " +0000";
}

}  // namespace

PermissionManager::PermissionManager(Scheduler& scheduler, const Accessibility& accessibility,
                                     UserDefaults& defaults, NotificationCenter& notifications,
                                     const LoggingService& logger)
    : scheduler_(scheduler),
      accessibility_(accessibility),
      defaults_(defaults),
      notifications_(notifications),
      logger_(logger) {
    logger_.info(kPrefix + "PermissionManager initializing", serviceName);
    // The stored values are read before the first query, because checkPermission may overwrite
    // them and the log should show what the previous run left.
    const bool everGranted = defaults_.boolValue(everGrantedKey);
    const bool lastKnown = defaults_.boolValue(lastKnownStatusKey);
    const double lastChange = defaults_.doubleValue(lastCheckTimestampKey);
    logger_.info(
        [&] {
            return kPrefix + "Persistent state - Ever granted: " + boolText(everGranted) + ", Last known: " +
                   boolText(lastKnown) + ", Found at: " + describe(Date::fromUnixSeconds(lastChange));
        },
        serviceName);
    logger_.info(kPrefix + "Performing fresh permission check on app launch", serviceName);
    // Calling checkPermission directly, not performPeriodicCheck, is what keeps launch from
    // posting a notification. It also leaves the granted counter at 0, so a launch that finds
    // trust needs five further steps to become stable.
    isAccessibilityPermissionGranted.set(checkPermission());
    logger_.info([&] { return kPrefix + "Fresh check result: " + boolText(*isAccessibilityPermissionGranted); },
                 serviceName);
    // The posted task can still be queued when this object is destroyed, so it locks the weak
    // pointer before touching any member. The subscription must be made before startAdaptiveTimer,
    // which polls only if it is inactive.
    trustChanges_ = accessibility_.observeTrust([this, alive = std::weak_ptr<int>(lifetime_)] {
        scheduler_.post([this, alive] {
            if (alive.lock()) performPeriodicCheck();
        });
    });
    startAdaptiveTimer();
    logger_.info(kPrefix + "PermissionManager initialization complete", serviceName);
}

PermissionManager::~PermissionManager() {
    logger_.info(kPrefix + "PermissionManager deinitializing", serviceName);
    trustChanges_.reset();
    permissionCheckTimer_.cancel();
}

bool PermissionManager::checkPermission() {
    const std::int64_t count = ++permissionCheckCount_;
    const Date when = scheduler_.wallNow();
    const bool flag = *isAccessibilityPermissionGranted;
    // While trust is missing every query is logged in full; once granted only each tenth is, with
    // a line in between only when the answer differs from the flag.
    const bool verbose = !flag || count % 10 == 0;
    const auto resultLine = [&](bool result) {
        // The inner lambda copies result because that parameter ends when the outer lambda
        // returns. It refers to count and when in checkPermission's own frame, so it must not be
        // kept beyond this call.
        return [&, result] {
            return kPrefix + "AXIsProcessTrusted() returned: " + boolText(result) + " - Check #" +
                   std::to_string(count) + " at " + describe(when);
        };
    };
    bool result = false;
    if (verbose) {
        logger_.debug(
            [&] {
                return kPrefix + "About to call AXIsProcessTrusted() - Check #" + std::to_string(count) + " at " +
                       describe(when);
            },
            serviceName);
        result = accessibility_.isProcessTrusted();
        logger_.info(resultLine(result), serviceName);
    } else {
        result = accessibility_.isProcessTrusted();
        if (result != flag) logger_.info(resultLine(result), serviceName);
    }
    if (count == 1) {
        logger_.info([&] { return kPrefix + "FIRST CHECK ON APP LAUNCH - AXIsProcessTrusted() = " + boolText(result); },
                     serviceName);
    }
    updatePersistentState(result);
    return result;
}

// Two independent reasons lead to a write: a status that differs from the stored one, and a first
// grant. If true is already stored but the ever-granted mark is missing, only the mark is written
// and the stored time stays as it was.
void PermissionManager::updatePersistentState(bool status) {
    // The time of every query would be a write at every query: a disk
    // touched twice a minute by a program doing nothing. What a user's log
    // needs is when the status last changed, and that changes with it.
    const bool kept = defaults_.contains(lastKnownStatusKey) && defaults_.boolValue(lastKnownStatusKey) == status;
    const bool firstGrant = status && !defaults_.boolValue(everGrantedKey);
    if (kept && !firstGrant) return;
    logger_.info([&] { return kPrefix + "Updating persistent state to: " + boolText(status); }, serviceName);
    if (!kept) {
        defaults_.setBool(lastKnownStatusKey, status);
        defaults_.setDouble(lastCheckTimestampKey, scheduler_.wallNow().unixSeconds());
    }
    if (firstGrant) {
        logger_.info(kPrefix + "Permissions granted for the first time - marking as ever granted", serviceName);
        defaults_.setBool(everGrantedKey, true);
    }
    // The store writes the changes of this turn together; a failed write is
    // its own to report, and it tries again at the next change.
    logger_.info(kPrefix + "Persistent state updated", serviceName);
}

void PermissionManager::startAdaptiveTimer() {
    permissionCheckTimer_.cancel();
    // With an active subscription no timer is made, and the interval of 0 is what currentInterval
    // reports. The granted counter still advances with each step, so pollingState can reach stable
    // without polling.
    if (trustChanges_.isActive()) {
        interval_ = 0;
        if (!*isAccessibilityPermissionGranted) successfulGrantedChecks_ = 0;
        logger_.info(kPrefix + "No polling timer - the platform tells of window manager changes", serviceName);
        return;
    }
    // The interval in each text is written by hand, so a changed interval constant needs its text
    // changed too.
    const char* mode = nullptr;
    if (!*isAccessibilityPermissionGranted) {
        interval_ = checkIntervalWhenDenied;
        mode = "permissions denied (3s interval)";
        successfulGrantedChecks_ = 0;
    } else if (successfulGrantedChecks_ < maxChecksWhenGranted) {
        interval_ = checkIntervalWhenGranted;
        mode = "permissions granted (30s interval)";
    } else {
        interval_ = checkIntervalWhenStable;
        mode = "permissions stable (2min interval)";
    }
    logger_.info([&] { return kPrefix + "Starting adaptive timer - " + mode; }, serviceName);
    permissionCheckTimer_ = scheduler_.scheduleRepeating(fromSeconds(interval_), [this] { performPeriodicCheck(); });
}

void PermissionManager::performPeriodicCheck() {
    // The flag is copied before the query so that the comparison and the log lines below use the
    // status this step started from.
    const bool flag = *isAccessibilityPermissionGranted;
    const std::int64_t before = permissionCheckCount_;
    const bool verbose = !flag || before % 10 == 0;
    bool result = false;
    if (verbose) {
        logger_.debug(
            [&] { return kPrefix + "Periodic permission check triggered (check #" + std::to_string(before) + ")"; },
            serviceName);
        logger_.debug([&] { return kPrefix + "Current stored permission status: " + boolText(flag); }, serviceName);
        result = checkPermission();
        logger_.debug([&] { return kPrefix + "Fresh permission check result: " + boolText(result); }, serviceName);
    } else {
        result = checkPermission();
    }

    if (result != flag) {
        logger_.info(
            [&] { return kPrefix + "Permission status CHANGED from " + boolText(flag) + " to " + boolText(result); },
            serviceName);
        // Publishing comes before startAdaptiveTimer, which reads the flag to choose the interval,
        // and before the post, so observers of the notification find the new value.
        isAccessibilityPermissionGranted.set(result);
        // checkPermission has already stored this result, so this call normally finds it kept and
        // writes nothing.
        updatePersistentState(result);
        // The answer that brought the change counts as the first of the five. With the timer, four
        // more at 30 s each reach stable about 120 s after the change.
        successfulGrantedChecks_ = result ? 1 : 0;
        startAdaptiveTimer();
        logger_.info(
            [&] { return kPrefix + "Posting permission status change notification with value: " + boolText(result); },
            serviceName);
        notifications_.post(notification_names::permissionStatusChanged, result);
        logger_.info(kPrefix + "Permission status change notification posted", serviceName);
        return;
    }
    if (result) {
        // Equality makes the switch happen once: the fifth answer restarts the timer at 120 s,
        // while the sixth and later ones leave it running. Restarting at every step would also log
        // a timer start each time.
        if (++successfulGrantedChecks_ == maxChecksWhenGranted) {
            logger_.info(
                [&] {
                    return kPrefix + "Permissions stable after " + std::to_string(maxChecksWhenGranted) +
                           " checks - switching to longer interval";
                },
                serviceName);
            startAdaptiveTimer();
        }
    }
    if (verbose) {
        logger_.debug([&] { return kPrefix + "Permission status unchanged (" + boolText(result) + ")"; }, serviceName);
    }
}

void PermissionManager::requestAccessibilityPermission(const PermissionAlertRunner& runAlert) {
    logger_.info(
        [&] { return kPrefix + "requestAccessibilityPermission() called at " + describe(scheduler_.wallNow()); },
        serviceName);
    logger_.info(
        [&] {
            return kPrefix + "Current permission status before showing dialog: " +
                   boolText(*isAccessibilityPermissionGranted);
        },
        serviceName);
    const PermissionAlert alert;
    while (true) {
        logger_.info(kPrefix + "About to show permission dialog", serviceName);
        // A false answer ends the loop without a new query; the published flag only tells which of
        // the two reasons to log.
        if (!runAlert(alert, isAccessibilityPermissionGranted)) {
            if (*isAccessibilityPermissionGranted) {
                logger_.info(kPrefix + "Window manager found while the dialog showed; it was closed", serviceName);
            } else {
                logger_.info(kPrefix + "User clicked 'Close' button or dismissed dialog", serviceName);
            }
            break;
        }
        logger_.info(kPrefix + "User clicked 'Check Again' button", serviceName);
        // Runs the full step, so a status change is published, stored and posted before the loop
        // looks at the flag again.
        performPeriodicCheck();
        if (*isAccessibilityPermissionGranted) {
            logger_.info(kPrefix + "Window manager found on request", serviceName);
            break;
        }
        logger_.info(kPrefix + "Still no window manager; showing the dialog again", serviceName);
    }
    logger_.info(kPrefix + "Permission dialog interaction complete", serviceName);
}

PermissionManager::PollingState PermissionManager::pollingState() const {
    // The flag is tested before the counter, so a missing trust is denied whatever the count.
    // While granted, a count of 4 gives granted and 5 or more gives stable.
    if (!*isAccessibilityPermissionGranted) return PollingState::denied;
    return successfulGrantedChecks_ >= maxChecksWhenGranted ? PollingState::stable : PollingState::granted;
}

}  // namespace quorvale
