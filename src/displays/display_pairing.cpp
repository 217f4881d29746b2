// Display pairing: a similarity score between two fingerprints and the map from missing displays to their stand-ins.
#include "displays/display_pairing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "displays/display_model_log.h"
#include "logging/logging_service.h"
#include "platform/text.h"

namespace quorvale {

namespace {

// How alike two lengths are: 1 when equal, falling to 0 as one reaches
// twice the other; 0 when either is not positive.
double dimensionSimilarity(double a, double b) {
    // Written as a negated test so that a NaN length, for which every comparison is false, also
    // ends here and the division below has a positive divisor.
    if (!(a > 0 && b > 0)) return 0;
    // Dividing by the larger length makes the result the smaller length over the larger, whichever
    // comes first: 1920 against 2560 gives 1 - 640/2560 = 0.75, and 1280 against 2560 gives 0.5.
    return std::max(0.0, 1.0 - std::abs(a - b) / std::max(a, b));
}

double sizeSimilarity(const Size& a, const Size& b) {
    return (dimensionSimilarity(a.width, b.width) + dimensionSimilarity(a.height, b.height)) / 2;
}

// Returns its share of the total score directly, at most 0.10, so similarityScore adds it without
// a weight.
double nameSimilarity(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return 0;
    const std::string left = text::lowercased(text::trimmed(*a));
    const std::string right = text::lowercased(text::trimmed(*b));
    // An empty string is found inside every string, so without this check a blank name would earn
    // the 0.06 for containment.
    if (left.empty() || right.empty()) return 0;
    if (left == right) return 0.10;
    // Containment counts in either direction: "monitor" and "monitor (2)" give 0.06 whichever of
    // them was saved.
    if (left.find(right) != std::string::npos || right.find(left) != std::string::npos) return 0.06;
    return 0;
}

}  // namespace

DisplayPairing::DisplayPairing(LoggingService& logger) : logger_(logger) {}

float DisplayPairing::similarityScore(const DisplayFingerprint& saved, const DisplayFingerprint& current) {
    if (saved.isBuiltIn != current.isBuiltIn) return 0;
    // The height is raised to at least 1 so that a zero height cannot divide by zero.
    const auto aspectOf = [](const Size& s) { return s.width / std::max(s.height, 1.0); };

    const auto resolution = static_cast<float>(sizeSimilarity(saved.resolution, current.resolution));
    // The aspect share fades to 0 at a difference of 1.5: 2560x1440 (1.78) against 1920x1200
    // (1.60) gives about 0.88.
    const auto aspect = static_cast<float>(
        std::max(0.0, 1.0 - std::abs(aspectOf(saved.resolution) - aspectOf(current.resolution)) / 1.5));
    const auto scale = static_cast<float>(std::max(0.0, 1.0 - std::abs(saved.scaleFactor - current.scaleFactor)));
    const double distance = std::hypot(saved.relativePosition.x - current.relativePosition.x,
                                       saved.relativePosition.y - current.relativePosition.y);
    // Displays 2500 units apart in their relative positions score 0.5 here, and from 5000 on they
    // score 0.
    const auto position = static_cast<float>(std::max(0.0, 1.0 - distance / 5000.0));
    const auto name = static_cast<float>(nameSimilarity(saved.name, current.name));
    const auto physical = static_cast<float>(
        saved.physicalSize && current.physicalSize ? sizeSimilarity(*saved.physicalSize, *current.physicalSize) : 0.0);

    // The weights and the largest name share add up to 1.00. When either physical size is unknown
    // that term is 0, so even a perfect match then stops at about 0.95.
    const float score =
        0.30f * resolution + 0.20f * aspect + 0.15f * scale + 0.20f * position + name + 0.05f * physical;
    return std::clamp(score, 0.0f, 1.0f);
}

std::map<Uuid, Uuid> DisplayPairing::createDisplayMigrationMap(
    const std::vector<Uuid>& missingUuids, const std::set<Uuid>& presentUuids, const DisplayArrangementInfo& saved,
    const DisplayArrangementInfo& current, const std::vector<Uuid>& currentDisplayUuids, float minimumScore) {
    if (missingUuids.empty()) return {};
    // Indices into the current fingerprints are used below to read currentDisplayUuids, so unequal
    // lengths would pick the wrong UUID or read past the end.
    if (current.displayFingerprints.size() != currentDisplayUuids.size()) {
        logger_.warning(
            [] {
                return std::string(
                    "createDisplayMigrationMap: fingerprint/display UUID count mismatch; skipping migration");
            },
            kDisplayModelLogSource, displayModelWorkspacesCategory());
        return {};
    }

    struct Pairing {
        std::size_t savedIndex;
        std::size_t currentIndex;
        float score;
    };
    std::vector<Pairing> candidates;
    for (std::size_t s = 0; s < saved.displayFingerprints.size(); ++s) {
        for (std::size_t c = 0; c < current.displayFingerprints.size(); ++c) {
            const float score = similarityScore(saved.displayFingerprints[s], current.displayFingerprints[c]);
            // The comparison is strict, so with the default minimum of 0 a built-in display is not
            // paired with an external one.
            if (score > minimumScore) candidates.push_back({s, c, score});
        }
    }
    // Equal scores fall back to the indices because std::sort does not keep the order of equal
    // elements; the greedy pass below depends on this order.
    std::sort(candidates.begin(), candidates.end(), [](const Pairing& a, const Pairing& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.savedIndex != b.savedIndex) return a.savedIndex < b.savedIndex;
        return a.currentIndex < b.currentIndex;
    });

    struct Choice {
        Uuid uuid;
        std::string text;
        float score;
    };
    std::vector<Choice> chosen;
    std::set<std::size_t> usedSaved;
    std::set<std::size_t> usedCurrent;
    for (const Pairing& pairing : candidates) {
        if (usedSaved.count(pairing.savedIndex) || usedCurrent.count(pairing.currentIndex)) continue;
        // Both sides are marked as used before the check for present displays. A connected display
        // thus also takes its saved counterpart out of the running, and that counterpart cannot
        // claim a second display.
        usedSaved.insert(pairing.savedIndex);
        usedCurrent.insert(pairing.currentIndex);
        const Uuid& uuid = currentDisplayUuids[pairing.currentIndex];
        // A display that is still connected keeps serving its own windows.
        if (presentUuids.count(uuid)) continue;
        chosen.push_back({uuid, uuid.uuidString(), pairing.score});
    }
    if (chosen.empty()) return {};

    // The saved index is no longer needed here: choices are ranked by score, and by UUID text on a
    // tie, so that the result is repeatable.
    std::sort(chosen.begin(), chosen.end(), [](const Choice& a, const Choice& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.text < b.text;
    });
    std::vector<std::pair<std::string, Uuid>> missing;
    missing.reserve(missingUuids.size());
    for (const Uuid& uuid : missingUuids) missing.emplace_back(uuid.uuidString(), uuid);
    std::sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::map<Uuid, Uuid> map;
    // The two lists are joined by position, up to the shorter one. With three missing UUIDs and
    // two choices, the last missing UUID in text order gets no entry, so callers must expect
    // absent keys.
    for (std::size_t i = 0; i < missing.size() && i < chosen.size(); ++i) map[missing[i].second] = chosen[i].uuid;
    return map;
}

}  // namespace quorvale
