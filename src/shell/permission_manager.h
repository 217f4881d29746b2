// The accessibility-permission monitor: the trust query, its adaptive polling, the kept status and the change notification.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/published.h"
#include "platform/scheduler.h"

namespace quorvale {

class Accessibility;
class LoggingService;
class NotificationCenter;
class UserDefaults;

// What the alert says when no window manager runs, and what it offers.
// On X11 the program may move windows only through an EWMH window manager,
// and there is no permission a user could grant instead: what helps is
// starting one, and then being told at once that it was found. The
// desktop has no settings page for this, so the alert opens none.
struct PermissionAlert {
    std::string messageText = "No Window Manager Found";
    // What is missing, which the onboarding page says in the same words.
    std::string reason =
        "Quorvale moves windows through an EWMH-compliant window manager, such as Openbox, Xfwm4, KWin or "
        "Mutter, and found none running on this display.";
    std::string informativeText =
        reason + " Start one, then choose Check Again; Quorvale also notices by itself when one starts.";
    // First and default button: one trust query at once.
    std::string checkAgainButton = "Check Again";
    std::string closeButton = "Close";
};

// Shows the alert and answers whether the user chose "Check Again". It
// closes the alert by itself, answering no, the moment `found` turns true:
// a window manager found meanwhile makes what the alert says untrue.
using PermissionAlertRunner = std::function<bool(const PermissionAlert& alert, Published<bool>& found)>;

// The single authority on whether the program may move other applications'
// windows. The trust query is Accessibility::isProcessTrusted(), which never
// prompts; on X11 it means the display answers and an EWMH window manager
// runs. The answer is published and asked again whenever the platform says
// it may have changed (X11 tells of a window manager starting or ending), so
// that an idle program never wakes for it; where the platform cannot tell,
// on a timer whose interval follows the state (Denied 3 s, Granted 30 s,
// Stable 120 s after five granted answers in a row). Every change is
// announced with notification_names::permissionStatusChanged (object: the
// new status, a bool) after the published value changed.
//
// The user defaults keep the last status found and the time it was first
// found (the first query ever, then each change): written only when the
// status differs from the one kept, so a query that finds the same status
// writes nothing.
//
// Creation runs the first query (it never posts) and starts listening, or
// the timer. Everything runs on the main thread.
class PermissionManager {
public:
    static constexpr const char* serviceName = "PermissionManager";
    // Every line about the trust starts with it, so that a user's log can be
    // searched for the whole history of the trust.
    static constexpr const char* diagnosticPrefix = "\U0001F50D PERMISSION DIAGNOSTIC: ";
    static constexpr const char* lastKnownStatusKey = "QuorvaleLastKnownAccessibilityStatus";
    // Seconds since 1970 when the kept status was found; the key's name is
    // older than that meaning and stays for the files that hold it.
    static constexpr const char* lastCheckTimestampKey = "QuorvaleLastPermissionCheckTimestamp";
    static constexpr const char* everGrantedKey = "QuorvaleAccessibilityPermissionEverGranted";

    static constexpr double checkIntervalWhenDenied = 3.0;
    static constexpr double checkIntervalWhenGranted = 30.0;
    static constexpr double checkIntervalWhenStable = 120.0;
    static constexpr std::int64_t maxChecksWhenGranted = 5;

    enum class PollingState { denied, granted, stable };

    PermissionManager(Scheduler& scheduler, const Accessibility& accessibility, UserDefaults& defaults,
                      NotificationCenter& notifications, const LoggingService& logger);
    ~PermissionManager();
    PermissionManager(const PermissionManager&) = delete;
    PermissionManager& operator=(const PermissionManager&) = delete;

    // The trust status as last accepted: at creation and by periodic checks.
    Published<bool> isAccessibilityPermissionGranted{false};

    // One trust query with its logging and persistence; returns its result and
    // leaves the published status alone.
    bool checkPermission();
    // One polling step: query, compare, react to a change, count granted
    // answers. The timer calls it; the onboarding page may call it in between.
    void performPeriodicCheck();
    // Keeps the status and the time it was found when it differs from the
    // one kept, and marks the first grant; otherwise writes nothing.
    void updatePersistentState(bool status);
    // Replaces the polling timer with one whose interval fits the state;
    // none while the platform tells of changes.
    void startAdaptiveTimer();

    // Shows the alert through `runAlert`, which answers whether the user
    // chose "Check Again". Each such answer is one polling step at once
    // (a window manager found is published and announced as the timer's
    // step would); while none is found the alert comes back, until it is
    // closed, by the user or by a window manager found while it shows.
    void requestAccessibilityPermission(const PermissionAlertRunner& runAlert);

    PollingState pollingState() const;
    // The interval of the running timer, in seconds; 0 without one.
    double currentInterval() const { return interval_; }
    // Whether the platform tells of trust changes, so that nothing polls.
    bool isToldOfChanges() const { return trustChanges_.isActive(); }
    std::int64_t permissionCheckCount() const { return permissionCheckCount_; }
    std::int64_t successfulGrantedChecks() const { return successfulGrantedChecks_; }

private:
    Scheduler& scheduler_;
    const Accessibility& accessibility_;
    UserDefaults& defaults_;
    NotificationCenter& notifications_;
    const LoggingService& logger_;

    TimerHandle permissionCheckTimer_;
    Subscription trustChanges_;
    // Checks posted when told of a change hold it weakly.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    double interval_ = 0;
    std::int64_t permissionCheckCount_ = 0;
    std::int64_t successfulGrantedChecks_ = 0;
};

}  // namespace quorvale
