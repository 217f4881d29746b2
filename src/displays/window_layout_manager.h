// The display model's front: one object to hand round over the display list, identity, frames, capture and pairing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "displays/display_arrangement_capture.h"
#include "displays/display_fingerprint.h"
#include "displays/display_identity.h"
#include "displays/display_info.h"
#include "displays/display_list.h"
#include "displays/display_model_log.h"
#include "displays/display_pairing.h"
#include "displays/frame_normalizer.h"
#include "platform/geometry.h"
#include "platform/screens.h"
#include "platform/uuid.h"

namespace quorvale {

class LoggingService;
class Scheduler;

// The display model: the program wires one instance and hands it round.
// Each question goes to the part that owns it, where its contract is written:
//   DisplayList                the active displays in display order, cached
//                              until the configuration changes;
//   FrameNormalizer            window frames as fractions of a display and
//                              back, and the display a frame belongs to;
//   DisplayIdentity            UUID, size, serial and EDID of a display;
//   DisplayArrangementCapture  the connected displays as an arrangement;
//   DisplayPairing             stand-ins for saved displays that are gone.
// Safe to call from any thread.
class WindowLayoutManager {
public:
    static constexpr const char* serviceName = kDisplayModelLogSource;

    // `clock` gives the wall-clock time of captured arrangements; without one
    // the system clock does.
    WindowLayoutManager(Screens& screens, LoggingService& logger, const Scheduler* clock = nullptr);
    WindowLayoutManager(const WindowLayoutManager&) = delete;
    WindowLayoutManager& operator=(const WindowLayoutManager&) = delete;

    // --- the display list and its cache (DisplayList) ---

    std::vector<DisplayInfo> getAllDisplays() { return list_.getAllDisplays(); }
    void dropCache() { list_.dropCache(); }
    DisplayInfo displayInfo(const ScreenInfo& screen) { return list_.displayInfo(screen); }
    DisplayInfo displayInfo(const ScreenInfo& screen, const std::vector<ScreenInfo>& screens, std::uint32_t mainId) {
        return list_.displayInfo(screen, screens, mainId);
    }
    std::optional<std::string> localizedDisplayName(std::uint32_t displayId) {
        return list_.localizedDisplayName(displayId);
    }
    Rect visibleFrameForDisplay(std::uint32_t displayId, const Rect& fallback) {
        return list_.visibleFrameForDisplay(displayId, fallback);
    }
    static CoordinateSystem unionOfFrames(const std::vector<DisplayInfo>& displays) {
        return DisplayList::unionOfFrames(displays);
    }
    static std::string arrangementType(const CoordinateSystem& system) { return DisplayList::arrangementType(system); }
    static std::string screenLabel(const ScreenInfo& screen) { return DisplayList::screenLabel(screen); }
    static bool isVerticallyStacked(const std::vector<ScreenInfo>& screens) {
        return DisplayList::isVerticallyStacked(screens);
    }
    static bool comesBefore(const DisplayInfo& a, const DisplayInfo& b) { return DisplayList::comesBefore(a, b); }

    // --- frame normalisation (FrameNormalizer) ---

    using NormalizationResult = FrameNormalizer::NormalizationResult;

    std::optional<DisplayInfo> findBestDisplay(const Rect& windowFrame) { return frames_.findBestDisplay(windowFrame); }
    NormalizationResult normalizeFrame(const Rect& windowFrame, const DisplayInfo& display,
                                       const std::optional<std::string>& appName = std::nullopt,
                                       const std::optional<std::string>& bundleID = std::nullopt,
                                       const std::optional<std::string>& windowTitle = std::nullopt) {
        return frames_.normalizeFrame(windowFrame, display, appName, bundleID, windowTitle);
    }
    Rect denormalizeFrame(const Rect& normalizedFrame, const DisplayInfo& display) {
        return frames_.denormalizeFrame(normalizedFrame, display);
    }
    std::optional<DisplayInfo> findDisplayInfoByUUID(const Uuid& uuid) { return frames_.findDisplayInfoByUUID(uuid); }

    // --- display identity (DisplayIdentity) ---

    Uuid uuidForDisplay(std::uint32_t displayId) { return identity_.uuidForDisplay(displayId); }
    static Uuid fallbackDisplayUuid(std::uint32_t displayId) { return DisplayIdentity::fallbackDisplayUuid(displayId); }
    std::optional<Size> physicalSize(std::uint32_t displayId) { return identity_.physicalSize(displayId); }
    std::optional<std::string> persistentUUID(std::uint32_t displayId) { return identity_.persistentUUID(displayId); }
    std::optional<std::vector<std::uint8_t>> edidData(std::uint32_t displayId) { return identity_.edidData(displayId); }
    std::optional<std::string> hardwareSerial(std::uint32_t displayId) { return identity_.hardwareSerial(displayId); }
    std::optional<std::string> edidFingerprint(std::uint32_t displayId) { return identity_.edidFingerprint(displayId); }
    static std::uint32_t edidSerialNumber(const std::vector<std::uint8_t>& edid) {
        return DisplayIdentity::edidSerialNumber(edid);
    }
    static std::string edidFingerprintOf(const std::vector<std::uint8_t>& edid) {
        return DisplayIdentity::edidFingerprintOf(edid);
    }

    // --- arrangements (DisplayArrangementCapture, DisplayPairing) ---

    using CapturedArrangement = DisplayArrangementCapture::CapturedArrangement;

    DisplayArrangementInfo captureCurrentDisplayArrangement() {
        return arrangements_.captureCurrentDisplayArrangement();
    }
    CapturedArrangement captureArrangement(const std::vector<DisplayInfo>& displays,
                                           const std::vector<DisplayHardware>& hardware) {
        return arrangements_.captureArrangement(displays, hardware);
    }
    static std::string makeArrangementFingerprint(const std::vector<DisplayFingerprint>& fingerprints) {
        return DisplayArrangementCapture::makeArrangementFingerprint(fingerprints);
    }
    static std::string makeArrangementFingerprint(const std::vector<DisplayFingerprint>& fingerprints,
                                                  const std::vector<std::string>& stableIdentifiers) {
        return DisplayArrangementCapture::makeArrangementFingerprint(fingerprints, stableIdentifiers);
    }
    static Rect virtualBounds(const std::vector<DisplayInfo>& displays) {
        return DisplayArrangementCapture::virtualBounds(displays);
    }
    static float similarityScore(const DisplayFingerprint& saved, const DisplayFingerprint& current) {
        return DisplayPairing::similarityScore(saved, current);
    }
    std::map<Uuid, Uuid> createDisplayMigrationMap(
        const std::vector<Uuid>& missingUuids, const std::set<Uuid>& presentUuids, const DisplayArrangementInfo& saved,
        const DisplayArrangementInfo& current, const std::vector<Uuid>& currentDisplayUuids, float minimumScore = 0.0f) {
        return pairing_.createDisplayMigrationMap(missingUuids, presentUuids, saved, current, currentDisplayUuids,
                                                  minimumScore);
    }

private:
    // In the order they are built: each part is handed only those before it.
    DisplayList list_;
    DisplayIdentity identity_;
    FrameNormalizer frames_;
    DisplayArrangementCapture arrangements_;
    DisplayPairing pairing_;
};

}  // namespace quorvale
