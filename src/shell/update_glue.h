// The pending-update state that the status item shows as a badge and a tooltip, and the answers to an updater.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/published.h"
#include "platform/scheduler.h"

namespace quorvale {

// An update an updater announced, as far as the program shows it.
struct UpdateItem {
    // The version as the updater shows it ("2.4.1"); none when it gave none.
    std::optional<std::string> displayVersion;
    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

// What the status item shows of updates.
struct UpdateStatus {
    static constexpr const char* plainTooltip = "Quorvale";

    // The update waiting to be installed, if one is.
    std::optional<UpdateItem> pendingUpdate;

    // Whether the status icon carries the update badge (while the status
    // menu is closed; the status item decides that).
    bool showsBadge() const { return pendingUpdate.has_value(); }
    // "Quorvale", or "Quorvale Update v<version> ready to install".
    std::string tooltip() const {
        if (!pendingUpdate) return plainTooltip;
        return "Quorvale Update v" + pendingUpdate->displayVersion.value_or("") + " ready to install";
    }
    friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

// The program's side of a software updater. No updater is built in: nothing
// is ever downloaded or installed, and no network is used; these are the
// answers and the state an updater would drive. A scheduled update is never
// pushed at the user in a window: it becomes the pending update, shown by a
// badge, a tooltip and a status-menu item. A window the updater does show is
// brought to the front `kBringForwardDelay` later.
class UpdateGlue {
public:
    static constexpr double kBringForwardDelay = 0.15;

    // `activate` makes the program the active application, ignoring others;
    // `bringWindowsForward` makes each visible, titled window of the program
    // key and orders it front. Either may be empty.
    UpdateGlue(Scheduler& scheduler, std::function<void()> activate, std::function<void()> bringWindowsForward);
    ~UpdateGlue();
    UpdateGlue(const UpdateGlue&) = delete;
    UpdateGlue& operator=(const UpdateGlue&) = delete;

    Published<UpdateStatus> status;

    bool allowsGentleUpdateReminders() const { return true; }
    bool shouldFrameworkShowScheduledUpdate(bool immediateFocus) const {
        (void)immediateFocus;
        return false;
    }
    // An updater is about to present `update`; it shows it itself when
    // `handledByFramework`, otherwise it becomes the pending update
    // (replacing an earlier one).
    void willShowUpdate(bool handledByFramework, UpdateItem update);
    // The user attended to the update, or the updater's handling of it ends:
    // nothing waits any more.
    void didAttendToUpdate();
    void didFinishUpdate();
    // The feed address: the application's own entry when it has a non-empty
    // one, else the website configuration's.
    static std::string updateFeedAddress(const std::optional<std::string>& applicationEntry);

private:
    void clearPendingUpdate();

    Scheduler& scheduler_;
    std::function<void()> activate_;
    std::function<void()> bringWindowsForward_;
    TimerHandle bringForward_;
};

}  // namespace quorvale
