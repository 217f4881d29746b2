// Counts restores and applied layouts toward the one invitation to follow the program, asked for at the twentieth.
#include "shell/follow_on_x_service.h"

#include <utility>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"

namespace quorvale {

// Keeps a running count of actions and asks for the follow banner once, when the count reaches the
// threshold. recordAction() may run on any thread, so the banner request goes through the main
// queue. Both openFollowPage() and dismiss() set the stored flag that stops further counting.
FollowOnXService::FollowOnXService(UserDefaults& defaults, NotificationCenter& notifications, Scheduler& mainQueue,
                                   FollowPage followPage)
    : defaults_(defaults), notifications_(notifications), mainQueue_(mainQueue), followPage_(std::move(followPage)) {}

void FollowOnXService::recordAction() {
    std::int64_t count = 0;
    {
        std::lock_guard lock(counting_);
        if (defaults_.boolValue(settings_keys::followOnXBannerDismissed)) return;
        count = defaults_.integer(settings_keys::followOnXActionCount) + 1;
        defaults_.setInteger(settings_keys::followOnXActionCount, count);
    }
    // Compared with "!=", so the step from 19 to 20 asks and 21 does not; without a page at 20,
    // the chance passes.
    if (count != threshold || !hasFollowPage()) return;
    // The posted task captures the notification center instead of this service, so it does not
    // depend on the service still existing.
    NotificationCenter& notifications = notifications_;
    mainQueue_.post([&notifications] { notifications.post(notification_names::showFollowOnXBanner); });
}

void FollowOnXService::openFollowPage() {
    if (hasFollowPage() && followPage_.open) followPage_.open(followPage_.address);
    dismiss();
}

void FollowOnXService::dismiss() { defaults_.setBool(settings_keys::followOnXBannerDismissed, true); }

}  // namespace quorvale
