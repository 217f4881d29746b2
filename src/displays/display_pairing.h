// Which current display takes the place of a saved display that is gone, by how much the two resemble each other.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "displays/display_fingerprint.h"
#include "platform/uuid.h"

namespace quorvale {

class LoggingService;

// Pairs the displays of a saved arrangement with those connected now, so
// that windows saved on a display that is gone move to the one most like it.
// Works on fingerprints only: nothing is asked of the window system.
class DisplayPairing {
public:
    explicit DisplayPairing(LoggingService& logger);
    DisplayPairing(const DisplayPairing&) = delete;
    DisplayPairing& operator=(const DisplayPairing&) = delete;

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
    LoggingService& logger_;
};

}  // namespace quorvale
