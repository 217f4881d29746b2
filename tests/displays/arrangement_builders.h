// Display fingerprints and arrangements for the display tests: a laptop, office monitors and their twins.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "displays/display_fingerprint.h"
#include "displays/window_layout_manager.h"

namespace quorvale::testing {

// An external 1920x1080 monitor at `position` (relative to the arrangement's
// centre), named "Office", with a serial when one is given: without one it
// is indistinguishable from its twins.
inline DisplayFingerprint monitorAt(Point position, std::optional<std::string> serial = std::nullopt,
                                    std::string name = "Office") {
    DisplayFingerprint fingerprint;
    fingerprint.resolution = {1920, 1080};
    fingerprint.physicalSize = Size{600, 340};
    fingerprint.scaleFactor = 1.0;
    fingerprint.isBuiltIn = false;
    fingerprint.relativePosition = position;
    fingerprint.name = std::move(name);
    fingerprint.hardwareSerial = std::move(serial);
    return fingerprint;
}

inline DisplayFingerprint builtInAt(Point position) {
    DisplayFingerprint fingerprint;
    fingerprint.resolution = {1440, 900};
    fingerprint.scaleFactor = 2.0;
    fingerprint.isBuiltIn = true;
    fingerprint.relativePosition = position;
    fingerprint.name = "Built-in Retina Display";
    fingerprint.persistentUUID = "6F0D7A54-1B2C-4D3E-8F90-A1B2C3D4E5F6";
    return fingerprint;
}

// The displays in list order; the main one by its index (none: no main).
inline DisplayArrangementInfo arrangementOf(std::vector<DisplayFingerprint> displays,
                                            std::optional<std::size_t> mainIndex = 0) {
    DisplayArrangementInfo arrangement;
    arrangement.displayFingerprints = std::move(displays);
    if (mainIndex) arrangement.mainDisplayFingerprint = arrangement.displayFingerprints.at(*mainIndex);
    arrangement.arrangementFingerprint =
        WindowLayoutManager::makeArrangementFingerprint(arrangement.displayFingerprints);
    arrangement.monitorDisplayHeights.emplace();
    return arrangement;
}

}  // namespace quorvale::testing
