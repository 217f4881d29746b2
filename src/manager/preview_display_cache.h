// The displays and their coordinate system as every workspace preview draws them, kept until the screens change.
#pragma once

#include <optional>
#include <vector>

#include "displays/display_info.h"
#include "platform/notification_center.h"

namespace quorvale {

class WindowLayoutManager;

// The program makes one and hands it to every preview, so that a redraw of
// many previews asks the display model once. Both values are built on the
// first read and kept until the next change of the screen parameters
// (notification_names::screenParametersChanged on the centre given), or an
// explicit invalidate(); a read right after a change may still see the
// display model's list from before it, which is why a preview reads again
// a moment later.
//
// Main thread only.
class DisplaySystemCache {
public:
    DisplaySystemCache(WindowLayoutManager& layoutManager, NotificationCenter& notifications);
    DisplaySystemCache(const DisplaySystemCache&) = delete;
    DisplaySystemCache& operator=(const DisplaySystemCache&) = delete;

    // The active displays in the display model's order.
    std::vector<DisplayInfo> displays();
    // Those displays and the union of their logical frames (the zero
    // rectangle when there is none).
    CoordinateSystem coordinateSystem();
    void invalidate();

private:
    WindowLayoutManager& layoutManager_;
    std::optional<std::vector<DisplayInfo>> cachedDisplays_;
    std::optional<CoordinateSystem> cachedCoordinateSystem_;
    ObserverToken observer_;
};

}  // namespace quorvale
