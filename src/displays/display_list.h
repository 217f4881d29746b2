// The active displays in display order, cached until the configuration changes, and small questions about screens.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "displays/display_info.h"
#include "platform/geometry.h"
#include "platform/screens.h"

namespace quorvale {

class LoggingService;

// The active displays as DisplayInfo records in display order (main display
// first, then top to bottom, rows left to right), kept until the display
// configuration changes, and a few small questions about screens.
//
// Everything besides the cached list is read afresh from the window system
// on every call. Safe to call from any thread.
class DisplayList {
public:
    DisplayList(Screens& screens, LoggingService& logger);
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;

    // The active displays in display order, from the cache when it holds a
    // list. Never fails: an empty list stands for failure (and a failed query
    // is not cached, so the next call asks again).
    std::vector<DisplayInfo> getAllDisplays();

    // Forgets the cached list: the next getAllDisplays asks the window server.
    // Called when the display configuration changed.
    void dropCache();

    // One record for one screen, built afresh, not cached; its frames are in
    // screen space.
    DisplayInfo displayInfo(const ScreenInfo& screen);
    // The same from a screen list and main display read once, for callers
    // that build records for several screens in a row.
    DisplayInfo displayInfo(const ScreenInfo& screen, const std::vector<ScreenInfo>& screens, std::uint32_t mainId);

    // The screen's localised name, when the first screen of the display has a
    // non-empty one.
    std::optional<std::string> localizedDisplayName(std::uint32_t displayId);

    // The visible frame of the display's first screen; `fallback` when no
    // screen belongs to the display.
    Rect visibleFrameForDisplay(std::uint32_t displayId, const Rect& fallback);

    // The displays as given and the union of their logical frames (the zero
    // rectangle for none).
    static CoordinateSystem unionOfFrames(const std::vector<DisplayInfo>& displays);

    // "Single Display", "Horizontal", "Vertical" or "Mixed": along which axis
    // the displays' origins spread further.
    static std::string arrangementType(const CoordinateSystem& system);

    // "Screen#" and the screen's display number, or "Unknown"; for log lines.
    static std::string screenLabel(const ScreenInfo& screen);

    // Whether two screens, taken bottom to top, overlap horizontally (by more
    // than touching edges).
    static bool isVerticallyStacked(const std::vector<ScreenInfo>& screens);

    // Whether display a comes before display b in display order. Not a strict
    // weak order (rows are grouped by a tolerance), so only stableOrder may
    // sort with it.
    static bool comesBefore(const DisplayInfo& a, const DisplayInfo& b);

private:
    std::string nameOrFallback(std::uint32_t displayId);
    std::string nameOrFallback(std::uint32_t displayId, const std::vector<ScreenInfo>& screens, std::uint32_t mainId);
    std::optional<std::string> localizedDisplayName(std::uint32_t displayId, const std::vector<ScreenInfo>& screens);
    // Nothing when the window server refuses the display list.
    std::optional<std::vector<DisplayInfo>> buildDisplays();

    Screens& screens_;
    LoggingService& logger_;

    std::mutex cacheMutex_;
    std::optional<std::vector<DisplayInfo>> cachedDisplays_;
    // Bumped by every drop, so that a list built from the old configuration
    // is not stored after the configuration changed under it.
    std::uint64_t cacheGeneration_ = 0;
};

}  // namespace quorvale
