// Finds identical monitors without identifiers and whether they traded places.
#include "displays/identical_monitor_swap.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "logging/logging_service.h"

namespace quorvale {

namespace {

// The source name under which this code logs.
constexpr const char* kServiceName = "DisplayArrangementStabilityService";
// Positions closer than this (in each coordinate) are the same place.
constexpr double kPositionTolerance = 1.0;
// Allowed difference in width and in height, each taken separately and inclusive; it affects the
// count in the log line, not the verdict on a swap.
constexpr double kPhysicalSizeTolerance = 5.0;

// An identifier stored as an empty string counts as absent, just like one that was not stored.
bool isPresent(const std::optional<std::string>& text) { return text.has_value() && !text->empty(); }

// The limit is exclusive: a shift of 0.9 is the same place, a shift of 1.0 is not. Closeness does
// not chain: 0 and 0.6 match, 0.6 and 1.2 match, but 0 and 1.2 do not.
bool samePlace(const Point& a, const Point& b) {
    return std::fabs(a.x - b.x) < kPositionTolerance && std::fabs(a.y - b.y) < kPositionTolerance;
}

// Keeps the order of the fingerprints, which positionsMatch relies on when it compares index by
// index.
std::vector<Point> positionsOf(const std::vector<DisplayFingerprint>& space) {
    std::vector<Point> out;
    out.reserve(space.size());
    for (const auto& fingerprint : space) out.push_back(fingerprint.relativePosition);
    return out;
}

}  // namespace

bool hasUniqueHardwareIdentifier(const DisplayFingerprint& fingerprint) {
    return isPresent(fingerprint.persistentUUID) || isPresent(fingerprint.hardwareSerial) ||
           isPresent(fingerprint.edidFingerprint);
}

// Sizes, scale and name must be exactly equal, and two absent names count as equal. Position is
// left out on purpose of the comparison, since a swap is a change of position. A single identifier
// on either side rules the pair out, because that monitor can be told apart by it.
bool areIdenticalMonitors(const DisplayFingerprint& a, const DisplayFingerprint& b) {
    return a.resolution.width == b.resolution.width && a.resolution.height == b.resolution.height &&
           a.scaleFactor == b.scaleFactor && a.isBuiltIn == b.isBuiltIn && a.name == b.name &&
           !hasUniqueHardwareIdentifier(a) && !hasUniqueHardwareIdentifier(b);
}

// Splits the fingerprints into groups in which every member is identical to the first. Each
// fingerprint lands in exactly one group; groups follow the order of their first members, and
// members keep their input order. For A, B, A with no identifiers the result is {A, A} and {B}.
std::vector<std::vector<DisplayFingerprint>> groupIdenticalMonitors(
    const std::vector<DisplayFingerprint>& fingerprints) {
    std::vector<std::vector<DisplayFingerprint>> spaces;
    std::vector<bool> used(fingerprints.size(), false);
    for (std::size_t i = 0; i < fingerprints.size(); ++i) {
        if (used[i]) continue;
        // The group is seeded directly, since a monitor with an identifier is not identical even
        // to itself by areIdenticalMonitors; it ends up in a group of one.
        std::vector<DisplayFingerprint> space{fingerprints[i]};
        used[i] = true;
        for (std::size_t j = 0; j < fingerprints.size(); ++j) {
            if (used[j]) continue;
            if (areIdenticalMonitors(fingerprints[i], fingerprints[j])) {
                space.push_back(fingerprints[j]);
                used[j] = true;
            }
        }
        spaces.push_back(std::move(space));
    }
    return spaces;
}

// Compares the positions pairwise by index, so the same places listed in another order do not
// match.
bool positionsMatch(const std::vector<Point>& a, const std::vector<Point>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!samePlace(a[k], b[k])) return false;
    }
    return true;
}

