// The pending update, its badge and tooltip, and bringing an updater's window forward.
#include "shell/update_glue.h"

#include "shell/website_configuration.h"

namespace quorvale {

UpdateGlue::UpdateGlue(Scheduler& scheduler, std::function<void()> activate,
                       std::function<void()> bringWindowsForward)
    : scheduler_(scheduler), activate_(std::move(activate)), bringWindowsForward_(std::move(bringWindowsForward)) {}

UpdateGlue::~UpdateGlue() { bringForward_.cancel(); }

void UpdateGlue::willShowUpdate(bool handledByFramework, UpdateItem update) {
    if (handledByFramework) {
        if (activate_) activate_();
        // The updater's window must exist before the program's windows are
        // ordered, so this waits a moment.
        bringForward_ = scheduler_.postAfter(fromSeconds(kBringForwardDelay), [this] {
            if (bringWindowsForward_) bringWindowsForward_();
        });
        return;
    }
    status.set(UpdateStatus{std::move(update)});
}

void UpdateGlue::didAttendToUpdate() { clearPendingUpdate(); }

void UpdateGlue::didFinishUpdate() { clearPendingUpdate(); }

void UpdateGlue::clearPendingUpdate() { status.set(UpdateStatus{}); }

std::string UpdateGlue::updateFeedAddress(const std::optional<std::string>& applicationEntry) {
    if (applicationEntry && !applicationEntry->empty()) return *applicationEntry;
    return FeatureFlags::website().updateFeedURL;
}

}  // namespace quorvale
