// The display model: the active displays in display order, cached until the configuration changes.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "displays/display_fingerprint.h"
#include "displays/display_info.h"
#include "platform/geometry.h"
#include "platform/screens.h"
#include "platform/uuid.h"

namespace quorvale {

class LoggingService;
class Scheduler;

// The display model: the active displays as DisplayInfo records in display
// order (main display first, then top to bottom, rows left to right), kept
// until the display configuration changes, and a few small questions about
// screens.
//
// The program wires one instance and hands it round; everything it knows
// besides the cached list is read afresh from the window system on every
// call. Safe to call from any thread.
class WindowLayoutManager {
public:
    static constexpr const char* serviceName = "WindowLayoutManager";

    // `clock` gives the wall-clock time of captured arrangements; without one
    // the system clock does.
    WindowLayoutManager(Screens& screens, LoggingService& logger, const Scheduler* clock = nullptr);
    WindowLayoutManager(const WindowLayoutManager&) = delete;
    WindowLayoutManager& operator=(const WindowLayoutManager&) = delete;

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

    // --- frame normalisation (window frames in top-left form) ---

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

    // --- display identity (asked of the system afresh on every call) ---

    // The UUID that names the display in saved data: the system's UUID of
    // the display, else fallbackDisplayUuid of its identifier. Everything
    // that stores or looks up a display by UUID goes through this.
    Uuid uuidForDisplay(std::uint32_t displayId);
    // The UUID derived from a display identifier alone, stable for as long as
    // the system keeps the identifier: identifier 1 gives
    // 00000001-0000-4000-A000-000000010000.
    static Uuid fallbackDisplayUuid(std::uint32_t displayId);

    // Millimetres; nothing unless both sides are greater than 0.
    std::optional<Size> physicalSize(std::uint32_t displayId);
    // The system's UUID of the display as upper-case text.
    std::optional<std::string> persistentUUID(std::uint32_t displayId);
    // The display's EDID: the first of its EDID-bearing properties that holds
    // a base block (128 bytes or more, starting with the EDID header).
    std::optional<std::vector<std::uint8_t>> edidData(std::uint32_t displayId);
    // The system's serial number, else the EDID's; decimal text.
    std::optional<std::string> hardwareSerial(std::uint32_t displayId);
    // Eight hex digits identifying the display's EDID (manufacturer, product
    // and serial); the same in every run of the program.
    std::optional<std::string> edidFingerprint(std::uint32_t displayId);

    // The serial number in an EDID base block (bytes 12-15, little-endian).
    static std::uint32_t edidSerialNumber(const std::vector<std::uint8_t>& edid);
    // The fingerprint text of an EDID base block.
    static std::string edidFingerprintOf(const std::vector<std::uint8_t>& edid);

    // The smallest rectangle holding the logical frames of all displays;
    // the zero rectangle for none.
    static Rect virtualBounds(const std::vector<DisplayInfo>& displays);

    // --- arrangements ---

    // The connected displays as a DisplayArrangementInfo: one fingerprint per
    // display in display-list order, the main display's, the arrangement
    // fingerprint and every display's height under its display UUID.
    DisplayArrangementInfo captureCurrentDisplayArrangement();

    // An arrangement with each fingerprint's stable identifier worked out
    // once, for callers that show the identifiers beside the fingerprint.
    struct CapturedArrangement {
        DisplayArrangementInfo arrangement;
        // stableIdentifier() of each of arrangement.displayFingerprints, in order.
        std::vector<std::string> stableIdentifiers;
        // Where the main display's fingerprint stands in that list.
        std::optional<std::size_t> mainIndex;
    };
    // The arrangement of `displays` (display order, as getAllDisplays gives
    // them) with `hardware[i]` read for `displays[i]`: callers that read the
    // inputs themselves, e.g. to tell whether anything changed, spare the
    // window system a second look.
    CapturedArrangement captureArrangement(const std::vector<DisplayInfo>& displays,
                                           const std::vector<DisplayHardware>& hardware);

    // "<count>:<primary>:<all>": the stable identifiers sorted as text and
    // joined by "|", the primary being the first built-in display's (else the
    // first display's, else "none"). Independent of the list's order.
    static std::string makeArrangementFingerprint(const std::vector<DisplayFingerprint>& fingerprints);
    // The same from the fingerprints' stable identifiers, already worked out
    // (one per fingerprint, in order).
    static std::string makeArrangementFingerprint(const std::vector<DisplayFingerprint>& fingerprints,
                                                  const std::vector<std::string>& stableIdentifiers);

    // How much a current display resembles a saved one, 0 to 1; 0 between a
    // built-in and an external display.
    static float similarityScore(const DisplayFingerprint& saved, const DisplayFingerprint& current);

    // Which current display takes the place of each missing saved display:
    // the best-scoring saved/current pairs, taken one-to-one, hand out their
    // current displays (unless a display is present already) to the missing
    // UUIDs in text order, best score first. `currentDisplayUuids` matches
    // `current.displayFingerprints` one to one; a mismatch maps nothing.
    std::map<Uuid, Uuid> createDisplayMigrationMap(
        const std::vector<Uuid>& missingUuids, const std::set<Uuid>& presentUuids, const DisplayArrangementInfo& saved,
        const DisplayArrangementInfo& current, const std::vector<Uuid>& currentDisplayUuids, float minimumScore = 0.0f);

private:
    DisplayFingerprint makeFingerprint(const DisplayInfo& display, const Rect& virtualBounds,
                                       const DisplayHardware& hardware);
    std::string nameOrFallback(std::uint32_t displayId);
    std::string nameOrFallback(std::uint32_t displayId, const std::vector<ScreenInfo>& screens, std::uint32_t mainId);
    std::optional<std::string> localizedDisplayName(std::uint32_t displayId, const std::vector<ScreenInfo>& screens);
    // The identity questions above, answered from hardware read once.
    Uuid uuidForDisplay(std::uint32_t displayId, const DisplayHardware& hardware);
    std::optional<Size> physicalSize(std::uint32_t displayId, const DisplayHardware& hardware);
    std::optional<std::string> persistentUUID(std::uint32_t displayId, const DisplayHardware& hardware);
    std::optional<std::vector<std::uint8_t>> edidData(std::uint32_t displayId, const DisplayHardware& hardware);
    std::optional<std::string> hardwareSerial(std::uint32_t displayId, const DisplayHardware& hardware);
    std::optional<std::string> edidFingerprint(std::uint32_t displayId, const DisplayHardware& hardware);
    // Nothing when the window server refuses the display list.
    std::optional<std::vector<DisplayInfo>> buildDisplays();

    Screens& screens_;
    LoggingService& logger_;
    const Scheduler* clock_;

    std::mutex cacheMutex_;
    std::optional<std::vector<DisplayInfo>> cachedDisplays_;
    // Bumped by every drop, so that a list built from the old configuration
    // is not stored after the configuration changed under it.
    std::uint64_t cacheGeneration_ = 0;
};

}  // namespace quorvale
