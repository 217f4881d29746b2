// Wires the display model's parts behind its front.
#include "displays/window_layout_manager.h"

#include <algorithm>

namespace quorvale {

WindowLayoutManager::WindowLayoutManager(Screens& screens, LoggingService& logger, const Scheduler* clock)
    : list_(screens, logger),
      identity_(screens, logger),
      frames_(list_, identity_, logger),
      arrangements_(screens, list_, identity_, logger, clock),
      pairing_(logger) {}

bool WindowLayoutManager::isVerticalArrangement(const std::vector<ScreenInfo>& screens) {
    std::vector<Rect> frames;
    frames.reserve(screens.size());
    for (const ScreenInfo& screen : screens) frames.push_back(screen.frame);
    std::stable_sort(frames.begin(), frames.end(), [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const Rect& lower = frames[i - 1];
        const Rect& upper = frames[i];
        if (std::min(lower.maxX(), upper.maxX()) > std::max(lower.minX(), upper.minX())) return true;
    }
    return false;
}

}  // namespace quorvale