// Ignores order: each point of the first list is looked for anywhere in the second. Saved (0, 0),
// (1920, 0) against current (1920, 0), (0, 0) passes here but fails positionsMatch, and that
// difference is what marks a swap.
bool positionsArePermuted(const std::vector<Point>& a, const std::vector<Point>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& point : a) {
        bool found = false;
        for (const auto& candidate : b) {
            if (samePlace(point, candidate)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

bool checkMigrationCompatibility(const std::vector<DisplayFingerprint>& savedSpace,
                                 const std::vector<DisplayFingerprint>& currentSpace, const LoggingService& logger) {
    std::size_t matchingPhysicalSize = 0;
    for (const auto& saved : savedSpace) {
        if (!saved.physicalSize) continue;
        for (const auto& current : currentSpace) {
            if (!current.physicalSize) continue;
            if (std::fabs(saved.physicalSize->width - current.physicalSize->width) <= kPhysicalSizeTolerance &&
                std::fabs(saved.physicalSize->height - current.physicalSize->height) <= kPhysicalSizeTolerance) {
                ++matchingPhysicalSize;
                // Stops at the first fit so that each saved display is counted at most once and
                // the total cannot exceed the size of the saved group.
                break;
            }
        }
    }
    logger.debug(
        [&] {
            return "Migration compatibility verified for monitor space of " + std::to_string(savedSpace.size()) +
                   " displays (" + std::to_string(matchingPhysicalSize) + " with matching physical dimensions)";
        },
        kServiceName);
    return true;
}

// Groups both arrangements, finds the current counterpart of each saved group of two or more, and
// compares their positions. The outcome is all or nothing: one group that has no counterpart, or
// that moved to a new place, yields an empty result even if an earlier group had swapped.
IdenticalMonitorSwapResult detectIdenticalMonitorSwap(const DisplayArrangementInfo& saved,
                                                      const DisplayArrangementInfo& current,
                                                      const LoggingService& logger) {
    const auto& savedFingerprints = saved.displayFingerprints;
    const auto& currentFingerprints = current.displayFingerprints;
    if (savedFingerprints.size() != currentFingerprints.size()) return {};
    if (savedFingerprints.size() < 2) return {};

    const auto savedSpaces = groupIdenticalMonitors(savedFingerprints);
    const auto currentSpaces = groupIdenticalMonitors(currentFingerprints);
    if (savedSpaces.size() != currentSpaces.size()) return {};

    bool anyShared = false;
    // With no group of two or more there are no interchangeable monitors, so nothing could have
    // been swapped unnoticed.
    for (const auto& space : savedSpaces) anyShared = anyShared || space.size() >= 2;
    if (!anyShared) return {};

    IdenticalMonitorSwapResult result;
    for (const auto& savedSpace : savedSpaces) {
        if (savedSpace.size() < 2) continue;
        // Points into currentSpaces, which stays unchanged for the rest of the function.
        const std::vector<DisplayFingerprint>* match = nullptr;
        for (const auto& currentSpace : currentSpaces) {
            // Comparing the first members is enough, because every member of a group is identical
            // to its first.
            if (currentSpace.size() == savedSpace.size() &&
                areIdenticalMonitors(currentSpace.front(), savedSpace.front())) {
                match = &currentSpace;
                break;
            }
        }
        if (match == nullptr) return {};

        checkMigrationCompatibility(savedSpace, *match, logger);

        const auto savedPositions = positionsOf(savedSpace);
        const auto currentPositions = positionsOf(*match);
        // A group that stayed in place adds no reason but does not end the search; another group
        // may still have swapped.
        if (positionsMatch(savedPositions, currentPositions)) continue;
        if (!positionsArePermuted(savedPositions, currentPositions)) return {};
        // Added once per swapped group, with the closing reason below added once at the end: two
        // swapped groups give three reasons.
        result.reasons.emplace_back("Identical monitors swapped positions within space");
        result.isSwap = true;
    }

    if (!result.isSwap) return {};
    result.reasons.emplace_back("Detected identical monitor swapping - workspace should adapt to new arrangement");
    return result;
}

}  // namespace quorvale
