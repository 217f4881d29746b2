// Recognises identical monitors that traded places, so the change counts as a swap, not a replacement.
#pragma once

#include <string>
#include <vector>

#include "displays/display_fingerprint.h"
#include "platform/geometry.h"

namespace quorvale {

class LoggingService;

// Two monitors of one model that carry no identifier of their own look the
// same to every fingerprint; when they trade places, the arrangement only
// seems to have moved. These tests recognise that case so that the change
// analysis can call it a swap rather than a replaced or moved display.

// At least one of the persistent UUID, the serial and the EDID fingerprint
// is present and not empty.
bool hasUniqueHardwareIdentifier(const DisplayFingerprint& fingerprint);

// Same resolution (exactly), scale factor, built-in flag and name, and
// neither carries a unique hardware identifier. Physical size, colour space
// and position are not compared.
bool areIdenticalMonitors(const DisplayFingerprint& a, const DisplayFingerprint& b);

// Groups fingerprints into spaces of identical monitors, each space in list
// order and the spaces in the order of their first members. A fingerprint
// with a unique identifier is always a space of its own.
std::vector<std::vector<DisplayFingerprint>> groupIdenticalMonitors(
    const std::vector<DisplayFingerprint>& fingerprints);

// Same length and every point within less than 1.0 of its counterpart at the
// same place, in both coordinates.
bool positionsMatch(const std::vector<Point>& a, const std::vector<Point>& b);

// Same length and every point of a within less than 1.0 (both coordinates)
// of some point of b; one point of b may serve several of a.
bool positionsArePermuted(const std::vector<Point>& a, const std::vector<Point>& b);

// Logs how many members of the saved space have a current counterpart of
// about the same physical size (within 5 mm each way); the members already
// agree in everything the migration needs, so the answer is always true.
bool checkMigrationCompatibility(const std::vector<DisplayFingerprint>& savedSpace,
                                 const std::vector<DisplayFingerprint>& currentSpace, const LoggingService& logger);

struct IdenticalMonitorSwapResult {
    bool isSwap = false;
    // Empty unless isSwap.
    std::vector<std::string> reasons;
};

// Whether identical monitors of the saved arrangement only exchanged places:
// the same number of displays and of spaces, every saved space of two or more
// has a current space of its model and size at the same places (unmoved or
// exchanged), and at least one space exchanged them.
IdenticalMonitorSwapResult detectIdenticalMonitorSwap(const DisplayArrangementInfo& saved,
                                                      const DisplayArrangementInfo& current,
                                                      const LoggingService& logger);

}  // namespace quorvale
