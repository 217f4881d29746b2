// The previews' display cache: lazy reads of the display model, dropped on every screen change.
#include "manager/preview_display_cache.h"

#include "displays/window_layout_manager.h"
#include "platform/notification_names.h"

namespace quorvale {

// Keeps the display list and the coordinate system derived from it until a screen change or
// invalidate() drops both.
DisplaySystemCache::DisplaySystemCache(WindowLayoutManager& layoutManager, NotificationCenter& notifications)
    : layoutManager_(layoutManager) {
    observer_ = notifications.addObserver(notification_names::screenParametersChanged,
                                          [this](const Notification&) { invalidate(); });
}

std::vector<DisplayInfo> DisplaySystemCache::displays() {
    if (!cachedDisplays_) cachedDisplays_ = layoutManager_.getAllDisplays();
    return *cachedDisplays_;
}

// Goes through displays(), so the union is taken from the cached list and fills that cache too if
// it is empty.
CoordinateSystem DisplaySystemCache::coordinateSystem() {
    if (!cachedCoordinateSystem_) cachedCoordinateSystem_ = WindowLayoutManager::unionOfFrames(displays());
    return *cachedCoordinateSystem_;
}

// Both go together; a union outliving its list would describe old frames.
void DisplaySystemCache::invalidate() {
    cachedDisplays_.reset();
    cachedCoordinateSystem_.reset();
}

}  // namespace quorvale
