// Frame normalisation: the best display for a frame, fractions of a usable area and back, the display of a saved UUID.
#include "displays/frame_normalizer.h"

#include <algorithm>
#include <vector>

#include "displays/display_identity.h"
#include "displays/display_list.h"
#include "displays/display_model_log.h"
#include "logging/log_box.h"
#include "logging/logging_service.h"

namespace quorvale {

// Keeps references to all three services, so they must outlive this object.
FrameNormalizer::FrameNormalizer(DisplayList& displays, DisplayIdentity& identity, LoggingService& logger)
    : displays_(displays), identity_(identity), logger_(logger) {}

// Makes one pass over the displays with the main display as the starting answer. A display that
// contains the whole frame ends the search at once; otherwise the largest overlap share replaces
// the starting answer.
std::optional<DisplayInfo> FrameNormalizer::findBestDisplay(const Rect& windowFrame) {
    const std::vector<DisplayInfo> displays = displays_.getAllDisplays();
    logger_.debug([&] { return "Finding best display for window frame: " + windowFrame.description(); },
                  kDisplayModelLogSource, displayModelWorkspacesCategory());

    // The main display is held with a share of 0, so any real overlap elsewhere displaces it. It
    // remains the answer for a window that lies off every display.
    std::optional<DisplayInfo> best;
    if (auto main = std::find_if(displays.begin(), displays.end(), [](const auto& d) { return d.isMain; });
        main != displays.end()) {
        best = *main;
    }
    double bestRatio = 0;
    const double windowArea = windowFrame.width() * windowFrame.height();
    for (const DisplayInfo& display : displays) {
        // Tested before the area, so a frame of zero area can still be matched by containment.
        // Where displays cover the same region, the first in display order wins.
        if (display.logicalFrame.contains(windowFrame)) return display;
        double ratio = 0;
        // A frame without area has no share to compute, and dividing by it would give NaN or
        // infinity; such a frame falls through to the main display unless some display contains
        // it.
        if (windowArea > 0) {
            const Rect overlap = windowFrame.intersection(display.logicalFrame);
            if (!overlap.isNull()) ratio = overlap.area() / windowArea;
        }
        // Strictly greater, so a tie keeps the earlier display. A window with 40% on the main
        // display and 60% on the next goes to the next.
        if (ratio > bestRatio) {
            best = display;
            bestRatio = ratio;
        }
    }
    return best;
}

FrameNormalizer::NormalizationResult FrameNormalizer::normalizeFrame(const Rect& windowFrame,
                                                                     const DisplayInfo& display,
                                                                     const std::optional<std::string>& appName,
                                                                     const std::optional<std::string>& bundleID,
                                                                     const std::optional<std::string>& windowTitle) {
    // The top-left form of the usable area is needed because window frames are in that form too;
    // subtracting the origin of visibleFrame, which is kept separately in the result, would mix
    // the two.
    const Rect& usable = display.visibleFrameTopLeft;
    const double dx = windowFrame.minX() - usable.minX();
    const double dy = windowFrame.minY() - usable.minY();
    // For a usable area at (0, 25) of 1440x875, a window at (360, 200) of 720x437.5 has dx 360 and
    // dy 175, which gives the fractions (0.25, 0.2, 0.5, 0.5). A window that begins left of the
    // usable area gets a negative x.
    const Rect fractions(dx / usable.width(), dy / usable.height(), windowFrame.width() / usable.width(),
                         windowFrame.height() / usable.height());

    // These fields are filled before the check for finite fractions, so both ways out return the
    // same context and differ in normalizedFrame and displayID.
    NormalizationResult result;
    result.originalFrame = windowFrame;
    result.displayFrame = display.logicalFrame;
    result.displayVisibleFrame = display.visibleFrame;
    result.scaleFactor = display.scaleFactor;
    result.isMain = display.isMain;
    result.dx = dx;
    result.dy = dy;
    result.appName = appName;
    result.bundleID = bundleID;
    result.windowTitle = windowTitle;

    // A usable area without width or height has no fractions: dividing by it
    // gives infinities or NaN, and a single such number in a saved workspace
    // makes every later save of the workspace list fail. The frame stays
    // absolute and the window is tied to no display.
    if (!fractions.isFinite()) {
        result.normalizedFrame = windowFrame;
        logger_.warning(
            [&] {
                return "Cannot normalize window frame " + windowFrame.description() + " on display " +
                       std::to_string(display.id) + ": usable area " + usable.description() +
                       " has no size; keeping the absolute frame";
            },
            kDisplayModelLogSource, displayModelWorkspacesCategory());
        return result;
    }
    result.normalizedFrame = fractions;
    // Set on this path alone: isNormalized() reads it to tell fractions from an absolute frame, so
    // it must not be filled in before the check above.
    result.displayID = display.id;

    logger_.debug(
        [&] {
            const std::string normalizedY = formatNumber(dy / usable.height());
            std::string m;
            m += "appName: " + appName.value_or("unknown") + "\n";
            m += "display.visibleFrameTopLeft: " + usable.description() + "\n";
            m += "windowFrame: " + windowFrame.description() + "\n";
            m += "windowFrame.minY: " + formatNumber(windowFrame.minY()) + "\n";
            m += "windowFrame.minX: " + formatNumber(windowFrame.minX()) + "\n";
            m += "usableFrame.minY: " + formatNumber(usable.minY()) + "\n";
            m += "usableFrame.minX: " + formatNumber(usable.minX()) + "\n";
            m += "dx: " + formatNumber(dx) + "\n";
            m += "adjustedY: " + formatNumber(dy) + "\n";
            m += "normalizedY: " + normalizedY + "\n";
            m += "FORMULA FOR DX: windowFrame.minX - usableFrame.minX\n";
            m += "FORMULA FOR ADJUSTED Y: windowFrame.minY - usableFrame.minY\n";
            m += "FORMULA FOR NORMALIZED Y: adjustedY / usableFrame.height\n";
            m += "RESULT DX: " + formatNumber(dx) + "\n";
            m += "RESULT ADJUSTED Y: " + formatNumber(dy) + "\n";
            m += "RESULT NORMALIZED Y: " + normalizedY;
            return m;
        },
        kDisplayModelLogSource, displayModelWorkspacesCategory());
    return result;
}

// Reverses normalizeFrame: sizes are multiplied by the usable size and the origin is added back.
// The fractions (0.25, 0.2, 0.5, 0.5) on a usable area at (1440, 0) of 1920x1000 become a window
// at (1920, 200) of 960x500. Expects fractions: an absolute frame kept by normalizeFrame when
// displayID is empty would be multiplied as well, so callers have to check isNormalized() first.
Rect FrameNormalizer::denormalizeFrame(const Rect& normalizedFrame, const DisplayInfo& display) {
    const Rect& usable = display.visibleFrameTopLeft;
    Rect result(usable.minX() + normalizedFrame.minX() * usable.width(),
                usable.minY() + normalizedFrame.minY() * usable.height(), normalizedFrame.width() * usable.width(),
                normalizedFrame.height() * usable.height());
    // A frame that is not finite cannot be placed, and would poison whatever
    // stores it; the usable area is the one place that is surely on screen.
    if (!result.isFinite()) {
        logger_.warning(
            [&] {
                return "Cannot denormalize frame " + normalizedFrame.description() + " on display " +
                       std::to_string(display.id) + ": the result is not finite; using the usable area";
            },
            kDisplayModelLogSource, displayModelWorkspacesCategory());
        // The usable area may itself hold a number that is not finite, for instance when it caused
        // the failure, so it is tested before it stands in; the zero rectangle is the last resort.
        result = usable.isFinite() ? usable : Rect::zero();
    }

    // Logged after the replacement above, so the frame in the log is the one returned.
    logger_.debug(
        [&] {
            std::string m;
            m += logBoxRule("┌") + "\n";
            m += "│ DENORMALIZE FRAME\n";
            m += logBoxRule("├") + "\n";
            m += "│ NORMALIZED FRAME:\n";
            m += "│ - X: " + formatNumber(normalizedFrame.minX()) + ", Y: " + formatNumber(normalizedFrame.minY()) +
                 ", Width: " + formatNumber(normalizedFrame.width()) +
                 ", Height: " + formatNumber(normalizedFrame.height()) + "\n";
            m += "│\n";
            m += "│ DISPLAY INFO:\n";
            m += "│ - ID: " + std::to_string(display.id) + "\n";
            m += std::string("│ - IS MAIN: ") + (display.isMain ? "true" : "false") + "\n";
            m += "│ - USABLE FRAME: " + usable.description() + "\n";
            m += "│\n";
            m += "│ DENORMALIZED FRAME:\n";
            m += "│ - X: " + formatNumber(result.x()) + ", Y: " + formatNumber(result.y()) +
                 ", Width: " + formatNumber(result.width()) + ", Height: " + formatNumber(result.height()) + "\n";
            m += logBoxRule("└");
            return m;
        },
        kDisplayModelLogSource, displayModelWorkspacesCategory());
    return result;
}

// Walks the displays in display order and asks the identity service for the UUID of each until one
// matches. The saved UUID is compared with UUIDs looked up now, not with the numeric display id,
// which is used just for the lookup.
std::optional<DisplayInfo> FrameNormalizer::findDisplayInfoByUUID(const Uuid& uuid) {
    const std::vector<DisplayInfo> displays = displays_.getAllDisplays();
    const std::string text = uuid.uuidString();
    logger_.debug([&] { return "Finding display for UUID: " + text; }, kDisplayModelLogSource,
                  displayModelWorkspacesCategory());
    for (const DisplayInfo& display : displays) {
        if (identity_.uuidForDisplay(display.id) == uuid) {
            logger_.debug(
                [&] { return "Found matching display with ID: " + std::to_string(display.id) + " for UUID: " + text; },
                kDisplayModelLogSource, displayModelWorkspacesCategory());
            return display;
        }
    }
    // From here on the result is a substitute. The caller gets no sign of that in the return
    // value, so one that needs an exact match must compare the UUID of the returned display
    // itself.
    logger_.debug([&] { return "No matching display found for UUID: " + text + ", using main display as fallback"; },
                  kDisplayModelLogSource, displayModelWorkspacesCategory());
    const auto main = std::find_if(displays.begin(), displays.end(), [](const auto& d) { return d.isMain; });
    // Also reached when the display list is empty, which is how getAllDisplays reports a failed
    // query.
    if (main == displays.end()) return std::nullopt;
    return *main;
}

}  // namespace quorvale
