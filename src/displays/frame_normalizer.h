// Window frames as fractions of a display's usable area and back, and the display a frame or a saved UUID belongs to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "displays/display_info.h"
#include "platform/geometry.h"
#include "platform/uuid.h"

namespace quorvale {

class DisplayIdentity;
class DisplayList;
class LoggingService;

// Turns window frames (top-left form) into fractions of a display's usable
// area, so that a saved window lands in the same place on a display of
// another size, and back; and finds the display a frame or a saved display
// UUID belongs to. Safe to call from any thread.
class FrameNormalizer {
public:
    FrameNormalizer(DisplayList& displays, DisplayIdentity& identity, LoggingService& logger);
    FrameNormalizer(const FrameNormalizer&) = delete;
    FrameNormalizer& operator=(const FrameNormalizer&) = delete;

    // A window frame as fractions of a display's usable area
    // (visibleFrameTopLeft), with what it was computed from.
    struct NormalizationResult {
        // x = dx / usable width, y = dy / usable height, width and height as
        // shares of the usable size; not clamped. The frame passed in,
        // unchanged, when `displayID` is empty.
        Rect normalizedFrame;
        // Empty when the display's usable area has no width or no height:
        // there are no fractions of nothing, so the frame stays absolute and
        // the window is not tied to that display.
        std::optional<std::uint32_t> displayID;
        Rect originalFrame;
        Rect displayFrame;
        Rect displayVisibleFrame;
        double scaleFactor = 1.0;
        bool isMain = false;
        double dx = 0;
        double dy = 0;
        std::optional<std::string> appName;
        std::optional<std::string> bundleID;
        std::optional<std::string> windowTitle;

        bool isNormalized() const { return displayID.has_value(); }
    };

    // The display that holds the whole window (the first in display order),
    // else the one with the largest share of its area (the earlier on a tie),
    // else the main display; nothing only without a main display.
    std::optional<DisplayInfo> findBestDisplay(const Rect& windowFrame);

    // The application name, bundle id and title are only for the log.
    NormalizationResult normalizeFrame(const Rect& windowFrame, const DisplayInfo& display,
                                       const std::optional<std::string>& appName = std::nullopt,
                                       const std::optional<std::string>& bundleID = std::nullopt,
                                       const std::optional<std::string>& windowTitle = std::nullopt);

    // Fractions back to an absolute frame on the display's usable area. Never
    // gives a number that is not finite: such a result becomes the usable
    // area itself.
    Rect denormalizeFrame(const Rect& normalizedFrame, const DisplayInfo& display);

    // The display whose display UUID is `uuid`; the main display when none
    // is, nothing when there is no main display either.
    std::optional<DisplayInfo> findDisplayInfoByUUID(const Uuid& uuid);

private:
    DisplayList& displays_;
    DisplayIdentity& identity_;
    LoggingService& logger_;
};

}  // namespace quorvale
